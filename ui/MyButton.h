#pragma once
// CMyButton: a clickable area that grows when hovered and pressed. It draws
// nothing itself: its children (label, background) inherit its scale.
//
//   state       target scale   transition   on entry
//   1 normal    1.0            0.3 s
//   2 hover     1.2            0.3 s        the manager's hover hook
//   3 pressed   1.1            0.1 s
//
// A left press over the button sends the press code; the release that
// follows sends the release code wherever the pointer is, so pressing,
// moving off and releasing still clicks.

#include "ui/Control.h"

#include <cstdint>

enum EButtonState : int32_t
{
    BUTTON_NONE = 0,
    BUTTON_NORMAL = 1,
    BUTTON_HOVER = 2,
    BUTTON_PRESSED = 3
};

class CMyButton : public CControl
{
  public:
    explicit CMyButton(CGUIManager* manager) : CControl(manager) {}

    bool Init() override;
    void Update(float dt) override;
    void Render(float dt) override;
    int32_t GetType() const override { return CONTROL_BUTTON; }
    bool OnInput(const SInputEvent& event) override;
    void OnVisibilityChanging(bool visible) override;
    virtual void OnPressed();
    virtual void OnReleased();

    void SetButtonState(int32_t state);
    int32_t GetButtonState() const { return m_state; }
    void SetPressCode(int32_t code) { m_pressCode = code; }
    void SetReleaseCode(int32_t code) { m_releaseCode = code; }
    int32_t GetReleaseCode() const { return m_releaseCode; }

  protected:
    ~CMyButton() override = default;

  private:
    static bool IsLeftPress(const SInputEvent& event);
    static bool IsLeftRelease(const SInputEvent& event);

    int32_t m_state = BUTTON_NONE;
    int32_t m_pressCode = 1;
    int32_t m_releaseCode = 2;
    float m_targetFactor = 1.0f;
    float m_transitionElapsed = 0.0f;
    float m_transitionDuration = 0.3f;
};
