// The whole program run in-process: failures that end it, and (suites named
// *Gl, which need a display) scripted runs, restarts and screenshots.

#include "app/Program.h"
#include "app/GameModeSlot.h"
#include "app/MainApp.h"
#include "app/settings/KeyBindings.h"
#include "engine/device/Engine.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace
{
// Collects what one in-process run produced: the exit status, which stays -1 if RunProgram is
// never reached, the run report, and everything written to stderr.
struct SRun
{
    int status = -1;
    SRunReport report;
    std::string err;
};

// Captures stderr for the whole RunProgram call, so the tests can check the exact error lines.
SRun RunGame(const SAppOptions& options)
{
    SRun run;
    ::testing::internal::CaptureStderr();
    run.status = RunProgram(options, &run.report);
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

class ProgramTest : public ::testing::Test
{
  protected:
    // Each run is a 64 × 48 window with silent audio, stepping 1/60 s for 10 frames, unless a test
    // changes this.
    void SetUp() override
    {
        UseSilentAudio();
        options.dataRoot = folders.dataRoot;
        options.userDir = folders.userDir;
        options.windowed = true;
        options.width = 64;
        options.height = 48;
        options.fixedDt = 1.0 / 60.0;
        options.frames = 10;
    }
    // RunProgram is run in-process, so the mode factory, the game mode slot and the key bindings
    // outlive a run; resetting them here stops one test from affecting the next.
    void TearDown() override
    {
        SetGameModeFactory(nullptr);
        ResetGameModeSlot();
        ResetBindings();
    }

    SGameFolders folders;
    SAppOptions options;
};

TEST_F(ProgramTest, MissingDataSaysWhereItLookedAndEndsWithStatus1)
{
    options.dataRoot = folders.temp / "nowhere";
    SRun run = RunGame(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.report.exitReason, "error");
    EXPECT_EQ(run.report.frames, 0u);
    EXPECT_NE(run.err.find(options.dataRoot), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--data"), std::string::npos) << run.err;
}

TEST_F(ProgramTest, NoDisplayIsOneLineNamingTheWindowAndStatus1)
{
    // Clears both display variables for this test, so the window cannot open under either display
    // server.
    CEnvGuard noDisplay("DISPLAY", nullptr);
    CEnvGuard noWayland("WAYLAND_DISPLAY", nullptr);
    SRun run = RunGame(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.report.failedStep, "window");
    EXPECT_EQ(run.report.passes, 0);
    // rfind with position 0 checks that the error begins with this prefix, and the newline count
    // keeps it to exactly one line.
    EXPECT_EQ(run.err.rfind("halcyra: window: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("DISPLAY"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Frame 3's key is not a number. The run must fail with zero passes, so the script is read before
// the first pass starts.
TEST_F(ProgramTest, DamagedInputScriptIsRefusedBeforeAnythingStarts)
{
    options.inputPath = folders.temp / "script.txt";
    WriteTestFile(options.inputPath, "0 key-down 65\n3 key-down banana\n");
    SRun run = RunGame(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
    EXPECT_EQ(run.report.passes, 0);
}

TEST(RunReport, IsOneJsonObject)
{
    SRunReport report;
    report.frames = 120;
    report.exitReason = "frames";
    report.gameMode = 2;
    report.passes = 1;
    EXPECT_EQ(FormatRunReport(report),
              "{\"frames\": 120, \"exitReason\": \"frames\", \"gameMode\": 2, \"passes\": 1}\n");
    report.exitReason = "error";
    report.failedStep = "a \"b\"\n";
    EXPECT_NE(FormatRunReport(report).find("\"failedStep\": \"a \\\"b\\\"\\u000a\""), std::string::npos);
}

using ProgramGl = ProgramTest;

// In the first script 292 is let go at frame 3, and at frame 5 291 is pressed while 261 is still
// down. The run ends there, after frames 0 to 5, six in all. In the second script only 292 and 261
// are pressed, and all 10 frames run.
TEST_F(ProgramGl, LeftAltWithF4EndsTheRunRightAltDoesNot)
{
    options.inputPath = folders.temp / "script.txt";
    WriteTestFile(options.inputPath, "2 key-down 292\n2 key-down 261\n3 key-up 292\n5 key-down 291\n");
    SRun run = RunGame(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report.exitReason, "alt-f4");
    EXPECT_EQ(run.report.frames, 6u) << "the frame in which both are held still runs";
    EXPECT_EQ(run.report.gameMode, GAMEMODE_LOGO);

    WriteTestFile(options.inputPath, "2 key-down 292\n2 key-down 261\n");
    run = RunGame(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report.exitReason, "frames");
    EXPECT_EQ(run.report.frames, 10u);
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(ProgramGl, RestartReadsTheSettingsAgainAndReturnsToTheMenu)
{
    ModeLog log;
    std::vector<uint32_t> jumpCodes;
    // The factory logs each mode's creation and deletion, and hooks onUpdate to drive that mode
    // from inside the run.
    InstallLoggingFactory(&log, nullptr,
                          [&jumpCodes](CLoggingMode& mode)
                          {
                              mode.onUpdate = [&jumpCodes](CLoggingMode& m)
                              {
                                  // Each mode instance reads the jump binding on its first update.
                                  // Only the first pass's logo and the second pass's menu are
                                  // created, which gives exactly two codes, 87 then 32.
                                  if (m.updates == 1) jumpCodes.push_back(GetBindingCode(ACTION_JUMP));
                                  if (m.GetType() == GAMEMODE_LOGO && m.updates == 2)
                                  {
                                      // What the options screen does before it asks for a restart.
                                      SetBinding(ACTION_JUMP, 32, BINDING_KEY);
                                      SaveSettings();
                                      // The binding is changed again after saving. If the restart
                                      // kept the in-memory bindings instead of reading the file,
                                      // the menu would see 99 rather than 32.
                                      SetBinding(ACTION_JUMP, 99, BINDING_KEY);
                                      SetRestartIntoMenu(true);
                                      m.restart = true;
                                  }
                                  if (m.GetType() == GAMEMODE_MENU && m.updates == 2) m.quit = true;
                              };
                          });
    SRun run = RunGame(options);
    EXPECT_EQ(run.status, 0) << run.err;
    // Two updates per pass across two passes makes 4 frames: the logo restarts on its second
    // update, and the menu quits on its second.
    EXPECT_EQ(run.report.passes, 2);
    EXPECT_EQ(run.report.frames, 4u);
    EXPECT_EQ(run.report.exitReason, "quit");
    EXPECT_EQ(run.report.gameMode, GAMEMODE_MENU);
    // The second pass starts in the menu, not the logo, and its bindings come
    // from the file the first pass saved.
    auto firstMenu = std::find(log.begin(), log.end(), "create 2");
    ASSERT_NE(firstMenu, log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "create 1"), 1);
    // The first logo's deletion must appear before the menu's creation in the log.
    EXPECT_NE(std::find(log.begin(), firstMenu, "delete 1"), firstMenu)
        << "the first pass was torn down first";
    EXPECT_EQ(jumpCodes, (std::vector<uint32_t>{87, 32}));
    const std::string saved = ReadTestFile(folders.userDir + "/System.cfg");
    EXPECT_NE(saved.find("*JUMP 32\n*JUMP_INPUT 1\n"), std::string::npos) << saved;
}

TEST_F(ProgramGl, DisplayOptionsOfARunAreNotSavedButThePlayersChangesAre)
{
    options.width = 640;
    options.height = 480;
    options.frames = 5;
    struct SCase
    {
        const char* stored; // System.cfg before the run
        const char* fullscreenLine;
        const char* vsyncLine;
    };
    // With no stored file, the saved file holds fullscreen 1 and vsync 1. With a stored file, its
    // fullscreen 0 and vsync 0 survive. In both cases the 640 × 480 from the command line must not
    // be written.
    const SCase cases[] = {
        {nullptr, "*FULLSCREEN 1\n", "*VSYNC 1\n"},
        {"*WIDTH 800\n*HEIGHT 600\n*FULLSCREEN 0\n*VSYNC 0\n", "*FULLSCREEN 0\n", "*VSYNC 0\n"},
    };
    for (const SCase& c : cases)
    {
        const std::string systemCfg = folders.userDir + "/System.cfg";
        std::filesystem::remove(systemCfg);
        if (c.stored) WriteTestFile(systemCfg, c.stored);
        ModeLog log;
        uint32_t screenWidth = 0;
        InstallLoggingFactory(&log, nullptr,
                              [&screenWidth](CLoggingMode& mode)
                              {
                                  mode.onUpdate = [&screenWidth](CLoggingMode& m)
                                  {
                                      // Runs once, on the mode's second update: it reads the
                                      // screen width, rebinds and saves, then quits.
                                      if (m.updates != 2) return;
                                      screenWidth = Engine::CEngine::Get()->GetScreenWidth();
                                      // What the controls screen does when the player rebinds.
                                      SetBinding(ACTION_USE2, 81, BINDING_KEY);
                                      SaveSettings();
                                      m.quit = true;
                                  };
                              });
        SRun run = RunGame(options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(screenWidth, 640u) << "the run itself uses the options";
        const std::string saved = ReadTestFile(systemCfg);
        EXPECT_EQ(saved.find("*WIDTH 640\n"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("*HEIGHT 480\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.fullscreenLine), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.vsyncLine), std::string::npos) << saved;
        EXPECT_NE(saved.find("*USE2 81\n*USE2_INPUT 1\n"), std::string::npos) << saved;
        // The rebinding made during this run would otherwise carry into the next case's run.
        ResetBindings();
    }
}

TEST_F(ProgramGl, ScriptedMouseMovesBeyondTheScreenAreClamped)
{
    options.frames = 5;
    options.inputPath = folders.temp / "script.txt";
    // Frame 1 goes past both the right edge and the top, frame 2 past the left edge, and frame 3
    // past the bottom of the 64 × 48 screen.
    WriteTestFile(options.inputPath, "1 mouse-move 5000 -30\n2 mouse-move -7 20.5\n3 mouse-move 10 49\n");
    ModeLog log;
    std::vector<std::pair<float, float>> seen;
    InstallLoggingFactory(&log, nullptr,
                          [&seen](CLoggingMode& mode)
                          {
                              mode.onUpdate = [&seen](CLoggingMode& m)
                              {
                                  // Scripted input arrives at the start of its frame, before the tick.
                                  CInputManager* input = CInputManager::Get();
                                  // Update 1 is frame 0, so updates 2 to 4 see the input delivered
                                  // at frames 1 to 3. Each expected pair is clamped: 5000 becomes
                                  // 64 and -30 becomes 0; -7 becomes 0; 49 becomes 48.
                                  if (m.updates >= 2 && m.updates <= 4)
                                      seen.emplace_back(input->GetMouseX(), input->GetMouseY());
                              };
                          });
    SRun run = RunGame(options);
    ASSERT_EQ(run.status, 0) << run.err;
    // The screen is 64 x 48.
    EXPECT_EQ(seen, (std::vector<std::pair<float, float>>{{64.0f, 0.0f}, {0.0f, 20.5f}, {10.0f, 48.0f}}));
}

TEST_F(ProgramGl, AMissingOrDamagedRequiredFileIsNamedWithTheStepAndTheDataRoot)
{
    struct SCase
    {
        const char* what;
        const char* contents; // null: the file is missing
        const char* says;
    };
    const SCase cases[] = {
        {"missing", nullptr, "which is missing"},
        {"damaged", "not a font", "is it damaged?"},
    };
    const std::string font = folders.dataRoot + "/DataPC/Fonts/Arial16.fnt";
    for (const SCase& c : cases)
    {
        // Removing the font first means the first case runs with no file. The second case writes
        // text that is not a font.
        std::filesystem::remove(font);
        if (c.contents) WriteTestFile(font, c.contents);
        SRun run = RunGame(options);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.report.exitReason, "error") << c.what;
        EXPECT_EQ(run.report.failedStep, "start-up") << c.what;
        EXPECT_EQ(run.report.frames, 0u) << c.what;
        // Both cases must fail at start-up, before any frame. The message must begin with the
        // engine creation step and name the relative path, the data root, the cause, and the
        // --data option.
        EXPECT_EQ(run.err.rfind("halcyra: start-up: cannot create the engine: its debug draw ", 0), 0u)
            << run.err;
        for (const std::string& part : {std::string("'Fonts/Arial16.fnt'"), folders.dataRoot,
                                        std::string(c.says), std::string("--data")})
            EXPECT_NE(run.err.find(part), std::string::npos) << c.what << ": " << part << "\n" << run.err;
    }
}

TEST_F(ProgramGl, ScreenshotsAndRecordingOfAScriptedRun)
{
    options.frames = 4;
    options.screenshotPath = folders.temp / "last.png";
    options.screenshotEvery = 2;
    options.screenshotDir = folders.temp / "shots";
    options.recordPath = folders.temp / "record.txt";
    options.inputPath = folders.temp / "script.txt";
    // The script is out of frame order on purpose; the recording must still list the frame 1 key
    // before the frame 2 mouse lines.
    WriteTestFile(options.inputPath, "2 mouse-down 0\n1 key-down 65\n2 mouse-move 3.5 4\n");
    SRun run = RunGame(options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report.exitReason, "frames");
    // With screenshots every 2 frames over frames 0 to 3, only frames 1 and 3 are saved, plus the
    // final image. The frame 0 file must not exist.
    for (const std::string& path : {options.screenshotPath, options.screenshotDir + "/frame-000001.png",
                                    options.screenshotDir + "/frame-000003.png"})
    {
        std::string png = ReadTestFile(path);
        ASSERT_GT(png.size(), 24u) << path;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // Bytes 16 to 23 are the IHDR width and height in big-endian order: 0x40 is 64 and 0x30 is
        // 48.
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x30", 8)) << "64 x 48";
    }
    EXPECT_FALSE(TestFileExists(options.screenshotDir + "/frame-000000.png"));
    // Scripted input enters where the window's does, so it is recorded too,
    // at the frame a replay must deliver it. (Whether the virtual display
    // gives the window focus, and so real cursor reports, varies: those lines
    // are left out of the comparison.)
    std::string text = ReadTestFile(options.recordPath);
    size_t key = text.find("1 key-down 65\n");
    size_t mouse = text.find("2 mouse-down 0\n2 mouse-move 3.5 4\n");
    ASSERT_NE(key, std::string::npos) << text;
    ASSERT_NE(mouse, std::string::npos) << text;
    EXPECT_LT(key, mouse) << text;
}

// The boot replayed at a fixed time step: the logos run for 9.5 s and cannot
// be skipped; the frame whose update reaches 9.5 s asks for the menu and the
// next one switches to it.
TEST_F(ProgramGl, LogosLastNineAndAHalfSecondsThenTheMenu)
{
    struct SCase
    {
        double dt;
        int64_t frames;
        int32_t mode;
    };
    // At 0.25 s per frame, the 38th frame's update reaches 9.5 s and asks for the menu, so the run
    // is still on the logo. A 39th frame makes the switch. At 0.1 s the same happens at 95 and 96
    // frames.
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
        SRun run = RunGame(options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.report.exitReason, "frames");
        EXPECT_EQ(run.report.gameMode, c.mode) << c.frames << " frames of " << c.dt << " s";
        EXPECT_NE(FormatRunReport(run.report).find("\"gameMode\": " + std::to_string(c.mode)), std::string::npos);
        // Resets the slot so the next case starts again from the logo.
        ResetGameModeSlot();
    }
}

// Thirty-eight frames of 0.25 s is the last frame still on the logo, so any input that skipped
// ahead would end the run in the menu instead.
TEST_F(ProgramGl, ClicksAndKeysDoNotShortenTheLogos)
{
    options.fixedDt = 0.25;
    options.frames = 38;
    options.inputPath = folders.temp / "script.txt";
    WriteTestFile(options.inputPath, "1 mouse-move 32 24\n2 mouse-down 0\n3 mouse-up 0\n"
                                     "4 key-down 257\n5 key-up 257\n6 key-down 32\n7 key-up 32\n");
    SRun run = RunGame(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report.gameMode, GAMEMODE_LOGO);
}
} // namespace
