// The main menu driven end to end by scripted input at a fixed time step:
// the boot through the logos, a new game, deleting a slot and the options'
// restart. The window is the menu's reference size (720 x 576), so a control
// centred at offset (x, y) sits at (360 + x, 288 + y).

#include "app/GameModeSlot.h"
#include "app/Program.h"
#include "app/settings/KeyBindings.h"
#include "core/save/SaveSlot.h"
#include "engine/textures/ImageDecoder.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

namespace
{
// Builds the shipped menu scene into a data root with the tool: its level,
// the models it names, the heroine's clips and graph.
void InstallMenuScene(const std::string& dataRoot)
{
    const std::string src = std::string(HALCYRA_SOURCE_DIR) + "/data-src", out = dataRoot + "/DataPC";
    std::filesystem::create_directories(out + "/Models");
    std::filesystem::create_directories(out + "/Anims/Vael");
    std::filesystem::create_directories(out + "/AnimGraphs");
    std::filesystem::create_directories(out + "/Levels");
    auto run = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
    for (const char* model :
         {"MenuCielo", "SueloPiedra", "RocaMuro", "Columna", "PiedraBloque", "RocaPlataforma", "Vael"})
        run(std::string(HALCYRA_TOOL_PATH) + " model build " + src + "/models/" + model + ".txt " + out +
            "/Models/" + model + ".mdl --textures " + out + " > /dev/null");
    for (const auto& clip : std::filesystem::directory_iterator(src + "/anims/Vael"))
        run(std::string(HALCYRA_TOOL_PATH) + " anim build " + clip.path().string() + " " + out +
            "/Anims/Vael/" + clip.path().stem().string() + ".anm --model " + out +
            "/Models/Vael.mdl > /dev/null");
    std::filesystem::copy_file(src + "/animgraphs/Vael.ang", out + "/AnimGraphs/Vael.ang");
    std::filesystem::copy_file(src + "/levels/MainMenu.txt", out + "/Levels/MainMenu.txt");
}

// Share of the picture's pixels in the warm light of the menu's dusk: red
// well above blue, and bright.
double WarmShare(const std::string& png)
{
    Engine::SDecodedImage image;
    if (!Engine::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image)) return -1.0;
    const uint32_t bytes = image.bitsPerPixel / 8;
    if (bytes < 3 || image.width == 0 || image.height == 0) return -1.0;
    size_t warm = 0, count = size_t(image.width) * image.height;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = &image.pixels[i * bytes];
        // RGB and BGR layouts both put red and blue at the ends.
        const int r = image.format == 7 || image.format == 8 ? p[2] : p[0],
                  b = image.format == 7 || image.format == 8 ? p[0] : p[2];
        warm += r > 120 && r > b + 60;
    }
    return double(warm) / double(count);
}
} // namespace

TEST_F(MenuReplayGl, TheMenuShowsItsSceneBehindTheGui)
{
    // Without the level the menu runs over the clear colour; with it, the
    // dusk over the sea fills the picture behind the title and buttons.
    options.screenshotPath = folders.temp / "menu.png";
    ASSERT_EQ(Run("", kStartScreen), 0) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_MENU);
    const double bare = WarmShare(ReadTestFile(options.screenshotPath));
    ASSERT_GE(bare, 0.0);
    EXPECT_LT(bare, 0.05);

    ResetGameModeSlot();
    InstallMenuScene(folders.dataRoot);
    ASSERT_EQ(Run("", kStartScreen), 0) << err;
    EXPECT_EQ(report.gameMode, GAMEMODE_MENU);
    EXPECT_GT(WarmShare(ReadTestFile(options.screenshotPath)), 0.4);
}
