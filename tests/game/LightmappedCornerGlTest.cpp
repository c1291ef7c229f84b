// A corner of the first demo level as the game draws it with its baked
// lightmaps: the demo's models built and the corner's atlases baked with
// halcyra-tool the way make data does, the level read by the game's loader
// (its lightmap step hands the atlases to the instances) and drawn at
// quality 2. Golden image: tests/golden/level-lightmapped-corner.png.

#include "core/refcount/RefPtr.h"
#include "engine/device/Engine.h"
#include "engine/models/ModelInstance.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LightManager.h"
#include "game/entities/EntityFactory.h"
#include "game/world/World.h"
#include "game/world/WorldServices.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <string>

namespace
{
constexpr uint32_t kWidth = 320, kHeight = 240;

// The start of the cliff road: its light, the paving, the cliff behind and
// two columns whose shadows fall on both.
const char kCorner[] = R"(*ENVIRONMENT
{
  *AMBIENT_COLOR { *R 0.34 *G 0.27 *B 0.22 }
  *SHADOW_COLOR { *R 0.26 *G 0.16 *B 0.10 }
}
*LIGHTS
{
  { *DIR { *X -0.45 *Y -0.7 *Z 0.55 } *COLOR { *R 1.0 *G 0.80 *B 0.56 } *MULT 1.15 *SPECULAR 1 *SHADOWS 1 }
  { *DIR { *X 0.3 *Y -1 *Z -0.2 } *COLOR { *R 0.40 *G 0.45 *B 0.62 } *MULT 0.35 *DIFFUSE 0 }
  { *POS { *X 3 *Y 2.5 *Z 1.2 } *COLOR { *R 1.0 *G 0.62 *B 0.30 } *MULT 1.4 *RADIUS 9 }
}
*MESHES
{
  { *FILE RocaMuro *POS { *X -4 *Y -2 *Z 4 } *ROT { *W 0 *X 0 *Y 1 *Z 0 } *RCV_SHADOWS 1 }
  { *FILE RocaMuro *POS { *X 8 *Y -2 *Z 4 } *ROT { *W 0 *X 0 *Y 1 *Z 0 } *RCV_SHADOWS 1 }
  { *FILE SueloPiedra *POS { *X 0 *Y 0 *Z 0 } *RCV_SHADOWS 1 *CAST_SHADOWS 1 }
  { *FILE Columna *POS { *X -3 *Y 0 *Z 1.6 } *CAST_SHADOWS 1 *RCV_SHADOWS 1 }
  { *FILE Columna *POS { *X 3 *Y 0 *Z 1.6 } *CAST_SHADOWS 1 *RCV_SHADOWS 1 }
}
)";

class LightmappedCornerGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }

    void BuildModel(const std::string& name)
    {
        const std::string src = std::string(HALCYRA_SOURCE_DIR) + "/data-src/models/" + name + ".txt";
        const SToolResult built = RunTool({"model", "build", src, m_env.DataPath("Models/" + name + ".mdl"),
                                           "--textures", m_env.DataPath("")});
        ASSERT_EQ(built.status, 0) << name << ": " << built.err;
    }
};
} // namespace

TEST_F(LightmappedCornerGl, TheBakedCornerOfTheFirstLevel)
{
    for (const char* name : {"RocaMuro", "SueloPiedra", "Columna", "Error"})
        ASSERT_NO_FATAL_FAILURE(BuildModel(name));
    m_env.WriteData("Levels/E1/L1.txt", std::string(kCorner));
    const std::string level = m_env.DataPath("Levels/E1/L1.txt");
    const std::string root = m_env.DataPath("").substr(0, m_env.DataPath("").rfind("/DataPC"));
    const SToolResult baked = RunTool({"lightmap", "bake", level, "--data", root, "--quality", "draft"});
    ASSERT_EQ(baked.status, 0) << baked.err;

    CEntityFactory factory;
    CWorld world(&factory);
    world.Init(SWorldServices::FromEngine(&E()));
    ASSERT_TRUE(world.Load("Levels/E1/L1.txt"));
    for (int guard = 0; world.IsLoading() && guard < 100; ++guard)
        world.LoadStep();
    ASSERT_FALSE(world.IsLoading());
    int lightmapped = 0;
    for (const auto& mesh : world.GetStaticMeshes())
        if (mesh->GetMeshInstance(0).lightmapTexture != -1) ++lightmapped;
    EXPECT_EQ(lightmapped, 5);

    Engine::CCamera* camera = new Engine::CCamera(&E());
    // From above the road, tilted down onto the paving and the columns' feet.
    camera->SetPosition(Engine::V3(0.5f, 5.5f, -11.0f));
    Math::SQuat tilt;
    tilt.x = std::sin(0.12f);
    tilt.w = std::cos(0.12f);
    camera->SetRotation(tilt);
    E().SetClearColor(Engine::MakeColor(0.93f, 0.72f, 0.52f, 1));
    E().BeginFrame();
    camera->Activate();
    for (const auto& mesh : world.GetStaticMeshes())
        mesh->SubmitIfVisible();
    Engine::CRenderQueue* queue = E().GetRenderQueue();
    queue->Prepare();
    queue->DrawBeforeDOF();
    queue->DrawAfterDOF();
    std::vector<uint8_t> frame;
    ASSERT_TRUE(E().ReadBackBuffer(frame));
    EXPECT_TRUE(MatchesGolden("level-lightmapped-corner", kWidth, kHeight, frame));
    E().EndFrame();

    camera->Release();
    world.Shutdown();
    E().GetLightManager()->ReleaseAllLightmaps();
}
