// The main menu driven end to end by scripted input at a fixed time step:
// the boot through the logos, a new game, deleting a slot and the options'
// restart. The window is the menu's reference size (720 x 576), so a control
// centred at offset (x, y) sits at (360 + x, 288 + y).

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
// Frames of 0.25 s: the logos end at frame 39 and the menu's start screen
// takes input from about frame 47.
constexpr int kStartScreen = 52;

class MenuReplayGl : public ::testing::Test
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
        options.fixedDt = 0.25;
        options.inputPath = folders.temp / "script.txt";
        // The menu needs its own font; the test data's box font serves.
        WriteTestFile(folders.dataRoot + "/DataPC/Fonts/Arial25.fnt",
                      ReadTestFile(folders.dataRoot + "/DataPC/Fonts/Arial16.fnt"));
    }
    void TearDown() override
    {
        ResetGameModeSlot();
        ResetBindings();
    }
    static std::string Click(int frame, float x, float y) { return ScriptedClick(frame, x, y); }
    int Run(const std::string& script, int64_t frames)
    {
        WriteTestFile(options.inputPath, script);
        options.frames = frames;
        ::testing::internal::CaptureStderr();
        const int status = RunProgram(options, &report);
        err = ::testing::internal::GetCapturedStderr();
        return status;
    }
    std::string SlotFile(int i) const { return folders.userDir + "/slot" + std::to_string(i) + ".dat"; }

    SGameFolders folders;
    SAppOptions options;
    SRunReport report;
    std::string err;
};
} // namespace

TEST_F(MenuReplayGl, NewGameReachesTheGameWithAndWithoutTheIntroFilm)
{
    for (bool film : {false, true})
    {
        SCOPED_TRACE(film);
        // The game stores level 1 as soon as it has loaded it: each pass
        // starts with empty slots again.
        for (int i = 0; i < 3; ++i)
            std::filesystem::remove(SlotFile(i));
        if (film)
        {
            std::filesystem::create_directories(folders.dataRoot + "/DataPC/Cinematics");
            std::filesystem::copy_file(std::string(HALCYRA_SOURCE_DIR) + "/data-src/cinematics/Intro.cin",
                                       folders.dataRoot + "/DataPC/Cinematics/Intro.cin",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // Play, the flight to the slots, then the first (empty) slot; with
        // the film, a key brings up the skip prompt and its "yes" skips.
        std::string script = Click(kStartScreen, 360, 338) + Click(kStartScreen + 28, 190, 438);
        if (film) script += "90 key-down 65\n91 key-up 65\n" + Click(95, 310, 338);
        ASSERT_EQ(Run(script, 84), 0) << err;
        EXPECT_EQ(report.gameMode, GAMEMODE_MENU);
        ResetGameModeSlot();
        ASSERT_EQ(Run(script, 110), 0) << err;
        EXPECT_EQ(report.gameMode, GAMEMODE_GAME) << err;
        ResetGameModeSlot();
    }
}

TEST_F(MenuReplayGl, DeletingASlotEmptiesItsFile)
{
    SSaveSlot used;
    used.Reset();
    used.empty = 0;
    used.level = 3;
    used.playTime = 600;
    uint8_t bytes[SSaveSlot::kFileSize];
    used.Encode(bytes);
    std::filesystem::create_directories(folders.userDir);
    for (int i = 0; i < 3; ++i)
        WriteTestFile(SlotFile(i), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    // The second slot, "delete", then "yes".
    const std::string script = Click(kStartScreen, 360, 338) + Click(kStartScreen + 28, 360, 438) +
                               Click(kStartScreen + 34, 510, 458) + Click(kStartScreen + 38, 210, 508);
    ASSERT_EQ(Run(script, kStartScreen + 44), 0) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_MENU);
    const std::string second = ReadTestFile(SlotFile(1));
    ASSERT_EQ(second.size(), SSaveSlot::kFileSize);
    EXPECT_NE(SSaveSlot::Decode(reinterpret_cast<const uint8_t*>(second.data())).empty, 0u);
    for (int i : {0, 2})
        EXPECT_EQ(ReadTestFile(SlotFile(i)), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)) << i;
}

TEST_F(MenuReplayGl, ApplyingADisplayChangeRestartsIntoTheMenu)
{
    // Options, the fullscreen switch, apply; the second pass comes back to
    // the menu.
    const std::string script =
        Click(kStartScreen, 360, 388) + Click(kStartScreen + 4, 550, 290) + Click(kStartScreen + 8, 576, 518);
    ASSERT_EQ(Run(script, kStartScreen + 20), 0) << err;
    EXPECT_EQ(report.passes, 2) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_MENU);
    EXPECT_TRUE(std::filesystem::exists(folders.userDir + "/System.cfg"));
}

TEST_F(MenuReplayGl, RebindingJumpOntoRunsKeyWritesOnlyTheChangedBindings)
{
    // Options, "configure", the first jump button; Esc is ignored, then
    // space (run's key) becomes jump's; back twice writes the settings.
    const std::string script = Click(kStartScreen, 360, 388) + Click(kStartScreen + 4, 550, 460) +
                               Click(kStartScreen + 8, 460, 320) + "62 key-down 257\n63 key-up 257\n" +
                               "64 key-down 32\n65 key-up 32\n" + Click(kStartScreen + 16, 360, 518) +
                               Click(kStartScreen + 20, 430, 518);
    ASSERT_EQ(Run(script, kStartScreen + 24), 0) << err;
    const std::string saved = ReadTestFile(folders.userDir + "/System.cfg");
    EXPECT_NE(saved.find("*JUMP 32\n*JUMP_INPUT 1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("*RUN 0\n*RUN_INPUT 1\n"), std::string::npos) << saved;
    for (const char* untouched : {"*JUMP2 ", "*LEFT ", "*RIGHT ", "*USE ", "*RUN2 "})
        EXPECT_EQ(saved.find(untouched), std::string::npos) << untouched << "\n" << saved;
}
