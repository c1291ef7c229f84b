#pragma once
// SWindowCallbacks: where the platform layer delivers what the window system
// reports. The shell fills it in and hands it to the window and to scripted
// input, so the layer below never calls up into the shell by name. Keys arrive
// in the game's numbering; action 1 is a press, 0 a release; focused says
// whether the window had the input focus. An empty slot drops its event.

#include <cstdint>

struct SWindowCallbacks
{
    void* user = nullptr;
    void (*size)(void* user, int width, int height) = nullptr;
    void (*key)(void* user, int32_t key, int action, bool focused) = nullptr;
    void (*mouseButton)(void* user, int button, int action, bool focused) = nullptr;
    void (*mouseMove)(void* user, double x, double y, bool focused) = nullptr;

    void Size(int width, int height) const
    {
        if (size) size(user, width, height);
    }
    void Key(int32_t code, int action, bool focused) const
    {
        if (key) key(user, code, action, focused);
    }
    void MouseButton(int button, int action, bool focused) const
    {
        if (mouseButton) mouseButton(user, button, action, focused);
    }
    void MouseMove(double x, double y, bool focused) const
    {
        if (mouseMove) mouseMove(user, x, y, focused);
    }
};
