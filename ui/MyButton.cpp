/*
 * Drives a button's scale from its state and sends GUI events on clicks. SetButtonState picks the
 * target factor and duration and restarts the transition. Update switches between normal and hover
 * from the pointer and eases the scale. OnInput enters and leaves the pressed state and emits the
 * press and release codes through the manager.
 */
#include "ui/MyButton.h"

#include "ui/GUIManager.h"

#include "core/input/InputService.h"

#include <cmath>

bool CMyButton::Init()
{
    SetButtonState(BUTTON_NORMAL);
    return true;
}

void CMyButton::SetButtonState(int32_t state)
{
    // Entering the same state again still restarts the transition and, for hover, calls the hook
    // again.
    m_state = state;
    m_transitionElapsed = 0.0f;
    switch (state)
    {
    case BUTTON_HOVER:
        m_targetFactor = 1.2f;
        m_transitionDuration = 0.3f;
        if (m_manager) m_manager->OnButtonHover();
        break;
    case BUTTON_PRESSED:
        m_targetFactor = 1.1f;
        m_transitionDuration = 0.1f;
        break;
    default:
        m_targetFactor = 1.0f;
        m_transitionDuration = 0.3f;
        break;
    }
}

void CMyButton::Update(float dt)
{
    if (!IsVisible()) return;
    CControl::Update(dt);
    // The base update may have ended a fade-out and hidden the button.
    if (!IsVisible()) return;
    if (IsEnabled() && !m_fadingIn && !m_fadingOut)
    {
        SVector2 pointer{0.0f, 0.0f};
        if (IInputService* input = IInputService::Get()) input->GetPointerPosition(0, &pointer.x, &pointer.y);
        bool hit = HitTest(pointer);
        // Only normal and hover swap here, so a held press survives the pointer leaving the
        // button.
        if (hit && m_state == BUTTON_NORMAL) SetButtonState(BUTTON_HOVER);
        else if (!hit && m_state == BUTTON_HOVER) SetButtonState(BUTTON_NORMAL);
    }
    // Example: base 1, hover factor 1.2 over 0.3 s in 0.1 s steps: 1.0667, then 1.1556, then the
    // snap to 1.2.
    m_transitionElapsed += dt;
    float target = m_baseScale * m_targetFactor;
    if (m_transitionDuration <= m_transitionElapsed)
    {
        m_transitionElapsed = m_transitionDuration;
        m_scale = target;
    }
    else if (std::fabs(m_scale - target) > 0.00001f)
        // Eases towards the base scale times the factor, the value the end of
        // the transition snaps to, so a button of base scale 2 never shrinks
        // towards 1.2 while hovered.
        m_scale += (m_transitionElapsed / m_transitionDuration) * (target - m_scale);
}

void CMyButton::Render(float dt)
{
    CControl::Render(dt);
}

bool CMyButton::IsLeftPress(const SInputEvent& event)
{
    // Type 1 is the pad's accept button in the shell's numbering.
    return (event.type == INPUT_MOUSE_PRESSED && event.code == MOUSECODE_LEFT) ||
           (event.type == 1 && event.code == 1 && event.value == 0);
}

bool CMyButton::IsLeftRelease(const SInputEvent& event)
{
    return (event.type == INPUT_MOUSE_RELEASED && event.code == MOUSECODE_LEFT) ||
           (event.type == 2 && event.code == 1 && event.value == 0);
}

bool CMyButton::OnInput(const SInputEvent& event)
{
    if (!IsEnabled() || !IsVisible()) return false;
    bool handled = false;
    SVector2 pointer{0.0f, 0.0f};
    if (IInputService* input = IInputService::Get()) input->GetPointerPosition(0, &pointer.x, &pointer.y);
    if (HitTest(pointer) && IsLeftPress(event))
    {
        SetButtonState(BUTTON_PRESSED);
        OnPressed();
        handled = true;
    }
    if (m_state == BUTTON_PRESSED && IsLeftRelease(event))
    {
        SetButtonState(BUTTON_NORMAL);
        OnReleased();
        handled = true;
    }
    // Events not consumed here pass on to the base control.
    return handled || CControl::OnInput(event);
}

void CMyButton::OnVisibilityChanging(bool visible)
{
    // Only a change from hidden to shown resets, so a button hidden while hovered or pressed
    // reappears at normal size rather than enlarged.
    if (visible && !m_visible)
    {
        SetButtonState(BUTTON_NORMAL);
        m_scale = m_baseScale;
    }
}

void CMyButton::OnPressed()
{
    // The event carries the button's name, so receivers tell buttons apart by name; the codes
    // default to 1 and 2.
    if (m_manager) m_manager->SendGUIEvent(SGUIEvent{m_pressCode, m_name});
}

void CMyButton::OnReleased()
{
    if (m_manager) m_manager->SendGUIEvent(SGUIEvent{m_releaseCode, m_name});
}
