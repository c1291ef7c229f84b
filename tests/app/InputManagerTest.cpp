// The input manager: key set, mouse events, the posted queue, receivers that
// change the receiver list while an event is on its way, action matching, and
// the window callbacks in front of it.

#include "app/input/InputManager.h"
#include "app/WindowInput.h"
#include "app/platform/KeyTranslation.h"
#include "app/settings/KeyBindings.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Lets gtest print a failed event comparison as {type, code, value} instead of raw bytes.
static void PrintTo(const SInputEvent& e, std::ostream* out)
{
    *out << "{" << e.type << ", " << e.code << ", " << e.value << "}";
}

namespace
{
// Keeps a copy of every event it hears, then runs the optional hook, which is where the tests
// change the receiver list in the middle of a dispatch.
struct CRecorder : IInputReceiver
{
    std::vector<SInputEvent> events;
    std::function<void(const SInputEvent&)> onInput;
    bool OnInput(const SInputEvent& event) override
    {
        events.push_back(event);
        if (onInput) onInput(event);
        return false;
    }
};

// Each test gets a fresh input manager with default bindings and a registered first; TearDown
// destroys the manager so no receivers or keys carry over.
class InputManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetBindings();
        input = CInputManager::Create();
        ASSERT_NE(input, nullptr);
        input->AddReceiver(&a);
    }
    void TearDown() override { CInputManager::Destroy(); }

    CInputManager* input = nullptr;
    CRecorder a, b, c;
};

// Key events go out at once, without waiting for Update. A repeated key-down is sent again, and a
// key-up of a key that is not down is still sent. A code of 512 + 291 arrives as 291, while 100000
// is simply reported as not down.
TEST_F(InputManagerTest, KeysAreDispatchedAtOnceAndKeptInTheKeySet)
{
    input->OnKeyDown(65);
    input->OnKeyDown(65); // the window reported the key again
    EXPECT_TRUE(input->IsKeyDown(65));
    input->OnKeyUp(512 + 291); // masked to 0..511
    input->OnKeyDown(512 + 291);
    EXPECT_TRUE(input->IsKeyDown(291));
    input->OnKeyUp(65);
    EXPECT_FALSE(input->IsKeyDown(65));
    EXPECT_FALSE(input->IsKeyDown(100000));
    EXPECT_EQ(a.events,
              (std::vector<SInputEvent>{{5, 65, 0}, {5, 65, 0}, {6, 291, 0}, {5, 291, 0}, {6, 65, 0}}));
}

// Mouse events wait for Update. Every press (type 7) comes before every release (type 8), each in
// code order 1, 3, 2, whatever order they happened in. A second press with no release between is
// dropped, and so is button 7.
TEST_F(InputManagerTest, MouseEventsWaitForUpdateInAFixedOrder)
{
    input->OnMousePress(MOUSE_MIDDLE);
    input->OnMousePress(MOUSE_LEFT);
    input->OnMouseRelease(MOUSE_LEFT);
    input->OnMousePress(MOUSE_RIGHT);
    input->OnMousePress(MOUSE_RIGHT); // no release in between: no second click
    input->OnMouseRelease(MOUSE_MIDDLE);
    input->OnMousePress(7);
    EXPECT_TRUE(a.events.empty());
    input->Update(0.016f);
    EXPECT_EQ(a.events, (std::vector<SInputEvent>{{7, 1, 0}, {7, 3, 0}, {7, 2, 0}, {8, 1, 0}, {8, 2, 0}}));
    EXPECT_TRUE(input->IsMouseButtonDown(MOUSE_RIGHT));
    a.events.clear();
    input->Update(0.016f);
    EXPECT_TRUE(a.events.empty()) << "each pending event is dispatched once";
}

// A move is only stored until Update, which copies it to both pointers.
TEST_F(InputManagerTest, PointersFollowTheMouseAtTheEndOfUpdate)
{
    input->OnMouseMove(120.5f, 64.0f);
    float x = 0, y = 0;
    input->GetPointerPosition(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    input->Update(0.016f);
    for (int pointer : {0, 1})
    {
        input->GetPointerPosition(pointer, &x, &y);
        EXPECT_EQ(x, 120.5f);
        EXPECT_EQ(y, 64.0f);
    }
}

// Pad 5 posts nothing, so two events are queued. The event posted from inside the dispatch is left
// in the queue rather than sent in the same Update.
TEST_F(InputManagerTest, PostedEventsAreDispatchedOnceAndConnectionEventsObeyTheFlag)
{
    input->PostPadConnection(2, true);
    input->PostPadConnection(4, false);
    input->PostPadConnection(5, true); // no such pad
    EXPECT_TRUE(input->IsEventQueued(12));
    EXPECT_TRUE(input->IsEventQueued(15));
    // An event posted while the queue is dispatched waits for the next frame.
    a.onInput = [this](const SInputEvent& e)
    {
        if (e.type == 12) input->PostEvent({5, 1, 0});
    };
    input->Update(0.016f);
    EXPECT_EQ(a.events, (std::vector<SInputEvent>{{12, 0, 1}, {15, 0, 0}}));
    EXPECT_TRUE(input->IsEventQueued(5));

    input->SetNotifyConnectionEvents(false);
    input->PostPadConnection(1, true);
    // With the flag off, a connection is not queued at all.
    EXPECT_FALSE(input->IsEventQueued(10));
}

// Adding a again keeps its first place, so b still comes after it. Removing it twice leaves one
// receiver.
TEST_F(InputManagerTest, ReceiversAreHeldOnceInRegistrationOrder)
{
    std::string order;
    a.onInput = [&](const SInputEvent&) { order += 'a'; };
    b.onInput = [&](const SInputEvent&) { order += 'b'; };
    input->AddReceiver(&b);
    input->AddReceiver(&a);
    input->OnKeyDown(32);
    EXPECT_EQ(order, "ab");
    input->RemoveReceiver(&a);
    input->RemoveReceiver(&a);
    input->OnKeyDown(32);
    EXPECT_EQ(order, "abb");
    EXPECT_EQ(input->GetReceiverCount(), 1u);
}

// The list changes in the middle of a dispatch. A removed receiver that has not been reached yet
// is skipped. One added during the dispatch waits for the next event, and the one that leaves
// still finishes its own call.
TEST_F(InputManagerTest, ReceiversMayChangeTheListDuringADispatch)
{
    input->AddReceiver(&b);
    input->AddReceiver(&c);
    // a leaves, removes b (which must not hear this event) and brings in a
    // fresh receiver that first hears the next event.
    CRecorder late;
    a.onInput = [&](const SInputEvent&)
    {
        input->RemoveReceiver(&a);
        input->RemoveReceiver(&b);
        input->AddReceiver(&late);
    };
    input->OnKeyDown(10);
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_TRUE(b.events.empty());
    EXPECT_EQ(c.events.size(), 1u);
    EXPECT_TRUE(late.events.empty());
    input->OnKeyDown(11);
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(c.events.size(), 2u);
    EXPECT_EQ(late.events.size(), 1u);
    EXPECT_EQ(input->GetReceiverCount(), 2u);

    // A receiver that removes itself and then re-registers moves to the end.
    std::string order;
    bool moved = false;
    c.onInput = [&](const SInputEvent&)
    {
        order += 'c';
        if (!moved)
        {
            moved = true;
            input->RemoveReceiver(&c);
            input->AddReceiver(&c);
        }
    };
    late.onInput = [&](const SInputEvent&) { order += 'l'; };
    input->OnKeyDown(12);
    input->OnKeyDown(13);
    // For event 12, c is called once even though it joins the list again, then late. For event 13,
    // late comes first because c now sits at the end.
    EXPECT_EQ(order, "cllc");
}

TEST_F(InputManagerTest, ActionsMatchTheirBindingsKind)
{
    struct SCase
    {
        SInputEvent event;
        int action;
        bool acceptMouse, pressed, matches;
    };
    // pressed chooses the down type (5 or 7) or the up type (6 or 8). acceptMouse allows mouse
    // bindings, and a key event is only checked against key bindings.
    const SCase cases[] = {
        {{5, 87, 0}, ACTION_JUMP, false, true, true},
        {{6, 87, 0}, ACTION_JUMP, false, true, false}, // a release is not a press
        {{6, 87, 0}, ACTION_JUMP, false, false, true},
        {{7, 87, 0}, ACTION_JUMP, true, true, false}, // a mouse event never matches a key binding
        {{7, 1, 0}, ACTION_USE, true, true, true},
        {{7, 1, 0}, ACTION_USE, false, true, false}, // the caller takes no mouse bindings
        {{8, 1, 0}, ACTION_USE, true, false, true},
        {{5, 1, 0}, ACTION_USE, true, true, false},  // key code 1 is not the left button
        {{5, 0, 0}, ACTION_USE2, true, true, false}, // unbound
        {{5, 32, 0}, 42, true, true, false},         // no such action
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CInputManager::MatchesAction(c.event, c.action, c.acceptMouse, c.pressed), c.matches)
            << "event {" << c.event.type << ", " << c.event.code << "} action " << c.action;
    // The pair matches when either action does. The last case fails only because mouse bindings
    // are refused.
    EXPECT_TRUE(CInputManager::MatchesActionPair({7, 3, 0}, ACTION_RUN, ACTION_RUN2, true, true));
    EXPECT_TRUE(CInputManager::MatchesActionPair({5, 32, 0}, ACTION_RUN, ACTION_RUN2, false, true));
    EXPECT_FALSE(CInputManager::MatchesActionPair({7, 3, 0}, ACTION_RUN, ACTION_RUN2, false, true));
}

TEST_F(InputManagerTest, WindowCallbacksNeedFocusAndUpperCaseKeys)
{
    // Without focus, keys, buttons and even the pointer position are dropped, so the mouse stays
    // at 0.
    HandleWindowKey('q', 1, false);
    HandleWindowMouseButton(MOUSE_LEFT, 1, false);
    HandleWindowMousePosition(5.0, 6.0, false);
    input->Update(0.016f);
    EXPECT_TRUE(a.events.empty());
    EXPECT_EQ(input->GetMouseX(), 0.0f);

    // With focus, 'q' arrives as 'Q', and action 2 arrives as a release of code 261. Button 4
    // gives nothing.
    HandleWindowKey('q', 1, true);
    HandleWindowKey(GAMEKEY_F4, 2, true); // anything but a press is a release
    HandleWindowMouseButton(MOUSE_MIDDLE, 1, true);
    HandleWindowMouseButton(4, 1, true); // not one of the three buttons
    HandleWindowMousePosition(5.0, 6.0, true);
    input->Update(0.016f);
    EXPECT_EQ(a.events, (std::vector<SInputEvent>{{5, 'Q', 0}, {6, 261, 0}, {7, 2, 0}}));
    EXPECT_EQ(input->GetMouseY(), 6.0f);
}

TEST(KeyTranslation, WindowKeysBecomeTheGamesNumbering)
{
    // The cases sit at the ends of runs the table maps in order, such as F1 to F25 on 258 to 282
    // and keypad 0 to 9 on 302 to 311. A key outside every run comes back as -1.
    const std::pair<int, int32_t> cases[] = {
        {GLFW_KEY_A, 65},
        {GLFW_KEY_SPACE, 32},
        {GLFW_KEY_9, 57},
        {GLFW_KEY_ESCAPE, 257},
        {GLFW_KEY_F1, 258},
        {GLFW_KEY_F4, 261},
        {GLFW_KEY_F25, 282},
        {GLFW_KEY_UP, 283},
        {GLFW_KEY_RIGHT, 286},
        {GLFW_KEY_LEFT_ALT, 291},
        {GLFW_KEY_RIGHT_ALT, 292},
        {GLFW_KEY_ENTER, 294},
        {GLFW_KEY_DELETE, 297},
        {GLFW_KEY_END, 301},
        {GLFW_KEY_KP_0, 302},
        {GLFW_KEY_KP_9, 311},
        {GLFW_KEY_KP_ENTER, 318},
        {GLFW_KEY_PAUSE, 322},
        {GLFW_KEY_RIGHT_SUPER, 324},
        {GLFW_KEY_MENU, 325},
        {GLFW_KEY_PRINT_SCREEN, -1},
        {GLFW_KEY_UNKNOWN, -1},
    };
    for (const auto& [window, game] : cases)
        EXPECT_EQ(TranslateWindowKey(window), game) << "window key " << window;
}
} // namespace
