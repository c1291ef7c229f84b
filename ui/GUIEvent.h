#pragma once
// SGUIEvent and IGUIEventReceiver: buttons announce presses and releases as
// small events carrying a code and the control's name; the screens that
// registered with the GUI manager compare both. The default release code 2
// means a click.

#include <cstdint>
#include <string>

// Codes the buttons send unless told otherwise.
enum EGUIEventCode : int32_t
{
    GUI_EVENT_PRESSED = 1,
    GUI_EVENT_RELEASED = 2,
    // What the splash screen and the menus take as "the player clicked".
    GUI_EVENT_CLICK = 50
};

struct SGUIEvent
{
    int32_t code = 0;
    std::string name;
};

class IGUIEventReceiver
{
  public:
    virtual ~IGUIEventReceiver() = default;
    virtual void OnGUIEvent(const SGUIEvent& event) = 0;
};
