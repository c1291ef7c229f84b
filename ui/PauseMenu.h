#pragma once
// CPauseMenu: the screen a level opens when the player pauses, "InGameMenu"
// under the GUI root: the question whether to leave the level, the relics
// found and the play times (in total and in this level), over a dark band.
//
// The main mode owns one for the length of a level: Build when it starts,
// Remove (also on destruction) when it ends; every control goes through the
// GUI manager. The mode forwards its input and GUI events while the menu is
// open and reads the outcome from Update:
//
//   Esc pressed, or "no"   closes at the next Update
//   a pad disconnection    closes at once
//   "yes"                  closes and asks to leave the level
//
// The black hole behind the menu and the sound fades are the mode's.
// Main thread only.

#include "ui/GUIEvent.h"

#include "core/input/InputEvent.h"

#include <cstdint>

class CControl;
class CGUIManager;

enum EPauseOutcome : int32_t
{
    PAUSE_STAYS = 0,  // still open, or was not open
    PAUSE_CLOSED = 1, // back to play
    PAUSE_LEAVE = 2   // leave the level
};

class CPauseMenu
{
  public:
    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.3f;
    static constexpr int32_t kLeaveCode = 4;
    static constexpr int32_t kStayCode = 2;

    explicit CPauseMenu(CGUIManager* gui) : m_gui(gui) {}
    ~CPauseMenu() { Remove(); }
    CPauseMenu(const CPauseMenu&) = delete;
    CPauseMenu& operator=(const CPauseMenu&) = delete;

    void Build();
    void Remove();
    bool IsBuilt() const { return m_root != nullptr; }

    // Fills the relics ("%d/20", at most 20 of the mask's first twenty bits)
    // and the times, shows the cursor and fades the menu in.
    void Open(uint32_t treasureMask, int32_t totalSeconds, int32_t levelSeconds);
    // Hides the cursor and fades the menu out; nothing when it is not open.
    void Close();
    bool IsOpen() const { return m_open; }

    // True when the event was the menu's; every event still goes on to the
    // GUI (the mode passes it).
    bool OnInput(const SInputEvent& event);
    void OnGUIEvent(const SGUIEvent& event);
    // Carries out a pending close or leave; reports a close done at once
    // (a pad disconnection) too.
    EPauseOutcome Update();

  private:
    CControl* Find(const char* name) const;

    CGUIManager* m_gui;
    CControl* m_root = nullptr;
    bool m_open = false;
    bool m_closeRequest = false;
    bool m_leaveRequest = false;
    bool m_closedAtOnce = false;
};
