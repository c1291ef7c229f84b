#pragma once
// IInputReceiver: anything that wants the input event stream registers with
// the input manager. Every receiver sees every event, in registration order;
// the result is informative only (nothing stops the dispatch).

#include "core/input/InputEvent.h"

class IInputReceiver
{
  public:
    virtual ~IInputReceiver() = default;
    virtual bool OnInput(const SInputEvent& event) = 0;
};
