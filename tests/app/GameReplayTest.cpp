// The in-game mode played end to end by scripted input at a fixed time step,
// on a data root holding the engine's test data and the demo's first level:
// starting a level from the command line, a new game from the menu, pausing
// and quitting. The window is the menu's reference size (720 x 576), so a
// control centred at offset (x, y) sits at (360 + x, 288 + y).

#include "app/GameModeSlot.h"
#include "app/Program.h"
#include "app/settings/KeyBindings.h"
#include "core/save/SaveSlot.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
constexpr int kEscape = 257;

std::string Bytes(const SSaveSlot& slot)
{
    uint8_t bytes[SSaveSlot::kFileSize];
    slot.Encode(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

SSaveSlot UsedSlot(uint32_t level, uint32_t playTime)
{
    SSaveSlot slot;
    slot.Reset();
    slot.empty = 0;
    slot.level = level;
    slot.playTime = playTime;
    slot.treasureMask = 0x81;
    return slot;
}

class GameReplayGl : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        UseSilentAudio();
        options.dataRoot = folders.dataRoot;
        options.userDir = folders.userDir;
        options.windowed = true;
        options.width = 720;
        options.height = 576;
        options.inputPath = folders.temp / "script.txt";
        std::filesystem::create_directories(folders.userDir);
        WriteTestFile(folders.dataRoot + "/DataPC/Fonts/Arial25.fnt",
                      ReadTestFile(folders.dataRoot + "/DataPC/Fonts/Arial16.fnt"));
        WriteTestFile(folders.dataRoot + "/DataPC/Levels/E1/L1.txt",
                      ReadTestFile(std::string(HALCYRA_SOURCE_DIR) + "/data-src/levels/E1/L1.txt"));
    }
    void TearDown() override
    {
        ResetGameModeSlot();
        ResetBindings();
    }
    static std::string Press(int frame, int code)
    {
        return std::to_string(frame) + " key-down " + std::to_string(code) + "\n" + std::to_string(frame + 1) +
               " key-up " + std::to_string(code) + "\n";
    }
    static std::string Click(int frame, float x, float y) { return ScriptedClick(frame, x, y); }
    int Run(const std::string& script, int64_t frames)
    {
        WriteTestFile(options.inputPath, script);
        options.frames = frames;
        ::testing::internal::CaptureStderr();
        const int status = RunProgram(options, &report);
        err = ::testing::internal::GetCapturedStderr();
        ResetGameModeSlot();
        return status;
    }
    std::string SlotFile(int i) const { return folders.userDir + "/slot" + std::to_string(i) + ".dat"; }
    SSaveSlot ReadSlot(int i) const
    {
        const std::string bytes = ReadTestFile(SlotFile(i));
        EXPECT_EQ(bytes.size(), SSaveSlot::kFileSize) << i;
        if (bytes.size() != SSaveSlot::kFileSize) return UsedSlot(0, 0);
        return SSaveSlot::Decode(reinterpret_cast<const uint8_t*>(bytes.data()));
    }

    SGameFolders folders;
    SAppOptions options;
    SRunReport report;
    std::string err;
};
} // namespace

TEST_F(GameReplayGl, LevelOptionPlaysThatFileAndLeavesTheSavedGamesAsTheyWere)
{
    // Slot 0 and 1 in use, slot 2 missing: none of them may change, and the
    // missing one is not created.
    WriteTestFile(SlotFile(0), Bytes(UsedSlot(3, 600)));
    WriteTestFile(SlotFile(1), Bytes(UsedSlot(5, 900)).substr(0, 31));
    options.startLevel = "Levels/E1/L1.txt";
    options.fixedDt = 0.1;
    // Escape in play opens the pause menu; "yes" leaves for the menu, which
    // would store progress in any other run.
    const std::string script = Press(70, kEscape) + Click(76, 205, 298);
    ASSERT_EQ(Run(script, 70), 0) << err;
    ASSERT_TRUE(report.game.present) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_GAME);
    EXPECT_EQ(report.game.stateName, "PLAY");
    EXPECT_EQ(report.game.level, 999);
    EXPECT_EQ(report.game.levelTitle, "TEXT_LEVEL_TEST");
    // A frame of 0.1 s runs six steps of a sixtieth.
    EXPECT_EQ(report.game.lastFrameSteps, 6);
    ASSERT_TRUE(report.game.hasPlayer);
    EXPECT_NEAR(report.game.position[0], -1.0f, 0.5f);
    const std::string json = FormatRunReport(report);
    for (const char* member : {"\"mainStateName\": \"PLAY\"", "\"level\": 999", "\"levelTitle\": \"TEXT_LEVEL_TEST\"",
                               "\"lastFrameSteps\": 6", "\"worldChecksum\": \"", "\"player\": {\"health\": ",
                               "\"visibleControls\": [\"HUD\""})
        EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;

    // The same replay gives the same world, to the bit.
    const std::string checksum = report.game.worldChecksum;
    ASSERT_EQ(Run(script, 70), 0) << err;
    EXPECT_EQ(report.game.worldChecksum, checksum);

    ASSERT_EQ(Run(script, 95), 0) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_MENU) << err;
    EXPECT_EQ(ReadTestFile(SlotFile(0)), Bytes(UsedSlot(3, 600)));
    EXPECT_EQ(ReadTestFile(SlotFile(1)), Bytes(UsedSlot(5, 900)).substr(0, 31));
    EXPECT_FALSE(std::filesystem::exists(SlotFile(2)));
}

TEST_F(GameReplayGl, NewGameFromTheMenuPlaysLevelOne)
{
    // Frames of 0.25 s: the start screen takes input from about frame 47;
    // play, the flight to the slots, then the first (empty) slot.
    options.fixedDt = 0.25;
    constexpr int kStartScreen = 52;
    ASSERT_EQ(Run(Click(kStartScreen, 360, 338) + Click(kStartScreen + 28, 190, 438), 150), 0) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_GAME) << err;
    ASSERT_TRUE(report.game.present);
    EXPECT_EQ(report.game.level, 1);
    EXPECT_EQ(report.game.stateName, "PLAY");
    EXPECT_EQ(report.game.levelTitle, "TEXT_LEVEL_E1L1");
    // Level 1 is stored as soon as it has loaded.
    const SSaveSlot slot = ReadSlot(0);
    EXPECT_EQ(slot.empty, 0u);
    EXPECT_EQ(slot.level, 1u);
}

TEST_F(GameReplayGl, PauseBackThenQuitToTheMenuStoresProgress)
{
    WriteTestFile(folders.dataRoot + "/DataPC/Config.cfg", "*DEFAULT_GAME_MODE \"GAME\"\n");
    WriteTestFile(SlotFile(0), Bytes(UsedSlot(1, 100)));
    options.fixedDt = 0.1;
    // Paused at 70; Esc again goes back to play; paused again at 90 and
    // "yes" at 96; the fade to black takes a second.
    const std::string script = Press(70, kEscape) + Press(76, kEscape) + Press(90, kEscape) + Click(96, 205, 298);
    ASSERT_EQ(Run(script, 82), 0) << err;
    EXPECT_EQ(report.game.stateName, "PLAY") << err;
    ASSERT_EQ(Run(script, 92), 0) << err;
    EXPECT_EQ(report.game.stateName, "PAUSED") << err;
    ASSERT_EQ(Run(script, 115), 0) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_MENU) << err;
    const SSaveSlot slot = ReadSlot(0);
    EXPECT_EQ(slot.level, 1u);
    EXPECT_EQ(slot.treasureMask, 0x81u);
    // About three seconds of play between the title and the pause.
    EXPECT_GE(slot.playTime, 102u);
    EXPECT_LE(slot.playTime, 105u);
}

// The heroine in the first level: she walks right along the road to the
// block that fell on it; a jump takes her over it, down onto the causeway
// and up to the terrace.
TEST_F(GameReplayGl, WalkingRightAndJumpingReachesTheTerrace)
{
    options.startLevel = "Levels/E1/L1.txt";
    options.fixedDt = 0.1;
    constexpr int kRight = 286, kJump = 87;
    const std::string walk = "60 key-down " + std::to_string(kRight) + "\n";
    ASSERT_EQ(Run(walk, 110), 0) << err;
    ASSERT_TRUE(report.game.hasPlayer) << err;
    EXPECT_EQ(report.game.stateName, "PLAY");
    EXPECT_GT(report.game.position[0], 8.0f);
    EXPECT_LT(report.game.position[0], 11.0f);
    EXPECT_LT(report.game.position[1], 0.5f);

    ASSERT_EQ(Run(walk + Press(81, kJump) + Press(84, kJump), 110), 0) << err;
    ASSERT_TRUE(report.game.hasPlayer) << err;
    EXPECT_GT(report.game.position[0], 23.0f);
    EXPECT_NEAR(report.game.position[1], 2.9f, 0.3f);
    EXPECT_EQ(report.game.health, 4);
    const std::string json = FormatRunReport(report);
    EXPECT_NE(json.find("\"position\": ["), std::string::npos) << json;
}

// On along the terrace she walks off its end into the gap: the fall kills
// her, the screen goes black and she comes back where the level began, her
// body with her: she stands on the road there, not in the pit.
TEST_F(GameReplayGl, DeathInThePitRespawnsAtTheCheckpoint)
{
    options.startLevel = "Levels/E1/L1.txt";
    options.fixedDt = 0.1;
    const std::string script = "60 key-down 286\n" + Press(81, 87) + Press(84, 87) + "150 key-up 286\n";
    ASSERT_EQ(Run(script, 165), 0) << err;
    EXPECT_EQ(report.game.stateName, "DEATH") << err;
    EXPECT_EQ(report.game.health, 0);
    EXPECT_LT(report.game.position[1], -5.0f);
    ASSERT_EQ(Run(script, 240), 0) << err;
    EXPECT_EQ(report.game.stateName, "PLAY") << err;
    EXPECT_EQ(report.game.health, 4);
    EXPECT_NEAR(report.game.position[0], -1.0f, 0.2f);
    EXPECT_NEAR(report.game.position[1], 0.0f, 0.3f);
}
