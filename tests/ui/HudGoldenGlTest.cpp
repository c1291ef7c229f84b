// The in-game display of the demo content at quality 0: full health with its
// pulsing heart, two flaps left and the fatigue bar, compared with
// tests/golden/hud.png. The pictures are painted from data-src/gui/hud by the
// tool, as the demo data is.

#include "tests/ui/GUIGoldenSupport.h"
#include "tests/ui/GUITestSupport.h"
#include "ui/InGameDisplay.h"

namespace
{
constexpr uint32_t kWidth = 200, kHeight = 150;

using HudGl = TGUIGoldenFixture<kWidth, kHeight>;

struct SGlidingHero final : IHudSource
{
    bool HasPlayer() const override { return true; }
    int32_t GetHealth() const override { return 5; }
    int32_t GetFlapsUsed() const override { return 3; }
    bool ShowsFatigue() const override { return true; }
    float GetFatigue() const override { return 40.0f; }
};

TEST_F(HudGl, FullHealthTwoFlapsLeftGliding)
{
    ASSERT_NE(m_env.GetEngine(), nullptr);
    for (const char* name : {"HUD_Salud1", "HUD_Salud2", "HUD_Salud3", "HUD_Salud4", "HUD_amor", "HUD_amor2",
                             "HUD_Ala1", "HUD_Ala2", "HUD_Ala3", "HUD_Ala4", "HUD_Ala5", "HUD_Fondo", "Health"})
    {
        std::string recipe = std::string(HALCYRA_SOURCE_DIR) + "/data-src/gui/hud/" + name + ".txt";
        SToolResult painted =
            RunTool({"picture", recipe, m_env.DataPath(std::string("Textures/GUI/") + name + ".tex")});
        ASSERT_EQ(painted.status, 0) << painted.err;
    }
    CGUIManager gui;
    ASSERT_TRUE(gui.Init());
    gui.ShowCursor(false);
    CInGameDisplay display(&gui);
    display.Build();
    SGlidingHero hero;
    // 0.35 s of pulse: the deep red heart at 0.7, its rose twin at 0.3.
    for (int i = 0; i < 7; ++i)
    {
        display.UpdateHud(0.05f, hero);
        gui.Update(0.05f);
    }
    ASSERT_NEAR(display.GetPulse(), 0.7f, 1e-4f);

    E().SetClearColor(Engine::MakeColor(0.25f, 0.42f, 0.55f, 1));
    EXPECT_TRUE(DrawAndMatch(gui, "hud"));
}
} // namespace
