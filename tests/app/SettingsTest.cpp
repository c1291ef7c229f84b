// Reading and writing the configuration files through the file system.

#include "app/settings/GameModeType.h"
#include "app/settings/KeyBindings.h"
#include "app/settings/SystemSettings.h"
#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Fixture that gives each test reset bindings, a fresh memory manager and a file system mounted on
// its own test folders. TearDown destroys them in the opposite order and resets the bindings
// again, so bindings one test changes never reach the next.
class SettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetBindings();
        // The memory manager is created before the file system and destroyed after it, as TearDown
        // does.
        CMemoryManager::Create();
        Mount();
    }
    void TearDown() override
    {
        CFileSystem::Destroy();
        CMemoryManager::Destroy();
        ResetBindings();
    }
    // The file system indexes the data folders when it starts, as the game's does.
    void Mount()
    {
        // Any earlier instance is destroyed first, so a test can call Mount again after writing
        // files into the data folders and have those files indexed.
        CFileSystem::Destroy();
        CFileSystem::SConfig config;
        config.dataRoot = folders.dataRoot;
        config.userDir = folders.userDir;
        // A fatal assertion in a helper returns only from the helper, not from the calling test,
        // so the test goes on with no file system.
        ASSERT_NE(CFileSystem::Create(config), nullptr);
    }
    // Only the settings struct is returned; the bindings are global and are checked through
    // GetBindingCode and GetBindingKind.
    SSystemSettings Load()
    {
        SSystemSettings settings;
        LoadSettings(settings);
        return settings;
    }
    void WriteUserSystem(const std::string& text) { WriteTestFile(folders.userDir + "/System.cfg", text); }

    SGameFolders folders;
};

// Every key at its default, the bindings included.
void ExpectEveryDefault(const SSystemSettings& s)
{
    EXPECT_EQ(s.width, 0u);
    EXPECT_EQ(s.height, 0u);
    EXPECT_EQ(s.fsaa, 0u);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.vsync);
    EXPECT_FALSE(s.anamorphic);
    EXPECT_TRUE(s.compressLightmaps);
    EXPECT_EQ(s.quality, 2u);
    EXPECT_EQ(s.language, 9u);
    EXPECT_FLOAT_EQ(s.audio.masterVolume, 1.0f);
    EXPECT_FLOAT_EQ(s.audio.musicVolume, 0.8f);
    EXPECT_FLOAT_EQ(s.audio.soundVolume, 1.0f);
    EXPECT_EQ(s.region, 0);
    EXPECT_EQ(s.defaultGameMode, GAMEMODE_LOGO);
    EXPECT_TRUE(s.notifyConnectionEvents);
    EXPECT_EQ(s.startLevel, "");
    // One {code, kind} pair per action, in action order.
    const SKeyBinding defaults[ACTION_COUNT] = {{87, 1},  {283, 1}, {65, 1}, {285, 1}, {68, 1},
                                                {286, 1}, {1, 0},   {0, 1},  {32, 1},  {3, 0}};
    for (int a = 0; a < ACTION_COUNT; ++a)
    {
        // Each failure names the action through the streamed action name.
        EXPECT_EQ(GetBindingCode(a), defaults[a].code) << GetActionName(a);
        EXPECT_EQ(GetBindingKind(a), defaults[a].kind) << GetActionName(a);
    }
}

TEST_F(SettingsTest, WithoutFilesEveryKeyHasItsDefault)
{
    // The binding is changed before loading, so this passes only if Load resets every binding to
    // its default rather than only overwriting the keys it finds.
    SetBinding(ACTION_JUMP, 5, BINDING_KEY); // left over from an earlier pass
    ExpectEveryDefault(Load());
}

TEST_F(SettingsTest, ValuesAreReadWithTheFormatsConversions)
{
    // The keys are spread over the player's System.cfg and the data folder's Config.cfg, so both
    // files are read and their values combined.
    WriteUserSystem("*WIDTH 1024 *HEIGHT 768 *FSAA 4.5 *QUALITY -1 *FULLSCREEN 0 *VSYNC 0\n"
                    "*MUSIC 0.25 *SOUND 3.5 *LANGUAGE 3 *RUN 17 *RUN_INPUT 0 *USE2 69\n");
    WriteTestFile(folders.dataRoot + "/DataPC/Config.cfg",
                  "*DEFAULT_GAME_MODE \"GAME\" *START_LEVEL \"Levels/T/T1.txt\"\n"
                  "*NOTIFY_CONNECTION_EVENTS 0 *COMPRESS_LIGHTMAPS 0\n");
    // Config.cfg was written into the data root, so a remount is needed before it is indexed.
    Mount();
    SSystemSettings s = Load();
    EXPECT_EQ(s.width, 1024u);
    EXPECT_EQ(s.height, 768u);
    // Worked case: 4.5 is read as an unsigned value and becomes 4.
    EXPECT_EQ(s.fsaa, 4u) << "a float read as unsigned is truncated";
    EXPECT_EQ(s.quality, 2u) << "-1 keeps its bit pattern and is clamped";
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.vsync);
    EXPECT_FLOAT_EQ(s.audio.musicVolume, 0.25f);
    // Worked case: *SOUND 3.5 is held to the top of the range, 1.0.
    EXPECT_FLOAT_EQ(s.audio.soundVolume, 1.0f) << "volumes stay within 0..1";
    EXPECT_EQ(s.language, 3u);
    EXPECT_EQ(s.defaultGameMode, GAMEMODE_GAME);
    EXPECT_EQ(s.startLevel, "Levels/T/T1.txt");
    EXPECT_FALSE(s.notifyConnectionEvents);
    // The file's *COMPRESS_LIGHTMAPS 0 is ignored.
    EXPECT_TRUE(s.compressLightmaps) << "the engine always gets compressed lightmaps";
    EXPECT_EQ(GetBindingCode(ACTION_RUN), 17u);
    // *RUN_INPUT 0 sets the kind, while *USE2 has no _INPUT key and keeps kind 1.
    EXPECT_EQ(GetBindingKind(ACTION_RUN), 0u);
    EXPECT_EQ(GetBindingCode(ACTION_USE2), 69u);
    EXPECT_EQ(GetBindingKind(ACTION_USE2), 1u) << "a missing _INPUT key keeps the default kind";
}

TEST_F(SettingsTest, DefaultGameModeNeedsAKnownName)
{
    // Each case pairs the text of the player's Config.cfg with the mode it must produce.
    const std::pair<const char*, int32_t> cases[] = {
        {"*DEFAULT_GAME_MODE 3", GAMEMODE_LOGO}, // a number is not a name: the default applies
        {"*DEFAULT_GAME_MODE NONE", GAMEMODE_MENU}, {"*DEFAULT_GAME_MODE \"Menu\"", GAMEMODE_MENU},
        {"*DEFAULT_GAME_MODE TEST", GAMEMODE_TEST}, {"*DEFAULT_GAME_MODE \"SPLASH\"", GAMEMODE_SPLASH},
    };
    for (const auto& [text, id] : cases)
    {
        // Every case overwrites the same file in the player's folder without a remount, so that
        // folder is read at Load time.
        WriteTestFile(folders.userDir + "/Config.cfg", text);
        EXPECT_EQ(Load().defaultGameMode, id) << text;
    }
}

// GetGameModeId compares names exactly: case and trailing spaces count, and any unknown name,
// "NONE" and the empty string all give 2, the menu.
TEST(GameModeType, NamesMapExactlyAndEverythingElseMeansMenu)
{
    const std::pair<const char*, int32_t> cases[] = {{"LOGO", 1}, {"MENU", 2},   {"GAME", 3},
                                                     {"TEST", 4}, {"SPLASH", 5}, {"NONE", 2},
                                                     {"logo", 2}, {"", 2},       {"GAME ", 2}};
    for (const auto& [name, id] : cases)
        EXPECT_EQ(GetGameModeId(name), id) << "'" << name << "'";
}

TEST(GameModeType, EveryIdHasTheNameThatReadsBackAsIt)
{
    // Round trip over the id range LOGO..SPLASH.
    for (int32_t id = GAMEMODE_LOGO; id <= GAMEMODE_SPLASH; ++id)
        EXPECT_EQ(GetGameModeId(GetGameModeName(id)), id) << id;
    // Ids outside that range name themselves "NONE", which reads back as the menu.
    for (int32_t id : {0, -1, 6, INT32_MAX})
        EXPECT_STREQ(GetGameModeName(id), "NONE") << id;
}

// A System.cfg in the data folders replaces the player's whole file: its own keys apply, and none
// of the player's do.
TEST_F(SettingsTest, SystemCfgInTheDataFoldersHidesThePlayersOwn)
{
    WriteUserSystem("*WIDTH 800 *HEIGHT 600");
    WriteTestFile(folders.dataRoot + "/DataPC/System.cfg", "*WIDTH 640");
    Mount();
    SSystemSettings s = Load();
    EXPECT_EQ(s.width, 640u);
    EXPECT_EQ(s.height, 0u) << "the hidden file contributes nothing";
}

TEST_F(SettingsTest, DamagedFilesReadAsEmpty)
{
    // The first case has an explicit length of 16, so its embedded NUL stays in the file. The
    // others are a key without a value, an unclosed brace, an unclosed quote, stray closing braces
    // and 100000 nested opening braces.
    const std::string cases[] = {
        std::string("\xFF\xFE*\0WIDTH 9\x01{{{", 16),
        "*WIDTH",
        "{ *WIDTH 5 ",
        "*WIDTH \"800",
        "}}}} *QUALITY 1",
        std::string(100000, '{'),
    };
    for (const std::string& text : cases)
    {
        // Only the first 20 characters label a failure, which keeps the 100000-byte case readable.
        SCOPED_TRACE(text.substr(0, 20));
        WriteUserSystem(text);
        // The binding is changed again on every pass, so each load has to reset it.
        SetBinding(ACTION_JUMP, 5, BINDING_KEY); // left over from an earlier pass
        ExpectEveryDefault(Load());              // must neither crash nor hang
    }
}

TEST_F(SettingsTest, SaveWritesTheExactLinesAndOnlyChangedBindings)
{
    SSettingsValues values;
    values.width = 1280;
    values.height = 720;
    values.fullscreen = false;
    values.vsync = true;
    values.fsaa = 4;
    values.quality = 1;
    values.music = 0.5f;
    values.sound = 0.3f;
    values.language = 3;
    // The only binding that differs from its default, so it is the only one expected in the file.
    SetBinding(ACTION_USE2, 81, BINDING_KEY);
    ASSERT_TRUE(WriteSettings(values));
    // The expected file is one key per line in a fixed order. Volumes are written with six
    // decimals, and a binding is written as its code followed by an _INPUT line with its kind.
    EXPECT_EQ(ReadTestFile(folders.userDir + "/System.cfg"),
              "*WIDTH 1280\n*HEIGHT 720\n*FULLSCREEN 0\n*VSYNC 1\n*FSAA 4\n*QUALITY 1\n"
              "*MUSIC 0.500000\n*SOUND 0.300000\n*LANGUAGE 3\n*USE2 81\n*USE2_INPUT 1\n");

    // What was saved comes back, including the binding.
    ResetBindings();
    // The bindings were reset just before this, so USE2 can come back as 81 only from the saved
    // file.
    SSystemSettings s = Load();
    EXPECT_EQ(s.width, 1280u);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.fsaa, 4u);
    EXPECT_EQ(s.quality, 1u);
    EXPECT_FLOAT_EQ(s.audio.soundVolume, 0.3f);
    EXPECT_EQ(s.language, 3u);
    EXPECT_EQ(GetBindingCode(ACTION_USE2), 81u);

    // Restored to its default, the binding's lines disappear at the next save.
    SetBinding(ACTION_USE2, 0, BINDING_KEY);
    // The binding is back at code 0, its default, so the second save leaves out both of its lines.
    ASSERT_TRUE(WriteSettings(values));
    EXPECT_EQ(ReadTestFile(folders.userDir + "/System.cfg").find("USE2"), std::string::npos);
}

TEST_F(SettingsTest, SaveWithoutAPerUserFolderWritesNothing)
{
    // The config gets no userDir, so the save has nowhere to go and WriteSettings reports false.
    CFileSystem::Destroy();
    CFileSystem::SConfig config;
    config.dataRoot = folders.dataRoot;
    ASSERT_NE(CFileSystem::Create(config), nullptr);
    EXPECT_FALSE(WriteSettings(SSettingsValues{}));
}
} // namespace
