/*
 * Collects keyboard, mouse and pad input and hands it to registered receivers as SInputEvent
 * values. Keys are dispatched at once and mirrored in a key bitset. Mouse presses and releases are
 * only latched, and go out when Update runs, together with pad button changes and events queued
 * through PostEvent. Dispatch walks receivers by index and turns removals during a dispatch into
 * null holes, which are compacted once the outermost dispatch returns. Create installs the
 * instance as the input service, and Destroy uninstalls it before shutting it down.
 */
#include "app/input/InputManager.h"

#include "app/settings/KeyBindings.h"
#include "core/platform/Assert.h"

#include <algorithm>

namespace
{
// Event codes of the mouse buttons, in the window's button order.
constexpr int32_t kMouseCodes[MOUSE_BUTTON_COUNT] = {MOUSECODE_LEFT, MOUSECODE_RIGHT, MOUSECODE_MIDDLE};
} // namespace

CInputManager::CInputManager()
{
    m_receivers.reserve(16);
    m_queue.reserve(16);
    m_dispatching.reserve(16);
}

CInputManager::~CInputManager() = default;

bool CInputManager::Init()
{
    // Nothing to open: keyboard and mouse arrive through the window, and pads
    // are not read on this platform.
    return true;
}

// Only receivers, queued events and keys are cleared. Latched mouse buttons, pad state and pointer
// positions keep their values.
void CInputManager::Shutdown()
{
    m_receivers.clear();
    m_queue.clear();
    m_keys.reset();
}

CInputManager* CInputManager::Create()
{
    CInputManager* input = TService<CInputManager>::CreateAndInit();
    // Only an instance that was actually created is installed.
    if (input) IInputService::Install(input);
    return input;
}

void CInputManager::Destroy()
{
    if (CInputManager* input = Get())
    {
        // Another service installed in the meantime is left in place.
        if (IInputService::Get() == input) IInputService::Install(nullptr);
        input->Shutdown();
    }
    TService<CInputManager>::Destroy();
}

void CInputManager::AddReceiver(IInputReceiver* receiver)
{
    // Null and duplicate receivers are ignored, so each receiver gets an event once and a single
    // RemoveReceiver detaches it.
    if (!receiver || std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end()) return;
    m_receivers.push_back(receiver);
}

void CInputManager::RemoveReceiver(IInputReceiver* receiver)
{
    auto it = std::find(m_receivers.begin(), m_receivers.end(), receiver);
    if (!receiver || it == m_receivers.end()) return;
    if (m_dispatchDepth > 0)
    {
        // A dispatch is walking the vector by index: leave a hole it skips.
        *it = nullptr;
        m_hasHoles = true;
    }
    else
        m_receivers.erase(it);
}

size_t CInputManager::GetReceiverCount() const
{
    // Holes left by removals during a dispatch are not counted.
    return static_cast<size_t>(std::count_if(m_receivers.begin(), m_receivers.end(),
                                             [](const IInputReceiver* r) { return r != nullptr; }));
}

void CInputManager::Dispatch(const SInputEvent& event)
{
    ++m_dispatchDepth;
    // Receivers appended during the dispatch lie beyond this count.
    const size_t count = m_receivers.size();
    // OnInput may dispatch again, for example by pressing a key. Compaction waits until the depth
    // returns to zero, so the indices of outer loops stay valid.
    for (size_t i = 0; i < count && i < m_receivers.size(); ++i)
        if (IInputReceiver* receiver = m_receivers[i]) receiver->OnInput(event);
    --m_dispatchDepth;
    HALCYRA_ASSERT(m_dispatchDepth >= 0); // every dispatch leaves as deep as it entered
    if (m_dispatchDepth == 0 && m_hasHoles)
    {
        std::erase(m_receivers, nullptr);
        m_hasHoles = false;
    }
}

void CInputManager::OnKeyDown(uint32_t code)
{
    // This wraps the code into the bitset's range, which relies on kKeyCount being a power of two;
    // with 256, code 0x141 would become 0x41.
    code &= kKeyCount - 1;
    m_keys.set(code);
    Dispatch({INPUT_KEY_PRESSED, static_cast<int32_t>(code), 0});
}

void CInputManager::OnKeyUp(uint32_t code)
{
    code &= kKeyCount - 1;
    m_keys.reset(code);
    Dispatch({INPUT_KEY_RELEASED, static_cast<int32_t>(code), 0});
}

void CInputManager::OnMousePress(int button)
{
    if (button < 0 || button >= MOUSE_BUTTON_COUNT) return;
    // A second press without a release in between is not a new click, but it
    // must not cancel the click still waiting for this frame's Update either.
    m_pendingPressed[button] = m_pendingPressed[button] || !m_mouseHeld[button];
    m_mouseHeld[button] = true;
}

void CInputManager::OnMouseRelease(int button)
{
    if (button < 0 || button >= MOUSE_BUTTON_COUNT) return;
    // A release counts only if the button was held, so a release without a press sends nothing.
    // Update sends all pending presses before any release, so a click within one frame arrives as
    // press then release.
    m_pendingReleased[button] = m_pendingReleased[button] || m_mouseHeld[button];
    m_mouseHeld[button] = false;
}

void CInputManager::OnMouseMove(float x, float y)
{
    // Only the live position is stored here; GetPointerPosition sees it after the next Update
    // copies it.
    m_mouseX = x;
    m_mouseY = y;
}

bool CInputManager::IsMouseButtonDown(int button) const
{
    return button >= 0 && button < MOUSE_BUTTON_COUNT && m_mouseHeld[button];
}

void CInputManager::GetPointerPosition(int index, float* x, float* y) const
{
    // Index 1 selects the second slot and any other index selects the first. Update fills both
    // slots with the same point.
    int i = index == 1 ? 1 : 0;
    if (x) *x = m_pointerX[i];
    if (y) *y = m_pointerY[i];
}

void CInputManager::SetScreenSize(int32_t width, int32_t height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

void CInputManager::DispatchPadButtons()
{
    if (!m_padButtonsEnabled) return;
    // Worked example: a previous state of 0b0101 and a current state of 0b0110 give changed =
    // 0b0011, so button 0 is released and button 1 is pressed. While disabled, the previous state
    // is not updated, so every change made in the meantime is sent at the first enabled call.
    uint16_t changed = m_padButtons ^ m_padButtonsPrevious;
    for (int button = 0; button < kPadButtons; ++button)
    {
        if (!(changed & (1u << button))) continue;
        bool down = (m_padButtons & (1u << button)) != 0;
        Dispatch({down ? INPUT_PAD_PRESSED : INPUT_PAD_RELEASED, button, 0});
    }
    m_padButtonsPrevious = m_padButtons;
}

void CInputManager::Update(float /*dt*/)
{
    // A receiver calling Update from inside a dispatch would walk the queue
    // being walked.
    if (m_updating) return;
    m_updating = true;
    DispatchPadButtons();

    for (int button = 0; button < MOUSE_BUTTON_COUNT; ++button)
        if (m_pendingPressed[button])
        {
            m_pendingPressed[button] = false;
            Dispatch({INPUT_MOUSE_PRESSED, kMouseCodes[button], 0});
        }
    for (int button = 0; button < MOUSE_BUTTON_COUNT; ++button)
        if (m_pendingReleased[button])
        {
            m_pendingReleased[button] = false;
            Dispatch({INPUT_MOUSE_RELEASED, kMouseCodes[button], 0});
        }

    // Receivers may post while the queue is walked; their events go to the
    // fresh queue and wait for the next frame.
    m_dispatching.clear();
    m_dispatching.swap(m_queue);
    for (const SInputEvent& event : m_dispatching)
        Dispatch(event);
    m_dispatching.clear();

    // The snapshot is taken after dispatching, so receivers running inside this Update still see
    // the previous frame's pointer.
    for (int i = 0; i < 2; ++i)
    {
        m_pointerX[i] = m_mouseX;
        m_pointerY[i] = m_mouseY;
    }
    m_updating = false;
}

void CInputManager::PostPadConnection(int pad, bool connected)
{
    if (!m_notifyConnectionEvents || pad < 1 || pad > kPadCount) return;
    // Each pad takes two consecutive types, disconnect and then connect. For example, pad 2
    // connecting gives INPUT_PAD1_DISCONNECTED + 3. The event is delivered at the next Update.
    int32_t type = INPUT_PAD1_DISCONNECTED + 2 * (pad - 1) + (connected ? 1 : 0);
    PostEvent({type, 0, connected ? 1 : 0});
}

void CInputManager::PostEvent(const SInputEvent& event)
{
    m_queue.push_back(event);
}

bool CInputManager::IsEventQueued(int32_t type) const
{
    // Only events still waiting are searched; those being dispatched by the current Update are
    // not.
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [type](const SInputEvent& e) { return e.type == type; });
}

// Vibration does nothing on this platform.
void CInputManager::StartVibration(float /*onSeconds*/, float /*offSeconds*/) {}

void CInputManager::StopVibration() {}

bool CInputManager::MatchesAction(const SInputEvent& event, int action, bool acceptMouse, bool pressed)
{
    uint32_t code = GetBindingCode(action);
    // A binding code of 0 never matches. Negative event codes are rejected before the unsigned
    // comparison.
    if (code == 0 || event.code < 0 || static_cast<uint32_t>(event.code) != code) return false;
    switch (GetBindingKind(action))
    {
    case BINDING_KEY:
        return event.type == (pressed ? INPUT_KEY_PRESSED : INPUT_KEY_RELEASED);
    case BINDING_MOUSE:
        // Mouse bindings match only when the caller allows mouse input.
        return acceptMouse && event.type == (pressed ? INPUT_MOUSE_PRESSED : INPUT_MOUSE_RELEASED);
    default:
        return false;
    }
}

bool CInputManager::MatchesActionPair(const SInputEvent& event, int primary, int secondary, bool acceptMouse,
                                      bool pressed)
{
    return MatchesAction(event, primary, acceptMouse, pressed) ||
           MatchesAction(event, secondary, acceptMouse, pressed);
}
