// The sequence manager without a screen: a GUI manager with no engine behind
// it (no textures, no fonts), a world with no level, and small sequences of
// the tests' own that record what the manager does to them.

#include "sequences/SequenceManager.h"

#include "core/input/InputService.h"
#include "game/world/World.h"
#include "ui/GUIManager.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Records who registers with the input service.
class CInputRecorder final : public IInputService
{
  public:
    // Installs itself as the input service for the recorder's whole lifetime, so the manager's
    // Init in SetUp registers here. The destructor installs null again, so the service no longer
    // points at this object once it is gone.
    CInputRecorder() { IInputService::Install(this); }
    ~CInputRecorder() override { IInputService::Install(nullptr); }
    // Duplicates are kept rather than merged, so counting the manager's pointer in receivers shows
    // whether it registered twice.
    void AddReceiver(IInputReceiver* r) override { receivers.push_back(r); }
    void RemoveReceiver(IInputReceiver* r) override
    {
        // Erase-remove drops every copy of the receiver, so an empty list after Release means no
        // registration was left behind.
        receivers.erase(std::remove(receivers.begin(), receivers.end(), r), receivers.end());
    }
    // No key is ever down and the pointer always reads (0, 0), so any input query the manager
    // makes gets a fixed answer.
    bool IsKeyDown(uint32_t) const override { return false; }
    void GetPointerPosition(int, float* x, float* y) const override
    {
        if (x) *x = 0;
        if (y) *y = 0;
    }
    std::vector<IInputReceiver*> receivers;
};

// A scene that logs its calls; it may stop itself after a number of updates,
// keep running through a restart, and consume input.
class CTestSequence final : public CSequence
{
  public:
    // The log may be null, as for a scene built outside any manager; Note then records nothing.
    CTestSequence(CWorld* world, std::vector<std::string>* log, std::string tag)
        : CSequence(world), m_log(log), m_tag(std::move(tag))
    {
    }
    // Calls Release before noting destroyed, so a scene the manager deletes shows its release
    // entry just before its destroyed entry.
    ~CTestSequence() override
    {
        Release();
        Note("destroyed");
    }
    void Init() override { Note("init"); }
    void Release() override { Note("release"); }
    void Draw() override { Note("draw"); }
    // The base class's step timer is advanced here as well as logging. With stopAfter 3, updates
    // counts 1, 2, 3 and the scene stops itself during its third update. Zero or less never stops
    // it.
    void Update(float dt) override
    {
        Note("update");
        m_stepTimer += dt;
        if (stopAfter > 0 && ++updates >= stopAfter) Stop();
    }
    // The base Start runs first, then the test's public flags are copied into the protected
    // members the manager reads. A flag changed on the object therefore takes effect at the next
    // start. The update count restarts so stopAfter counts from this start.
    void Start() override
    {
        CSequence::Start();
        Note("start");
        updates = 0;
        m_allowPlayerInput = allowInput;
        m_showBars = bars;
    }
    // With surviveRestart the base OnRestart is skipped, so the scene stays running through a
    // restart.
    void OnRestart() override
    {
        Note("restart");
        if (!surviveRestart) CSequence::OnRestart();
    }
    // Always reports the input as used, so the manager's own answer can be checked against a scene
    // that consumed it.
    bool OnInput(const SInputEvent&) override
    {
        Note("input");
        return true;
    }

    // Knobs the tests set directly between calls; bars defaults to true, so a started scene wants
    // its bars unless told otherwise.
    int stopAfter = 0;
    int updates = 0;
    bool allowInput = false;
    bool bars = true;
    bool surviveRestart = false;

  private:
    void Note(const char* what)
    {
        if (m_log) m_log->push_back(m_tag + " " + what);
    }
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// A plain function pointer cannot carry a log, so the maker reads this pointer; while null, made
// scenes log nothing.
std::vector<std::string>* g_madeLog = nullptr;
std::unique_ptr<CSequence> MakeLogged(CWorld* world)
{
    // Every made scene carries the tag "made", so its init and destroyed entries can be counted by
    // that tag.
    return std::make_unique<CTestSequence>(world, g_madeLog, "made");
}

// What a label shows, without the line break its wrap ends with.
std::u16string Shown(const CControl* control)
{
    // Assumes the control is a label. Every trailing newline goes, so "ab\n\n" compares as "ab".
    std::u16string text = static_cast<const CLabel*>(control)->GetText();
    while (!text.empty() && text.back() == u'\n')
        text.pop_back();
    return text;
}

std::pair<float, float> XY(SVector2 v)
{
    // A pair gives EXPECT_EQ both coordinates at once and prints both on failure.
    return {v.x, v.y};
}

std::u16string Wide(const std::string& text)
{
    // Widens each byte to one UTF-16 unit, which matches the manager's text for keys written in
    // ASCII, as all keys here are.
    return std::u16string(text.begin(), text.end());
}

class SequenceManagerTest : public ::testing::Test
{
  protected:
    // The control count is taken after the GUI's own Init but before the manager's, so
    // baseControls + 8 counts exactly the manager's controls.
    void SetUp() override
    {
        gui.Init();
        baseControls = gui.GetControlCount();
        world.Init(SWorldServices());
        ASSERT_TRUE(manager.Init(&world));
    }
    CTestSequence* Add(const std::string& name)
    {
        // The manager owns the scene; the raw pointer stays usable until the manager releases or
        // is destroyed.
        auto sequence = std::make_unique<CTestSequence>(&world, &log, name);
        CTestSequence* raw = sequence.get();
        EXPECT_TRUE(manager.AddSequence(name, std::move(sequence)));
        return raw;
    }
    CControl* Find(const char* name) const { return gui.FindControl(name); }
    // Steps only the manager; the GUI tree is not updated here.
    void Steps(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            manager.Update(dt);
    }
    int Count(const std::string& entry) const
    {
        // Counts whole entries, such as "SEQ_A restart", not substrings.
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    // Declared first, so the input recorder is destroyed last, after the manager, the world and
    // the GUI.
    CInputRecorder input;
    CGUIManager gui;
    size_t baseControls = 0;
    CWorld world;
    std::vector<std::string> log;
    CSequenceManager manager{&gui};
};
} // namespace

// --- The furniture ----------------------------------------------------------

TEST_F(SequenceManagerTest, InitBuildsTheFurnitureUnderTheRootAndRegistersOnce)
{
    struct SCase
    {
        const char* name;
        // The parent is null for the four top-level controls.
        const char* parent; // null: the GUI root
        int32_t kind;
        int32_t priority;
        bool visible;
    };
    const SCase cases[] = {
        {"SequenceBarTop", nullptr, CONTROL_BITMAP, 100, false},
        {"SequenceBarBottom", nullptr, CONTROL_BITMAP, 100, false},
        {"TutDialog", nullptr, CONTROL_DIALOG, 50, false},
        {"TutBitmap", "TutDialog", CONTROL_BITMAP, 5, true},
        {"TutLabel", "TutDialog", CONTROL_LABEL, 10, true},
        {"DialogDialog", nullptr, CONTROL_DIALOG, 150, false},
        {"DialogLabel", "DialogDialog", CONTROL_LABEL, 10, true},
    };
    for (const SCase& c : cases)
    {
        CControl* control = Find(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        // A case with no parent must hang directly under the GUI's main control.
        CControl* parent = c.parent ? Find(c.parent) : gui.GetMainControl();
        EXPECT_EQ(control->GetParent(), parent) << c.name;
        EXPECT_EQ(control->GetType(), c.kind) << c.name;
        EXPECT_EQ(control->GetDrawPriority(), c.priority) << c.name;
        EXPECT_EQ(control->IsVisible(), c.visible) << c.name;
    }
    // The width is read before the resize, because the dialog label is expected to keep the x it
    // got for the first screen.
    const float w = static_cast<float>(gui.GetScreenWidth());
    // Anchors take effect when the tree updates.
    for (const char* name : {"SequenceBarTop", "SequenceBarBottom", "TutDialog", "DialogDialog"})
        Find(name)->SetVisible(true);
    // The four top-level controls were made visible above; the resize then takes effect on an
    // update of no time, which moves only the layout.
    gui.SetScreenSize(1024, 768);
    gui.Update(0.0f);
    const float w2 = 1024.0f, h2 = 768.0f;
    // With a 768-pixel screen: the bottom bar sits at 768 - 110 = 658, the message panel at 768 -
    // 116 = 652, and the dialog panel at 658 like the bottom bar.
    EXPECT_EQ(XY(Find("SequenceBarTop")->GetPosition()), XY(SVector2{0, 0}));
    EXPECT_EQ(XY(Find("SequenceBarTop")->GetSize()), XY(SVector2{w2, 110}));
    EXPECT_EQ(XY(Find("SequenceBarBottom")->GetPosition()), XY(SVector2{0, h2 - 110}));
    EXPECT_EQ(XY(Find("SequenceBarBottom")->GetSize()), XY(SVector2{w2, 110}));
    EXPECT_EQ(Find("TutDialog")->GetPosition().y, h2 - 116);
    EXPECT_EQ(XY(Find("TutDialog")->GetSize()), XY(SVector2{w2, 80}));
    EXPECT_EQ(XY(Find("TutBitmap")->GetSize()), XY(SVector2{w2, 80})) << "fills its panel";
    EXPECT_FLOAT_EQ(Find("TutBitmap")->GetAlpha(), 0.85f);
    EXPECT_EQ(XY(Find("TutLabel")->GetPosition()), XY(SVector2{w2 / 2, 40})) << "centred in its panel";
    EXPECT_EQ(Find("DialogDialog")->GetPosition().y, h2 - 110);
    // (w - 600) / 2 uses the width from before the resize, so the dialog label did not follow the
    // new 1024 width.
    EXPECT_EQ(XY(Find("DialogLabel")->GetPosition()), XY(SVector2{(w - 600) / 2, 0}))
        << "laid out for the first screen";

    // Registered once with each, even when bound again.
    EXPECT_EQ(std::count(input.receivers.begin(), input.receivers.end(), &manager), 1);
    // A second Init with the same world must not register the manager again with the world or the
    // input service.
    manager.Init(&world);
    EXPECT_EQ(std::count(world.GetEventReceivers().begin(), world.GetEventReceivers().end(), &manager), 1);
    EXPECT_EQ(std::count(input.receivers.begin(), input.receivers.end(), &manager), 1);
    // Eight controls: the seven in the table plus the dialog's button bitmap.
    EXPECT_EQ(gui.GetControlCount(), baseControls + 8) << "a second Init builds nothing more";
}

TEST_F(SequenceManagerTest, MissingPicturesLeaveTheControlsWithoutOne)
{
    // No engine here: every texture is missing.
    for (const char* name : {"SequenceBarTop", "SequenceBarBottom", "TutBitmap"})
    {
        // All three black panels ask for the same picture path; without it their colour stays
        // black, so r + g + b sums to zero.
        auto* bitmap = static_cast<CMyBitmap*>(Find(name));
        EXPECT_EQ(bitmap->GetTexture(), -1) << name;
        EXPECT_EQ(bitmap->GetTexturePath(), "Textures/Negro.tex") << name;
        const Engine::SColor& c = bitmap->GetColor();
        EXPECT_EQ(c.r + c.g + c.b, 0.0f) << name << " stays black without its picture";
    }
    auto* button = static_cast<CMyBitmap*>(Find("DialogBitmap"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetParent(), Find("DialogDialog"));
    EXPECT_EQ(button->GetTexture(), -1);
    // The button keeps its 48 by 48 size even without a texture, but stays hidden.
    EXPECT_EQ(XY(button->GetSize()), XY(SVector2{48, 48}));
    EXPECT_FALSE(button->IsVisible()) << "a blank square would stand in for the missing button";
}

TEST_F(SequenceManagerTest, ReleaseDeletesTheFurnitureThroughTheGUIAndMayRunTwice)
{
    Add("SEQ_A");
    EXPECT_EQ(gui.GetControlCount(), baseControls + 8);
    // Release deletes all eight controls, destroys the scenes and unregisters from both the input
    // service and the world.
    manager.Release();
    EXPECT_EQ(gui.GetControlCount(), baseControls);
    for (const char* name : {"SequenceBarTop", "SequenceBarBottom", "TutDialog", "TutBitmap", "TutLabel",
                             "DialogDialog", "DialogLabel", "DialogBitmap"})
        EXPECT_EQ(Find(name), nullptr) << name;
    EXPECT_EQ((std::vector<std::string>{"SEQ_A init", "SEQ_A release", "SEQ_A destroyed"}), log);
    EXPECT_EQ(manager.GetSequenceCount(), 0u);
    EXPECT_TRUE(input.receivers.empty());
    EXPECT_TRUE(world.GetEventReceivers().empty());

    // A second Release has nothing left to delete and leaves the control count unchanged.
    manager.Release();
    EXPECT_EQ(gui.GetControlCount(), baseControls);
    // Everything after a release is a quiet no-op.
    manager.ShowMessage("TEXT_X", 1, 2.0f);
    manager.ShowDialog("TEXT_Y");
    manager.Update(0.5f);
    manager.Draw();
    EXPECT_FALSE(manager.StartSequence("SEQ_A"));
}

// Deleting three trees through the GUI also removes their children, leaving only the bottom bar of
// the manager's controls.
TEST_F(SequenceManagerTest, ReleaseSkipsControlsTheGUIAlreadyDeleted)
{
    // A screen that clears the GUI around the manager.
    for (const char* name : {"TutDialog", "SequenceBarTop", "DialogDialog"})
        gui.DeleteControlTree(Find(name));
    Add("SEQ_A");
    manager.StartSequence("SEQ_A");
    manager.ShowMessage("TEXT_X", 1, 2.0f);
    manager.ShowDialog("TEXT_Y");
    // This update runs the dialog, message and bars while their controls are gone; only the bottom
    // bar can be touched.
    manager.Update(0.25f);
    manager.CompleteDialog();
    manager.HideDialog();
    manager.HideMessage();
    // Hiding still clears the message record though its panel is already gone.
    EXPECT_TRUE(manager.GetMessageState().active == false);
    // The running scene wants bars by default, so the update showed the surviving bottom bar.
    EXPECT_TRUE(Find("SequenceBarBottom")->IsVisible()) << "the bar still there goes on working";
    manager.Release();
    // Back to the base count: the manager deleted only what the GUI still held.
    EXPECT_EQ(gui.GetControlCount(), baseControls);
}

// --- Bars -------------------------------------------------------------------

TEST_F(SequenceManagerTest, BarsFadeInOverHalfASecondWhileWantedAndOutAfter)
{
    // The fade runs at two alpha per second: after step i of 0.125 s the alpha is 0.25 × i, so
    // step 2 gives 0.5 and steps 5 and 6 stay clamped at 1.
    CTestSequence* s = Add("SEQ_BARS");
    ASSERT_TRUE(manager.StartSequence("SEQ_BARS"));
    CControl* top = Find("SequenceBarTop");
    CControl* bottom = Find("SequenceBarBottom");
    // 0.125 s steps add exactly: four of them make the whole fade.
    for (int i = 1; i <= 6; ++i)
    {
        manager.Update(0.125f);
        const float expected = std::min(0.25f * static_cast<float>(i), 1.0f);
        EXPECT_FLOAT_EQ(manager.GetBarAlpha(), expected) << "step " << i;
        EXPECT_TRUE(top->IsVisible() && bottom->IsVisible()) << "step " << i;
        EXPECT_FLOAT_EQ(top->GetAlpha(), expected);
        EXPECT_FLOAT_EQ(bottom->GetAlpha(), expected);
    }
    // Once the scene stops, alpha falls 0.75, 0.5, 0.25, 0; the bars stay visible until the fourth
    // step brings it to zero.
    s->Stop();
    for (int i = 1; i <= 4; ++i)
    {
        manager.Update(0.125f);
        EXPECT_FLOAT_EQ(manager.GetBarAlpha(), 1.0f - 0.25f * static_cast<float>(i)) << "step " << i;
        EXPECT_EQ(top->IsVisible(), i < 4) << "hidden only once the fade is over, step " << i;
        EXPECT_EQ(bottom->IsVisible(), i < 4);
    }
}

TEST_F(SequenceManagerTest, SetShowBarsRestartsTheFadeFromTheFarEnd)
{
    CTestSequence* s = Add("SEQ_BARS");
    manager.StartSequence("SEQ_BARS");
    Steps(4, 0.125f);
    ASSERT_FLOAT_EQ(manager.GetBarAlpha(), 1.0f);
    // Asking for bars while they are fully in resets the alpha to 0, so they fade in again from
    // the start.
    s->SetShowBars(true);
    EXPECT_EQ(manager.GetBarAlpha(), 0.0f) << "the bars slide in again";
    manager.Update(0.125f);
    EXPECT_FLOAT_EQ(manager.GetBarAlpha(), 0.25f);

    // Turning bars off jumps the alpha to 1, the far end for a fade-out, and the next 0.125 s step
    // takes it to 0.75 with the bars still shown.
    s->SetShowBars(false);
    EXPECT_EQ(manager.GetBarAlpha(), 1.0f);
    manager.Update(0.125f);
    EXPECT_FLOAT_EQ(manager.GetBarAlpha(), 0.75f) << "a running scene without bars lets them go";
    EXPECT_TRUE(Find("SequenceBarTop")->IsVisible());

    CTestSequence alone(&world, nullptr, "alone");
    // A scene outside any manager only records the flag.
    alone.SetShowBars(false); // no manager to tell: just the flag
    EXPECT_FALSE(alone.GetShowBars());
}

TEST_F(SequenceManagerTest, AStepOfNoTimeOrAnInvalidOneMovesNothing)
{
    Add("SEQ_BARS");
    manager.StartSequence("SEQ_BARS");
    manager.ShowMessageText("K", u"text", 1, 2.0f);
    manager.ShowDialog("TEXT_LINE");
    // A zero, negative or NaN step must leave every timer and alpha where it was, while each scene
    // still gets its Update call.
    for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        manager.Update(dt);
        EXPECT_EQ(manager.GetBarAlpha(), 0.0f) << dt;
        EXPECT_EQ(manager.GetMessageState().elapsed, 0.0f) << dt;
        EXPECT_TRUE(manager.GetMessageState().active) << dt;
        EXPECT_EQ(manager.GetDialogCharactersShown(), 0u) << dt;
        EXPECT_EQ(Find("TutDialog")->GetAlpha(), 0.0f) << dt;
    }
    EXPECT_EQ(Count("SEQ_BARS update"), 3) << "the scenes still get their step";
}

// --- Message box ------------------------------------------------------------

TEST_F(SequenceManagerTest, MessageAlphaRampsInHoldsAndRampsOutEndingAtItsDuration)
{
    // The cases fit this rule for 1/16 s steps: alpha is t / 0.5 during the first half second,
    // (duration - t) / 0.5 during the last half second, and 1 in between. The fade-in takes
    // precedence where they overlap. For 0.8 s, 7 steps is 0.4375 s, giving 0.875 though only
    // 0.3625 s remain; 9 steps is 0.5625 s, giving 0.2375 / 0.5 = 0.475.
    struct SCase
    {
        float duration;
        int steps;      // of 1/16 s
        float expected; // panel alpha; < 0: the message is over
    };
    const SCase cases[] = {
        {2.0f, 1, 0.125f},  {2.0f, 4, 0.5f}, {2.0f, 8, 1.0f}, {2.0f, 20, 1.0f},  {2.0f, 26, 0.75f},
        {2.0f, 31, 0.125f}, {2.0f, 32, -1},  {0.8f, 4, 0.5f}, {0.8f, 7, 0.875f}, {0.8f, 9, 0.475f},
        {0.8f, 12, 0.1f},   {0.8f, 13, -1},  {0.5f, 4, 0.5f}, {0.5f, 8, -1},     {1.0f, 8, 1.0f},
        {1.0f, 12, 0.5f},   {1.0f, 16, -1},  {0.0f, 1, -1},   {-3.0f, 1, -1},
    };
    for (const SCase& c : cases)
    {
        // The same manager runs every case; each show restarts the message with the panel visible
        // and its alpha at 0.
        manager.ShowMessageText("TEXT_HELP", u"Press the button", 7, c.duration);
        CControl* panel = Find("TutDialog");
        EXPECT_TRUE(panel->IsVisible());
        EXPECT_EQ(panel->GetAlpha(), 0.0f);
        Steps(c.steps, 0.0625f);
        const auto& state = manager.GetMessageState();
        // At its duration the message ends: the panel hides and the record is cleared to an empty
        // key, id -1 and duration 0. For example, 32 steps reach exactly 2.0 s.
        if (c.expected < 0)
        {
            EXPECT_FALSE(panel->IsVisible()) << c.duration << " s after " << c.steps;
            EXPECT_FALSE(state.active);
            EXPECT_EQ(state.key, "");
            EXPECT_EQ(state.id, -1);
            EXPECT_EQ(state.duration, 0.0f);
            continue;
        }
        EXPECT_TRUE(state.active) << c.duration << " s after " << c.steps;
        EXPECT_EQ(state.key, "TEXT_HELP");
        EXPECT_EQ(state.id, 7);
        EXPECT_TRUE(panel->IsVisible());
        EXPECT_NEAR(panel->GetAlpha(), c.expected, 1e-5f) << c.duration << " s after " << c.steps;
    }
}

TEST_F(SequenceManagerTest, MessageOfNoNumberForDurationEndsAtOnce)
{
    // A NaN duration ends the message even on a step of no time, unlike the NaN step above, which
    // moved nothing.
    manager.ShowMessageText("TEXT_HELP", u"x", 1, std::numeric_limits<float>::quiet_NaN());
    manager.Update(0.0f);
    EXPECT_FALSE(manager.GetMessageState().active);
    // An infinite duration never runs out: after 100 s the panel is fully in and the message is
    // still active.
    manager.ShowMessageText("TEXT_HELP", u"x", 1, std::numeric_limits<float>::infinity());
    Steps(100, 1.0f);
    EXPECT_TRUE(manager.GetMessageState().active) << "shown until hidden";
    EXPECT_EQ(Find("TutDialog")->GetAlpha(), 1.0f);
}

TEST_F(SequenceManagerTest, MessageShowsItsTextAndTheKeyLetsACallerAvoidShowingItTwice)
{
    int shown = 0;
    // How banners and the controller use the record.
    auto showOnce = [&](const std::string& key)
    {
        const auto& state = manager.GetMessageState();
        if (state.active && state.key == key) return;
        manager.ShowMessage(key, -1, 1.0f);
        ++shown;
    };
    showOnce("TEXT_TREASURE");
    EXPECT_EQ(Shown(Find("TutLabel")), u"TEXT_TREASURE") << "a key without a text reads as itself";
    manager.Update(0.5f);
    showOnce("TEXT_TREASURE");
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(manager.GetMessageState().elapsed, 0.5f) << "the shown message was not restarted";
    showOnce("TEXT_OTHER");
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(manager.GetMessageState().elapsed, 0.0f);
    // The one-second message is over after 1.0 s, so its key counts as shown no longer.
    manager.Update(1.0f);
    showOnce("TEXT_OTHER");
    EXPECT_EQ(shown, 3) << "once over, the same text may come back";

    // Hiding clears active but keeps the key, so the key alone cannot tell whether a message is
    // showing.
    manager.HideMessage();
    EXPECT_FALSE(Find("TutDialog")->IsVisible());
    EXPECT_FALSE(manager.GetMessageState().active);
    EXPECT_EQ(manager.GetMessageState().key, "TEXT_OTHER") << "kept until the next show";
    showOnce("TEXT_OTHER");
    EXPECT_EQ(shown, 4);
}

// --- Dialog line ------------------------------------------------------------

TEST_F(SequenceManagerTest, DialogTypesOneCharacterPerUpdateAfterTheFirstTenthOfASecond)
{
    // Thirty characters, one typed per update: the label should read the same prefix of the key as
    // the count says.
    const std::string key = "TEXT_THIRTY_CHARACTERS_OF_KEY!";
    ASSERT_EQ(key.size(), 30u);
    manager.ShowDialog(key);
    CControl* label = Find("DialogLabel");
    EXPECT_TRUE(Find("DialogDialog")->IsVisible());
    EXPECT_EQ(Shown(label), u"");
    EXPECT_FALSE(manager.IsDialogComplete());
    // 1/16 s steps: the timer passes 0.1 s at the second update.
    manager.Update(0.0625f);
    EXPECT_EQ(manager.GetDialogCharactersShown(), 0u);
    int first = 0;
    for (int update = 2; update <= 40; ++update)
    {
        manager.Update(0.0625f);
        const uint32_t shown = manager.GetDialogCharactersShown();
        // After update n, n - 1 characters show, capped at 30; the first comes at update 2 and the
        // last at update 31, 29 updates later.
        EXPECT_EQ(shown, static_cast<uint32_t>(std::min(update - 1, 30))) << "update " << update;
        EXPECT_EQ(Shown(label), Wide(key.substr(0, shown))) << "update " << update;
        if (shown == 1) first = update;
        if (manager.IsDialogComplete())
        {
            EXPECT_EQ(update - first, 29) << "complete 29 updates after the first character";
            break;
        }
    }
    EXPECT_TRUE(manager.IsDialogComplete());

    manager.HideDialog();
    EXPECT_FALSE(Find("DialogDialog")->IsVisible());
    // Hiding makes the dialog inactive, and an inactive dialog reports neither complete nor any
    // characters shown.
    EXPECT_FALSE(manager.IsDialogComplete()) << "an inactive dialog is not complete";
    EXPECT_EQ(manager.GetDialogCharactersShown(), 0u);
}

TEST_F(SequenceManagerTest, CompleteDialogShowsTheWholeWrappedLineAtOnce)
{
    // Longer than a line: the manager types the wrapped text with its breaks.
    std::string key = "TEXT_LONG";
    for (int i = 0; i < 12; ++i)
        key += " word" + std::to_string(i);
    ASSERT_GT(key.size(), 66u);
    // With no dialog active, completing it does nothing.
    manager.CompleteDialog(); // inactive: nothing to complete
    EXPECT_FALSE(manager.IsDialogComplete());
    manager.ShowDialog(key);
    const std::u16string& text = manager.GetDialogText();
    ASSERT_NE(text.find(u'\n'), std::u16string::npos);
    EXPECT_NE(text.back(), u'\n') << "no trailing break to type";
    std::u16string joined = text;
    std::replace(joined.begin(), joined.end(), u'\n', u' ');
    // Turning each break back into a space restores the key exactly, so wrapping only swapped
    // spaces for breaks.
    EXPECT_EQ(joined, Wide(key)) << "only spaces became breaks";
    for (size_t line = 0, start = 0; start < text.size(); ++line)
    {
        // The last line has no break, so find returns npos and the end clamps to the text's size;
        // start then passes the size and the loop ends.
        size_t end = std::min(text.find(u'\n', start), text.size());
        EXPECT_LE(end - start, 66u) << "line " << line;
        start = end + 1;
    }
    // One step types a character; CompleteDialog then shows the whole wrapped text at once.
    manager.Update(0.125f);
    manager.CompleteDialog();
    EXPECT_TRUE(manager.IsDialogComplete());
    EXPECT_EQ(Shown(Find("DialogLabel")), text);
    manager.Update(0.125f);
    EXPECT_EQ(manager.GetDialogCharactersShown(), text.size()) << "typing stops at the end";

    // A new line resets the count and empties the label.
    manager.ShowDialog("TEXT_NEXT");
    EXPECT_EQ(manager.GetDialogCharactersShown(), 0u) << "a new line starts over";
    EXPECT_EQ(Shown(Find("DialogLabel")), u"");
}

TEST_F(SequenceManagerTest, UpdateRunsMessageThenDialogThenScenesThenBars)
{
    // The watcher records what the manager shows during the scene's step; its starting values
    // differ from every expected one, so a step that never ran fails.
    struct CWatcher final : CSequence
    {
        CWatcher(CWorld* w, CSequenceManager* m) : CSequence(w), manager(m) {}
        void Update(float) override
        {
            seenShown = manager->GetDialogCharactersShown();
            seenMessage = manager->GetMessageState().active;
            seenBars = manager->GetBarAlpha();
        }
        CSequenceManager* manager;
        uint32_t seenShown = 99;
        bool seenMessage = true;
        float seenBars = -1;
    };
    auto owned = std::make_unique<CWatcher>(&world, &manager);
    CWatcher* watcher = owned.get();
    manager.AddSequence("SEQ_W", std::move(owned));
    manager.ShowDialog("TEXT_ABC");
    manager.ShowMessageText("K", u"t", 1, 0.25f);
    manager.StartSequence("SEQ_W");
    // One 0.25 s step: the dialog passes its 0.1 s delay and types one character, and the 0.25 s
    // message ends, both before the scene runs. The bars, still at 0 during the scene's step, then
    // reach 0.25 / 0.5 = 0.5.
    manager.Update(0.25f);
    EXPECT_EQ(watcher->seenShown, 1u) << "the dialog typed before the scene's step";
    EXPECT_FALSE(watcher->seenMessage) << "the message ended before the scene's step";
    EXPECT_EQ(watcher->seenBars, 0.0f) << "the bars move after the scenes";
    EXPECT_FLOAT_EQ(manager.GetBarAlpha(), 0.5f);
}

// --- Starting, flags, restart, input ----------------------------------------

TEST_F(SequenceManagerTest, SeqEventsMatchThePatternInAnyCaseAndTheNameExactly)
{
    // All six names go into the manager, including the ones the pattern rejects, so a refusal
    // comes from the pattern, not from a missing entry.
    for (const char* name : {"SEQ_TEST", "seq_lower", "SE?_Q", "SEQ", "XSEQ_A", "SEQ*"})
        Add(name);
    struct SCase
    {
        const char* event;
        bool handled;
    };
    const SCase cases[] = {
        {"SEQ_TEST", true},     // the ordinary case
        {"seq_test", false},    // the pattern matches, the map has no such name
        {"seq_lower", true},    // the pattern ignores case
        {"SE?_Q", true},        // '?' stands for the pattern's 'Q'
        {"SEQ", false},         // too short for the pattern, though in the map
        {"XSEQ_A", false},      // the pattern is a prefix
        {"SEQ*", true},         // a '*' ends the comparison at once
        {"SEQ_UNKNOWN", false}, // names no sequence: not handled
        {"", false},
        {"PLAY_WIND", false},
    };
    for (const SCase& c : cases)
    {
        SWorldEvent event;
        event.name = c.event;
        // OnWorldEvent's result says whether the event started a scene.
        EXPECT_EQ(manager.OnWorldEvent(event), c.handled) << '"' << c.event << '"';
        if (c.handled)
        {
            EXPECT_TRUE(manager.GetSequence(c.event)->IsRunning()) << c.event;
        }
    }
    // Names in the map that the pattern turned away were never started and stay in state 0.
    for (const char* idle : {"SEQ", "XSEQ_A"})
        EXPECT_EQ(manager.GetSequence(idle)->GetState(), 0) << idle;
    // Still six: looking up unknown event names adds no entries.
    EXPECT_EQ(manager.GetSequenceCount(), 6u) << "lookups of unknown names leave no entries";
}

TEST_F(SequenceManagerTest, AnEventThroughTheWorldStartsTheSceneAndItsFlagsBlockThePlayer)
{
    CTestSequence* s = Add("SEQ_TEST");
    EXPECT_FALSE(manager.IsSequenceRunning());
    SWorldEvent event;
    event.name = "SEQ_TEST";
    // The broadcast reaches the manager because Init registered it as one of the world's event
    // receivers.
    world.BroadcastEvent(event);
    EXPECT_TRUE(s->IsRunning());
    EXPECT_TRUE(manager.IsSequenceRunning()) << "running from the start, before any update";
    manager.Update(1.0f / 60.0f);
    EXPECT_TRUE(manager.IsSequenceRunning());
    EXPECT_FALSE(manager.IsPlayerInputAllowed());

    // The manager reads the scenes' input flags during Update, so the change shows only after the
    // next step.
    s->SetPlayerInputAllowed(true);
    manager.Update(1.0f / 60.0f);
    EXPECT_TRUE(manager.IsPlayerInputAllowed());

    CTestSequence* strict = Add("SEQ_STRICT");
    manager.StartSequence("SEQ_STRICT");
    manager.Update(1.0f / 60.0f);
    EXPECT_FALSE(manager.IsPlayerInputAllowed()) << "one scene that does not allow input blocks";
    // Set by hand because the scene is already running and Start will not reset them. The next
    // update stops it, yet that update still counts it as blocking input.
    strict->stopAfter = 1;
    strict->updates = 0;
    manager.Update(1.0f / 60.0f);
    EXPECT_FALSE(strict->IsRunning());
    EXPECT_FALSE(manager.IsPlayerInputAllowed()) << "a scene that stopped itself counts for its last update";
    manager.Update(1.0f / 60.0f);
    EXPECT_TRUE(manager.IsPlayerInputAllowed());
    // With no scene running after this update, player input is allowed.
    s->Stop();
    manager.Update(1.0f / 60.0f);
    EXPECT_FALSE(manager.IsSequenceRunning());
    EXPECT_TRUE(manager.IsPlayerInputAllowed()) << "with none running nothing is blocked";
}

TEST_F(SequenceManagerTest, StartingARunningSceneDoesNotRestartIt)
{
    CTestSequence* s = Add("SEQ_TRIGGER");
    s->stopAfter = 3;
    for (int step = 0; step < 5; ++step)
    {
        // A trigger the heroine stands in fires every step.
        EXPECT_TRUE(manager.StartSequence("SEQ_TRIGGER"));
        manager.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(Count("SEQ_TRIGGER start"), 2) << "started, ran its three steps, then started again";
    EXPECT_EQ(Count("SEQ_TRIGGER update"), 5);
}

TEST_F(SequenceManagerTest, RestartStopsTheRunningScenesAndFreesThePlayerAtOnce)
{
    CTestSequence* a = Add("SEQ_A");
    CTestSequence* idle = Add("SEQ_IDLE");
    manager.StartSequence("SEQ_A");
    manager.Update(1.0f / 60.0f);
    ASSERT_TRUE(manager.IsSequenceRunning());
    ASSERT_FALSE(manager.IsPlayerInputAllowed());
    SWorldEvent restart;
    restart.name = "CORVANE_RESTART";
    // The manager returns false so the world passes the restart on to its other receivers.
    EXPECT_FALSE(manager.OnWorldEvent(restart)) << "the event goes on to the others";
    // The running scene's base OnRestart finishes it; the idle scene is not told at all.
    EXPECT_EQ(a->GetState(), CSequence::STATE_FINISHED);
    EXPECT_EQ(idle->GetState(), CSequence::STATE_IDLE);
    EXPECT_EQ(Count("SEQ_A restart"), 1);
    EXPECT_EQ(Count("SEQ_IDLE restart"), 0) << "only running scenes hear it";
    EXPECT_FALSE(manager.IsSequenceRunning());
    EXPECT_TRUE(manager.IsPlayerInputAllowed());

    // A scene that carries on through the restart keeps the player blocked.
    a->surviveRestart = true;
    manager.StartSequence("SEQ_A");
    manager.Update(1.0f / 60.0f);
    manager.OnWorldEvent(restart);
    EXPECT_TRUE(a->IsRunning());
    EXPECT_TRUE(manager.IsSequenceRunning());
    EXPECT_FALSE(manager.IsPlayerInputAllowed());
}

TEST_F(SequenceManagerTest, InputAndDrawingReachOnlyRunningScenesInNameOrder)
{
    Add("SEQ_B");
    Add("SEQ_A");
    Add("SEQ_IDLE");
    manager.StartSequence("SEQ_B");
    manager.StartSequence("SEQ_A");
    // Clearing the log drops the init and start entries, so only input and drawing are compared.
    log.clear();
    // Both running scenes get the input though each reports it used, and the manager still returns
    // false. The idle scene gets neither input nor drawing.
    EXPECT_FALSE(manager.OnInput(SInputEvent{INPUT_MOUSE_RELEASED, MOUSECODE_LEFT, 0}))
        << "never consumed, even when a scene used it";
    manager.Draw();
    // Both go in name order, A before B, although B was added and started first.
    EXPECT_EQ(log, (std::vector<std::string>{"SEQ_A input", "SEQ_B input", "SEQ_A draw", "SEQ_B draw"}));
}

// --- Building a level's scenes ----------------------------------------------

TEST(SequenceTable, LevelsTakeTheirOwnRowsOrEveryRow)
{
    // Each row names one scene; the test expects 16 rows.
    const auto& table = GetSequenceTable();
    auto names = [&](int32_t level)
    {
        std::vector<std::string> out;
        for (const SSequenceRow* row : SelectSequenceRows(table, level))
            out.push_back(row->name);
        return out;
    };
    std::vector<std::string> every;
    for (const SSequenceRow& row : table)
        every.push_back(row.name);
    EXPECT_EQ(every.size(), 16u);
    // These levels, including negative and very large ones, select every row; levels 2 and 1000
    // select none.
    for (int32_t level : {7, 0, -4, 13, 999, 1001})
        EXPECT_EQ(names(level), every) << "level " << level;
    for (int32_t level : {2, 1000})
        EXPECT_TRUE(names(level).empty()) << "level " << level;
    EXPECT_EQ(names(1), (std::vector<std::string>{"SEQ_L1_END", "SEQ_L2_ZEUS"}));
    EXPECT_EQ(names(4),
              (std::vector<std::string>{"SEQ_L4_SATIRO", "SEQ_L4_SATIRO2", "SEQ_L4_ZEUS", "SEQ_L4_START"}));
    EXPECT_EQ(names(12), (std::vector<std::string>{"SEQ_L12_END", "SEQ_L12_HELIOS", "SEQ_L12_START"}));
    for (int32_t level : {3, 5, 6, 8, 9, 10, 11})
        EXPECT_EQ(names(level).size(), 1u) << "level " << level;
}

TEST_F(SequenceManagerTest, CreateSequencesMakesTheRegisteredScenesOfTheLevel)
{
    g_madeLog = &log;
    // A registered maker is tied to a level and a name; a name also in the table gets a class for
    // that row.
    manager.RegisterSequence(4, "SEQ_L4_ZEUS", &MakeLogged);    // a row of the table
    manager.RegisterSequence(5, "SEQ_TEST_EXTRA", &MakeLogged); // a row of its own
    // Level 2 selects no rows, so nothing is made.
    manager.CreateSequences(2);
    EXPECT_EQ(manager.GetSequenceCount(), 0u);
    // Level 4 selects four rows, but only the one with a registered maker becomes a scene.
    manager.CreateSequences(4);
    EXPECT_EQ(manager.GetSequenceCount(), 1u) << "rows without a class make nothing";
    ASSERT_NE(manager.GetSequence("SEQ_L4_ZEUS"), nullptr);
    // A made scene is bound to the manager's world and to the manager itself.
    EXPECT_EQ(manager.GetSequence("SEQ_L4_ZEUS")->GetWorld(), &world);
    EXPECT_EQ(manager.GetSequence("SEQ_L4_ZEUS")->GetManager(), &manager);
    EXPECT_EQ(Count("made init"), 1) << "each made scene is initialised once";
    // Level 7 selects every row, now including the extra name registered for level 5; the existing
    // SEQ_L4_ZEUS is not made again, so init runs only twice in total.
    manager.CreateSequences(7);
    EXPECT_EQ(manager.GetSequenceCount(), 2u) << "level 7 takes every row; names already made stay";
    EXPECT_NE(manager.GetSequence("SEQ_TEST_EXTRA"), nullptr);
    EXPECT_EQ(Count("made init"), 2);
    // A name already present and a null scene are both refused.
    EXPECT_FALSE(manager.AddSequence("SEQ_L4_ZEUS", std::make_unique<CTestSequence>(&world, &log, "dup")));
    EXPECT_FALSE(manager.AddSequence("SEQ_NULL", nullptr));
    manager.Release();
    // Release destroys both made scenes.
    EXPECT_EQ(Count("made destroyed"), 2);
    g_madeLog = nullptr;
}

TEST(SequenceManagerWorld, TheInstalledMakerGivesEveryWorldItsManager)
{
    // With the maker installed, every world that inits builds its own manager.
    SetWorldSequencesMaker(&CSequenceManager::Make);
    {
        CWorld world;
        world.Init(SWorldServices());
        ASSERT_NE(world.GetSequences(), nullptr);
        const auto& receivers = world.GetEventReceivers();
        // The world's manager is also one of its event receivers, so world events reach it.
        EXPECT_NE(std::find(receivers.begin(), receivers.end(), world.GetSequences()), receivers.end());
        auto* manager = static_cast<CSequenceManager*>(world.GetSequences());
        EXPECT_EQ(manager->GetWorld(), &world);
        world.Update(1.0f / 60.0f); // no GUI in this process: nothing to show, nothing fails
        world.Draw();
        world.Shutdown();
        // Shutdown drops the world's manager.
        EXPECT_EQ(world.GetSequences(), nullptr);
    }
    // Uninstalled afterwards so worlds in other tests get no manager.
    SetWorldSequencesMaker(nullptr);
}

TEST(SequenceManagerLayout, JapaneseTextSitsLowerAndSmaller)
{
    struct SCase
    {
        int32_t language;
        float labelOffset;
        float scale;
    };
    // Language 0 expects the message label 6 pixels lower and both labels at 0.8 scale; languages
    // 1 and 3 keep offset 0 and scale 1.
    for (const SCase& c : {SCase{0, 6.0f, 0.8f}, SCase{1, 0.0f, 1.0f}, SCase{3, 0.0f, 1.0f}})
    {
        CGUIManager gui;
        gui.SetLanguage(c.language);
        gui.Init();
        CSequenceManager manager(&gui);
        // No world is given; the controls are built all the same.
        manager.Init(nullptr);
        CControl* panel = gui.FindControl("TutDialog");
        // The panel is shown and the tree updated so that the label's layout is applied before it
        // is read.
        panel->SetVisible(true);
        gui.Update(0.0f);
        CControl* message = gui.FindControl("TutLabel");
        EXPECT_EQ(message->GetPosition().y, 40.0f + c.labelOffset) << "language " << c.language;
        EXPECT_EQ(message->GetScale(), c.scale) << "language " << c.language;
        EXPECT_EQ(gui.FindControl("DialogLabel")->GetScale(), c.scale) << "language " << c.language;
        // Both labels wrap at 66 characters whatever the language.
        EXPECT_EQ(static_cast<CLabel*>(message)->GetMaxLineLength(), 66);
        EXPECT_EQ(static_cast<CLabel*>(gui.FindControl("DialogLabel"))->GetMaxLineLength(), 66);
        // Release deletes the controls while this GUI still exists.
        manager.Release();
    }
}
