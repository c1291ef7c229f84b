#pragma once
// What the window's callbacks do with what the window system reports. The
// window (app/platform/Window.cpp) reaches these through the callbacks below,
// with keys already in the game's numbering; scripted input enters here too,
// as if the window had focus.
//
// - Size: resizes the engine once it exists (both values non-zero).
// - Key: ignored without an input manager or without focus; codes below 256
//   are upper-cased; action 1 is a press, anything else a release.
// - Mouse button: ignored without focus; buttons 0, 1, 2 (left, right, middle)
//   are pressed with action 1 and released with action 0; others are ignored.
// - Mouse position: ignored without an input manager or without focus. Once
//   the engine exists the point is clamped to [0, screen width] x [0, screen
//   height] and, in fullscreen, the system cursor is moved onto it
//   (SystemCursor.h); then it is handed to the input manager.
// Everything that reaches the input manager is also given to the recorder,
// when one is set.

#include "app/platform/WindowCallbacks.h"

#include <cstdint>

class CInputRecorder;

void HandleWindowSize(int width, int height);
void HandleWindowKey(int32_t key, int action, bool focused);
void HandleWindowMouseButton(int button, int action, bool focused);
void HandleWindowMousePosition(double x, double y, bool focused);

// The four functions above, for the window and scripted input.
SWindowCallbacks GetWindowInputCallbacks();

// Not owned; null stops recording.
void SetInputRecorder(CInputRecorder* recorder);
