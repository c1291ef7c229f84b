// The level loader: its steps and their split over frames, the environment,
// meshes with the error model, volumes, camera volumes, the player character
// and the values a level may get wrong.

#include "engine/models/ModelInstance.h"
#include "tests/game/GameTestSupport.h"

#include <cmath>

namespace
{
class LevelLoadTest : public CGameTest
{
};

// Builds an *ENTITIES block of count entries, all of the given type key, named E0, E1 and so on,
// each placed at x equal to its index; the tests feed it to the loader to see how the entities are
// split over frames.
std::string ManyEntities(int count, const char* type = "DEFAULT")
{
    std::string text = "*ENTITIES {\n";
    for (int i = 0; i < count; ++i)
        text += EntityBlock(type, "E" + std::to_string(i), float(i), 0);
    return text + "}\n";
}
} // namespace

TEST_F(LevelLoadTest, EntitiesAreRead40PerFrame)
{
    // LoadFromMemory only queues the text. The entities appear through the LoadStep calls below,
    // and the level name is taken from the file part of the path, here "L3".
    ASSERT_TRUE(m_world.LoadFromMemory("Levels/E1/L3.txt", ManyEntities(95)));
    std::vector<size_t> perStep;
    int steps = 0;
    // The 100-step guard keeps a loader that never finishes from hanging the test, yet the count
    // must still come out at exactly 10.
    while (m_world.IsLoading() && steps < 100)
    {
        // The step is read before LoadStep runs, so each growth in the entity count is credited to
        // the step that produced it. At 40 per call, 95 entities give 40, 40 and 15.
        const int32_t step = m_world.GetLoadStep();
        const size_t before = m_world.GetEntities().size();
        m_world.LoadStep();
        ++steps;
        if (step == 4) perStep.push_back(m_world.GetEntities().size() - before);
    }
    EXPECT_EQ(perStep, (std::vector<size_t>{40, 40, 15}));
    // 1, 2, 3 (no meshes), 4 three times, 5, 6, 7, 8.
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(m_world.GetEntities().size(), 95u);
    EXPECT_EQ(m_world.GetLevelName(), "L3");
}

TEST_F(LevelLoadTest, FogTypeKeywordsAreExact)
{
    struct SCase
    {
        const char* text;
        uint32_t mode;
    };
    // Only the exact upper-case keywords LINEAR, EXP and EXP2 select modes 1, 2 and 3. Other
    // letter case, a quoted word with a trailing space, a number, or no fog type at all each leave
    // the mode at 1.
    const SCase cases[] = {{"*FOG_TYPE LINEAR", 1}, {"*FOG_TYPE EXP", 2}, {"*FOG_TYPE EXP2", 3}, {"*FOG_TYPE Exp2", 1},
                           {"*FOG_TYPE exp", 1},    {"*FOG_TYPE \"EXP \"", 1}, {"*FOG_TYPE 2", 1},  {"", 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each case gets a fresh world, so no environment read in an earlier case can carry over.
        CWorld world(&m_factory);
        world.Init(SWorldServices());
        ASSERT_TRUE(world.LoadFromMemory("L.txt", std::string("*ENVIRONMENT { ") + c.text + " *FOG_END 90.5 }"));
        // A single LoadStep is enough here: the environment block is already read by the end of
        // the first step.
        world.LoadStep();
        EXPECT_EQ(world.GetEnvironment().fogMode, c.mode);
        EXPECT_FLOAT_EQ(world.GetEnvironment().fogEnd, 90.5f);
        // fogStart is not in the text, so 1.0 is its default. Reading fogEnd as 90.5 shows that
        // the rest of the block is still read after any fog keyword.
        EXPECT_FLOAT_EQ(world.GetEnvironment().fogStart, 1.0f);
    }
}

TEST_F(LevelLoadTest, EnvironmentDefaultsAndColours)
{
    // Channels missing from a colour block read as 0, while alpha stays 1. Colours that are not
    // mentioned keep their defaults: fog blue 1 and shadow red 0.24. Only the settings that are
    // given raise their has-flags.
    ASSERT_GT(LoadLevel("*ENVIRONMENT { *AMBIENT_COLOR { *R 0.25 *B 0.5 } *CAMERA_FOV 0.8 }"), 0);
    const SLevelEnvironment& env = m_world.GetEnvironment();
    EXPECT_FLOAT_EQ(env.ambientColour.r, 0.25f);
    EXPECT_FLOAT_EQ(env.ambientColour.g, 0.0f);
    EXPECT_FLOAT_EQ(env.ambientColour.b, 0.5f);
    EXPECT_FLOAT_EQ(env.ambientColour.a, 1.0f);
    EXPECT_FLOAT_EQ(env.fogColour.b, 1.0f);
    EXPECT_FLOAT_EQ(env.shadowColour.r, 0.24f);
    EXPECT_TRUE(env.hasFov);
    EXPECT_FALSE(env.hasNearClip);
    EXPECT_FLOAT_EQ(env.fov, 0.8f);
}

TEST_F(LevelLoadTest, CameraVolumeDefaults)
{
    // The first volume gives only a position and a scale. The second gives bounds, a distance
    // multiplier and a negative X scale.
    ASSERT_GT(LoadLevel("*CAMVOLS { { *POS { *X 4.0 *Y 2.0 } *SCALE { *X 10.0 *Y 6.0 *Z 2.0 } }"
                        " { *MINX -5.0 *MAXY 7.5 *DIST_MULT 1.5 *SCALE { *X -3.0 } } }"),
              0);
    ASSERT_EQ(m_world.GetCameraVolumes().size(), 2u);
    const SCameraVolume& a = m_world.GetCameraVolumes()[0];
    EXPECT_FLOAT_EQ(a.centre.x, 4.0f);
    // Half extents are half the scale: a scale of X 10 gives 5, and Y 6 gives 3.
    EXPECT_FLOAT_EQ(a.halfExtents.x, 5.0f);
    EXPECT_FLOAT_EQ(a.halfExtents.y, 3.0f);
    // Bounds that are not given default to -20000 and 20000 on each side, and the distance
    // multiplier defaults to 1.
    EXPECT_FLOAT_EQ(a.minX, -20000.0f);
    EXPECT_FLOAT_EQ(a.minY, -20000.0f);
    EXPECT_FLOAT_EQ(a.maxX, 20000.0f);
    EXPECT_FLOAT_EQ(a.maxY, 20000.0f);
    EXPECT_FLOAT_EQ(a.distMult, 1.0f);
    const SCameraVolume& b = m_world.GetCameraVolumes()[1];
    EXPECT_FLOAT_EQ(b.minX, -5.0f);
    EXPECT_FLOAT_EQ(b.maxY, 7.5f);
    EXPECT_FLOAT_EQ(b.distMult, 1.5f);
    EXPECT_FLOAT_EQ(b.halfExtents.x, 0.0f); // a negative size is no size
}

TEST_F(LevelLoadTest, VolumeKindsAndBoxes)
{
    ASSERT_GT(LoadLevel("*VOLUMES { { *POS { *X 1.0 } *SCALE { *X 4.0 *Y 2.0 *Z 0.0 } }"
                        " { *VOLUME_TYPE DAMAGE *IGNORE_DYNAMICS 1 } { *VOLUME_TYPE ARENAS }"
                        " { *VOLUME_TYPE MUERTE *ROT { *W 0.0 *X 0.0 *Y 0.0 *Z 0.0 } } { *VOLUME_TYPE muerte } }"),
              0);
    const std::vector<SVolumeRecord>& v = m_world.GetVolumes();
    ASSERT_EQ(v.size(), 5u);
    // No type gives kind 1, DAMAGE gives 2, ARENAS 3 and MUERTE 4. Lower-case "muerte" does not
    // match and falls back to 1. Volumes from the *VOLUMES block have no owner, so every ownerId
    // is 0.
    const int32_t kinds[] = {1, 2, 3, 4, 1};
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_EQ(v[i].kind, kinds[i]) << i;
        EXPECT_EQ(v[i].ownerId, 0);
    }
    EXPECT_FLOAT_EQ(v[0].box.halfExtents.x, 2.0f);
    EXPECT_GT(v[0].box.halfExtents.z, 0.0f); // a flat box keeps a sliver
    // The second volume gives no scale, yet its half extent is 0.5, the same as a scale of 1
    // halved.
    EXPECT_FLOAT_EQ(v[1].box.halfExtents.y, 0.5f);
    EXPECT_TRUE(v[1].ignoreDynamics);
    EXPECT_FLOAT_EQ(v[3].box.rotation.w, 1.0f); // a zero rotation is none
}

TEST_F(LevelLoadTest, UnknownTypesAreSkippedWithoutUsingAnId)
{
    // Only A (DEFAULT) and P (PORTAL) are created. An unknown key, a lower-case key and an entry
    // without *TYPE are all dropped.
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "A", 0, 0) + EntityBlock("WHATEVER", "X", 0, 0) +
                        EntityBlock("default", "Y", 0, 0) + "{ *NAME NoType }\n" + EntityBlock("PORTAL", "P", 0, 0) +
                        "}\n"),
              0);
    ASSERT_EQ(m_world.GetEntities().size(), 2u);
    // Ids go only to the entities that are actually created. The portal therefore gets 2 and the
    // factory's last id is 2, so the dropped entries used up no id.
    EXPECT_EQ(m_world.GetEntities()[0]->GetId(), 1);
    EXPECT_EQ(m_world.GetEntities()[1]->GetId(), 2);
    EXPECT_EQ(m_world.GetEntities()[1]->GetType(), ENTITY_PORTAL);
    EXPECT_EQ(m_factory.GetLastId(), 2);
}

TEST_F(LevelLoadTest, EveryTypeOfTheTableLoads)
{
    std::string text = "*ENTITIES {\n";
    int count = 0;
    // Walks every id up to two past ENTITY_TYPE_LIMIT. Ids with an empty key are gaps in the table
    // and are skipped, and each key found must map back to its own id.
    for (int32_t type = 0; type < ENTITY_TYPE_LIMIT + 2; ++type)
    {
        const char* key = CEntityFactory::GetTypeKey(type);
        if (!*key) continue;
        EXPECT_EQ(CEntityFactory::GetTypeId(key), type);
        // Each entity is named "T" followed by its key, so its type can be recovered from the name
        // after loading.
        text += EntityBlock(key, std::string("T") + key, 0, 0);
        ++count;
    }
    // The table holds 33 keyed types.
    EXPECT_EQ(count, 33);
    ASSERT_GT(LoadLevel(text + "}\n"), 0);
    ASSERT_EQ(int(m_world.GetEntities().size()), count);
    for (CEntity* entity : m_world.GetEntities())
    {
        // substr(1) strips the "T" prefix. BRASERO entries are expected to load as ALTARFAVOR
        // entities, every other key keeps its own type, and every entity must report ready once
        // the load is done.
        int32_t expected = CEntityFactory::GetTypeId(entity->GetName().substr(1));
        EXPECT_EQ(entity->GetType(), expected == ENTITY_BRASERO ? ENTITY_ALTARFAVOR : expected) << entity->GetName();
        EXPECT_TRUE(entity->IsReady());
    }
}

TEST_F(LevelLoadTest, ThePlayerIsTheHeroineNamedCorvane)
{
    // There are three candidates: a DEFAULT named Corvane, a CORVANE named Other, and a CORVANE
    // named Corvane at x 7.
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Corvane", 5, 0) + EntityBlock("CORVANE", "Other", 6, 0) +
                        EntityBlock("CORVANE", "Corvane", 7, 0) + "}\n"),
              0);
    CEntity* player = m_world.GetPlayerCharacter();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetType(), ENTITY_CORVANE);
    // The x of 7 shows that the player is the entity with both the CORVANE type and the name
    // Corvane; neither the name alone nor the type alone is enough.
    EXPECT_EQ(player->GetPosition().x, 7.0f);
    // The first heroine-typed entity moves to the front.
    EXPECT_EQ(m_world.GetEntities()[0]->GetName(), "Other");
}

TEST_F(LevelLoadTest, OnlyANamedDefaultIsNoPlayer)
{
    // With no player, the streaming centre stays at the origin instead of moving to the entity at
    // x 50.
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Corvane", 50, 0) + "}\n"), 0);
    EXPECT_EQ(m_world.GetPlayerCharacter(), nullptr);
    EXPECT_EQ(m_world.GetStreamingCentre().x, 0.0f);
}

TEST_F(LevelLoadTest, LevelNameTakesTheDotOfTheFileOnly)
{
    struct SCase
    {
        const char* path;
        const char* name;
    };
    // The name is the part after the last '/' or '\\', with only its final extension removed. Dots
    // in directory names are ignored, "L7.backup.txt" keeps ".backup", a path that ends in a
    // separator gives an empty name, and a name without a dot is kept whole. Empty level text
    // still loads.
    const SCase cases[] = {{"Levels/E1/L1.txt", "L1"},      {"Levels\\E1\\L12.txt", "L12"}, {"Levels/E1.v2/L5", "L5"},
                           {"L7.backup.txt", "L7.backup"}, {"Levels/E1/", ""},            {"Plain", "Plain"}};
    for (const SCase& c : cases)
    {
        CWorld world(&m_factory);
        world.Init(SWorldServices());
        ASSERT_TRUE(world.LoadFromMemory(c.path, ""));
        EXPECT_EQ(world.GetLevelName(), c.name) << c.path;
    }
}

TEST_F(LevelLoadTest, UncheckedEntityValuesAreMadeSafe)
{
    // Z gets a zero quaternion, negative and zero scale parts, a negative radius, and a volume
    // with zero and negative sizes. N gets a rotation of length 2 and a valid radius.
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Z", 0, 0,
                                    "*ROT { *W 0.0 *X 0.0 *Y 0.0 *Z 0.0 } *SCALE { *X -2.0 *Y 0.0 *Z 3.0 } *RADIUS -4.0"
                                    " *VOLUME { *X 0.0 *Y -1.0 *Z 2.0 }") +
                        EntityBlock("DEFAULT", "N", 0, 0, "*ROT { *W 2.0 *X 0.0 *Y 0.0 *Z 0.0 } *RADIUS 2.5") + "}\n"),
              0);
    CEntity* z = m_world.FindEntity("Z", false);
    ASSERT_NE(z, nullptr);
    // The zero rotation comes out as W 1. The non-positive scale parts come out positive while the
    // valid Z of 3 is kept, and the radius ends up positive.
    EXPECT_FLOAT_EQ(z->GetRotation().w, 1.0f);
    EXPECT_GT(z->GetScale().x, 0.0f);
    EXPECT_GT(z->GetScale().y, 0.0f);
    EXPECT_FLOAT_EQ(z->GetScale().z, 3.0f);
    EXPECT_GT(z->GetRadius(), 0.0f);
    // The entity's *VOLUME block creates a volume owned by that entity, and its non-positive sizes
    // also come out positive.
    const SVolumeRecord* volume = m_world.GetVolume(z->GetVolumeId());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->ownerId, z->GetId());
    EXPECT_GT(volume->box.halfExtents.x, 0.0f);
    EXPECT_GT(volume->box.halfExtents.y, 0.0f);
    CEntity* n = m_world.FindEntity("N", false);
    // The rotation given as W 2 ends with W 1, and the valid radius of 2.5 is kept as it is.
    EXPECT_FLOAT_EQ(n->GetRotation().w, 1.0f);
    EXPECT_FLOAT_EQ(n->GetRadius(), 2.5f);
}

TEST_F(LevelLoadTest, BrokenFilesNeverStopTheLoad)
{
    // Load reads through a file system, and with none available it fails and leaves no steps
    // pending.
    EXPECT_FALSE(m_world.Load("Levels/E1/Missing.txt")); // no file system at all
    EXPECT_FALSE(m_world.IsLoading());
    // The texts are: an unclosed entity, stray closing braces, a keyword followed by a number
    // instead of a block, a mesh entry holding a bare word, a model with an empty *FILE, and a
    // line starting with '@'. Each one must finish loading within 100 steps.
    const char* texts[] = {"*ENTITIES { { *TYPE DEFAULT *POS { *X 1.0 ", "}}}}", "*ENTITIES 5 *MESHES { x }",
                           "*ENTITIES { { *TYPE CORVANE *NAME Corvane *MODELS { { *FILE } } } }", "@Other.txt"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        CWorld world(&m_factory);
        world.Init(SWorldServices());
        ASSERT_TRUE(world.LoadFromMemory("L.txt", text));
        int steps = 0;
        while (world.IsLoading() && steps < 100)
        {
            world.LoadStep();
            ++steps;
        }
        EXPECT_FALSE(world.IsLoading());
        // Five updates after the load check that the world also runs with whatever the broken text
        // managed to build.
        for (int i = 0; i < 5; ++i)
            world.Update(kStep);
    }
}

// --- With models -----------------------------------------------------------------

namespace
{
class LevelModelTest : public CGameModelTest
{
  protected:
    void SetUp() override
    {
        // Both models must be registered before each test loads its level: Error is the fallback
        // the meshes are expected to use, and Rock is the one that does exist.
        RegisterModel("Models/Error.mdl");
        RegisterModel("Models/Rock.mdl");
    }
};
} // namespace

TEST_F(LevelModelTest, MeshesUseTheirModelOrTheErrorModel)
{
    // The first mesh names Rock with fresnel and receive-shadows set. The second names a model
    // that was never registered, and the third has no *FILE at all.
    ASSERT_GT(LoadLevel("*MESHES { { *FILE Rock *POS { *X 3.0 } *FRESNEL 1 *RCV_SHADOWS 1 } { *FILE Missing }"
                        " { *POS { *X 1.0 } } }"),
              0);
    const auto& meshes = m_world.GetStaticMeshes();
    // Only two meshes come out: a mesh with no *FILE is dropped, while the unknown file gets the
    // Error model.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->GetModelHandle(), m_models.Find("Models/Rock.mdl"));
    EXPECT_EQ(meshes[1]->GetModelHandle(), m_models.Find("Models/Error.mdl"));
    EXPECT_FLOAT_EQ(meshes[0]->GetLocalTransform().position.x, 3.0f);
    // Only the flags the text asks for are set, together with FLAG_STATIC_GEOMETRY, which is
    // expected on every level mesh; cast-shadows stays off.
    const uint32_t flags = meshes[0]->GetFlags();
    EXPECT_TRUE(flags & Engine::CModelInstance::FLAG_FRESNEL);
    EXPECT_TRUE(flags & Engine::CModelInstance::FLAG_RECEIVE_SHADOWS);
    EXPECT_FALSE(flags & Engine::CModelInstance::FLAG_CAST_SHADOWS);
    EXPECT_TRUE(flags & Engine::CModelInstance::FLAG_STATIC_GEOMETRY);
}

TEST_F(LevelModelTest, MeshesAreRead40PerFrame)
{
    std::string text = "*MESHES {\n";
    for (int i = 0; i < 81; ++i)
        text += "{ *FILE Rock }\n";
    ASSERT_TRUE(m_world.LoadFromMemory("L.txt", text + "}"));
    std::vector<size_t> perStep;
    for (int guard = 0; m_world.IsLoading() && guard < 100; ++guard)
    {
        const int32_t step = m_world.GetLoadStep();
        const size_t before = m_world.GetStaticMeshes().size();
        m_world.LoadStep();
        // Meshes are built in step 3. At 40 per call, 81 meshes give 40, 40 and 1.
        if (step == 3) perStep.push_back(m_world.GetStaticMeshes().size() - before);
    }
    EXPECT_EQ(perStep, (std::vector<size_t>{40, 40, 1}));
}

TEST_F(LevelModelTest, EntityModelsFallBackToTheErrorModel)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "E", 2, 0,
                                    "*MODELS { { *FILE Rock *POS { *X 1.0 } } { *FILE Nope } { *POS { *X 1.0 } } }") +
                        EntityBlock("DEFAULT", "Hidden", 0, 0, "*HIDE_MODELS 1 *MODELS { { *FILE Rock } }") + "}\n"),
              0);
    CEntity* e = m_world.FindEntity("E", false);
    // Of the three model entries, the one without *FILE is dropped, and Nope falls back to the
    // Error model.
    ASSERT_EQ(e->GetModels().size(), 2u);
    EXPECT_EQ(e->GetModels()[0].instance->GetModelHandle(), m_models.Find("Models/Rock.mdl"));
    EXPECT_EQ(e->GetModels()[1].instance->GetModelHandle(), m_models.Find("Models/Error.mdl"));
    // The model's local x of 3 is expected from its *POS of 1 plus the entity's x of 2.
    EXPECT_FLOAT_EQ(e->GetModels()[0].instance->GetLocalTransform().position.x, 3.0f);
    CEntity* hidden = m_world.FindEntity("Hidden", false);
    ASSERT_EQ(hidden->GetModels().size(), 1u);
    // *HIDE_MODELS still creates the models but marks them not visible.
    EXPECT_FALSE(hidden->GetModels()[0].visible);
}
