/*
 * Tests the in-game display built into a GUI manager with no engine behind it. A stub hero with
 * settable fields drives UpdateHud. Helpers report which of the named heart and wing controls
 * under the HUD control are visible, joined by spaces in the order asked. Each test starts from a
 * freshly built display. The last test builds a second display in its own manager and checks that
 * destroying it removes every control it made.
 */
#include "tests/ui/GUITestSupport.h"

#include "ui/InGameDisplay.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"

namespace
{
struct SHero final : IHudSource
{
    bool HasPlayer() const override { return present; }
    int32_t GetHealth() const override { return health; }
    int32_t GetFlapsUsed() const override { return flaps; }
    bool ShowsFatigue() const override { return gliding; }
    float GetFatigue() const override { return fatigue; }

    bool present = true;
    int32_t health = 5, flaps = 0;
    bool gliding = false;
    float fatigue = 0.0f;
};

class InGameDisplayTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gui.Init();
        display.Build();
    }
    // Names are looked up under the HUD control only; missing or hidden names are skipped, so the
    // result is empty when none shows.
    std::string Shown(std::initializer_list<const char*> names)
    {
        std::string shown;
        for (const char* name : names)
        {
            CControl* c = gui.FindControl(name, gui.FindControl("HUD"));
            if (c && c->IsVisible()) shown += std::string(shown.empty() ? "" : " ") + name;
        }
        return shown;
    }
    std::string Hearts() { return Shown({"Health1", "Health2", "Health3", "Health4", "Health5", "Health6"}); }
    std::string Wings() { return Shown({"Alas0", "Alas1", "Alas2", "Alas3", "Alas4", "Alas5"}); }

    CGUIManager gui;
    CInGameDisplay display{&gui};
    SHero hero;
};

TEST_F(InGameDisplayTest, HeartsAndWingsFollowHealthAndFlapsLeft)
{
    struct SCase
    {
        int32_t health, flaps;
        const char* hearts;
        const char* wings;
    };
    // Health 1 to 4 shows the single matching heart, 5 shows hearts 4, 5 and 6 together, and 0 or
    // the out-of-range 9 shows none. The wing shown is Alas(5 - flaps) with flaps clamped to 0..5:
    // 8 flaps gives Alas0 and -2 gives Alas5, as 0 does.
    const SCase cases[] = {
        {0, 0, "", "Alas5"},
        {1, 1, "Health1", "Alas4"},
        {3, 3, "Health3", "Alas2"},
        {4, 4, "Health4", "Alas1"},
        {5, 5, "Health4 Health5 Health6", "Alas0"},
        {5, 8, "Health4 Health5 Health6", "Alas0"},
        {9, -2, "", "Alas5"},
    };
    for (const SCase& c : cases)
    {
        hero.health = c.health;
        hero.flaps = c.flaps;
        display.UpdateHud(0.016f, hero);
        EXPECT_EQ(Hearts(), c.hearts) << "health " << c.health;
        EXPECT_EQ(Wings(), c.wings) << "flaps " << c.flaps;
    }
    // Once hidden, the same update leaves every heart and wing off.
    display.SetHudHidden(true);
    display.UpdateHud(0.016f, hero);
    EXPECT_EQ(Hearts() + Wings(), "") << "a hidden display shows nothing";
}

TEST_F(InGameDisplayTest, WithoutAPlayerNothingChanges)
{
    hero.health = 2;
    display.UpdateHud(0.1f, hero);
    // Without a player the update is skipped, so the earlier health of 2 stays on screen.
    hero.present = false;
    hero.health = 4;
    display.UpdateHud(0.1f, hero);
    EXPECT_EQ(Hearts(), "Health2");
}

TEST_F(InGameDisplayTest, FullHealthPulsesBetweenTheTwoHearts)
{
    // The pulse moves 2 per second and turns back at 1. After 0.25 s it is 0.5; another 0.3 s
    // would reach 1.1 and stops at 1.0; 0.25 s more brings it back down to 0.5. Health5's alpha
    // follows the pulse.
    hero.health = 5;
    display.UpdateHud(0.25f, hero);
    EXPECT_NEAR(display.GetPulse(), 0.5f, 1e-5f);
    EXPECT_NEAR(gui.FindControl("Health5")->GetAlpha(), 0.5f, 1e-5f);
    display.UpdateHud(0.3f, hero);
    EXPECT_FLOAT_EQ(display.GetPulse(), 1.0f);
    display.UpdateHud(0.25f, hero);
    EXPECT_NEAR(display.GetPulse(), 0.5f, 1e-5f) << "and back";
    EXPECT_NEAR(gui.FindControl("Health6")->GetAlpha(), 0.5f, 1e-5f);
}

TEST_F(InGameDisplayTest, FatigueBarEasesWithoutOvershootingOnLongFrames)
{
    hero.gliding = true;
    hero.fatigue = 50.0f;
    CControl* bar = gui.FindControl("BitmapFatiga");
    display.UpdateHud(0.05f, hero);
    EXPECT_TRUE(bar->IsVisible());
    // The bar starts 120 wide, and fatigue 50 sets a 60-wide target; one 0.05 s frame covers half
    // the gap, 120 + (60 - 120) * 0.5 = 90.
    EXPECT_NEAR(bar->GetSize().x, 120.0f + (60.0f - 120.0f) * 0.5f, 1e-3f);
    display.UpdateHud(0.6f, hero);
    EXPECT_FLOAT_EQ(bar->GetSize().x, 60.0f) << "a frame of 0.6 s lands on the target, not past it";
    // Fatigue 250 ends on the full 120 width after a long frame.
    hero.fatigue = 250.0f;
    display.UpdateHud(1.0f, hero);
    EXPECT_FLOAT_EQ(bar->GetSize().x, 120.0f);
    hero.gliding = false;
    display.UpdateHud(0.1f, hero);
    EXPECT_FALSE(bar->IsVisible());
}

TEST_F(InGameDisplayTest, TreasuresTimesLoadingWheelAndTitle)
{
    // 27 treasures shows as 20/20, because the count is capped at the total of 20.
    display.SetTreasures(27);
    EXPECT_EQ(static_cast<CLabel*>(gui.FindControl("Tesoros"))->GetText(), u"20/20");
    display.SetTreasures(7);
    EXPECT_EQ(static_cast<CLabel*>(gui.FindControl("Tesoros"))->GetText(), u"7/20");

    // 3725 s is 1 h 2 min 5 s. Without seconds the minutes are truncated, so 59 s shows 00:00.
    // Negative time shows zero, and hours grow past two digits: 360000 s is 100 h.
    EXPECT_EQ(CInGameDisplay::FormatPlayTime(3725, true), "01:02:05");
    EXPECT_EQ(CInGameDisplay::FormatPlayTime(3725, false), "01:02");
    EXPECT_EQ(CInGameDisplay::FormatPlayTime(59, false), "00:00");
    EXPECT_EQ(CInGameDisplay::FormatPlayTime(-5, true), "00:00:00");
    EXPECT_EQ(CInGameDisplay::FormatPlayTime(360000, true), "100:00:00");

    display.SetLoadingAngle(30.0f);
    auto* spoke = static_cast<CMyBitmap*>(gui.FindControl("LoadIcon3"));
    EXPECT_FLOAT_EQ(spoke->GetRotation(), 84.0f);

    CControl* black = gui.FindControl("FondoNegro");
    auto* title = static_cast<CLabel*>(gui.GetMainControl()->FindChild("LevelTitle"));
    // UpdateLevelTitle returns false while the title shows and true once it is over, hiding both
    // the overlay and the title. The title's alpha is 0.1 at the value 0, 0.6 at 1, 0.5 at 2.5,
    // and the title is over at 3.
    EXPECT_FALSE(display.UpdateLevelTitle(0.0f, "TEXT_LEVEL_E1L2"));
    EXPECT_TRUE(black->IsVisible() && title->IsVisible());
    EXPECT_EQ(title->GetText(), u"TEXT_LEVEL_E1L2") << "no text table: the key shows";
    EXPECT_NEAR(title->GetAlpha(), 0.1f, 1e-5f);
    EXPECT_FALSE(display.UpdateLevelTitle(1.0f, "TEXT_LEVEL_E1L2"));
    EXPECT_NEAR(black->GetAlpha(), 0.5f, 1e-5f);
    EXPECT_NEAR(title->GetAlpha(), 0.6f, 1e-5f);
    EXPECT_FALSE(display.UpdateLevelTitle(2.5f, "TEXT_LEVEL_E1L2"));
    EXPECT_NEAR(title->GetAlpha(), 0.5f, 1e-5f);
    EXPECT_TRUE(display.UpdateLevelTitle(3.0f, "TEXT_LEVEL_E1L2"));
    EXPECT_FALSE(black->IsVisible() || title->IsVisible());
    EXPECT_FALSE(display.UpdateLevelTitle(0.0f, ""));
    EXPECT_EQ(title->GetText(), u"") << "an empty key shows an empty title";
}

TEST_F(InGameDisplayTest, RemoveDeletesEveryControlThroughTheManager)
{
    CGUIManager fresh;
    fresh.Init();
    size_t before = fresh.GetControlCount();
    {
        CInGameDisplay display2(&fresh);
        display2.Build();
        // Building adds more than 14 controls to the fresh manager; a second Build must add none,
        // or the final count would not return to the start.
        EXPECT_GT(fresh.GetControlCount(), before + 14);
        display2.Build(); // once only
    }
    // Destroying the display removes everything it built, including LevelInfo, which lives under
    // the main control rather than under HUD.
    EXPECT_EQ(fresh.GetControlCount(), before);
    EXPECT_EQ(fresh.FindControl("HUD"), nullptr);
    EXPECT_EQ(fresh.GetMainControl()->FindChild("LevelInfo"), nullptr);
}
} // namespace
