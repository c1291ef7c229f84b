/*
 * Tests the main menu game mode against an in-memory host. Pure helpers (volume steps, binding
 * names, language order, heroine animation) are called directly. The fixture drives a live menu:
 * it feeds button codes through OnGUIEvent and raw input through OnInput, then advances the menu
 * and the GUI together. Each fixture test starts with fresh GUI and file-system singletons over a
 * temporary directory, a save manager and the fake host installed. Teardown destroys the menu
 * before those singletons, so its controls are released while the GUI still exists. Assertions
 * read controls by name, host counters and the pending game mode.
 */
#include "tests/support/TestSupport.h"
#include "tests/ui/GUITestSupport.h"

#include "core/filesystem/FileSystem.h"
#include "core/save/SaveManager.h"
#include "ui/GameModeSlot.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MenuGameMode.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The shell's side, kept in memory: three video modes, a binding table, a
// film that lasts a given number of updates.
class CFakeHost final : public IMenuHost
{
  public:
    // Starts with the default bindings and mode index 1, so the options screen first shows
    // 800x600, and language 1, which the language test expects to read as English.
    CFakeHost()
    {
        for (int i = 0; i < 10; ++i)
            bindings[i] = defaults[i];
        SMenuDisplay display;
        display.modeIndex = 1;
        display.language = 1;
        SetDisplay(display);
    }
    int32_t GetVideoModeCount() const override { return modes; }
    // Mode sizes grow by 160x120 per index: 0 is 640x480, 1 is 800x600 and 2 is 960x720. Any index
    // outside [0, modes) is refused, which is how the menu learns where to stop.
    bool GetVideoMode(int32_t index, int32_t* width, int32_t* height) const override
    {
        if (index < 0 || index >= modes) return false;
        *width = 640 + 160 * index;
        *height = 480 + 120 * index;
        return true;
    }
    // Counts writes so tests can check that leaving the controls screen or applying a resolution
    // saves exactly once.
    bool WriteSettings() override
    {
        ++writes;
        return true;
    }
    void GetBinding(int32_t action, uint32_t* code, uint32_t* kind) const override
    {
        *code = bindings[action].code;
        *kind = bindings[action].kind;
    }
    void SetBinding(int32_t action, uint32_t code, uint32_t kind) override { bindings[action] = {code, kind}; }
    void ResetBindings() override
    {
        for (int i = 0; i < 10; ++i)
            bindings[i] = defaults[i];
    }
    CSaveManager* GetSaves() override { return saves; }
    // A negative status falls through to the base host, so only tests that set status (such as 4
    // for damaged saves) see a forced value.
    int32_t GetSaveStatus() override { return status >= 0 ? status : IMenuHost::GetSaveStatus(); }
    // Rearms the countdown; a zero length reports failure, so the menu goes on to the game without
    // playing a film.
    bool StartFilm(const char*) override
    {
        ++filmsStarted;
        filmLeft = filmLength;
        return filmLength > 0;
    }
    // Reports the end once filmLength updates have run, so with a 30-update film the menu should
    // call this exactly 30 times.
    bool UpdateFilm(float) override
    {
        ++filmUpdates;
        return --filmLeft <= 0;
    }

    struct SBinding
    {
        uint32_t code, kind;
    };
    // Jump, jump 2, left, left 2, right, right 2, use, use 2, run, run 2.
    SBinding defaults[10] = {{32, 1}, {0, 1}, {285, 1}, {'A', 1}, {286, 1}, {'D', 1}, {'E', 1}, {0, 1}, {287, 1}, {0, 1}};
    // Live table the menu reads and writes; tests also poke it directly to set up clashes.
    SBinding bindings[10];
    int32_t modes = 3;
    int writes = 0;
    CSaveManager* saves = nullptr;
    // -1 means no override; see GetSaveStatus.
    int32_t status = -1;
    int filmLength = 0, filmLeft = 0, filmsStarted = 0, filmUpdates = 0;
};

class MenuTest : public ::testing::Test
{
  protected:
    // Order matters: the GUI and a file system rooted in the temporary directory exist before the
    // save manager initialises and before the host is installed for the menu to find.
    void SetUp() override
    {
        ASSERT_NE(CGUIManager::Create(1), nullptr);
        ASSERT_NE(CFileSystem::Create({m_dir.Path(), m_dir.Path(), true}), nullptr);
        m_saves.Init();
        host.saves = &m_saves;
        IMenuHost::Install(&host);
    }
    // The menu goes first so its controls are removed from a still-living GUI; clearing the game
    // mode slot keeps one test's hand-over from leaking into the next.
    void TearDown() override
    {
        menu.reset();
        IMenuHost::Install(nullptr);
        CFileSystem::Destroy();
        CGUIManager::Destroy();
        ResetGameModeSlot();
    }
    CGUIManager* Gui() { return CGUIManager::Get(); }
    void Start()
    {
        menu = std::make_unique<CMenuGameMode>();
        ASSERT_TRUE(menu->Init());
    }
    // The 1e-4 margin keeps float drift from adding a step, so Run(1.5f) does exactly 15 updates
    // of 0.1 s. Each step updates the menu before the GUI.
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
        {
            menu->Update(dt);
            Gui()->Update(dt);
        }
    }
    // Imitates a button press; the code alone picks the action, and the state asserts after each
    // call show which code does what.
    void Click(int32_t code) { menu->OnGUIEvent({code, "button"}); }
    bool Visible(const char* name)
    {
        CControl* c = Gui()->FindControl(name);
        return c && c->IsVisible();
    }
    std::string Text(const char* name, const char* under = nullptr)
    {
        CControl* owner = under ? Gui()->FindControl(under) : nullptr;
        CControl* c = owner ? Gui()->FindControl(name, owner) : Gui()->FindControl(name);
        if (!c || c->GetType() != CONTROL_LABEL) return "<none>";
        std::string out;
        // Narrows each UTF-16 unit to a char, so only ASCII text compares meaningfully.
        for (char16_t ch : static_cast<CLabel*>(c)->GetText())
            out += static_cast<char>(ch);
        // Wrapped labels end each line with a line feed.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // Into the start screen (1 s of fade-in after three one-frame states).
    void ToStart()
    {
        Start();
        Run(1.5f);
        ASSERT_EQ(menu->GetState(), MENU_START);
    }
    void ToOptions()
    {
        ToStart();
        Click(6);
        ASSERT_EQ(menu->GetState(), MENU_OPTIONS);
    }
    void ToSlots()
    {
        // Code 5 starts the flight to the slots, which takes several seconds of updates before the
        // slot state is reached.
        ToStart();
        Click(5);
        Run(6.0f);
        ASSERT_EQ(menu->GetState(), MENU_SLOTS);
    }
    // Writes a record into the given slot, so its panel shows as used. Panels are named from one,
    // so slot 1 appears as ButtonPartida2.
    void UseSlot(int index, uint32_t level, uint32_t treasures = 0)
    {
        m_saves.SetCurrentSlot(index);
        m_saves.StartNewGame();
        m_saves.StoreProgress(level, 3725, treasures, false, false);
    }

    CTempDir m_dir;
    CSaveManager m_saves;
    CFakeHost host;
    std::unique_ptr<CMenuGameMode> menu;
};
} // namespace

// Volume is shown in tenths, and stepping moves to the tenth next to the shown value rather than
// adding 0.1. For example 0.65 shows 7, goes up to 0.8 and down to 0.6. The ends clamp: 1.0 stays
// 1.0 and 0 stays 0.
TEST(MenuSteps, VolumeStepsOfATenth)
{
    struct SCase
    {
        float volume;
        int32_t shown;
        float up, down;
    };
    const SCase cases[] = {
        {0.0f, 0, 0.1f, 0.0f}, {0.65f, 7, 0.8f, 0.6f}, {0.8f, 8, 0.9f, 0.7f},
        {0.1f * 8.0f, 8, 0.9f, 0.7f}, {1.0f, 10, 1.0f, 0.9f}, {0.3f, 3, 0.4f, 0.2f},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(CMenuGameMode::VolumeStep(c.volume), c.shown) << c.volume;
        EXPECT_NEAR(CMenuGameMode::StepVolume(c.volume, true), c.up, 1e-6f) << c.volume;
        EXPECT_NEAR(CMenuGameMode::StepVolume(c.volume, false), c.down, 1e-6f) << c.volume;
    }
    // Stepping up from nothing to full and down again visits every tenth.
    float v = 0.0f;
    // Twenty steps from 0 up to 1 and back must land on each tenth, so no drift builds up across
    // repeated steps.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(CMenuGameMode::VolumeStep(v = CMenuGameMode::StepVolume(v, true)), i);
    for (int i = 9; i >= 0; --i)
        EXPECT_EQ(CMenuGameMode::VolumeStep(v = CMenuGameMode::StepVolume(v, false)), i);
}

// Kind 0 names mouse buttons and kind 1 names keys; codes without a name fall back to a hex or
// "?"-prefixed number, and key 0 is a blank, as the cleared run binding shows later.
TEST(MenuSteps, BindingNames)
{
    struct SCase
    {
        uint32_t code, kind;
        const char* name;
    };
    const SCase cases[] = {
        {0, 0, "M None"}, {1, 0, "M Left"}, {3, 0, "M Right"}, {9, 0, "?9"},   {0, 1, " "},
        {32, 1, "SPACE"}, {'7', 1, "7"},    {'Q', 1, "Q"},     {44, 1, ","},   {94, 1, "0x5e"},
        {256, 1, "0x100"}, {257, 1, "ESCAPE"}, {258, 1, "F1"}, {282, 1, "F25"}, {283, 1, "UP"},
        {301, 1, "END"},  {302, 1, "KP_0"}, {311, 1, "KP_9"},  {318, 1, "ENTER"}, {320, 1, "???"},
        {321, 1, "?321"}, {130, 1, "\xC3\xA7"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CMenuGameMode::BindingName(c.code, c.kind), c.name) << c.code << " " << c.kind;
}

// Starting from 1 the cycle runs 4, 2, 5, 3, 7, 8 and back to 1, skipping 6, while 6 itself still
// leads to 1.
TEST(MenuSteps, LanguageCycleVisitsEveryLanguageOnce)
{
    uint32_t language = 1;
    std::string order;
    for (int i = 0; i < 7; ++i)
        order += std::to_string(language = CMenuGameMode::NextLanguage(language));
    EXPECT_EQ(order, "4253781");
    EXPECT_EQ(CMenuGameMode::NextLanguage(6), 1u);
}

// The menu must build its whole tree on Init (more than 100 controls) and remove every one when
// destroyed; a second Start must rebuild the same count rather than stacking a copy.
TEST_F(MenuTest, BootsIntoTheStartScreenAndReleasesEveryControlItBuilt)
{
    const size_t before = Gui()->GetControlCount();
    Start();
    // Right after Init the menu is still in its first state, with the start panel hidden until the
    // updates run.
    EXPECT_EQ(menu->GetState(), MENU_CREATE);
    EXPECT_FALSE(Visible("MenuInicio"));
    Run(1.5f);
    EXPECT_EQ(menu->GetState(), MENU_START);
    EXPECT_TRUE(Visible("MenuInicio"));
    EXPECT_FALSE(Visible("FondoNegro"));
    const size_t built = Gui()->GetControlCount();
    EXPECT_GT(built, before + 100);

    // Back to the menu later: a fresh tree, never a second copy.
    menu.reset();
    EXPECT_EQ(Gui()->GetControlCount(), before);
    EXPECT_EQ(Gui()->FindControl("MenuPrincipal"), nullptr);
    EXPECT_EQ(Gui()->FindControl("SkipIntroDialog"), nullptr);
    Start();
    EXPECT_EQ(Gui()->GetControlCount(), built);
}

TEST_F(MenuTest, ExitAsksToQuit)
{
    ToStart();
    EXPECT_FALSE(menu->WantsQuit());
    Click(7);
    EXPECT_TRUE(menu->WantsQuit());
}

TEST_F(MenuTest, VolumeLabelsAndButtons)
{
    ToOptions();
    struct SCase
    {
        float volume;
        const char* shown;
        const char* afterPlus;
    };
    // Each pass sets both volumes, forces the labels to refresh, then presses the two plus buttons
    // (15 for music, 17 for sound); at 1.0 the plus leaves 10 showing.
    for (const SCase& c : {SCase{0.0f, "0", "1"}, SCase{0.65f, "7", "8"}, SCase{0.8f, "8", "9"},
                           SCase{1.0f, "10", "10"}})
    {
        host.SetMusicVolume(c.volume);
        host.SetSoundVolume(c.volume);
        // Code 20 toggles fullscreen, so pressing it twice leaves the pending display as it was
        // while redrawing the labels.
        Click(20); // any refresh
        Click(20);
        EXPECT_EQ(Text("labelCurrentMusic"), c.shown) << c.volume;
        EXPECT_EQ(Text("labelCurrentSound"), c.shown) << c.volume;
        Click(15);
        Click(17);
        EXPECT_EQ(Text("labelCurrentMusic"), c.afterPlus) << c.volume;
        EXPECT_EQ(Text("labelCurrentSound"), c.afterPlus) << c.volume;
    }
    host.SetMusicVolume(0.0f);
    // Music minus at zero must not go below 0.
    Click(16);
    EXPECT_EQ(host.GetMusicVolume(), 0.0f);
}

// The mode index clamps at both ends: four presses of 10 stop at mode 2 (960x720) and four of 11
// stop at mode 0. Apply then writes settings once, stores mode 2 windowed on the host and asks for
// a restart that reopens the options.
TEST_F(MenuTest, ResolutionStaysWithinTheModesAndApplyRestartsIntoTheOptions)
{
    ToOptions();
    EXPECT_EQ(Text("labelCurrentScreenRes"), "800x600");
    EXPECT_FALSE(Visible("ButtonScreenResApply"));
    // The Apply button appears only once the pending display differs from the host's.
    for (int i = 0; i < 4; ++i)
        Click(10);
    EXPECT_EQ(Text("labelCurrentScreenRes"), "960x720");
    EXPECT_TRUE(Visible("ButtonScreenResApply"));
    for (int i = 0; i < 4; ++i)
        Click(11);
    EXPECT_EQ(menu->GetPendingDisplay().modeIndex, 0);
    Click(10);
    Click(10);
    Click(20); // windowed
    EXPECT_EQ(Text("ButtonFullscreenTexto", "ButtonFullscreen"), "TEXT_OFF");
    EXPECT_FALSE(menu->WantsRestart());

    const int writes = host.writes;
    Click(12);
    EXPECT_TRUE(menu->WantsRestart());
    EXPECT_TRUE(GetRestartIntoMenu());
    EXPECT_EQ(host.writes, writes + 1);
    EXPECT_EQ(host.GetDisplay().modeIndex, 2);
    EXPECT_FALSE(host.GetDisplay().fullscreen);

    // The next pass returns straight to the options, once.
    menu.reset();
    // The restart flag sends the new menu straight to the options and is consumed, so a later
    // start returns to the start screen.
    Start();
    Run(1.5f);
    EXPECT_EQ(menu->GetState(), MENU_OPTIONS);
    EXPECT_TRUE(Visible("MenuOptions"));
    EXPECT_FALSE(GetRestartIntoMenu());
    EXPECT_FALSE(Visible("ButtonScreenResApply"));
}

// With no modes the resolution label stays empty and the fullscreen, resolution and apply buttons
// change nothing; the pending mode keeps the host's index 1.
TEST_F(MenuTest, WithoutVideoModesApplyAndResolutionDoNothing)
{
    host.modes = 0;
    ToOptions();
    EXPECT_EQ(Text("labelCurrentScreenRes"), "");
    Click(10);
    Click(20);
    Click(12);
    EXPECT_FALSE(menu->WantsRestart());
    EXPECT_EQ(menu->GetPendingDisplay().modeIndex, 1);
}

// Language choices stay pending: leaving the options keeps the host on language 1, yet reopening
// shows the last pick, and Apply is still offered.
TEST_F(MenuTest, LanguageCycleIsKeptUntilApplied)
{
    ToOptions();
    EXPECT_EQ(Text("ButtonLanguageTexto", "ButtonLanguage"), "TEXT_LANG_ENGLISH");
    // Names follow the NextLanguage order from 1: 4, 2, 5, 3, 7, 8, 1, 4.
    const char* expected[] = {"TEXT_LANG_SPANISH", "TEXT_LANG_GERMAN", "TEXT_LANG_ITALIAN", "TEXT_LANG_FRENCH",
                              "Polski", "Czech", "TEXT_LANG_ENGLISH", "TEXT_LANG_SPANISH"};
    for (const char* name : expected)
    {
        Click(9);
        EXPECT_EQ(Text("ButtonLanguageTexto", "ButtonLanguage"), name);
    }
    Click(8); // back without applying
    EXPECT_EQ(menu->GetState(), MENU_START);
    EXPECT_EQ(host.GetDisplay().language, 1u);
    Click(6);
    EXPECT_EQ(Text("ButtonLanguageTexto", "ButtonLanguage"), "TEXT_LANG_SPANISH");
    EXPECT_TRUE(Visible("ButtonScreenResApply"));
}

// Code 23 opens the controls screen and 26 starts editing binding 0, jump. Binding 287, the run
// key, to jump moves it there and clears run (binding 8) to 0, shown as a blank.
TEST_F(MenuTest, RebindingJumpOntoRunsKeyClearsRun)
{
    ToOptions();
    Click(23);
    ASSERT_EQ(menu->GetState(), MENU_CONTROLS);
    EXPECT_EQ(Text("buttonJumpTexto", "buttonJump"), "SPACE");
    EXPECT_EQ(Text("buttonRunTexto", "buttonRun"), "LSHIFT");

    Click(26);
    EXPECT_EQ(menu->GetState(), MENU_WAIT_BINDING);
    EXPECT_EQ(menu->GetEditedBinding(), 0);
    ASSERT_NE(Gui()->FindControl("ControlWaitDialog"), nullptr);
    EXPECT_FALSE(Visible("MenuControls"));
    // Esc is not a binding: the prompt stays.
    menu->OnInput({INPUT_KEY_PRESSED, 257, 1});
    EXPECT_EQ(menu->GetState(), MENU_WAIT_BINDING);
    menu->OnInput({INPUT_KEY_PRESSED, 287, 1});
    EXPECT_EQ(menu->GetState(), MENU_CONTROLS);
    EXPECT_EQ(Gui()->FindControl("ControlWaitDialog"), nullptr);
    EXPECT_TRUE(Visible("MenuControls"));
    EXPECT_EQ(host.bindings[0].code, 287u);
    EXPECT_EQ(host.bindings[8].code, 0u);
    EXPECT_EQ(Text("buttonJumpTexto", "buttonJump"), "LSHIFT");
    EXPECT_EQ(Text("buttonRunTexto", "buttonRun"), " ");

    // A mouse button does not clear a key of the same number.
    host.bindings[7] = {1, 1};
    Click(31);
    menu->OnInput({INPUT_MOUSE_RELEASED, 1, 0});
    EXPECT_EQ(host.bindings[1].code, 1u);
    EXPECT_EQ(host.bindings[1].kind, 0u);
    EXPECT_EQ(host.bindings[7].code, 1u);
    EXPECT_EQ(Text("buttonJump2Texto", "buttonJump2"), "M Left");

    // Code 25 restores the defaults; code 24 returns to the options and writes settings once.
    Click(25);
    EXPECT_EQ(host.bindings[0].code, 32u);
    EXPECT_EQ(host.bindings[8].code, 287u);
    const int writes = host.writes;
    Click(24);
    EXPECT_EQ(menu->GetState(), MENU_OPTIONS);
    EXPECT_EQ(host.writes, writes + 1);
}

// Slot 1 holds a record and slot 0 is empty, so ButtonPartida2 shows level, time and treasure
// tiles while ButtonPartida1 offers a new game.
TEST_F(MenuTest, SlotPanelsShowTheirRecords)
{
    UseSlot(1, 4, 0x7);
    ToSlots();
    EXPECT_TRUE(Visible("ButtonPartida1"));
    EXPECT_TRUE(Visible("MenuLoadBack"));
    CControl* used = Gui()->FindControl("ButtonPartida2");
    CControl* empty = Gui()->FindControl("ButtonPartida1");
    EXPECT_TRUE(Gui()->FindControl("NewGame", empty)->IsVisible());
    EXPECT_FALSE(Gui()->FindControl("NewGame", used)->IsVisible());
    EXPECT_EQ(Text("NombreNivel", "ButtonPartida2"), "TEXT_LEVEL_E1L4");
    EXPECT_EQ(Text("Tiempo", "ButtonPartida2"), "01:02");
    auto spoke = [&](int i)
    { return static_cast<CMyBitmap*>(Gui()->FindControl("TileTesoro" + std::to_string(i), used))->GetTexturePath(); };
    EXPECT_EQ(spoke(2), "Textures/GUI/Relics_over.tex");
    EXPECT_EQ(spoke(3), "Textures/GUI/Relics.tex");

    // Esc leaves the slots and glides back to the start screen.
    menu->OnInput({INPUT_KEY_RELEASED, 257, 0});
    EXPECT_EQ(menu->GetState(), MENU_LEAVE_SLOTS);
    EXPECT_FALSE(Visible("ButtonPartida1"));
    Run(12.0f);
    EXPECT_EQ(menu->GetState(), MENU_START);
    // The slow glide home is cut short after 3 s, most of the way there.
    EXPECT_LT(menu->GetCameraPosition()[0], -53.0f);
    EXPECT_GT(menu->GetCameraPosition()[0], -59.0f);
}

// Code 39 picks slot 0 and 45 asks to delete it. 47 declines and keeps the record, while 46
// empties it. A second save manager reading the same directory proves the record was cleared on
// disk, not only in memory.
TEST_F(MenuTest, DeletingAUsedSlotEmptiesItsFile)
{
    UseSlot(0, 3);
    ToSlots();
    Click(39);
    ASSERT_EQ(menu->GetState(), MENU_SLOT_CHOSEN);
    EXPECT_TRUE(Visible("ButtonPlay"));
    EXPECT_TRUE(Visible("SelectorLevelButton"));
    Click(45);
    ASSERT_EQ(menu->GetState(), MENU_CONFIRM_DELETE);
    EXPECT_TRUE(Visible("LabelDeleteWarning"));
    Click(47); // no
    EXPECT_EQ(menu->GetState(), MENU_SLOT_CHOSEN);
    EXPECT_EQ(m_saves.GetSlot(0)->empty, 0u);
    Click(45);
    Click(46); // yes
    EXPECT_EQ(menu->GetState(), MENU_SLOTS);
    EXPECT_NE(m_saves.GetSlot(0)->empty, 0u);
    CSaveManager reread;
    reread.Init();
    EXPECT_NE(reread.GetSlot(0)->empty, 0u);
    EXPECT_FALSE(Visible("ButtonPlay"));
    EXPECT_TRUE(Visible("ButtonPartida1"));
}

// With save status 4 a new game on an empty slot first shows the damaged-save warning. The slot
// buttons stay disabled until code 53 closes the dialog. Code 51 carries on without saving and
// starts the intro.
TEST_F(MenuTest, DamagedSavesWarnBeforeANewGame)
{
    host.status = 4;
    ToSlots();
    Click(40);
    ASSERT_EQ(menu->GetState(), MENU_WARNING);
    EXPECT_TRUE(Visible("NoINodesDialog"));
    EXPECT_EQ(Text("NoINodesText"), "TEXT_WARNING_CORRUPT");
    EXPECT_TRUE(Visible("NoINodesDeleteFile"));
    EXPECT_FALSE(Visible("NoINodesNo"));
    EXPECT_FALSE(Gui()->FindControl("ButtonPartida1")->IsEnabled());
    Click(53);
    EXPECT_EQ(menu->GetState(), MENU_SLOTS);
    EXPECT_FALSE(Visible("NoINodesDialog"));
    EXPECT_TRUE(Gui()->FindControl("ButtonPartida1")->IsEnabled());

    Click(40);
    Click(51); // go on without saving
    EXPECT_EQ(menu->GetState(), MENU_FADE_TO_INTRO);
}

// Covers both film paths: with no film the intro ends at once, and with a 30-update film the game
// waits for it to end. Each pass leaves slot 0 empty and the counters clear for the next one.
TEST_F(MenuTest, NewGameReachesTheGameWithOrWithoutTheFilm)
{
    for (int film : {0, 30})
    {
        SCOPED_TRACE(film);
        host.filmLength = film;
        ToSlots();
        Click(39);
        ASSERT_EQ(menu->GetState(), MENU_FADE_TO_INTRO);
        EXPECT_EQ(m_saves.GetSlot(0)->level, 1u);
        // After about 1 s of fade the menu is hidden.
        Run(1.05f);
        EXPECT_FALSE(Visible("MenuPrincipal"));
        // At 0.1 s per update the film needs film * 0.1 s; the extra 0.3 s shows the menu stops
        // updating the film once it reports its end.
        Run(film * 0.1f + 0.3f);
        EXPECT_EQ(menu->GetState(), MENU_HAND_OVER);
        EXPECT_EQ(GetPendingGameMode(), GAMEMODE_GAME);
        EXPECT_EQ(host.filmUpdates, film);
        menu.reset();
        ResetGameModeSlot();
        m_saves.DeleteCurrentSlot();
        host.filmUpdates = 0;
    }
}

// A 1000-update film never ends during the test. Any released key pauses it and brings up the skip
// prompt; 49 resumes and 48 skips.
TEST_F(MenuTest, TheSkipPromptIsDrawnWhileTheMenuIsHidden)
{
    host.filmLength = 1000;
    ToSlots();
    Click(41);
    Run(1.05f);
    ASSERT_EQ(menu->GetState(), MENU_INTRO);
    menu->OnInput({INPUT_KEY_RELEASED, 'X', 0});
    EXPECT_EQ(menu->GetState(), MENU_INTRO_PAUSED);
    Run(0.5f);
    // The prompt hangs off the GUI root, so the hidden menu does not hide it.
    CControl* prompt = Gui()->FindControl("SkipIntroDialog");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetParent(), Gui()->GetMainControl());
    EXPECT_TRUE(prompt->IsVisible());
    EXPECT_FALSE(Visible("MenuPrincipal"));
    // A paused film does not advance.
    const int updates = host.filmUpdates;
    Run(1.0f);
    EXPECT_EQ(host.filmUpdates, updates);
    Click(49);
    EXPECT_EQ(menu->GetState(), MENU_INTRO);
    Run(0.2f);
    EXPECT_GT(host.filmUpdates, updates);
    menu->OnInput({INPUT_MOUSE_RELEASED, 1, 0});
    Click(48);
    EXPECT_EQ(menu->GetState(), MENU_HAND_OVER);
    // The hand-over posts the game mode on the next update.
    menu->Update(0.01f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_GAME);
}

// Code 41 picks slot 2, which holds level 5, and 44 continues. The game mode is posted only after
// the fade, between 0.5 s and 1.1 s, and no film is started. Destroying the menu afterwards must
// leave neither the main menu nor the warning dialog behind.
TEST_F(MenuTest, ContinuingFadesOutAndLeavesNoScreenBehind)
{
    UseSlot(2, 5);
    ToSlots();
    Click(41);
    ASSERT_EQ(menu->GetState(), MENU_SLOT_CHOSEN);
    EXPECT_TRUE(Visible("SelectorLevelButton"));
    EXPECT_FALSE(Visible("SecretLevelButton"));
    Click(44);
    EXPECT_EQ(menu->GetState(), MENU_HAND_OVER);
    Run(0.5f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_NONE);
    Run(0.6f);
    EXPECT_EQ(GetPendingGameMode(), GAMEMODE_GAME);
    EXPECT_EQ(host.filmsStarted, 0);
    menu.reset();
    EXPECT_EQ(Gui()->FindControl("MenuPrincipal"), nullptr);
    EXPECT_EQ(Gui()->FindControl("NoINodesDialog"), nullptr);
}

// HeroineAnimation picks a node from the menu state and the node it returned before, so runs start
// from null and feed each result back. State 7 gives MenuParadoLoad, and states 15 to 24 keep it
// once it is reached. States 10 and 11 play MenuRegreso before 5 returns to MenuParado.
TEST(MenuSteps, TheHeroineFliesToTheSlotsAndStaysThereUntilTheMenuGoesBack)
{
    // Runs of menu states and the node she plays in each.
    const struct
    {
        const char* what;
        std::vector<int32_t> states;
        std::vector<std::string> nodes;
    } runs[] = {
        {"boot", {1, 2, 3, 4, 5}, {"MenuParado", "MenuParado", "MenuParado", "MenuParado", "MenuParado"}},
        {"to the slots", {5, 8, 9, 7}, {"MenuParado", "MenuVuelo", "MenuVuelo", "MenuParadoLoad"}},
        {"a slot chosen, deleted, a new game",
         {5, 8, 9, 7, 15, 16, 7, 21, 17, 18, 24},
         {"MenuParado", "MenuVuelo", "MenuVuelo", "MenuParadoLoad", "MenuParadoLoad", "MenuParadoLoad",
          "MenuParadoLoad", "MenuParadoLoad", "MenuParadoLoad", "MenuParadoLoad", "MenuParadoLoad"}},
        {"back from the slots",
         {8, 9, 7, 10, 11, 5},
         {"MenuVuelo", "MenuVuelo", "MenuParadoLoad", "MenuRegreso", "MenuRegreso", "MenuParado"}},
        {"options and bindings", {5, 6, 12, 13, 12, 6, 5}, std::vector<std::string>(7, "MenuParado")},
        {"restarted into the options", {1, 2, 3, 4, 6}, std::vector<std::string>(5, "MenuParado")},
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.what);
        ASSERT_EQ(run.states.size(), run.nodes.size());
        const char* node = nullptr;
        for (size_t i = 0; i < run.states.size(); ++i)
        {
            node = CMenuGameMode::HeroineAnimation(run.states[i], node);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(std::string(node), run.nodes[i]) << "state " << run.states[i];
        }
    }
}
