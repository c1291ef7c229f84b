// The in-game mode driven without an engine: a GUI manager with nothing
// drawn, a plain file system over a temporary folder that holds the level
// files, and the saved games in a per-user folder beside it.

#include "tests/support/TestSupport.h"
#include "tests/ui/GUITestSupport.h"

#include "core/filesystem/FileSystem.h"
#include "core/save/SaveManager.h"
#include "engine/scene/IDbgDraw.h"
#include "game/entities/Entity.h"
#include "game/player/Ambientador.h"
#include "game/player/Corvane.h"
#include "game/player/GameCamera.h"
#include "game/player/Player.h"
#include "game/world/GameHooks.h"
#include "game/world/World.h"
#include "ui/GameModeSlot.h"
#include "ui/Label.h"
#include "ui/LevelTable.h"
#include "ui/MainGameMode.h"
#include "ui/MenuHost.h"
#include "ui/TestGameMode.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
// The menu host hands the mode the test's save manager and start level; with the start level left
// empty, the mode plays the level stored in the slot.
class CGameHost final : public IMenuHost
{
  public:
    CSaveManager* GetSaves() override { return saves; }
    std::string GetStartLevel() const override { return startLevel; }
    void GetBinding(int32_t action, uint32_t* code, uint32_t* kind) const override
    {
        // Jump on SPACE and W, glide (RUN) unbound.
        *kind = 1;
        *code = action == 0 ? 32u : action == 1 ? uint32_t('W') : 0u;
    }
    CSaveManager* saves = nullptr;
    std::string startLevel;
};

// Sequences that only count what the world and the mode ask of them.
struct SSequenceLog
{
    std::vector<int32_t> created;
    int draws = 0;
    int updates = 0;
    bool loadingWhenCreated = false;
};
// A global, so sequence objects made by the world through the factory can reach the fixture's log;
// it is set in SetUp and cleared in TearDown.
SSequenceLog* g_sequenceLog = nullptr;

class CCountingSequences final : public IWorldSequences
{
  public:
    bool OnWorldEvent(const SWorldEvent&) override { return false; }
    bool Init(CWorld* world) override
    {
        m_world = world;
        return true;
    }
    void Release() override {}
    void CreateSequences(int32_t levelId) override
    {
        g_sequenceLog->created.push_back(levelId);
        // Records whether the world was still loading when the sequences were made; with no world
        // it records false.
        g_sequenceLog->loadingWhenCreated = m_world && m_world->IsLoading();
    }
    void Update(float) override { ++g_sequenceLog->updates; }
    void Draw() override { ++g_sequenceLog->draws; }
    bool StartSequence(const std::string&) override { return false; }
    bool IsSequenceRunning() const override { return false; }
    bool IsPlayerInputAllowed() const override { return true; }
    void ShowMessage(const std::string&, int32_t, float) override {}
    void ShowMessageText(const std::string&, const std::u16string&, int32_t, float) override {}
    void HideMessage() override {}
    const SMessageState& GetMessageState() const override { return m_message; }
    void ShowDialog(const std::string&) override {}
    void HideDialog() override {}
    bool IsDialogComplete() const override { return true; }
    void CompleteDialog() override {}

  private:
    CWorld* m_world = nullptr;
    SMessageState m_message;
};

// Installed as the world's sequence factory, so each world the mode creates gets counting
// sequences.
std::unique_ptr<IWorldSequences> MakeCountingSequences()
{
    return std::make_unique<CCountingSequences>();
}

// The level holds two plain entities, "Caja" and "Caja2", which the tests find by name after
// loading.
const char kLevel[] = "*VERSION 1\n"
                      "*ENTITIES\n{\n"
                      "  { *TYPE DEFAULT *NAME \"Caja\" *POS { *X 2 *Y 1 *Z 0 } }\n"
                      "  { *TYPE DEFAULT *NAME \"Caja2\" *POS { *X 4 *Y 1 *Z 0 } }\n"
                      "}\n";

class MainGameModeTest : public ::testing::Test
{
  protected:
    // The GUI manager and file system are singletons created here and destroyed in TearDown.
    // Levels 1, 2, 5 and 12 get the two-box level, so level 3 has no file, which the empty-world
    // test relies on.
    void SetUp() override
    {
        ASSERT_NE(CGUIManager::Create(1), nullptr);
        std::filesystem::create_directories(m_user.Path());
        ASSERT_NE(CFileSystem::Create({m_data.Path(), m_user.Path(), true}), nullptr);
        for (int level : {1, 2, 5, 12})
            WriteLevel("Levels/E1/L" + std::to_string(level) + ".txt", kLevel);
        saves.Init();
        host.saves = &saves;
        IMenuHost::Install(&host);
        g_sequenceLog = &sequenceLog;
        SetWorldSequencesMaker(&MakeCountingSequences);
    }
    void TearDown() override
    {
        // The mode goes first, while the manager, file system, host and sequence factory it uses
        // still exist; the factory and log pointer are cleared before anything else goes.
        mode.reset();
        SetWorldSequencesMaker(nullptr);
        g_sequenceLog = nullptr;
        IMenuHost::Install(nullptr);
        CFileSystem::Destroy();
        CGUIManager::Destroy();
        ResetGameModeSlot();
    }
    void WriteLevel(const std::string& path, const std::string& text) { WriteTestFile(m_data / path, text); }
    // Starts a new game in the current slot and stores the level, play time and treasure mask for
    // the mode to resume from.
    void UseSlot(uint32_t level, uint32_t playTime = 0, uint32_t treasures = 0)
    {
        saves.StartNewGame();
        saves.StoreProgress(level, playTime, treasures, false, false);
    }
    void Start()
    {
        mode = std::make_unique<CMainGameMode>();
        ASSERT_TRUE(mode->Init());
    }
    // Frames of dt with the GUI's own update after each, as the shell runs them.
    void Run(float seconds, float dt = 0.1f)
    {
        // The 1e-4 margin stops float rounding from adding a frame: Run(1.0f) runs ten frames of
        // 0.1 s, not eleven.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            Frame(dt);
    }
    void Frame(float dt)
    {
        mode->Update(dt);
        CGUIManager::Get()->Update(dt);
        mode->Render(dt);
    }
    // Frames of 0.1 s until the state is reached (false after a minute).
    bool RunUntil(int32_t state)
    {
        // 600 frames of 0.1 s give the mode one minute to reach the state.
        for (int i = 0; i < 600 && mode->GetState() != state; ++i)
            Frame(0.1f);
        return mode->GetState() == state;
    }
    bool Visible(const char* name) const
    {
        CControl* c = CGUIManager::Get()->GetMainControl()->FindChild(name);
        return c && c->IsVisible();
    }
    std::string SlotBytes(int i) const { return ReadTestFile(m_user / ("slot" + std::to_string(i) + ".dat")); }
    void Key(int32_t type, int32_t code) { mode->OnInput({type, code, 0}); }

    CTempDir m_data, m_user;
    CFakePointer pointer;
    CSaveManager saves;
    CGameHost host;
    SSequenceLog sequenceLog;
    std::unique_ptr<CMainGameMode> mode;
};
} // namespace

TEST(LevelTable, NamesAndSuccessors)
{
    struct SName
    {
        const char* name;
        int32_t id;
    };
    for (const SName& c : std::initializer_list<SName>{{"L1", 1},     {"L5", 5},   {"L12", 12},  {"L13", 0},
                                                       {"L0", 0},     {"L05", 0},  {"L-1", 0},   {"l5", 0},
                                                       {"L5x", 0},    {"", 0},     {"L", 0},     {"MainMenu", 1000},
                                                       {"mainmenu", 0}, {"L99", 0}, {"L98", 0}})
        EXPECT_EQ(CLevelTable::ParseLevelName(c.name), c.id) << c.name;
    struct SNext
    {
        int32_t from, next;
    };
    for (const SNext& c : std::initializer_list<SNext>{{1, 2}, {5, 6}, {11, 12}, {12, 1}, {98, 1}, {99, 1},
                                                       {999, 1}, {1000, 1}, {0, 1}, {-3, 1}})
        EXPECT_EQ(CLevelTable::GetNextLevel(c.from), c.next) << c.from;
}

TEST(LevelTable, EntriesTitlesAndUnknownIds)
{
    const CLevelTable episode;
    ASSERT_EQ(episode.GetEntries().size(), 14u);
    EXPECT_EQ(episode.GetEntries().front().id, 1);
    EXPECT_EQ(episode.Find(7).file, "Levels/E1/L7.txt");
    EXPECT_EQ(episode.Find(12).titleKey, "TEXT_LEVEL_E1L12");
    EXPECT_EQ(episode.Find(98).titleKey, "");
    EXPECT_EQ(episode.Find(99).titleKey, "TEXT_LEVEL_SECRET");
    for (int32_t unknown : {0, 13, 999, 1000})
    {
        EXPECT_FALSE(episode.Contains(unknown)) << unknown;
        EXPECT_EQ(episode.Find(unknown).id, 1) << unknown;
        EXPECT_EQ(CLevelTable::GetTitleKey(unknown), "TEXT_LEVEL_TEST") << unknown;
    }
    const CLevelTable test("Levels/Test/Arena.txt");
    ASSERT_EQ(test.GetEntries().size(), 15u);
    EXPECT_EQ(test.Find(1000).file, "Levels/Test/Arena.txt");
    EXPECT_EQ(test.Find(999).titleKey, "TEXT_LEVEL_TEST");
    EXPECT_EQ(test.Find(1).file, "Levels/E1/L1.txt");
}

TEST_F(MainGameModeTest, FirstEntryFadesToBlackThenLoadsTheSavedLevel)
{
    // The slot is on level 2; its bytes are kept to show that leaving a level nobody played stores
    // nothing.
    UseSlot(2);
    const std::string before = SlotBytes(0);
    Start();
    EXPECT_EQ(mode->GetState(), MAIN_LEAVE_LEVEL);
    EXPECT_EQ(mode->GetLevelToLoad(), 2);
    // The fade to black takes about a second: the mode is still leaving at 0.5 s and loading at 1
    // s.
    Run(0.5f);
    EXPECT_EQ(mode->GetState(), MAIN_LEAVE_LEVEL);
    EXPECT_TRUE(Visible("FondoNegro"));
    Run(0.5f);
    // Opaque: no level was played, so nothing is stored, but loading starts.
    EXPECT_EQ(mode->GetState(), MAIN_SHOW_LOADING);
    EXPECT_FALSE(Visible("FondoNegro"));
    EXPECT_TRUE(Visible("LoadingScreen"));
    EXPECT_EQ(SlotBytes(0), before);
    // One frame shows the loading screen and the next creates the world and opens the level file.
    Frame(0.1f);
    EXPECT_EQ(mode->GetState(), MAIN_CREATE_WORLD);
    Frame(0.1f);
    EXPECT_EQ(mode->GetState(), MAIN_LOADING);
    ASSERT_NE(mode->GetWorld(), nullptr);
    EXPECT_EQ(mode->GetCurrentLevel(), 2);
    // The sequences are made right after the level file is opened.
    EXPECT_EQ(sequenceLog.created, std::vector<int32_t>{2});
    EXPECT_TRUE(sequenceLog.loadingWhenCreated);
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    EXPECT_FALSE(Visible("LoadingScreen"));
    EXPECT_NE(mode->GetWorld()->FindEntity("Caja2", false), nullptr);
    EXPECT_TRUE(Visible("LevelTitle"));
    EXPECT_EQ(mode->GetLevelTitleKey(mode->GetCurrentLevel()), "TEXT_LEVEL_E1L2");
    // The title stays up about 3 s: it is still up after 2.9 s more, and play starts within 0.2 s
    // after that.
    Run(2.9f);
    EXPECT_EQ(mode->GetState(), MAIN_LEVEL_TITLE);
    Run(0.2f);
    EXPECT_EQ(mode->GetState(), MAIN_PLAY);
    EXPECT_FALSE(Visible("LevelTitle"));
    EXPECT_FALSE(Visible("FondoNegro"));
}

TEST_F(MainGameModeTest, PlayRunsFixedStepsCappedAtThirtySixAFrame)
{
    UseSlot(1);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    struct SCase
    {
        float dt;
        int steps;
    };
    // Steps are fixed at 1/60 s: 0.1 s runs 6, 0.05 s runs 3 and 0 runs none. From 0.6 s up a
    // frame is capped at 36 steps, so a 2 s frame drops time instead of running 120 steps.
    for (const SCase& c : {SCase{0.1f, 6}, SCase{1.0f / 60.0f, 1}, SCase{0.0f, 0}, SCase{0.6f, 36}, SCase{2.0f, 36},
                           SCase{0.05f, 3}})
    {
        const int64_t before = mode->GetLevelSteps();
        const int drawsBefore = sequenceLog.draws;
        Frame(c.dt);
        EXPECT_EQ(mode->GetLastFrameSteps(), c.steps) << c.dt;
        EXPECT_EQ(mode->GetLevelSteps() - before, c.steps) << c.dt;
        // The world is drawn once per frame, however many steps it ran.
        EXPECT_EQ(sequenceLog.draws - drawsBefore, 1) << c.dt;
    }
    // Sixty frames of a sixtieth run sixty steps: no frame is lost to rounding.
    const int64_t before = mode->GetLevelSteps();
    Run(1.0f, 1.0f / 60.0f);
    EXPECT_EQ(mode->GetLevelSteps() - before, 60);
}

TEST_F(MainGameModeTest, PlayTimeCountsWholeSecondsOfPlayOnly)
{
    // The slot starts with 100 s played. The total is still 100 on entering play, so time spent
    // loading and on the title is not counted; 2.5 s of play adds 2 whole seconds, and 0.5 s more
    // completes the third.
    UseSlot(1, 100);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    EXPECT_EQ(mode->GetTotalPlayTime(), 100u);
    Run(2.5f);
    EXPECT_EQ(mode->GetTotalPlayTime(), 102u);
    EXPECT_EQ(mode->GetLevelPlayTime(), 2u);
    Run(0.5f);
    EXPECT_EQ(mode->GetLevelPlayTime(), 3u);
}

TEST_F(MainGameModeTest, ALevelThatCannotLoadIsPlayedAsAnEmptyWorld)
{
    // Level 2 becomes unterminated text and level 3 has no file; both still reach play with a
    // world that keeps stepping.
    WriteLevel("Levels/E1/L2.txt", "*ENTITIES { { *TYPE \"unterminated");
    for (uint32_t level : {3u, 2u})
    {
        SCOPED_TRACE(level);
        UseSlot(level); // level 3 has no file at all
        Start();
        ASSERT_TRUE(RunUntil(MAIN_PLAY));
        ASSERT_NE(mode->GetWorld(), nullptr);
        EXPECT_EQ(mode->GetCurrentLevel(), static_cast<int32_t>(level));
        Run(1.0f);
        EXPECT_EQ(mode->GetState(), MAIN_PLAY);
        EXPECT_GT(mode->GetLevelSteps(), 0);
        mode.reset();
    }
}

TEST_F(MainGameModeTest, NextLevelEventsFollowTheLevelRules)
{
    struct SCase
    {
        uint32_t from;
        const char* params;
        int32_t to;
    };
    // An empty parameter follows GetNextLevel (1 to 2, and 12 back to 1). A level name jumps to
    // that level, even the current one. An unparsable name falls back to the successor (5 to 6).
    const SCase cases[] = {{1, "", 2}, {12, "", 1}, {2, "L5", 5}, {12, "L12", 12}, {5, "nonsense", 6}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.params);
        UseSlot(c.from);
        Start();
        ASSERT_TRUE(RunUntil(MAIN_PLAY));
        SWorldEvent event;
        event.name = "NEXT_LEVEL";
        event.params = c.params;
        mode->GetWorld()->BroadcastEvent(event);
        ASSERT_NE(mode->GetPlayer(), nullptr);
        // The event only marks the player's level end; the mode acts on it in the next frame.
        EXPECT_EQ(mode->GetPlayer()->PeekLevelEnd(), CPlayer::LEVEL_END_NEXT);
        Frame(0.1f);
        EXPECT_EQ(mode->GetState(), MAIN_LEAVE_LEVEL);
        EXPECT_EQ(mode->GetLevelToLoad(), c.to);
        // The level being played stays until the fade is over.
        EXPECT_EQ(mode->GetCurrentLevel(), static_cast<int32_t>(c.from));
        ASSERT_TRUE(RunUntil(MAIN_SHOW_LOADING));
        // The finished level stored where the game goes on.
        EXPECT_EQ(saves.GetCurrentSlot()->level, static_cast<uint32_t>(c.to));
        ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
        EXPECT_EQ(mode->GetCurrentLevel(), c.to);
        mode.reset();
    }
}

TEST_F(MainGameModeTest, EscapeOpensThePauseOnlyInPlayAndRepeatsDoNothing)
{
    UseSlot(1, 3725);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    // Escape during the title is ignored; only in play does a press open the pause menu.
    Key(INPUT_KEY_PRESSED, 257);
    Key(INPUT_KEY_RELEASED, 257);
    EXPECT_EQ(mode->GetState(), MAIN_LEVEL_TITLE);
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    Key(INPUT_KEY_PRESSED, 257);
    EXPECT_EQ(mode->GetState(), MAIN_PAUSED);
    CControl* menu = CGUIManager::Get()->FindControl("InGameMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsVisible());
    auto* total = dynamic_cast<CLabel*>(CGUIManager::Get()->FindControl("Tiempo", menu));
    ASSERT_NE(total, nullptr);
    // The stored 3725 s of play shows as 01:02:05.
    EXPECT_EQ(total->GetText(), u"01:02:05");
    // The window reports the held key again: not a press, the menu stays.
    Key(INPUT_KEY_PRESSED, 257);
    Frame(0.1f);
    EXPECT_EQ(mode->GetState(), MAIN_PAUSED);
    // Paused, nothing steps and no time counts.
    const int64_t steps = mode->GetLevelSteps();
    const uint32_t seconds = mode->GetTotalPlayTime();
    Run(2.0f);
    EXPECT_EQ(mode->GetLevelSteps(), steps);
    EXPECT_EQ(mode->GetTotalPlayTime(), seconds);
    // Only a fresh press after a release closes the menu.
    Key(INPUT_KEY_RELEASED, 257);
    Key(INPUT_KEY_PRESSED, 257);
    Frame(0.1f);
    EXPECT_EQ(mode->GetState(), MAIN_PLAY);
}

TEST_F(MainGameModeTest, PauseNoThenYesQuitsToTheMenuStoringProgress)
{
    UseSlot(2, 50);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    Run(2.0f);
    ASSERT_TRUE(mode->OpenPauseMenu());
    // The stay code closes the menu back to play; the leave code then moves to the quit state.
    mode->OnGUIEvent({CPauseMenu::kStayCode, "InGameButtonNo"});
    Frame(0.1f);
    EXPECT_EQ(mode->GetState(), MAIN_PLAY);
    ASSERT_TRUE(mode->OpenPauseMenu());
    mode->OnGUIEvent({CPauseMenu::kLeaveCode, "InGameButtonSi"});
    Frame(0.1f);
    EXPECT_EQ(mode->GetState(), MAIN_QUIT);
    // The quit fade asks for the menu between 0.9 s and 1.2 s after the quit state starts.
    Run(0.8f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_NONE);
    Run(0.3f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_MENU);
    const std::string bytes = SlotBytes(0);
    ASSERT_EQ(bytes.size(), SSaveSlot::kFileSize);
    const SSaveSlot stored = SSaveSlot::Decode(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(stored.level, 2u);
    // 50 stored seconds plus the whole seconds of the run before pausing give 52; the level stays
    // 2.
    EXPECT_EQ(stored.playTime, 52u);
}

TEST_F(MainGameModeTest, AStartLevelRunPlaysTheTestLevelAndWritesNoSavedGame)
{
    WriteLevel("Levels/Test/Arena.txt", kLevel);
    // The slot holds level 4, 77 s and treasure mask 0x3, all of which must survive a start-level
    // run.
    UseSlot(4, 77, 0x3);
    host.startLevel = "Levels/Test/Arena.txt";
    std::string before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = SlotBytes(i);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    EXPECT_EQ(mode->GetCurrentLevel(), CLevelTable::kTestLevel);
    EXPECT_EQ(mode->GetLevelTitleKey(mode->GetCurrentLevel()), "TEXT_LEVEL_TEST");
    EXPECT_NE(mode->GetWorld()->FindEntity("Caja", false), nullptr);
    // With a start level, the save manager reports that it has written nothing.
    EXPECT_TRUE(saves.IsLeftUntouched());
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    // Finishing the level, the level-time achievements of any level, the
    // next level (level 1 stores at once when it starts) and quitting.
    for (uint32_t level : {1u, 12u, 98u, 99u, 999u})
        EXPECT_FALSE(saves.GrantLevelTimeAchievement(level, 1)) << level;
    // Moving on from the test level leads to level 1.
    mode->RequestNextLevel();
    Frame(0.1f);
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    EXPECT_EQ(mode->GetCurrentLevel(), 1);
    ASSERT_TRUE(mode->OpenPauseMenu());
    mode->OnGUIEvent({CPauseMenu::kLeaveCode, "InGameButtonSi"});
    Run(1.5f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_MENU);
    mode.reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SlotBytes(i), before[i]) << i;
    // The slot in memory also keeps level 4 and gains no achievements.
    EXPECT_EQ(saves.GetCurrentSlot()->level, 4u);
    EXPECT_EQ(saves.GetCurrentSlot()->achievements, 0u);
}

TEST_F(MainGameModeTest, ReleaseRemovesEverythingItBuilt)
{
    const size_t controls = CGUIManager::Get()->GetControlCount();
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    EXPECT_GT(CGUIManager::Get()->GetControlCount(), controls);
    // Release can be called twice, and the GUI is updated before the count is taken.
    mode->Release();
    mode->Release();
    CGUIManager::Get()->Update(0.0f);
    EXPECT_EQ(CGUIManager::Get()->GetControlCount(), controls);
    EXPECT_EQ(mode->GetWorld(), nullptr);
    EXPECT_FALSE(Visible("FondoNegro"));
    EXPECT_FALSE(Visible("LoadingScreen"));
}

namespace
{
// Only 3D lines are recorded, and the viewport reports 720 x 576.
class CLineRecorder final : public Engine::IDbgDraw
{
  public:
    void DrawLine2D(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawLine3D(SVector3 from, SVector3 to, const Engine::SColor&) override { lines.push_back({from, to}); }
    void DrawRect(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawRectAlpha(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawText(SVector3, float, const Engine::SColor&, bool, const char*) override {}
    void DrawSphere(SVector3, float, const Engine::SColor&) override {}
    float GetVirtualViewportWidth() override { return 720; }
    float GetViewportWidth() override { return 720; }
    float GetViewportHeight() override { return 576; }
    std::vector<std::pair<SVector3, SVector3>> lines;
};
} // namespace

TEST(TestGameMode, InitFailsAndEachFrameDrawsTheGroundGrid)
{
    CLineRecorder draw;
    CTestGameMode mode(&draw);
    // Init reports failure and the mode stays inactive, yet it takes input, returning true, and
    // still draws on every render.
    EXPECT_FALSE(mode.Init());
    EXPECT_FALSE(mode.IsActive());
    EXPECT_EQ(mode.GetType(), GAMEMODE_TEST);
    EXPECT_TRUE(mode.OnInput({INPUT_KEY_PRESSED, 257, 0}));
    mode.Update(0.1f);
    mode.Render(0.1f);
    // 42 lines make 21 along x and 21 along z: (5 - (-5)) / 0.5 + 1 = 21 each, all on the plane y
    // = 0.
    ASSERT_EQ(draw.lines.size(), 42u);
    int alongX = 0, alongZ = 0;
    for (const auto& [from, to] : draw.lines)
    {
        EXPECT_EQ(from.y, 0.0f);
        EXPECT_EQ(to.y, 0.0f);
        // Every line crosses the whole grid, from -5 to 5, at a multiple of 0.5.
        const bool xLine = from.z == to.z;
        (xLine ? alongX : alongZ)++;
        const float at = xLine ? from.z : from.x;
        EXPECT_FLOAT_EQ(std::fmod(at + 5.0f, 0.5f), 0.0f) << at;
        EXPECT_FLOAT_EQ(xLine ? from.x : from.z, -5.0f);
        EXPECT_FLOAT_EQ(xLine ? to.x : to.z, 5.0f);
    }
    EXPECT_EQ(alongX, 21);
    EXPECT_EQ(alongZ, 21);
    // A second render draws all 42 lines again.
    mode.Render(0.1f);
    EXPECT_EQ(draw.lines.size(), 84u);
}

TEST_F(MainGameModeTest, TheLevelInfoPanelShowsABannersLevel)
{
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    IGamePanels* panels = mode->GetWorld()->GetGameHooks().panels;
    ASSERT_NE(panels, nullptr);
    EXPECT_FALSE(panels->IsLevelInfoShowing());
    // The second and third arguments show as the treasure count "1/2".
    panels->ShowLevelInfo(3, 1, 2);
    EXPECT_TRUE(panels->IsLevelInfoShowing());
    CControl* panel = CGUIManager::Get()->FindControl("LevelInfo");
    ASSERT_NE(panel, nullptr);
    auto* count = dynamic_cast<CLabel*>(CGUIManager::Get()->FindControl("Tesoros", panel));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetText(), u"1/2");
    // Showing again while it shows changes nothing.
    panels->ShowLevelInfo(4, 2, 2);
    EXPECT_EQ(count->GetText(), u"1/2");
    panels->HideLevelInfo();
    EXPECT_FALSE(panels->IsLevelInfoShowing());
    EXPECT_FALSE(panel->IsVisible());
}

TEST_F(MainGameModeTest, PropsReadTextsKeyNamesAndSavedTreasuresThroughTheWorld)
{
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    IGameTables* tables = mode->GetWorld()->GetGameHooks().tables;
    ASSERT_NE(tables, nullptr);
    // Action 0 names both of its bound keys joined by " / "; action 8 has nothing bound and gives
    // empty text.
    EXPECT_EQ(tables->GetActionKeyNames(0), u"SPACE / W");
    EXPECT_EQ(tables->GetActionKeyNames(8), u"") << "an unbound pair names nothing";
    // An unknown text key gives the same text on every call.
    EXPECT_EQ(tables->GetText("TEXT_NOT_A_KEY"), tables->GetText("TEXT_NOT_A_KEY"));
    const uint32_t before = tables->GetSavedTreasureMask();
    // The mask is read from the saves on each call, so a treasure added after loading shows at
    // once.
    host.saves->AddTreasures(0x2);
    EXPECT_EQ(tables->GetSavedTreasureMask(), before | 0x2u);
}

TEST_F(MainGameModeTest, TheSelectorShutsTheGatesOfLevelsNotReached)
{
    std::string level = "*ENTITIES\n{\n";
    for (int n = 3; n <= 12; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Interruptor%02d", n);
        level += std::string("  { *TYPE DEFAULT *NAME \"") + name + "\" *POS { *X " + std::to_string(n) + " } }\n";
    }
    WriteLevel("Levels/E1/L98.txt", level + "}\n");
    // With the selector-run flag set, the mode plays the selector level even though the slot now
    // stores level 6.
    UseSlot(98);
    saves.StoreProgress(6, 0, 0, false, false); // reached level 6
    saves.SetLevelSelectorRun(true);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    EXPECT_EQ(mode->GetCurrentLevel(), CLevelTable::kSelectorLevel);
    EXPECT_EQ(mode->GetLevelTitleKey(mode->GetCurrentLevel()), "");
    for (int n = 3; n <= 12; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Interruptor%02d", n);
        CEntity* gate = mode->GetWorld()->FindEntity(name, false);
        ASSERT_NE(gate, nullptr) << name;
        // Gates for levels up to 6, the level reached, are ready; gates for 7 to 12 are disabled.
        EXPECT_EQ(gate->GetState(), n > 6 ? ENTITY_STATE_DISABLED : ENTITY_STATE_READY) << name;
    }
}

TEST_F(MainGameModeTest, DeathFadesToBlackAndTheHeroineRestartsAtHerCheckpoint)
{
    WriteLevel("Levels/E1/L1.txt", "*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 200.0 *Y 2.0 *Z 10.0 } } }\n"
                                   "*ENTITIES {\n"
                                   "  { *TYPE CORVANE *NAME \"Corvane\" *POS { *X 0 *Y 1 *Z 0 } }\n"
                                   "  { *TYPE DEFAULT *NAME \"Caja\" *POS { *X 2 *Y 1 *Z 0 } }\n"
                                   "}\n");
    UseSlot(1);
    Start();
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    CCorvane* heroine = mode->GetHeroine();
    ASSERT_NE(heroine, nullptr);
    EXPECT_TRUE(mode->HasPlayer());
    EXPECT_EQ(mode->GetHealth(), heroine->GetHealth());
    heroine->SetCheckpoint(Math::V3(6.0f, 1.0f, 0.0f));
    // 100 damage kills her outright.
    heroine->TakeDamage(100, false, nullptr);
    EXPECT_EQ(heroine->GetCorvaneState(), CCorvane::CORVANE_DYING);
    // Dying takes 1.5 s while the rest of the world stands still; the mode
    // plays on until she is dead.
    Run(1.4f);
    EXPECT_EQ(mode->GetState(), MAIN_PLAY);
    EXPECT_TRUE(mode->GetWorld()->AreEntitiesFrozen());
    Run(0.2f);
    EXPECT_EQ(mode->GetState(), MAIN_DEATH);
    EXPECT_EQ(heroine->GetCorvaneState(), CCorvane::CORVANE_DEATH);
    // Escape does not pause a death.
    Key(INPUT_KEY_PRESSED, 257);
    Key(INPUT_KEY_RELEASED, 257);
    EXPECT_EQ(mode->GetState(), MAIN_DEATH);
    // A second of the death state brings the overlay to full opacity before the restart.
    Run(1.0f);
    EXPECT_TRUE(Visible("FondoNegro"));
    EXPECT_FLOAT_EQ(CGUIManager::Get()->FindControl("FondoNegro")->GetAlpha(), 1.0f);
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    EXPECT_NE(heroine->GetCorvaneState(), CCorvane::CORVANE_DEATH);
    EXPECT_FALSE(mode->GetWorld()->AreEntitiesFrozen());
    // She comes back at the checkpoint at full health, not at the level's start x of 0, and stays
    // there through the next second of play.
    EXPECT_NEAR(heroine->GetPosition().x, 6.0f, 0.05f);
    EXPECT_EQ(heroine->GetHealth(), CCorvane::kMaxHealth);
    ASSERT_TRUE(RunUntil(MAIN_PLAY));
    Run(1.0f);
    EXPECT_NEAR(heroine->GetPosition().x, 6.0f, 0.05f);
    EXPECT_EQ(mode->GetState(), MAIN_PLAY);
}

TEST_F(MainGameModeTest, CameraAndMusicLetGoOfEachWorldBeforeItGoes)
{
    // Level 2 gets a heroine, so the camera has a target in the new world.
    WriteLevel("Levels/E1/L2.txt", "*ENTITIES {\n  { *TYPE CORVANE *NAME \"Corvane\" *POS { *X 3 *Y 1 *Z 0 } }\n}\n");
    UseSlot(1);
    Start();
    ASSERT_NE(mode->GetCamera(), nullptr);
    ASSERT_NE(mode->GetMusicDirector(), nullptr);
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    CWorld* first = mode->GetWorld();
    EXPECT_EQ(mode->GetCamera()->GetWorld(), first);
    EXPECT_EQ(mode->GetMusicDirector()->GetWorld(), first);
    EXPECT_EQ(first->GetGameHooks().music, mode->GetMusicDirector());
    // Going to the next level must make the camera and the music director let go of the first
    // world before it is destroyed.
    mode->RequestNextLevel();
    ASSERT_TRUE(RunUntil(MAIN_LEAVE_LEVEL));
    ASSERT_TRUE(RunUntil(MAIN_SHOW_LOADING));
    // The old world is gone; neither holds it any more.
    EXPECT_EQ(mode->GetWorld(), nullptr);
    EXPECT_EQ(mode->GetCamera()->GetWorld(), nullptr);
    EXPECT_EQ(mode->GetMusicDirector()->GetWorld(), nullptr);
    ASSERT_TRUE(RunUntil(MAIN_LEVEL_TITLE));
    EXPECT_EQ(mode->GetCurrentLevel(), 2);
    EXPECT_EQ(mode->GetCamera()->GetWorld(), mode->GetWorld());
    // Snapped onto the heroine of the new level from the start.
    ASSERT_NE(mode->GetHeroine(), nullptr);
    EXPECT_EQ(mode->GetCamera()->GetTarget(), mode->GetHeroine());
    EXPECT_EQ(mode->GetCamera()->GetMode(), CGameCamera::MODE_FOLLOW);
    EXPECT_NEAR(mode->GetCamera()->GetPosition().x, mode->GetCamera()->GetGoal(0.0f).x, 0.01f);
}
