/*
 * Drives text buttons and dialogs through CGUIManager. The fixture initialises a manager,
 * registers a CGUIRecorder for GUI events and creates the button Jugar under the main control at
 * (100, 100). A CFakePointer sets where the manager sees the pointer during OnInput and Update.
 * Tests cover press and release codes, presses that must be ignored, hover growth, a receiver that
 * deletes the clicked screen during its own callback, and the children each dialog type builds.
 */
#include "tests/ui/GUITestSupport.h"

#include "ui/Label.h"
#include "ui/MyButton.h"
#include "ui/MyDialog.h"

namespace
{
class ButtonTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Init comes first so that the main control exists before the button is created under it.
        gui.Init();
        gui.AddGUIReceiver(&recorder);
        button = gui.CreateTextButton("Jugar", gui.GetMainControl(), 200.0f, 60.0f, "TEXT_PLAY", true, 1.0f, true);
        // The tests use (150, 120) as a point on this button and (10, 10) as a point off it.
        button->SetPosition(100.0f, 100.0f);
    }

    // Declared before gui, so it is constructed before the manager and destroyed after it.
    CFakePointer pointer;
    CGUIManager gui;
    CGUIRecorder recorder;
    CMyButton* button = nullptr;
};

const SInputEvent kLeftPress{INPUT_MOUSE_PRESSED, MOUSECODE_LEFT, 0};
const SInputEvent kLeftRelease{INPUT_MOUSE_RELEASED, MOUSECODE_LEFT, 0};

TEST_F(ButtonTest, PressMoveOffAndReleaseSendsBothCodes)
{
    pointer.MoveTo(150.0f, 120.0f);
    // OnInput reports true only when a control takes the event.
    EXPECT_TRUE(gui.OnInput(kLeftPress));
    EXPECT_EQ(button->GetButtonState(), BUTTON_PRESSED);
    pointer.MoveTo(700.0f, 500.0f);
    gui.Update(0.05f);
    EXPECT_EQ(button->GetButtonState(), BUTTON_PRESSED) << "a pressed button stays pressed wherever the pointer is";
    EXPECT_TRUE(gui.OnInput(kLeftRelease));
    // The press sends code 1 and the release sends code 2, both under the button's name, even
    // though the pointer has left the button by the release.
    EXPECT_EQ(recorder.events, (std::vector<SGUIEvent>{{1, "Jugar"}, {2, "Jugar"}}));
    EXPECT_EQ(button->GetButtonState(), BUTTON_NORMAL);
}

TEST_F(ButtonTest, PressOutsideTheButtonOrWithOtherButtonsSendsNothing)
{
    pointer.MoveTo(10.0f, 10.0f);
    EXPECT_FALSE(gui.OnInput(kLeftPress));
    EXPECT_FALSE(gui.OnInput(kLeftRelease));
    pointer.MoveTo(150.0f, 120.0f);
    // A right press and a key press over the button are both left untaken.
    EXPECT_FALSE(gui.OnInput({INPUT_MOUSE_PRESSED, MOUSECODE_RIGHT, 0}));
    EXPECT_FALSE(gui.OnInput({INPUT_KEY_PRESSED, 294, 0}));
    EXPECT_TRUE(recorder.events.empty());

    // A disabled button ignores a left press; it is enabled again before hiding, so the second
    // press tests visibility alone.
    button->SetEnabled(false);
    EXPECT_FALSE(gui.OnInput(kLeftPress));
    button->SetEnabled(true);
    button->SetVisible(false);
    EXPECT_FALSE(gui.OnInput(kLeftPress));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ButtonTest, HoverGrowsTheButtonTowardsItsTargetScale)
{
    pointer.MoveTo(150.0f, 120.0f);
    // A zero-length update is enough to enter hover; the growth needs elapsed time.
    gui.Update(0.0f);
    EXPECT_EQ(button->GetButtonState(), BUTTON_HOVER);
    for (int i = 0; i < 4; ++i) gui.Update(0.1f);
    // Four 0.1 s updates bring the scale exactly to 1.2, and the same time off the button brings
    // it back to 1.0.
    EXPECT_FLOAT_EQ(button->GetScale(), 1.2f);
    pointer.MoveTo(10.0f, 10.0f);
    for (int i = 0; i < 4; ++i) gui.Update(0.1f);
    EXPECT_EQ(button->GetButtonState(), BUTTON_NORMAL);
    EXPECT_FLOAT_EQ(button->GetScale(), 1.0f);
}

TEST_F(ButtonTest, ReceiverMayDeleteTheClickedScreenAndUnregisterItself)
{
    // On the release, this receiver detaches and deletes the whole screen holding the clicked
    // button, then unregisters itself from inside its own callback.
    struct SCloser final : IGUIEventReceiver
    {
        CGUIManager* gui;
        CControl* screen;
        int calls = 0;
        void OnGUIEvent(const SGUIEvent& event) override
        {
            ++calls;
            // The press reaches this receiver too, so calls ends at 2, not 1.
            if (event.code != GUI_EVENT_RELEASED) return;
            screen->GetParent()->RemoveChild(screen);
            gui->DeleteControlTree(screen);
            gui->RemoveGUIReceiver(this);
        }
    };
    CControl* screen = gui.CreateControl(CONTROL_PLAIN);
    gui.GetMainControl()->AddChild(screen);
    CMyButton* inner = gui.CreateTextButton("Salir", screen, 100.0f, 40.0f, "TEXT_EXIT", true, 1.0f, true);
    inner->SetPosition(400.0f, 400.0f);
    SCloser closer;
    closer.gui = &gui;
    closer.screen = screen;
    gui.AddGUIReceiver(&closer);
    // The count is taken after the screen is built, so the drop below measures only what the
    // closer deleted.
    size_t before = gui.GetControlCount();

    pointer.MoveTo(420.0f, 410.0f);
    gui.OnInput(kLeftPress);
    gui.OnInput(kLeftRelease);
    EXPECT_EQ(closer.calls, 2);
    EXPECT_EQ(gui.FindControl("Salir"), nullptr);
    EXPECT_EQ(gui.GetControlCount(), before - 4) << "screen, button, label and background are gone";
    // With the screen gone, a press and an update reach no deleted control, and the closer is no
    // longer called.
    gui.OnInput(kLeftPress);
    gui.Update(0.1f);
    EXPECT_EQ(closer.calls, 2);
    EXPECT_EQ(recorder.events.size(), 2u) << "receivers after the one that left still heard both events";
}

TEST_F(ButtonTest, DialogBuildsTheChildrenOfItsType)
{
    // Expected children for each dialog type; yesOffset moves Yes left when a No button sits
    // beside it.
    struct SCase
    {
        int32_t type;
        bool title, yes, no;
        float yesOffset;
    };
    for (SCase c : {SCase{1, false, false, false, 0.0f}, SCase{2, true, true, false, 0.0f},
                    SCase{3, false, true, true, -130.0f}, SCase{4, false, true, false, 0.0f},
                    SCase{5, true, true, true, -130.0f}})
    {
        auto* dialog = static_cast<CMyDialog*>(gui.CreateControl(CONTROL_DIALOG));
        dialog->SetDialogType(c.type);
        dialog->SetSize(450.0f, 200.0f);
        dialog->Build();
        EXPECT_NE(dialog->FindChild("BitmapCenter"), nullptr);
        EXPECT_EQ(dialog->FindChild("DialogTitle") != nullptr, c.title) << c.type;
        EXPECT_NE(dialog->FindChild("DialogText"), nullptr);
        EXPECT_EQ(dialog->FindChild("DialogYes") != nullptr, c.yes) << c.type;
        EXPECT_EQ(dialog->FindChild("DialogNo") != nullptr, c.no) << c.type;
        if (c.yes)
        {
            CControl* yes = dialog->FindChild("DialogYes");
            // The Yes button is centred as 140 wide: (450 − 140) / 2 = 155, or 155 − 130 = 25 when
            // No is present.
            EXPECT_FLOAT_EQ(yes->GetPosition().x, (450.0f - 140.0f) * 0.5f + c.yesOffset);
            EXPECT_FLOAT_EQ(yes->GetPosition().y, 140.0f);
            EXPECT_NE(yes->FindChild("YesText"), nullptr);
        }
        // The setters run after Build; for type 1 there is no Yes button for SetYesCode to reach.
        dialog->SetYesCode(7);
        dialog->SetMessage("TEXT_PRESS_BUTTON", true);
        if (c.yes) { EXPECT_EQ(dialog->GetYesButton()->GetReleaseCode(), 7); }
        // The message text comes back with a newline appended.
        EXPECT_EQ(dialog->GetMessage()->GetText(), u"TEXT_PRESS_BUTTON\n") << "no text table: the key shows";
    }
}

TEST_F(ButtonTest, DialogForgetsAChildDeletedOnItsOwn)
{
    auto* dialog = static_cast<CMyDialog*>(gui.CreateControl(CONTROL_DIALOG));
    dialog->SetDialogType(5);
    dialog->SetSize(450.0f, 200.0f);
    dialog->Build();
    // Both parts are deleted through the manager, not through the dialog; after an update the
    // dialog's getters return null for them.
    gui.DeleteControlTree(dialog->GetNoButton());
    gui.DeleteControl(dialog->GetTitle());
    gui.Update(0.1f);
    EXPECT_EQ(dialog->GetNoButton(), nullptr);
    EXPECT_EQ(dialog->GetTitle(), nullptr);
    ASSERT_NE(dialog->GetYesButton(), nullptr);
    // The setters skip the parts that are gone and still reach the rest.
    dialog->SetNoCode(3);
    dialog->SetTitle("TEXT_YES", true);
    dialog->SetYesCode(9);
    EXPECT_EQ(dialog->GetYesButton()->GetReleaseCode(), 9);
}
} // namespace
