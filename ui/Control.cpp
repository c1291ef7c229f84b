/*
 * Carries the layout, fade and tree rules of one GUI control. Each Update re-derives a visible
 * control's position and size from its centering, full-screen, fill-parent and anchor flags,
 * advances any fade, then recurses into the children. Render and OnInput walk the same
 * priority-sorted list and stop at hidden controls; OnInput also stops at disabled ones and at the
 * first child that takes the event. The find methods skip controls the manager has pending
 * deletion. Screen size comes from the manager, or from the reference size when there is none.
 */
#include "ui/Control.h"

#include "ui/GUIManager.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/DbgDraw.h"

#include <algorithm>

void CControl::SetColor(float r, float g, float b, float a)
{
    m_color = Engine::SColor{r, g, b, a};
}

// With alsoBase false, a later fade still moves towards the old base alpha and ends there.
void CControl::SetAlpha(float alpha, bool alsoBase)
{
    m_alpha = alpha;
    if (alsoBase) m_baseAlpha = alpha;
}

// Applied at once, and again in each Update while either flag is set.
void CControl::SetCentered(bool centered, float offsetX, float offsetY)
{
    m_centerX = m_centerY = centered;
    m_centerOffset = {offsetX, offsetY};
    UpdateCentering();
}

void CControl::SetCenteredX(bool centered, float offsetX)
{
    m_centerX = centered;
    m_centerOffset.x = offsetX;
    UpdateCentering();
}

// Takes effect only in Update, where x becomes the screen width minus the margin: a 1280-wide
// screen with margin 100 gives x = 1180.
void CControl::SetAnchorRight(bool anchor, float margin)
{
    m_anchorRight = anchor;
    m_rightMargin = margin;
}

void CControl::SetAnchorBottom(bool anchor, float margin)
{
    m_anchorBottom = anchor;
    m_bottomMargin = margin;
}

// The hook runs before m_visible changes, so an override still sees the old state through
// m_visible. It runs even when the value does not change.
void CControl::SetVisible(bool visible)
{
    OnVisibilityChanging(visible);
    m_visible = visible;
}

// Without a manager the reference size 720 x 576 stands in, so ScreenFactor is then 1.
float CControl::ScreenWidth() const
{
    return m_manager ? static_cast<float>(m_manager->GetScreenWidth()) : kReferenceWidth;
}

float CControl::ScreenHeight() const
{
    return m_manager ? static_cast<float>(m_manager->GetScreenHeight()) : kReferenceHeight;
}

// Height only: a 1080-high screen gives 1080 / 576 = 1.875, whatever its width.
float CControl::ScreenFactor() const
{
    return ScreenHeight() / kReferenceHeight;
}

// Inside a parent the control is centred on the parent's size. A parent 400 wide, a control 100
// wide and offset 10 with factor 1 give x = 150 + 10 = 160.
void CControl::UpdateCentering()
{
    float k = m_scaleWithScreen ? ScreenFactor() : 1.0f;
    if (m_parent)
    {
        if (m_centerX) m_position.x = (m_parent->m_size.x - m_size.x) * 0.5f + m_centerOffset.x * k;
        if (m_centerY) m_position.y = (m_parent->m_size.y - m_size.y) * 0.5f + m_centerOffset.y * k;
        return;
    }
    // Without a parent the screen stands in for it; the horizontal offset then
    // follows the screen's width.
    float kx = m_scaleWithScreen ? ScreenWidth() / kReferenceWidth : 1.0f;
    // On a 1280-wide screen the horizontal offset is scaled by 1280 / 720, about 1.78, while the
    // vertical one uses the height factor.
    if (m_centerX) m_position.x = (ScreenWidth() - m_size.x) * 0.5f + m_centerOffset.x * kx;
    if (m_centerY) m_position.y = (ScreenHeight() - m_size.y) * 0.5f + m_centerOffset.y * k;
}

// Progress d is elapsed over duration, clamped to 1. For example, 0.25 s into a 0.5 s fade-in
// gives half the base alpha.
void CControl::AdvanceFade(float dt)
{
    if (!m_fadingIn && !m_fadingOut) return;
    m_fadeElapsed += dt;
    // A fade of no length is over at once, even in a frame of no time.
    float d = m_fadeDuration > 0.0f ? std::min(m_fadeElapsed / m_fadeDuration, 1.0f) : 1.0f;
    if (m_fadingIn)
    {
        m_alpha = m_baseAlpha * d;
        m_scale = m_fadeScaleToo ? m_baseScale * d : m_baseScale;
        // Snaps to the base values at the end, so no rounding shortfall is left behind.
        if (d >= 1.0f)
        {
            m_fadingIn = false;
            m_alpha = m_baseAlpha;
            m_scale = m_baseScale;
        }
        return;
    }
    m_alpha = (1.0f - d) * m_baseAlpha;
    m_scale = m_fadeScaleToo ? (1.0f - d) * m_baseScale : m_baseScale;
    // The end goes through SetVisible, so OnVisibilityChanging sees the hide.
    if (d >= 1.0f)
    {
        m_fadingOut = false;
        m_alpha = 0.0f;
        m_scale = 0.0f;
        SetVisible(false);
    }
}

// Centering runs before the size flags, so it uses the size from before this frame's full-width,
// full-height or fill-parent change. Fill-parent overrides the full-screen sizes, and anchors
// override a centred position. A hidden control's layout and fade stay frozen until it is shown.
void CControl::Update(float dt)
{
    if (!IsVisible()) return;
    if (m_centerX || m_centerY) UpdateCentering();
    if (m_fullWidth) m_size.x = ScreenWidth();
    if (m_fullHeight) m_size.y = ScreenHeight();
    if (m_fillParent && m_parent) m_size = m_parent->m_size;
    if (m_anchorRight) m_position.x = ScreenWidth() - m_rightMargin;
    if (m_anchorBottom) m_position.y = ScreenHeight() - m_bottomMargin;
    AdvanceFade(dt);
    // By index: a child removed by what an update triggers shortens the list
    // under us; the manager keeps deleted controls alive until the pass ends.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->Update(dt);
}

// List order is ascending draw priority, so a higher priority draws later, on top.
void CControl::Render(float dt)
{
    if (!IsVisible()) return;
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->Render(dt);
}

// Draws only this control, hidden ones included: green when shown and enabled, orange when hidden,
// red when disabled.
void CControl::DebugRender()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (!engine || !engine->GetDbgDraw()) return;
    Engine::SColor color{0.0f, 1.0f, 0.0f, 1.0f};
    if (!IsVisible()) color = Engine::SColor{1.0f, 0.5f, 0.125f, 1.0f};
    else if (!IsEnabled()) color = Engine::SColor{1.0f, 0.0f, 0.0f, 1.0f};
    SVector2 p = GetAbsolutePosition();
    engine->GetDbgDraw()->DrawRect({p.x - m_size.x * 0.5f, p.y - m_size.y * 0.5f, 0.0f},
                                   {p.x + m_size.x * 0.5f, p.y + m_size.y * 0.5f, 0.0f}, color);
}

// Children are tried in ascending priority, and the first that returns true ends the search. The
// base control takes no input itself.
bool CControl::OnInput(const SInputEvent& event)
{
    if (!IsEnabled() || !IsVisible()) return false;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->OnInput(event)) return true;
    return false;
}

// Null and self are ignored. A child already in the list is not added twice, yet the list is still
// re-sorted, which is how a changed priority takes effect. stable_sort keeps the adding order
// among equal priorities.
void CControl::AddChild(CControl* child)
{
    if (!child || child == this) return;
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
    {
        // A control has one parent: moving it leaves the old parent's list.
        if (child->m_parent && child->m_parent != this) child->m_parent->RemoveChild(child);
        m_children.push_back(child);
        child->m_parent = this;
    }
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const CControl* a, const CControl* b) { return a->m_drawPriority < b->m_drawPriority; });
}

// The child is unlinked before OnChildRemoved runs, so the hook sees it parentless and out of the
// list. Passing a control that is not a child does nothing.
void CControl::RemoveChild(CControl* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    child->m_parent = nullptr;
    m_children.erase(it);
    OnChildRemoved(child);
}

// Children pending deletion are skipped, so a name can resolve to a later sibling. Needs a
// manager.
CControl* CControl::FindChild(const std::string& name) const
{
    for (CControl* child : m_children)
        if (child->m_name == name && !m_manager->IsPendingDelete(child)) return child;
    return nullptr;
}

// A child pending deletion is skipped together with its whole subtree.
CControl* CControl::FindDescendant(const std::string& name) const
{
    for (CControl* child : m_children)
    {
        if (m_manager->IsPendingDelete(child)) continue;
        if (child->m_name == name) return child;
        if (CControl* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

// Sums positions up the parent chain: a child at (10, 5) in a parent at (100, 50) in a root at (0,
// 0) gives (110, 55).
SVector2 CControl::GetAbsolutePosition() const
{
    SVector2 p = m_position;
    // Bounded walk: a parent loop built by hand must not hang the program.
    int depth = 0;
    for (const CControl* c = m_parent; c && depth < 4096; c = c->m_parent, ++depth) p = p + c->m_position;
    return p;
}

SVector2 CControl::GetCenter() const
{
    SVector2 p = GetAbsolutePosition();
    return {p.x + m_size.x * 0.5f, p.y + m_size.y * 0.5f};
}

// Without screen scaling, the box runs from the absolute position over the size, half-open, so the
// right and bottom edges miss. With it, the box is the size times ScreenFactor around GetCenter:
// 100 wide at factor 2 covers 100 to either side of the centre.
bool CControl::HitTest(SVector2 point) const
{
    if (!m_scaleWithScreen)
    {
        SVector2 p = GetAbsolutePosition();
        return p.x <= point.x && point.x < p.x + m_size.x && p.y <= point.y && point.y < p.y + m_size.y;
    }
    float k = ScreenFactor();
    float w = m_size.x * k, h = m_size.y * k;
    SVector2 c = GetCenter();
    return c.x - w * 0.5f <= point.x && point.x < c.x + w * 0.5f && c.y - h * 0.5f <= point.y &&
           point.y < c.y + h * 0.5f;
}

// Shows the control at once and restarts the fade in the whole subtree. Alpha and scale keep their
// values until the next Update sets them from d.
void CControl::FadeIn(float duration, bool scaleToo)
{
    SetVisible(true);
    m_fadingIn = true;
    m_fadingOut = false;
    m_fadeDuration = duration;
    m_fadeElapsed = 0.0f;
    m_fadeScaleToo = scaleToo;
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->FadeIn(duration, scaleToo);
}

// Does not hide anything now. Only visible children fade, so hidden ones stay as they are.
void CControl::FadeOut(float duration, bool scaleToo)
{
    m_fadingOut = true;
    m_fadingIn = false;
    m_fadeDuration = duration;
    m_fadeElapsed = 0.0f;
    m_fadeScaleToo = scaleToo;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->IsVisible()) m_children[i]->FadeOut(duration, scaleToo);
}

// Takes the parent's own scale, not its effective one. Scale 0.5 under a parent of 2 on a
// 1152-high screen gives 0.5 x 2 x 2 = 2.
float CControl::GetEffectiveScale() const
{
    float s = m_scale;
    if (m_inheritScale && m_parent) s *= m_parent->m_scale;
    if (m_scaleWithScreen) s *= ScreenFactor();
    return s;
}

// Alpha is multiplied by the parent's own alpha only, one level up.
Engine::SColor CControl::GetEffectiveColor() const
{
    Engine::SColor c = m_color;
    c.a = m_parent ? m_alpha * m_parent->m_alpha : m_alpha;
    return c;
}
