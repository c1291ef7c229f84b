/*
 * Unit tests of CPauseMenu on a plain CGUIManager, with no rendering. The fixture builds the menu
 * once per test, and Text reads a label by name from under the InGameMenu root, narrowing its
 * UTF-16 units to ASCII. The tests check the control tree that Build makes and that Remove takes
 * away, the relic count and times that Open writes into labels, and how keys, pad events and
 * button clicks close the menu. They also check that Update reports an outcome only once.
 */
#include "tests/ui/GUITestSupport.h"

#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/PauseMenu.h"

namespace
{
class PauseMenuTest : public ::testing::Test
{
  protected:
    // The GUI is initialised before Build, since Build adds its controls to this GUI.
    void SetUp() override
    {
        gui.Init();
        menu.Build();
    }
    std::string Text(const char* name)
    {
        // The search is limited to the pause menu's own subtree.
        CControl* c = gui.FindControl(name, gui.FindControl("InGameMenu"));
        if (!c || c->GetType() != CONTROL_LABEL) return "<none>";
        std::string out;
        // Each UTF-16 unit is cast to char, which is enough for the digits, colons and slashes
        // compared here.
        for (char16_t ch : static_cast<CLabel*>(c)->GetText())
            out += static_cast<char>(ch);
        return out;
    }
    bool Shown() { return gui.FindControl("InGameMenu")->IsVisible(); }

    CGUIManager gui;
    // Declared after gui, so the GUI exists when the menu is constructed with its address, and it
    // outlives the menu.
    CPauseMenu menu{&gui};
};
} // namespace

TEST_F(PauseMenuTest, BuiltHiddenAndRemovedWhole)
{
    CControl* root = gui.FindControl("InGameMenu");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsVisible());
    EXPECT_EQ(root->GetDrawPriority(), 500);
    EXPECT_EQ(root->GetParent(), gui.GetMainControl());
    for (const char* name : {"Text", "Tesoros", "TesorosText", "Tiempo", "TiempoActual", "InGameFondo",
                             "InGameButtonSi", "InGameButtonSiTexto", "InGameButtonNo", "InGameButtonNoTexto"})
        EXPECT_NE(gui.FindControl(name, root), nullptr) << name;
    const size_t before = gui.GetControlCount();
    menu.Remove();
    EXPECT_EQ(gui.FindControl("InGameMenu"), nullptr);
    // Removal takes 13 controls: the root and the ten named above make 11, so two more unnamed
    // controls go with them.
    EXPECT_EQ(gui.GetControlCount(), before - 13);
    menu.Build();
    // Building again restores exactly the count from before Remove.
    EXPECT_EQ(gui.GetControlCount(), before);
}

TEST_F(PauseMenuTest, OpenShowsRelicsAndTimes)
{
    struct SCase
    {
        uint32_t mask;
        int32_t total, level;
        const char* relics;
        const char* totalText;
        const char* levelText;
    };
    // The relic count is the number of set mask bits out of 20, capped so that all 32 bits still
    // give 20/20. 3725 s is 1 h 2 min 5 s, 360000 s is 100 h, so hours may take three digits, and
    // a negative level time shows as zero.
    const SCase cases[] = {
        {0x0, 0, 59, "0/20", "00:00:00", "00:00:59"},
        {0x5, 3725, 61, "2/20", "01:02:05", "00:01:01"},
        {0xFFFFFFFFu, 360000, -4, "20/20", "100:00:00", "00:00:00"},
    };
    for (const SCase& c : cases)
    {
        menu.Open(c.mask, c.total, c.level);
        EXPECT_TRUE(Shown());
        // The GUI cursor is visible while the menu is open and hidden again by Close.
        EXPECT_TRUE(gui.GetCursorControl()->IsVisible());
        EXPECT_EQ(Text("Tesoros"), c.relics);
        EXPECT_EQ(Text("Tiempo"), c.totalText);
        EXPECT_EQ(Text("TiempoActual"), c.levelText);
        menu.Close();
        EXPECT_FALSE(menu.IsOpen());
        EXPECT_FALSE(gui.GetCursorControl()->IsVisible());
    }
}

TEST_F(PauseMenuTest, WaysOut)
{
    struct SCase
    {
        const char* how;
        SInputEvent input;
        SGUIEvent click;
        EPauseOutcome immediately; // from the Update right after
        bool openBeforeUpdate;
    };
    // Every way out but "pad gone" leaves the menu open until the next Update; a pad disconnect
    // closes it at once, yet Update still reports PAUSE_CLOSED.
    const SCase cases[] = {
        {"Esc", {INPUT_KEY_PRESSED, 257, 1}, {}, PAUSE_CLOSED, true},
        {"pad Esc", {1, 3, 1}, {}, PAUSE_CLOSED, true},
        {"no", {}, {CPauseMenu::kStayCode, "InGameButtonNo"}, PAUSE_CLOSED, true},
        {"yes", {}, {CPauseMenu::kLeaveCode, "InGameButtonSi"}, PAUSE_LEAVE, true},
        {"pad gone", {INPUT_PAD1_DISCONNECTED + 4, 0, 0}, {}, PAUSE_CLOSED, false},
        {"other key", {INPUT_KEY_PRESSED, 'A', 1}, {}, PAUSE_STAYS, true},
        {"other button", {}, {CPauseMenu::kStayCode, "SomethingElse"}, PAUSE_STAYS, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.how);
        menu.Open(0, 0, 0);
        // A zero event type or a zero click code means the case gives no such input.
        if (c.input.type) menu.OnInput(c.input);
        if (c.click.code) menu.OnGUIEvent(c.click);
        EXPECT_EQ(menu.IsOpen(), c.openBeforeUpdate);
        EXPECT_EQ(menu.Update(), c.immediately);
        EXPECT_EQ(menu.IsOpen(), c.immediately == PAUSE_STAYS);
        // The outcome is reported once: the second Update after it returns PAUSE_STAYS.
        EXPECT_EQ(menu.Update(), PAUSE_STAYS);
        menu.Close();
    }
    // A closed menu takes nothing.
    EXPECT_FALSE(menu.OnInput({INPUT_KEY_PRESSED, 257, 1}));
    // A closed menu's Update also reports PAUSE_STAYS.
    EXPECT_EQ(menu.Update(), PAUSE_STAYS);
}
