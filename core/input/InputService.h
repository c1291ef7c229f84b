#pragma once
// IInputService: what the layers above the shell need of the input manager
// (the GUI, the game modes, the player): registering receivers and polling
// the keys and the pointers. The shell's input manager installs itself here
// while it runs; Get() is null outside that time, and callers test for it.
// Main thread only.

#include "core/input/InputReceiver.h"

#include <cstdint>

class IInputService
{
  public:
    virtual ~IInputService() = default;
    virtual void AddReceiver(IInputReceiver* receiver) = 0;
    virtual void RemoveReceiver(IInputReceiver* receiver) = 0;
    virtual bool IsKeyDown(uint32_t code) const = 0;
    // Pointer 0 and 1 both follow the mouse, in screen pixels.
    virtual void GetPointerPosition(int index, float* x, float* y) const = 0;

    static IInputService* Get();
    // For the input manager (and tests that stand in for it); null uninstalls.
    static void Install(IInputService* service);
};
