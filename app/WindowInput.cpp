/*
 * Turns the window's size, key, mouse-button and mouse-move reports into engine resizes and
 * input-manager calls, and passes the input it handles to an optional recorder.
 * GetWindowInputCallbacks wraps the four handlers in capture-free lambdas, so the window and
 * scripted input both take the same path. The recorder pointer is file-wide state that
 * SetInputRecorder replaces; it is never owned or freed here.
 */
#include "app/WindowInput.h"

#include "app/input/InputManager.h"
#include "app/platform/ScriptedInput.h"
#include "app/platform/SystemCursor.h"
#include "engine/device/Engine.h"

#include <algorithm>

namespace
{
// Null means no recording. The handlers check it on every call, so it can be set or cleared
// between any two events.
CInputRecorder* s_recorder = nullptr;
} // namespace

void SetInputRecorder(CInputRecorder* recorder)
{
    s_recorder = recorder;
}

void HandleWindowSize(int width, int height)
{
    // Zero sizes are skipped, so the engine is never resized to nothing.
    if (width == 0 || height == 0) return;
    if (Engine::CEngine* engine = Engine::CEngine::Get())
        engine->Resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void HandleWindowKey(int32_t key, int action, bool focused)
{
    CInputManager* input = CInputManager::Get();
    if (!input || !focused || key < 0) return;
    // Only letters are folded: for example 'q' (113) becomes 'Q' (81), and all other codes pass
    // through unchanged.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    // Any action other than 1 counts as a release.
    const bool press = action == 1;
    if (s_recorder) s_recorder->RecordKey(key, press);
    if (press)
        input->OnKeyDown(static_cast<uint32_t>(key));
    else
        input->OnKeyUp(static_cast<uint32_t>(key));
}

void HandleWindowMouseButton(int button, int action, bool focused)
{
    CInputManager* input = CInputManager::Get();
    // This filter runs before the input-manager check. A valid button event is therefore recorded
    // even when no input manager exists yet.
    if (!focused || button < MOUSE_LEFT || button >= MOUSE_BUTTON_COUNT || (action != 0 && action != 1))
        return;
    if (s_recorder) s_recorder->RecordMouseButton(button, action == 1);
    if (!input) return;
    if (action == 1)
        input->OnMousePress(button);
    else
        input->OnMouseRelease(button);
}

void HandleWindowMousePosition(double x, double y, bool focused)
{
    CInputManager* input = CInputManager::Get();
    if (!input || !focused) return;
    // What the window reported is recorded: a replay goes through this clamp again.
    if (s_recorder) s_recorder->RecordMouseMove(x, y);
    if (Engine::CEngine* engine = Engine::CEngine::Get())
    {
        x = std::clamp(x, 0.0, static_cast<double>(engine->GetScreenWidth()));
        y = std::clamp(y, 0.0, static_cast<double>(engine->GetScreenHeight()));
        // Runs only when an engine exists. Without one, the raw position reaches the input manager
        // unclamped.
        MoveSystemCursorInFullscreen(x, y);
    }
    input->OnMouseMove(static_cast<float>(x), static_cast<float>(y));
}

SWindowCallbacks GetWindowInputCallbacks()
{
    // The handlers work on the process-wide input manager and engine: no user data.
    SWindowCallbacks callbacks;
    callbacks.size = [](void*, int width, int height) { HandleWindowSize(width, height); };
    callbacks.key = [](void*, int32_t key, int action, bool focused)
    { HandleWindowKey(key, action, focused); };
    callbacks.mouseButton = [](void*, int button, int action, bool focused)
    { HandleWindowMouseButton(button, action, focused); };
    callbacks.mouseMove = [](void*, double x, double y, bool focused)
    { HandleWindowMousePosition(x, y, focused); };
    return callbacks;
}
