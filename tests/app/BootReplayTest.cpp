// The boot as the player sees it, replayed at a fixed time step: the logos
// run for 9.5 s and cannot be skipped, then the menu comes.

#include "app/GameModeSlot.h"
#include "app/Program.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class BootReplayGl : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        UseSilentAudio();
        options.dataRoot = folders.dataRoot;
        options.userDir = folders.userDir;
        options.windowed = true;
        options.width = 64;
        options.height = 48;
    }
    void TearDown() override { ResetGameModeSlot(); }

    SRunReport Run()
    {
        SRunReport report;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram(options, &report), 0);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.empty()) << err;
        return report;
    }

    SGameFolders folders;
    SAppOptions options;
};

TEST_F(BootReplayGl, LogosLastNineAndAHalfSecondsThenTheMenu)
{
    struct SCase
    {
        double dt;
        int64_t frames;
        int32_t mode;
    };
    // The frame whose update reaches 9.5 s asks for the menu; the next one
    // switches to it.
    const SCase cases[] = {
        {0.25, 38, GAMEMODE_LOGO},
        {0.25, 39, GAMEMODE_MENU},
        {0.1, 95, GAMEMODE_LOGO},
        {0.1, 96, GAMEMODE_MENU},
    };
    for (const SCase& c : cases)
    {
        options.fixedDt = c.dt;
        options.frames = c.frames;
        SRunReport report = Run();
        EXPECT_EQ(report.exitReason, "frames");
        EXPECT_EQ(report.gameMode, c.mode) << c.frames << " frames of " << c.dt << " s";
        std::string json = FormatRunReport(report);
        EXPECT_NE(json.find("\"gameMode\": " + std::to_string(c.mode)), std::string::npos) << json;
        ResetGameModeSlot();
    }
}

TEST_F(BootReplayGl, ClicksAndKeysDoNotShortenTheLogos)
{
    options.fixedDt = 0.25;
    options.frames = 38;
    options.inputPath = folders.temp / "script.txt";
    WriteTestFile(options.inputPath, "1 mouse-move 32 24\n2 mouse-down 0\n3 mouse-up 0\n"
                                     "4 key-down 257\n5 key-up 257\n6 key-down 32\n7 key-up 32\n");
    EXPECT_EQ(Run().gameMode, GAMEMODE_LOGO);
}
} // namespace
