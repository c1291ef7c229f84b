#pragma once
// CControl: one node of the retained GUI tree, and the plain container kind.
//
// Contract:
// - Every control belongs to the CGUIManager that created (or adopted) it and
//   is destroyed only through the manager (DeleteControl, DeleteControlTree or
//   the manager's own end): the destructor is not public. Parent and children
//   links own nothing.
// - Positions are relative to the parent, in screen pixels with y down. The
//   children are kept in ascending draw priority; the order among equal
//   priorities is the order of adding, and a priority changed later takes
//   effect the next time a child is added.
// - A hidden control hides its whole subtree from update, drawing and input;
//   a disabled one takes no input for its subtree.
// - Fades move alpha (and optionally scale) towards the base values; a
//   finished fade-out leaves the control hidden with alpha and scale 0.
// Main thread only.

#include "core/input/InputEvent.h"
#include "core/math/Vector.h"
#include "engine/device/Color.h"

#include <cstdint>
#include <string>
#include <vector>

class CGUIManager;
using Math::SVector2;

// The kinds CGUIManager::CreateControl takes and GetType returns.
enum EControlKind : int32_t
{
    CONTROL_PLAIN = 1,
    CONTROL_BUTTON = 2,
    CONTROL_LABEL = 3,
    CONTROL_BITMAP = 4,
    CONTROL_DIALOG = 5
};

class CControl
{
    friend class CGUIManager;

  public:
    // The reference screen height (and width) that scale-with-screen
    // controls are laid out for.
    static constexpr float kReferenceHeight = 576.0f;
    static constexpr float kReferenceWidth = 720.0f;

    explicit CControl(CGUIManager* manager) : m_manager(manager) {}
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    virtual bool Init() { return true; }
    virtual void Clear() {}
    virtual void Update(float dt);
    virtual void Render(float dt);
    virtual void DebugRender();
    virtual int32_t GetType() const { return CONTROL_PLAIN; }
    virtual bool OnInput(const SInputEvent& event);
    virtual bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    virtual void OnVisibilityChanging(bool /*visible*/) {}
    virtual bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool GetInheritScale() const { return m_inheritScale; }
    virtual void SetInheritScale(bool inherit) { m_inheritScale = inherit; }

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetPosition(float x, float y) { m_position = {x, y}; }
    SVector2 GetPosition() const { return m_position; }
    void SetSize(float width, float height) { m_size = {width, height}; }
    SVector2 GetSize() const { return m_size; }
    void SetScale(float scale) { m_scale = m_baseScale = scale; }
    float GetScale() const { return m_scale; }
    float GetBaseScale() const { return m_baseScale; }
    void SetColor(float r, float g, float b, float a);
    const Engine::SColor& GetColor() const { return m_color; }
    void SetAlpha(float alpha, bool alsoBase);
    float GetAlpha() const { return m_alpha; }
    float GetBaseAlpha() const { return m_baseAlpha; }
    void SetDrawPriority(int32_t priority) { m_drawPriority = priority; }
    int32_t GetDrawPriority() const { return m_drawPriority; }
    void SetCentered(bool centered, float offsetX, float offsetY);
    void SetCenteredX(bool centered, float offsetX);
    void SetFullScreen(bool full) { m_fullWidth = m_fullHeight = full; }
    void SetFullWidth(bool full) { m_fullWidth = full; }
    void SetFillParent(bool fill) { m_fillParent = fill; }
    void SetAnchorRight(bool anchor, float margin);
    void SetAnchorBottom(bool anchor, float margin);
    void SetScaleWithScreen(bool scale) { m_scaleWithScreen = scale; }
    bool GetScaleWithScreen() const { return m_scaleWithScreen; }

    void AddChild(CControl* child);
    void RemoveChild(CControl* child);
    // The first direct child of that exact name, or null.
    CControl* FindChild(const std::string& name) const;
    // The first control of that name in this subtree, this control excluded,
    // depth first in list order; null when there is none.
    CControl* FindDescendant(const std::string& name) const;
    CControl* GetParent() const { return m_parent; }
    const std::vector<CControl*>& GetChildren() const { return m_children; }

    SVector2 GetAbsolutePosition() const;
    SVector2 GetCenter() const;
    bool HitTest(SVector2 point) const;
    void UpdateCentering();

    void FadeIn(float duration, bool scaleToo);
    void FadeOut(float duration, bool scaleToo);
    bool IsFadingIn() const { return m_fadingIn; }
    bool IsFadingOut() const { return m_fadingOut; }

    CGUIManager* GetManager() const { return m_manager; }

  protected:
    virtual ~CControl() = default;
    // A direct child has just been unlinked (moved elsewhere or on its way
    // to deletion): a control that keeps pointers to its children forgets it.
    virtual void OnChildRemoved(CControl* /*child*/) {}

    // The scale and colour the control draws with (its own, its parent's
    // alpha and scale, and the screen factor).
    float GetEffectiveScale() const;
    Engine::SColor GetEffectiveColor() const;
    float ScreenFactor() const;
    float ScreenWidth() const;
    float ScreenHeight() const;

    CGUIManager* m_manager;
    std::string m_name;
    CControl* m_parent = nullptr;
    std::vector<CControl*> m_children;
    SVector2 m_position{0.0f, 0.0f};
    SVector2 m_size{0.0f, 0.0f};
    float m_rightMargin = 0.0f, m_bottomMargin = 0.0f;
    bool m_anchorRight = false, m_anchorBottom = false;
    float m_scale = 1.0f;
    float m_baseScale = 1.0f;
    bool m_centerX = false, m_centerY = false;
    SVector2 m_centerOffset{0.0f, 0.0f};
    bool m_fillParent = false;
    bool m_fullWidth = false, m_fullHeight = false;
    bool m_scaleWithScreen = false;
    Engine::SColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_alpha = 1.0f;
    float m_baseAlpha = 1.0f;
    bool m_fadingIn = false, m_fadingOut = false;
    float m_fadeDuration = 0.0f, m_fadeElapsed = 0.0f;
    bool m_fadeScaleToo = true;
    bool m_inheritScale = true;
    bool m_visible = true;
    bool m_enabled = true;
    int32_t m_drawPriority = 1;

  private:
    void AdvanceFade(float dt);
};
