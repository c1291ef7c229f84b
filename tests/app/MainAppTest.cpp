// The application object's frame: mode switching, the order of a tick, the
// frame status, and what Init and Shutdown leave behind.

#include "app/MainApp.h"
#include "app/GameModeSlot.h"
#include "app/WindowInput.h"
#include "app/platform/SystemCursor.h"
#include "core/filesystem/FileSystem.h"
#include "engine/device/OffscreenContext.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace
{
// The application creates the render engine first, so these run with a GL
// context and a data root holding what the engine loads.
class MainAppGl : public ::testing::Test
{
  protected:
    // Each test starts from a GL context, a file system over the test folders, silent audio and an
    // empty mode slot. The logging factory gets the log and the refusal list by address, so a test
    // can change `refuse` after setup (as the retry test does) and the next mode creation sees it.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(context.Create(320, 240, &error)) << error;
        CFileSystem::SConfig config;
        config.dataRoot = folders.dataRoot;
        config.userDir = folders.userDir;
        ASSERT_NE(CFileSystem::Create(config), nullptr);
        settings.width = 320;
        settings.height = 240;
        UseSilentAudio();
        ResetGameModeSlot();
        InstallLoggingFactory(&log, &refuse);
    }
    // Shutdown runs first, while the file system and GL context it started with still exist. The
    // factory is then removed and the slot cleared so no mode or pending id carries into the next
    // test. The context goes last, the reverse of its creation.
    void TearDown() override
    {
        GetMainApp().Shutdown();
        SetGameModeFactory(nullptr);
        ResetGameModeSlot();
        CFileSystem::Destroy();
        context.Destroy();
    }
    // The cast holds because every mode here comes from the logging factory. It is null until a
    // tick has created a mode.
    CLoggingMode* Current() { return static_cast<CLoggingMode*>(GetGameMode()); }

    SGameFolders folders;
    Engine::COffscreenContext context;
    ModeLog log;
    std::vector<int32_t> refuse;
    SSystemSettings settings;
};

TEST_F(MainAppGl, FirstTickCreatesTheDefaultModeAndRunsItsFrame)
{
    settings.defaultGameMode = GAMEMODE_GAME;
    ASSERT_TRUE(GetMainApp().Init(settings));
    EXPECT_EQ(GetGameMode(), nullptr) << "Init only requests the mode";
    // A press queued before the first tick is delivered in that tick's input update, which is what
    // puts the "input" entry between "init" and "update".
    CInputManager::Get()->OnMousePress(MOUSE_LEFT);

    EXPECT_EQ(GetMainApp().Tick(0.01f), APP_RUNNING);
    // The mode hears the frame's mouse events (input update) before its own
    // Update, and renders after it.
    EXPECT_EQ(log, (ModeLog{"create 3", "init 3", "input 7 3", "update 3", "render 3"}));
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_NONE);
}

// With no default set, the first tick creates the logo mode. On a switch the new mode is
// constructed before the old one is deleted, but it is only initialised after that delete.
TEST_F(MainAppGl, SwitchDeletesTheOldModeBeforeTheNewOneStarts)
{
    ASSERT_TRUE(GetMainApp().Init(settings));
    GetMainApp().Tick(0.01f);
    log.clear();

    SetNextGameMode(GAMEMODE_MENU);
    EXPECT_EQ(Current()->GetType(), GAMEMODE_LOGO) << "nothing happens before the next tick";
    GetMainApp().Tick(0.01f);
    EXPECT_EQ(log, (ModeLog{"create 2", "delete 1", "init 2", "update 2", "render 2"}));
    EXPECT_EQ(Current()->GetType(), GAMEMODE_MENU);
}

TEST_F(MainAppGl, FailingFactoryKeepsTheOldModeAndRetriesEveryTick)
{
    ASSERT_TRUE(GetMainApp().Init(settings));
    GetMainApp().Tick(0.01f);
    refuse = {GAMEMODE_GAME};
    SetNextGameMode(GAMEMODE_GAME);
    GetMainApp().Tick(0.01f);
    GetMainApp().Tick(0.01f);
    EXPECT_EQ(Current()->GetType(), GAMEMODE_LOGO);
    // Three updates: the first tick's plus one on each of the two refused ticks. The old mode
    // keeps running while the pending id waits.
    EXPECT_EQ(Current()->updates, 3);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_GAME);

    refuse.clear();
    GetMainApp().Tick(0.01f);
    EXPECT_EQ(Current()->GetType(), GAMEMODE_GAME);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_NONE);
}

TEST_F(MainAppGl, LongFramesAreClampedToSixTenths)
{
    ASSERT_TRUE(GetMainApp().Init(settings));
    // 5.0 s exceeds the limit and reaches the mode as 0.6; the 0.25 s frame below is passed
    // through unchanged.
    GetMainApp().Tick(5.0f);
    EXPECT_FLOAT_EQ(Current()->lastDt, 0.6f);
    GetMainApp().Tick(0.25f);
    EXPECT_FLOAT_EQ(Current()->lastDt, 0.25f);
}

TEST_F(MainAppGl, StatusFollowsTheModeAndRestartWinsOverQuit)
{
    struct SCase
    {
        bool quit, restart;
        int status;
    };
    const SCase cases[] = {{false, false, APP_RUNNING},
                           {true, false, APP_QUIT},
                           {false, true, APP_RESTART},
                           {true, true, APP_RESTART}};
    ASSERT_TRUE(GetMainApp().Init(settings));
    GetMainApp().Tick(0.01f);
    // Each case sets the flags and then ticks once, so each status reflects only that case's
    // flags. The last case shows restart taking precedence when both are set.
    for (const SCase& c : cases)
    {
        Current()->quit = c.quit;
        Current()->restart = c.restart;
        EXPECT_EQ(GetMainApp().Tick(0.01f), c.status) << "quit " << c.quit << " restart " << c.restart;
    }
}

TEST_F(MainAppGl, FirstModeIsTheDefaultUnlessARestartAskedForTheMenu)
{
    // The id is looked up by name, so the default reaches the slot as the matching enum value.
    settings.defaultGameMode = GetGameModeId("TEST");
    ASSERT_TRUE(GetMainApp().Init(settings));
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_TEST);
    EXPECT_EQ(GetDefaultGameMode(), GAMEMODE_TEST);
    GetMainApp().Shutdown();

    // The restart flag overrides the default for the next Init only as far as shown here: the
    // first mode becomes the menu.
    SetRestartIntoMenu(true);
    ASSERT_TRUE(GetMainApp().Init(settings));
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_MENU);
}

TEST_F(MainAppGl, ShutdownDeletesTheModeButKeepsThePendingId)
{
    settings.startLevel = "Levels/Test/T1.txt";
    ASSERT_TRUE(GetMainApp().Init(settings));
    EXPECT_EQ(GetMainApp().GetStartLevel(), "Levels/Test/T1.txt");
    EXPECT_EQ(CInputManager::Get()->GetReceiverCount(), 1u) << "the application listens";
    GetMainApp().Tick(0.01f);
    SetNextGameMode(GAMEMODE_SPLASH);
    // The switch to the splash mode is requested but never ticked, so Shutdown deletes the current
    // mode while the pending id survives.
    GetMainApp().Shutdown();

    EXPECT_EQ(GetGameMode(), nullptr);
    EXPECT_EQ(log.back(), "delete 1");
    EXPECT_EQ(CInputManager::Get(), nullptr);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_SPLASH);
    // Not ok any more: a tick reports but runs nothing.
    log.clear();
    EXPECT_EQ(GetMainApp().Tick(0.01f), APP_RUNNING);
    EXPECT_TRUE(log.empty());
}
// Stands in for the window's system cursor: fullscreen when told, and keeps
// every point it was moved to.
struct SFakeCursor
{
    // The hooks carry `this`, so a copy of this struct would still report to the original. Each
    // instance must stay where it was built.
    bool fullscreen = true;
    std::vector<std::pair<double, double>> moves;
    SSystemCursor hooks{this, [](void* user) { return static_cast<SFakeCursor*>(user)->fullscreen; },
                        [](void* user, double x, double y)
                        { static_cast<SFakeCursor*>(user)->moves.emplace_back(x, y); }};

    // The override lives exactly as long as the object, so each loop pass below gets a fresh
    // cursor and the next test sees none.
    SFakeCursor() { SetSystemCursorOverride(&hooks); }
    ~SFakeCursor() { SetSystemCursorOverride(nullptr); }
};

TEST_F(MainAppGl, MousePositionsAreClampedToTheScreenAndMoveTheCursorOnlyInFullscreen)
{
    ASSERT_TRUE(GetMainApp().Init(settings)); // a 320 x 240 screen
    struct SCase
    {
        double x, y;
        double clampedX, clampedY;
    };
    // Each axis is clamped separately to [0, size]. For example, (5000, -30) becomes (320, 0).
    const SCase cases[] = {
        {100.5, 60.25, 100.5, 60.25},
        {5000.0, -30.0, 320.0, 0.0},
        {-7.0, 241.0, 0.0, 240.0},
        {320.0, 240.0, 320.0, 240.0}, // the far edges are still on the screen
    };
    CInputManager* input = CInputManager::Get();
    for (bool fullscreen : {true, false})
    {
        SFakeCursor cursor;
        cursor.fullscreen = fullscreen;
        for (const SCase& c : cases)
        {
            HandleWindowMousePosition(c.x, c.y, true);
            EXPECT_EQ(input->GetMouseX(), static_cast<float>(c.clampedX)) << c.x << ", " << c.y;
            EXPECT_EQ(input->GetMouseY(), static_cast<float>(c.clampedY)) << c.x << ", " << c.y;
            if (fullscreen)
            {
                ASSERT_FALSE(cursor.moves.empty());
                EXPECT_EQ(cursor.moves.back(), std::make_pair(c.clampedX, c.clampedY)) << c.x << ", " << c.y;
            }
        }
        // Fullscreen records one move per case; windowed records none, yet the input position is
        // still clamped.
        EXPECT_EQ(cursor.moves.size(), fullscreen ? std::size(cases) : 0u);
        // Without focus nothing moves, not even the cursor.
        HandleWindowMousePosition(-50.0, -50.0, false);
        EXPECT_EQ(cursor.moves.size(), fullscreen ? std::size(cases) : 0u);
    }
}

// Each case removes one data file the engine needs, checks that Init names the "engine" step plus
// the engine's own step and file, then shuts down and restores the bytes. This leaves the next
// case and the final start with complete data.
TEST_F(MainAppGl, AnEngineThatCannotStartSaysWhichStepAndWhichFile)
{
    struct SCase
    {
        const char* file;
        const char* step;
    };
    const SCase cases[] = {
        {"Fonts/Arial16.fnt", "debug draw"},
        {"Textures/FX/Gradient.tex", "material types"},
    };
    for (const SCase& c : cases)
    {
        const std::string path = folders.dataRoot + "/DataPC/" + c.file;
        // The bytes are kept so the file can be written back after the failed start. An empty read
        // means the file was never there, so the case would prove nothing.
        const std::string bytes = ReadTestFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        std::filesystem::remove(path);
        EXPECT_FALSE(GetMainApp().Init(settings)) << c.file;
        EXPECT_STREQ(GetMainApp().GetFailedStep(), "engine");
        EXPECT_EQ(GetMainApp().GetEngineFailedStep(), c.step);
        EXPECT_EQ(GetMainApp().GetEngineFailedFile(), c.file);
        GetMainApp().Shutdown();
        WriteTestFile(path, bytes);
    }
    // A start that works leaves nothing of the last failure behind.
    ASSERT_TRUE(GetMainApp().Init(settings));
    // Both engine failure fields are cleared on a successful Init rather than left from the last
    // case.
    EXPECT_EQ(GetMainApp().GetEngineFailedStep(), "");
    EXPECT_EQ(GetMainApp().GetEngineFailedFile(), "");
}
} // namespace
