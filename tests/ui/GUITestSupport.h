/*
 * Test doubles shared by the GUI tests. A fake input service installs itself for its own lifetime
 * and reports a pointer position the test sets. A probe control appends each update, render and
 * input it sees to a caller-owned log. A recorder keeps every GUI event it is sent. Events compare
 * equal by code and name alone.
 */
#pragma once
// A GUI manager with no engine behind it (a 720 x 576 screen, nothing drawn,
// no resources) and a pointer the test moves by hand.

#include "core/input/InputService.h"
#include "ui/Control.h"
#include "ui/GUIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CFakePointer final : public IInputService
{
  public:
    // The constructor installs this object and the destructor installs null, so the global input
    // service is this fake only while it lives; if two fakes overlap, the first to go leaves none
    // installed.
    CFakePointer() { IInputService::Install(this); }
    ~CFakePointer() override { IInputService::Install(nullptr); }
    void AddReceiver(IInputReceiver*) override {}
    void RemoveReceiver(IInputReceiver*) override {}
    bool IsKeyDown(uint32_t) const override { return false; }
    // The pointer index is ignored, and either output pointer may be null.
    void GetPointerPosition(int, float* x, float* y) const override
    {
        if (x) *x = px;
        if (y) *y = py;
    }
    void MoveTo(float x, float y) { px = x, py = y; }

    float px = 0.0f, py = 0.0f;
};

// A plain control that records what reaches it into a shared log.
class CProbeControl final : public CControl
{
  public:
    CProbeControl(CGUIManager* manager, std::vector<std::string>* log, bool consumes)
        : CControl(manager), m_log(log), m_consumes(consumes)
    {
    }
    void Update(float dt) override
    {
        if (IsVisible()) m_log->push_back("update " + GetName());
        CControl::Update(dt);
    }
    void Render(float dt) override
    {
        if (IsVisible()) m_log->push_back("render " + GetName());
        CControl::Render(dt);
    }
    // A hidden or disabled probe is skipped without logging; otherwise it logs the event, then
    // consumes it if built as consuming and leaves the decision to the base control if not.
    bool OnInput(const SInputEvent& event) override
    {
        if (!IsVisible() || !IsEnabled()) return false;
        m_log->push_back("input " + GetName());
        return m_consumes || CControl::OnInput(event);
    }

  private:
    std::vector<std::string>* m_log;
    bool m_consumes;
};

class CGUIRecorder final : public IGUIEventReceiver
{
  public:
    void OnGUIEvent(const SGUIEvent& event) override { events.push_back(event); }
    std::vector<SGUIEvent> events;
};

inline bool operator==(const SGUIEvent& a, const SGUIEvent& b)
{
    return a.code == b.code && a.name == b.name;
}
