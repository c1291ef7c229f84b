// The menu's scene on its own: the heroine gets her model when her entity
// has none and plays the node the menu asked for while the level was still
// loading; a level that is not there gives no scene; ending the scene lets
// its camera go.

#include "app/MenuScene.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/scene/Camera.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"
#include "tests/engine/EngineTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace
{
class MenuSceneGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        // The heroine's model, clips and graph, built from the shipped recipes.
        const std::string src = std::string(HALCYRA_SOURCE_DIR) + "/data-src", out = m_env.DataPath("");
        std::filesystem::create_directories(out + "Models");
        std::filesystem::create_directories(out + "Anims/Vael");
        std::filesystem::create_directories(out + "AnimGraphs");
        auto run = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
        run(std::string(HALCYRA_TOOL_PATH) + " model build " + src + "/models/Vael.txt " + out +
            "Models/Vael.mdl > /dev/null");
        for (const auto& clip : std::filesystem::directory_iterator(src + "/anims/Vael"))
            run(std::string(HALCYRA_TOOL_PATH) + " anim build " + clip.path().string() + " " + out +
                "Anims/Vael/" + clip.path().stem().string() + ".anm --model " + out +
                "Models/Vael.mdl > /dev/null");
        std::filesystem::copy_file(src + "/animgraphs/Vael.ang", out + "AnimGraphs/Vael.ang");
        m_env.WriteData("Levels/Menu.txt",
                        std::string("*ENTITIES { { *TYPE DEFAULT *NAME \"MenuCorvane\" *POS { *X 2 } } }\n"));
    }
    static bool Loads(CMenuScene& scene)
    {
        for (int guard = 0; guard < 20; ++guard)
            if (scene.Step()) return true;
        return false;
    }
    const float m_camera[3] = {0.0f, 1.0f, -8.0f};
};
} // namespace

TEST_F(MenuSceneGl, TheHeroineTakesHerModelAndTheNodeAskedWhileLoading)
{
    CMenuScene scene;
    ASSERT_TRUE(scene.Begin("Levels/Menu.txt", "MenuCorvane"));
    scene.SetHeroineAnimation("MenuVuelo");
    EXPECT_EQ(scene.GetHeroine(), nullptr) << "not before the level is in";
    ASSERT_TRUE(Loads(scene));
    CEntity* heroine = scene.GetHeroine();
    ASSERT_NE(heroine, nullptr);
    ASSERT_EQ(heroine->GetModels().size(), 1u);
    Engine::CAnimGraphInstance* graph = heroine->GetModels()[0].graph.Get();
    ASSERT_NE(graph, nullptr) << "her graph comes with her model, though the level does not animate her";
    scene.Update(0.1f, m_camera);
    EXPECT_TRUE(graph->IsPlaying("MenuVuelo"));
    scene.SetHeroineAnimation("MenuParadoLoad");
    scene.Update(0.1f, m_camera);
    EXPECT_TRUE(graph->IsPlaying("MenuParadoLoad"));
    EXPECT_FALSE(graph->IsPlaying("MenuVuelo"));
    // The camera stands where the menu says.
    EXPECT_FLOAT_EQ(scene.GetCamera()->GetWorldTransform().position.z, -8.0f);
}

TEST_F(MenuSceneGl, NoLevelNoSceneAndEndingLetsTheCameraGo)
{
    CMenuScene scene;
    EXPECT_FALSE(scene.Begin("Levels/Missing.txt", "MenuCorvane"));
    EXPECT_EQ(scene.GetWorld(), nullptr);
    EXPECT_TRUE(scene.Step()) << "nothing to wait for";

    ASSERT_TRUE(scene.Begin("Levels/Menu.txt", "Nobody"));
    ASSERT_TRUE(Loads(scene));
    EXPECT_EQ(scene.GetHeroine(), nullptr);
    scene.SetHeroineAnimation("MenuParado"); // no heroine: nothing to play, nothing breaks
    scene.Update(0.1f, m_camera);
    scene.Render();
    EXPECT_EQ(Engine::CCamera::GetCurrent(), scene.GetCamera());
    scene.End();
    EXPECT_EQ(Engine::CCamera::GetCurrent(), nullptr);
    EXPECT_EQ(scene.GetWorld(), nullptr);
}
