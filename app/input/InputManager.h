#pragma once
// CInputManager: turns the window's keyboard and mouse callbacks into input
// events for every registered IInputReceiver, and keeps the key set, the mouse
// buttons and the mouse position for polling.
//
// Contract:
// - Key events are dispatched at once, from inside the window system's event
//   processing (between two frames). Mouse-button events wait for Update, which
//   dispatches them in a fixed order (presses left, right, middle, then
//   releases left, right, middle), then the posted events in posting order.
// - Receivers are not owned. Each is held once, in registration order. A
//   receiver may add or remove receivers (itself included) while an event is
//   being dispatched: a receiver removed during a dispatch is not called again,
//   and one added during a dispatch first hears the next event. Events posted
//   while the queue is being dispatched wait for the next Update.
// - Key codes are masked to 0..511. Pads are never read on this platform: they
//   read as disconnected and idle, and vibration requests do nothing.
// - One instance per pass of the shell, reached through Get(); keys held
//   across a restart are forgotten. Main thread only.

#include "core/input/InputEvent.h"
#include "core/input/InputReceiver.h"
#include "core/input/InputService.h"
#include "core/platform/Service.h"

#include <bitset>
#include <cstdint>
#include <vector>

// Mouse buttons as the window reports them.
enum EMouseButton : int
{
    MOUSE_LEFT = 0,
    MOUSE_RIGHT = 1,
    MOUSE_MIDDLE = 2,
    MOUSE_BUTTON_COUNT = 3
};

class CInputManager final : public IInputService
{
  public:
    static constexpr int kKeyCount = 512;
    static constexpr int kPadCount = 4;
    static constexpr int kPadButtons = 15;

    struct SPad
    {
        bool connected = false;
        float sticks[4] = {};
        uint16_t buttons = 0;
    };

    CInputManager();
    ~CInputManager() override;
    CInputManager(const CInputManager&) = delete;
    CInputManager& operator=(const CInputManager&) = delete;

    bool Init();
    void Shutdown();

    void AddReceiver(IInputReceiver* receiver) override;
    void RemoveReceiver(IInputReceiver* receiver) override;
    size_t GetReceiverCount() const;

    // Entry points of the window callbacks.
    void OnKeyDown(uint32_t code);
    void OnKeyUp(uint32_t code);
    void OnMousePress(int button);
    void OnMouseRelease(int button);
    void OnMouseMove(float x, float y);

    void Update(float dt);
    void SetScreenSize(int32_t width, int32_t height);
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }

    bool IsKeyDown(uint32_t code) const override { return code < kKeyCount && m_keys.test(code); }
    bool IsMouseButtonDown(int button) const;
    float GetMouseX() const { return m_mouseX; }
    float GetMouseY() const { return m_mouseY; }
    // Both pointers follow the mouse; refreshed at the end of Update.
    void GetPointerPosition(int index, float* x, float* y) const override;

    // Queues the connection event of pad 1..4 when connection events are on.
    void PostPadConnection(int pad, bool connected);
    void PostEvent(const SInputEvent& event);
    bool IsEventQueued(int32_t type) const;
    void SetNotifyConnectionEvents(bool notify) { m_notifyConnectionEvents = notify; }
    bool GetNotifyConnectionEvents() const { return m_notifyConnectionEvents; }

    const SPad& GetPad(int index) const { return m_pads[index >= 0 && index < kPadCount ? index : 0]; }
    void StartVibration(float onSeconds, float offSeconds);
    void StopVibration();

    // Whether an event is the binding of an action: keyboard bindings match key
    // events, mouse bindings match mouse-button events only when the caller
    // accepts them; pressed chooses between press and release events. Code 0
    // never matches.
    static bool MatchesAction(const SInputEvent& event, int action, bool acceptMouse, bool pressed);
    static bool MatchesActionPair(const SInputEvent& event, int primary, int secondary, bool acceptMouse,
                                  bool pressed);

    static CInputManager* Get() { return TService<CInputManager>::Get(); }
    // Creates and starts the process-wide instance, or returns the running one;
    // null when it cannot start.
    static CInputManager* Create();
    static void Destroy();

  private:
    void Dispatch(const SInputEvent& event);
    void DispatchPadButtons();

    std::vector<IInputReceiver*> m_receivers; // null: removed during a dispatch
    int m_dispatchDepth = 0;
    bool m_hasHoles = false;
    bool m_updating = false;

    float m_mouseX = 0.0f, m_mouseY = 0.0f;
    bool m_mouseHeld[MOUSE_BUTTON_COUNT] = {};
    bool m_pendingPressed[MOUSE_BUTTON_COUNT] = {};
    bool m_pendingReleased[MOUSE_BUTTON_COUNT] = {};
    std::bitset<kKeyCount> m_keys;

    SPad m_pads[kPadCount];
    bool m_padButtonsEnabled = false;
    uint16_t m_padButtons = 0;
    uint16_t m_padButtonsPrevious = 0;

    std::vector<SInputEvent> m_queue;
    std::vector<SInputEvent> m_dispatching; // the queue being dispatched; kept to reuse its memory
    float m_pointerX[2] = {}, m_pointerY[2] = {};
    bool m_notifyConnectionEvents = true;
    int32_t m_screenWidth = 0, m_screenHeight = 0;
};
