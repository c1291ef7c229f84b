// The loader's static-lighting step: one batch of lightmap items per frame
// through the light manager, ending on a batch that places nothing or fails,
// so a level without a shadow-casting sun, with a missing atlas file or
// without GL still finishes loading.

#include "engine/device/Engine.h"
#include "engine/models/ModelInstance.h"
#include "engine/postprocess/AtlasPacker.h"
#include "engine/scene/LightManager.h"
#include "game/world/WorldServices.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/assetlib/ModelWriter.h"

#include <string>

namespace
{
// A sun (with or without shadows) and `receivers` lightmapped meshes.
std::string LitLevel(int receivers, bool shadows)
{
    std::string text = "*LIGHTS { { *DIR { *X 0.3 *Y -1.0 *Z 0.2 } *SHADOWS " + std::string(shadows ? "1" : "0") +
                       " } }\n*MESHES {\n";
    for (int i = 0; i < receivers; ++i)
        text += "{ *FILE Rock *POS { *X " + std::to_string(i * 3) + ".0 } *RCV_SHADOWS 1 *CAST_SHADOWS 1 }\n";
    return text + "{ *FILE Rock *POS { *Y 9.0 } }\n}\n";
}

// Runs the loader to its end: how many frames the static-lighting step took.
int StaticLightingFrames(CWorld& world)
{
    int frames = 0;
    for (int guard = 0; world.IsLoading() && guard < 200; ++guard)
    {
        if (world.GetLoadStep() == 5) ++frames;
        world.LoadStep();
    }
    EXPECT_FALSE(world.IsLoading());
    return frames;
}

// Without GL the light manager has no lightmap extension: the step is one
// frame and the level loads on.
class LevelLightmapTest : public CGameModelTest
{
  protected:
    void SetUp() override
    {
        RegisterModel("Models/Error.mdl");
        RegisterModel("Models/Rock.mdl");
        m_services.models = &m_models;
        m_services.lights = &m_lights;
    }
    void TearDown() override { m_world.Shutdown(); }

    SWorldServices m_services;

    Engine::CLightManager m_lights{&m_engine};
};
} // namespace

TEST_F(LevelLightmapTest, WithoutGlTheStepIsOneFrameAndSetsTheFactor)
{
    for (const bool shadows : {true, false})
    {
        m_lights.SetStaticLightingFactor(0);
        m_world.Shutdown();
        m_world.Init(m_services);
        ASSERT_TRUE(m_world.LoadFromMemory("Levels/E1/L1.txt", LitLevel(12, shadows)));
        EXPECT_EQ(StaticLightingFrames(m_world), 1) << shadows;
        EXPECT_FLOAT_EQ(m_lights.GetStaticLightingFactor(), Engine::CLightManager::kLightmapLightingFactor);
        ASSERT_EQ(m_world.GetStaticMeshes().size(), 13u);
        for (const auto& mesh : m_world.GetStaticMeshes())
            EXPECT_EQ(mesh->GetMeshInstance(0).lightmapTexture, -1);
    }
}

TEST(LevelLightmapNoManager, AWorldWithoutLightsSkipsTheStep)
{
    CEntityFactory factory;
    CWorld world(&factory);
    world.Init(SWorldServices());
    ASSERT_TRUE(world.LoadFromMemory("L.txt", LitLevel(3, true)));
    EXPECT_EQ(StaticLightingFrames(world), 1);
}

// --- On the device ------------------------------------------------------------

namespace
{
class LevelLightmapGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        if (HasFailure()) return;
        m_env.WriteData("Models/Rock.mdl", BuildModelFromSource(MakeTestModelSource()));
        m_env.WriteData("Models/Error.mdl", BuildModelFromSource(MakeTestModelSource()));
    }
    void TearDown() override
    {
        m_world.Shutdown();
        if (m_env.GetEngine()) E().GetLightManager()->ReleaseAllLightmaps();
        CEngineFixture::TearDown();
    }

    bool Load(const char* path, const std::string& text)
    {
        m_world.Shutdown();
        m_world.Init(SWorldServices::FromEngine(&E()));
        return m_world.LoadFromMemory(path, text);
    }
    void WriteAtlases(const char* level, uint32_t count)
    {
        for (uint32_t n = 0; n < count; ++n)
            m_env.WriteData(Engine::LightmapFileName(level, n), MakeSolidTex(8, 8, 200, 180, 90, 255));
    }
    // How many receivers got a lightmap, and that the others have none.
    int Lightmapped() const
    {
        int count = 0;
        for (const auto& mesh : m_world.GetStaticMeshes())
            if (mesh->GetMeshInstance(0).lightmapTexture != -1) ++count;
        return count;
    }

    CEntityFactory m_factory;
    CWorld m_world{&m_factory};
};
} // namespace

TEST_F(LevelLightmapGl, TenItemsPerFrameUntilABatchPlacesNothing)
{
    // 23 receivers: 10, 10, 3, then the empty batch that ends the step.
    WriteAtlases("L1", 8);
    ASSERT_TRUE(Load("Levels/E1/L1.txt", LitLevel(23, true)));
    EXPECT_EQ(StaticLightingFrames(m_world), 4);
    EXPECT_EQ(Lightmapped(), 23);
    EXPECT_EQ(m_world.GetStaticMeshes().back()->GetMeshInstance(0).lightmapTexture, -1); // not a receiver
}

TEST_F(LevelLightmapGl, FailuresEndTheStepAndTheLevelLoadsOn)
{
    struct SCase
    {
        const char* name;
        const char* level;
        bool shadows;
        uint32_t atlasFiles;
    } cases[] = {
        {"no shadow-casting sun", "L4", false, 8},
        {"no atlas file", "L5", true, 0},
    };
    for (const SCase& c : cases)
    {
        WriteAtlases(c.level, c.atlasFiles);
        ASSERT_TRUE(Load((std::string("Levels/E1/") + c.level + ".txt").c_str(), LitLevel(5, c.shadows)));
        EXPECT_EQ(StaticLightingFrames(m_world), 1) << c.name;
        EXPECT_EQ(Lightmapped(), 0) << c.name;
    }
}

TEST_F(LevelLightmapGl, ReloadingALevelGivesItsLightmapsBack)
{
    WriteAtlases("L3", 8);
    for (int load = 0; load < 2; ++load)
    {
        ASSERT_TRUE(Load("Levels/E1/L3.txt", LitLevel(4, true)));
        EXPECT_EQ(StaticLightingFrames(m_world), 2) << load;
        EXPECT_EQ(Lightmapped(), 4) << load;
    }
}
