/*
 * Tests the control tree that CGUIManager keeps. Covered are the standard children Init hangs
 * under the root, how visibility, enablement and draw priority decide which controls get update,
 * render and input calls, fades, centring and anchoring against the screen size, name lookup,
 * deletion and reparenting, grid animation on CMyBitmap, and the manager's filtering of held keys.
 * CProbeControl instances append entries such as "input root" to a shared log, so the log shows
 * which controls were reached and in what order. A probe built with consumes set to true takes the
 * input it is offered.
 */
#include "tests/ui/GUITestSupport.h"

#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MyButton.h"

#include <cmath>

namespace
{
class ControlTreeTest : public ::testing::Test
{
  protected:
    // Probes are handed to the manager through AdoptControl. The priority is set before AddChild
    // because a parent orders its children only when a child is added.
    CProbeControl* Probe(const std::string& name, CControl* parent, bool consumes = false, int32_t priority = 1)
    {
        auto* probe = static_cast<CProbeControl*>(gui.AdoptControl(new CProbeControl(&gui, &log, consumes)));
        probe->SetName(name);
        probe->SetDrawPriority(priority);
        if (parent) parent->AddChild(probe);
        return probe;
    }

    CGUIManager gui;
    // Every probe writes to this log; tests compare it whole or clear it between phases.
    std::vector<std::string> log;
};

TEST_F(ControlTreeTest, StandardControlsHangUnderTheRoot)
{
    ASSERT_TRUE(gui.Init());
    CControl* root = gui.GetMainControl();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "MainControl");
    for (const char* name : {"Cursor", "FondoNegro", "LevelTitle", "LoadingScreen"})
    {
        CControl* control = root->FindChild(name);
        ASSERT_NE(control, nullptr) << name;
    }
    EXPECT_TRUE(gui.FindControl("Cursor")->IsVisible());
    EXPECT_FALSE(gui.FindControl("FondoNegro")->IsVisible());
    CControl* loading = gui.FindControl("LoadingScreen");
    ASSERT_NE(loading->FindChild("LoadPercentText"), nullptr);
    auto* icon7 = dynamic_cast<CMyBitmap*>(loading->FindChild("LoadIcon7"));
    ASSERT_NE(icon7, nullptr);
    EXPECT_FLOAT_EQ(icon7->GetRotation(), 126.0f);
    EXPECT_FLOAT_EQ(icon7->GetColor().r, 0.35f);
    EXPECT_EQ(icon7->GetTexture(), -1) << "no engine: the texture cannot load and the icon draws untextured";
    // The cursor is drawn over everything and so sorts last.
    EXPECT_EQ(root->GetChildren().back()->GetName(), "Cursor");
}

TEST_F(ControlTreeTest, HiddenParentHidesTheSubtreeFromUpdateDrawingAndInput)
{
    CProbeControl* root = Probe("root", nullptr);
    CProbeControl* parent = Probe("parent", root);
    Probe("child", parent, true);
    Probe("sibling", root, true);
    // Hiding parent drops both parent and child from all three passes, while sibling still gets
    // them.
    parent->SetVisible(false);

    root->Update(0.1f);
    root->Render(0.1f);
    // Root does not take the event, but sibling does, so OnInput still reports true.
    EXPECT_TRUE(root->OnInput({INPUT_MOUSE_PRESSED, MOUSECODE_LEFT, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"update root", "update sibling", "render root", "render sibling",
                                             "input root", "input sibling"}));

    log.clear();
    parent->SetVisible(true);
    // Shown but disabled: input is not offered to parent, so its child never sees it either.
    parent->SetEnabled(false);
    root->OnInput({INPUT_MOUSE_PRESSED, MOUSECODE_LEFT, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"input root", "input sibling"})) << "disabled: no input below it";
}

TEST_F(ControlTreeTest, InputGoesToChildrenInPriorityOrderUntilOneTakesIt)
{
    CProbeControl* root = Probe("root", nullptr);
    // Added out of order; equal priorities keep the order of adding.
    Probe("top", root, true, 20);
    Probe("lowA", root, false, 5);
    Probe("mid", root, true, 10);
    Probe("lowB", root, false, 5);
    Probe("under", root, false, 1);
    // The root has its turn first, then the children in ascending priority, until mid takes the
    // key.
    EXPECT_TRUE(root->OnInput({INPUT_KEY_PRESSED, 65, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"input root", "input under", "input lowA", "input lowB", "input mid"}))
        << "the first child that takes the event ends the offer; 'top' is never asked";
}

TEST_F(ControlTreeTest, ChangedPriorityTakesEffectWhenTheNextChildIsAdded)
{
    CProbeControl* root = Probe("root", nullptr);
    CProbeControl* a = Probe("a", root, false, 1);
    Probe("b", root, false, 2);
    // Raising a to 3 does not re-sort, so a stays first until the next AddChild.
    a->SetDrawPriority(3);
    EXPECT_EQ(root->GetChildren().front(), a);
    // Adding c sorts all children by their current priorities: c 0, b 2, a 3.
    Probe("c", root, false, 0);
    std::vector<std::string> order;
    for (CControl* child : root->GetChildren()) order.push_back(child->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ControlTreeTest, FadeOutHidesWithZeroAlphaAndScaleInTheUpdateThatReachesItsEnd)
{
    CControl* control = gui.CreateControl(CONTROL_PLAIN);
    // Alpha 0.8 becomes the level the fade-in below returns to.
    control->SetAlpha(0.8f, true);
    control->FadeOut(1.0f, true);
    EXPECT_FLOAT_EQ(control->GetAlpha(), 0.8f) << "nothing moves until the next update";
    // Three quarter-second steps of a one-second fade: alpha 0.8 × (1 − 0.75) = 0.2 and scale 1 −
    // 0.75 = 0.25, while the control is still visible.
    for (int i = 0; i < 3; ++i) control->Update(0.25f);
    EXPECT_TRUE(control->IsVisible());
    EXPECT_NEAR(control->GetAlpha(), 0.2f, 1e-5f);
    EXPECT_NEAR(control->GetScale(), 0.25f, 1e-5f);
    // The fourth step reaches the end; in that same update the control hides and its alpha and
    // scale drop to exactly zero.
    control->Update(0.25f);
    EXPECT_FALSE(control->IsVisible());
    EXPECT_EQ(control->GetAlpha(), 0.0f);
    EXPECT_EQ(control->GetScale(), 0.0f);
    control->SetVisible(true);
    EXPECT_EQ(control->GetScale(), 0.0f) << "showing alone leaves a faded-out control invisible";

    // A 0.5 s fade-in without scaling: after 0.25 s, alpha is 0.8 × 0.5 = 0.4.
    control->FadeIn(0.5f, false);
    control->Update(0.25f);
    EXPECT_NEAR(control->GetAlpha(), 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(control->GetScale(), 1.0f) << "without scale the fade keeps the base scale";
    control->Update(0.25f);
    EXPECT_FALSE(control->IsFadingIn());
    EXPECT_FLOAT_EQ(control->GetAlpha(), 0.8f);
}

TEST_F(ControlTreeTest, FadeOfNoLengthEndsAtOnceEvenInAFrameOfNoTime)
{
    struct SCase
    {
        bool in;
        float dt;
    };
    // Each direction with a zero-length fade, run in a frame of no time and in a frame of 0.1 s.
    for (SCase c : {SCase{true, 0.0f}, SCase{false, 0.0f}, SCase{true, 0.1f}, SCase{false, 0.1f}})
    {
        CControl* control = gui.CreateControl(CONTROL_PLAIN);
        if (c.in) control->FadeIn(0.0f, true);
        else control->FadeOut(0.0f, true);
        control->Update(c.dt);
        // Zero elapsed time over zero length could produce NaN; the fade must instead finish in
        // this first update.
        EXPECT_FALSE(std::isnan(control->GetAlpha()));
        // A fade-in ends at alpha 1 and shown; a fade-out ends at alpha 0 and hidden.
        EXPECT_EQ(control->GetAlpha(), c.in ? 1.0f : 0.0f);
        EXPECT_EQ(control->IsVisible(), c.in);
        EXPECT_FALSE(control->IsFadingIn() || control->IsFadingOut());
    }
}

TEST_F(ControlTreeTest, FadeOutReachesOnlyVisibleChildren)
{
    CControl* parent = gui.CreateControl(CONTROL_PLAIN);
    CControl* shown = gui.CreateControl(CONTROL_PLAIN);
    CControl* hidden = gui.CreateControl(CONTROL_PLAIN);
    parent->AddChild(shown);
    parent->AddChild(hidden);
    hidden->SetVisible(false);
    // Fade-out starts only on visible children; the fade-in below both shows hidden children and
    // starts their fade.
    parent->FadeOut(1.0f, false);
    EXPECT_TRUE(shown->IsFadingOut());
    EXPECT_FALSE(hidden->IsFadingOut());
    parent->FadeIn(1.0f, false);
    EXPECT_TRUE(hidden->IsVisible() && hidden->IsFadingIn()) << "a fade-in shows every child";
}

TEST_F(ControlTreeTest, CentringAnchorsAndScreenFactor)
{
    gui.SetScreenSize(1440, 1152); // twice the reference screen
    CControl* parent = gui.CreateControl(CONTROL_PLAIN);
    parent->SetSize(400.0f, 300.0f);
    CControl* child = gui.CreateControl(CONTROL_PLAIN);
    parent->AddChild(child);
    child->SetSize(100.0f, 50.0f);
    child->SetScaleWithScreen(true);
    // Centring in 400 × 300 gives (400 − 100) / 2 = 150 and (300 − 50) / 2 = 125; the offsets 10
    // and −5 are doubled by the screen factor, giving 170 and 115.
    child->SetCentered(true, 10.0f, -5.0f);
    EXPECT_FLOAT_EQ(child->GetPosition().x, 150.0f + 20.0f);
    EXPECT_FLOAT_EQ(child->GetPosition().y, 125.0f - 10.0f);
    // Hit testing of screen-scaled controls uses the scaled size around the centre.
    SVector2 c = child->GetCenter();
    // The scaled width is 200, so the half-width is 100: a point 99 left of the centre hits, and a
    // point 100 right of it misses.
    EXPECT_TRUE(child->HitTest({c.x - 99.0f, c.y}));
    EXPECT_FALSE(child->HitTest({c.x + 100.0f, c.y}));

    CControl* anchored = gui.CreateControl(CONTROL_PLAIN);
    // With no parent, the anchors use the screen: 1440 − 30 = 1410 and 1152 − 40 = 1112, offsets
    // not doubled, and the position is applied in Update.
    anchored->SetAnchorRight(true, 30.0f);
    anchored->SetAnchorBottom(true, 40.0f);
    anchored->Update(0.0f);
    EXPECT_FLOAT_EQ(anchored->GetPosition().x, 1410.0f);
    EXPECT_FLOAT_EQ(anchored->GetPosition().y, 1112.0f);
}

TEST_F(ControlTreeTest, FindControlReturnsTheOldestAndSearchesUnderAParentWhenAsked)
{
    ASSERT_TRUE(gui.Init());
    // Two detached screens each get a Jugar button, but only screenA's is built with a background.
    CControl* screenA = gui.CreateControl(CONTROL_PLAIN);
    CControl* screenB = gui.CreateControl(CONTROL_PLAIN);
    // A stray label that happens to carry the name a text button gives its own.
    CControl* stray = gui.CreateControl(CONTROL_LABEL);
    // Created before either button, so it is the oldest control named JugarTexto.
    stray->SetName("JugarTexto");
    gui.GetMainControl()->AddChild(stray);
    gui.CreateTextButton("Jugar", screenA, 200.0f, 60.0f, "TEXT_PLAY", true, 1.0f, true);
    CControl* buttonB = gui.CreateTextButton("Jugar", screenB, 200.0f, 60.0f, "TEXT_PLAY", true, 1.0f, false);

    EXPECT_EQ(gui.FindControl("JugarTexto"), stray) << "the oldest of that name";
    // Given a parent, the search stays inside that subtree and finds the label of screen B's
    // button.
    CControl* labelB = gui.FindControl("JugarTexto", screenB);
    ASSERT_NE(labelB, nullptr);
    EXPECT_EQ(labelB->GetParent(), buttonB);
    EXPECT_EQ(gui.FindControl("JugarFondo", screenB), nullptr) << "screen B's button has no background";
    EXPECT_NE(gui.FindControl("JugarFondo", screenA), nullptr);
    EXPECT_EQ(gui.FindControl("Nadie"), nullptr);
    EXPECT_EQ(gui.GetMainControl()->FindChild("LoadIcon3"), nullptr) << "FindChild is not recursive";
}

TEST_F(ControlTreeTest, DeletingUnlinksFromParentAndChildren)
{
    CControl* parent = gui.CreateControl(CONTROL_PLAIN);
    CControl* middle = gui.CreateControl(CONTROL_PLAIN);
    CControl* leaf = gui.CreateControl(CONTROL_LABEL);
    parent->AddChild(middle);
    middle->AddChild(leaf);
    size_t count = gui.GetControlCount();
    // DeleteControl removes only middle: parent loses it and leaf is orphaned but stays owned by
    // the manager, so the count drops by one.
    gui.DeleteControl(middle);
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_EQ(leaf->GetParent(), nullptr);
    EXPECT_EQ(gui.GetControlCount(), count - 1);
    EXPECT_TRUE(gui.OwnsControl(leaf));
    gui.DeleteControl(middle); // already gone: nothing happens
    EXPECT_EQ(gui.GetControlCount(), count - 1);

    EXPECT_EQ(gui.CreateControl(0), nullptr);
    EXPECT_EQ(gui.CreateControl(6), nullptr);
    EXPECT_EQ(gui.GetControlCount(), count - 1) << "an unknown kind creates nothing";
}

TEST_F(ControlTreeTest, AddChildMovesAControlFromItsOldParent)
{
    CControl* a = gui.CreateControl(CONTROL_PLAIN);
    CControl* b = gui.CreateControl(CONTROL_PLAIN);
    CControl* child = gui.CreateControl(CONTROL_PLAIN);
    a->AddChild(child);
    // Adding child to b also removes it from a, so child is not left listed under two parents.
    b->AddChild(child);
    EXPECT_TRUE(a->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), b);
    // A control added to itself is ignored.
    child->AddChild(child);
    EXPECT_TRUE(child->GetChildren().empty());
}
} // namespace

namespace
{
TEST(AnimatedBitmap, FramesAdvanceLoopOrStopAndBadGridsAreHarmless)
{
    CGUIManager gui;
    auto* bitmap = static_cast<CMyBitmap*>(gui.CreateControl(CONTROL_BITMAP));
    // A 2 × 3 grid showing 5 frames at 10 per second, looping: each 0.1 s update advances one
    // frame, wrapping from 4 to 0.
    bitmap->SetAnimation(2, 3, 5, 10.0f, true);
    EXPECT_TRUE(bitmap->IsAnimated());
    EXPECT_EQ(bitmap->GetFrameCount(), 5);
    std::vector<int32_t> seen;
    for (int i = 0; i < 7; ++i)
    {
        bitmap->Update(0.1f);
        seen.push_back(bitmap->GetFrame());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 0, 1, 2})) << "loops after five frames";

    // A frame count of 0 means all 2 × 2 = 4 cells. At 4 frames per second a 10 s update runs past
    // the end, and without looping the frame stays on 3.
    bitmap->SetAnimation(2, 2, 0, 4.0f, false);
    EXPECT_EQ(bitmap->GetFrameCount(), 4) << "no frame count: every cell";
    bitmap->Update(10.0f);
    EXPECT_EQ(bitmap->GetFrame(), 3) << "without looping it stops on the last";
    // SetFrame still works while the bitmap is hidden, but Update does not move it.
    bitmap->SetVisible(false);
    bitmap->SetFrame(1);
    bitmap->Update(1.0f);
    EXPECT_EQ(bitmap->GetFrame(), 1) << "hidden pictures do not advance";
    bitmap->SetVisible(true);

    struct SBad
    {
        int32_t rows, columns, frames;
        float rate;
        bool animated;
    };
    // Zero or negative grid sizes, and a 100000 × 100000 grid whose 10^10 cells exceed int32_t,
    // leave the bitmap unanimated. More frames than cells, or a zero, negative or NaN rate, still
    // animate but must keep the frame in range.
    for (SBad bad : {SBad{0, 4, 4, 10.0f, false}, SBad{4, 0, 4, 10.0f, false}, SBad{-2, 3, 1, 10.0f, false},
                     SBad{2, 2, 9, 10.0f, true}, SBad{2, 2, 3, 0.0f, true}, SBad{2, 2, 3, -5.0f, true},
                     SBad{2, 2, 3, NAN, true}, SBad{100000, 100000, 1, 1.0f, false}})
    {
        bitmap->SetAnimation(bad.rows, bad.columns, bad.frames, bad.rate, true);
        EXPECT_EQ(bitmap->IsAnimated(), bad.animated) << bad.rows << "x" << bad.columns;
        for (float dt : {0.0f, 0.5f, 0.0f}) bitmap->Update(dt);
        EXPECT_GE(bitmap->GetFrame(), 0);
        EXPECT_LT(bitmap->GetFrame(), bitmap->GetFrameCount());
        // !(rate > 0) is also true for NaN, so zero, negative and NaN rates must all hold frame 0.
        if (!(bad.rate > 0.0f)) { EXPECT_EQ(bitmap->GetFrame(), 0) << "a rate of " << bad.rate << " holds the frame"; }
    }
    // An out-of-range SetFrame lands on frame 0.
    bitmap->SetFrame(99);
    EXPECT_EQ(bitmap->GetFrame(), 0);
}
} // namespace

namespace
{
TEST(GUIInput, AKeyPressedAgainWhileHeldIsARepeatNotAPress)
{
    std::vector<std::string> log;
    CGUIManager gui;
    gui.Init();
    // The probe takes every input it is offered, so OnInput's result shows only the manager's
    // filtering.
    auto* probe = static_cast<CProbeControl*>(gui.AdoptControl(new CProbeControl(&gui, &log, true)));
    probe->SetName("probe");
    gui.GetMainControl()->AddChild(probe);
    const SInputEvent enterDown{INPUT_KEY_PRESSED, 294, 0}, enterUp{INPUT_KEY_RELEASED, 294, 0};
    EXPECT_TRUE(gui.OnInput(enterDown));
    // A second press without a release is reported false and is not passed to any control.
    EXPECT_FALSE(gui.OnInput(enterDown)) << "held: the window reported it again";
    EXPECT_TRUE(gui.OnInput(enterUp));
    EXPECT_TRUE(gui.OnInput(enterDown)) << "a new stroke after the release";
    EXPECT_TRUE(gui.OnInput({INPUT_KEY_PRESSED, 4000, 0})) << "codes outside the key range pass through";
    // Four entries: the first press, the release, the new press and the out-of-range code; the
    // repeat never reached the probe.
    EXPECT_EQ(log.size(), 4u);
}
} // namespace
