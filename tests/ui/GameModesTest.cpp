/*
 * Tests the logo and splash game modes by stepping them with fixed frame lengths and reading back
 * their step, alpha, quit flag and pending game mode. The shared fixture resets the pending
 * game-mode slot after each test, so one test's request does not leak into the next. The splash
 * tests also create a GUI manager, because that mode looks up named controls and adds a click
 * area, and a fake pointer that places the click.
 */
#include "tests/ui/GUITestSupport.h"

#include "ui/GameModeSlot.h"
#include "ui/LogoGameMode.h"
#include "ui/MyBitmap.h"
#include "ui/SplashGameMode.h"

#include <cmath>

namespace
{
class GameModesTest : public ::testing::Test
{
  protected:
    void TearDown() override { ResetGameModeSlot(); }
};

TEST_F(GameModesTest, LogoTimelineRowByRow)
{
    struct SRow
    {
        float at; // seconds since the logos began
        int step, logo;
        float alpha;
    };
    // Each row is a checkpoint in time. For example, at 1.75 s the mode must be on step 2, showing
    // logo 1 at alpha 0.25 within 0.02; from 9.5 s it is on step 8 with no logo shown.
    const SRow rows[] = {
        {0.0f, 1, 0, 0.0f},  {1.4f, 1, 0, 0.0f},  {1.75f, 2, 1, 0.25f}, {2.5f, 3, 1, 1.0f},
        {4.4f, 3, 1, 1.0f},  {4.75f, 4, 1, 0.75f}, {5.5f, 5, 2, 0.0f},  {6.0f, 5, 2, 0.5f},
        {7.0f, 6, 2, 1.0f},  {8.75f, 7, 2, 0.75f}, {9.25f, 7, 2, 0.25f}, {9.5f, 8, 0, 0.0f},
    };
    // At 1/4 s frames (exact in binary) and at 1/60 s frames.
    for (float dt : {0.25f, 1.0f / 60.0f})
    {
        CLogoGameMode mode;
        ASSERT_TRUE(mode.Init());
        float now = 0.0f;
        for (const SRow& row : rows)
        {
            // Frames are run until the summed time reaches the row; the 1e-4 margin absorbs the
            // float drift of adding 1/60 many times.
            while (now < row.at - 1e-4f)
            {
                mode.Update(dt);
                now += dt;
            }
            // With 0.25 s frames the times 1.4 s and 4.4 s never fall on a frame, so those rows
            // are checked only in the 1/60 s pass.
            if (std::fabs(now - row.at) > 1e-3f) continue; // not on this frame grid
            EXPECT_EQ(mode.GetStep(), row.step) << "at " << row.at << " dt " << dt;
            EXPECT_EQ(mode.GetShownLogo(), row.logo) << "at " << row.at;
            EXPECT_NEAR(mode.GetLogoAlpha(), row.alpha, 0.02f) << "at " << row.at;
        }
        // The reset lets the second pass start with an empty slot.
        EXPECT_EQ(GetPendingGameMode(), GAMEMODE_MENU);
        ResetGameModeSlot();
    }
}

TEST_F(GameModesTest, LogoRequestsTheMenuOnlyAfterNineAndAHalfSecondsWhateverTheInput)
{
    CLogoGameMode mode;
    mode.Init();
    // A key press and a left click are both refused, so nothing the player does cuts the logos
    // short.
    EXPECT_FALSE(mode.OnInput({INPUT_KEY_PRESSED, 257, 0}));
    EXPECT_FALSE(mode.OnInput({INPUT_MOUSE_PRESSED, MOUSECODE_LEFT, 0}));
    // 37 frames of 0.25 s make 9.25 s, one frame before the 9.5 s at which the menu is requested.
    for (int i = 0; i < 37; ++i) mode.Update(0.25f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_NONE) << "9.25 s";
    mode.Update(0.25f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_MENU) << "9.5 s";
    // Extra time leaves the mode on its last step, 8, and a zero-length frame changes nothing.
    mode.Update(0.6f);
    mode.Update(0.0f);
    EXPECT_EQ(mode.GetStep(), 8);
}

TEST_F(GameModesTest, LogoHidesTheCursorAndOneLongFrameCrossesSeveralSteps)
{
    ASSERT_NE(CGUIManager::Create(1), nullptr);
    {
        CLogoGameMode mode;
        mode.Init();
        EXPECT_FALSE(CGUIManager::Get()->GetCursorControl()->IsVisible());
        // One 3 s frame crosses steps 1 and 2, which end at 2.5 s by the timeline, and leaves 0.5
        // s spent in step 3.
        mode.Update(3.0f);
        EXPECT_EQ(mode.GetStep(), 3);
        EXPECT_NEAR(mode.GetStepTime(), 0.5f, 1e-5f);
    }
    // The mode's scope has ended here, so it is released while the manager it used still exists.
    CGUIManager::Destroy();
}

TEST_F(GameModesTest, SplashPictureOfEachLanguage)
{
    struct SCase
    {
        int32_t language;
        const char* picture;
    };
    // Languages 2 to 5 each have their own picture; 0, 1 and every other value, negatives
    // included, fall back to the English one.
    for (SCase c : {SCase{0, "Textures/GUI/splash_en.tex"}, SCase{1, "Textures/GUI/splash_en.tex"},
                    SCase{2, "Textures/GUI/splash_ge.tex"}, SCase{3, "Textures/GUI/splash_fr.tex"},
                    SCase{4, "Textures/GUI/splash_es.tex"}, SCase{5, "Textures/GUI/splash_it.tex"},
                    SCase{6, "Textures/GUI/splash_en.tex"}, SCase{9, "Textures/GUI/splash_en.tex"},
                    SCase{12, "Textures/GUI/splash_en.tex"}, SCase{-1, "Textures/GUI/splash_en.tex"}})
        EXPECT_STREQ(CSplashGameMode::GetPicturePath(c.language), c.picture) << c.language;
}

class SplashTest : public GameModesTest
{
  protected:
    void SetUp() override { ASSERT_NE(CGUIManager::Create(1), nullptr); }
    void TearDown() override
    {
        // The mode goes first, while the manager holding its controls still exists.
        mode.reset();
        CGUIManager::Destroy();
        GameModesTest::TearDown();
    }
    std::unique_ptr<CSplashGameMode> mode = std::make_unique<CSplashGameMode>();
    CFakePointer pointer;
};

TEST_F(SplashTest, EndsTheProgramFortySevenSecondsAfterItStarts)
{
    ASSERT_TRUE(mode->Init());
    EXPECT_TRUE(CGUIManager::Get()->GetCursorControl()->IsVisible());
    mode->Update(0.0f);
    EXPECT_TRUE(CGUIManager::Get()->FindControl("FondoNegro")->IsVisible()) << "step 0: the black overlay";
    // 0.5 s in, the overlay control is hidden and the mode's own black alpha has reached 0.5.
    for (int i = 0; i < 2; ++i) mode->Update(0.25f);
    EXPECT_FALSE(CGUIManager::Get()->FindControl("FondoNegro")->IsVisible());
    EXPECT_NEAR(mode->GetBlackAlpha(), 0.5f, 1e-5f);
    // 4 * 46 - 2 more frames bring the total to exactly 46 s.
    for (int i = 0; i < 4 * 46 - 2; ++i) mode->Update(0.25f);
    EXPECT_EQ(mode->GetStep(), 3) << "46 s: fading out";
    EXPECT_FALSE(mode->WantsQuit());
    // The fade-out lasts one second: the mode has not quit at 46.75 s and quits at 47 s with black
    // fully opaque.
    for (int i = 0; i < 3; ++i) mode->Update(0.25f);
    EXPECT_FALSE(mode->WantsQuit()) << "46.75 s";
    mode->Update(0.25f);
    EXPECT_TRUE(mode->WantsQuit()) << "47 s";
    EXPECT_FLOAT_EQ(mode->GetBlackAlpha(), 1.0f);
}

TEST_F(SplashTest, AClickJumpsToTheFadeOut)
{
    ASSERT_TRUE(mode->Init());
    CGUIManager* gui = CGUIManager::Get();
    mode->Update(0.0f);
    mode->Update(2.0f);
    gui->Update(0.0f); // lays the click area over the whole screen
    // The point (300, 200) lies inside the click area laid over the whole screen.
    pointer.MoveTo(300.0f, 200.0f);
    mode->OnInput({INPUT_MOUSE_PRESSED, MOUSECODE_LEFT, 0});
    EXPECT_EQ(mode->GetStep(), 2) << "the press alone does not click";
    mode->OnInput({INPUT_MOUSE_RELEASED, MOUSECODE_LEFT, 0});
    EXPECT_EQ(mode->GetStep(), 3);
    mode->Update(1.0f);
    EXPECT_TRUE(mode->WantsQuit());

    size_t controls = gui->GetControlCount();
    mode.reset();
    EXPECT_EQ(gui->GetControlCount(), controls - 1) << "the click area leaves with the mode";
    EXPECT_FALSE(gui->RemoveGUIReceiver(nullptr));
}
} // namespace
