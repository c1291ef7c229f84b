#pragma once
// CWindow: the game's one window and its GL context, over GLFW.
//
// Open follows the request: the video-mode list (8-bit RGB modes of the
// primary monitor), the size choice of VideoMode.h, FSAA samples, 8-bit
// colour and alpha, 24-bit depth, no stencil, fullscreen or windowed, title
// "Halcyra", the swap interval from the vertical-sync flag, and the four
// input callbacks, which deliver to the SWindowCallbacks given to Open. It
// reports the obtained size and fullscreen flag and the video mode chosen. A
// failure leaves no window and says why in error.
//
// Close destroys the window and shuts GLFW down; a new Open may follow (the
// restart loop). One window per process, main thread only.

#include "app/platform/VideoMode.h"
#include "app/platform/WindowCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

// What the display settings ask of the window.
struct SWindowRequest
{
    uint32_t width = 0; // 0 x 0: the largest video mode that fits the desktop
    uint32_t height = 0;
    uint32_t fsaa = 0;
    bool fullscreen = true;
    bool vsync = true;
    // A windowed window takes the requested size as it is instead of a video
    // mode's (the --size option).
    bool exactSize = false;
};

// What Open obtained.
struct SWindowResult
{
    uint32_t width = 0; // of the window as created
    uint32_t height = 0;
    bool fullscreen = false;
    // The video mode chosen; with none chosen, index 0 and the size asked for.
    int32_t modeIndex = 0;
    uint32_t modeWidth = 0;
    uint32_t modeHeight = 0;
    // Of the primary monitor (0 x 0 when unknown): with the video modes, what
    // another size choice needs.
    uint32_t desktopWidth = 0;
    uint32_t desktopHeight = 0;
};

class CWindow
{
  public:
    CWindow() = default;
    ~CWindow() { Close(); }
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    bool Open(const SWindowRequest& request, const SWindowCallbacks& callbacks, SWindowResult* result,
              std::string* error);
    void Close();

    bool Exists() const { return m_window != nullptr; }
    // Not asked to close.
    bool IsOpen() const;
    // Open, focused and not iconified: the window receives input.
    bool HasFocus() const;
    bool IsFullscreen() const { return m_fullscreen; }
    const SWindowCallbacks& GetCallbacks() const { return m_callbacks; }

    // Presents the frame, then lets the window system deliver its events
    // (the input callbacks run here).
    void SwapBuffers();
    void GetCursorPosition(double* x, double* y) const;
    void SetCursorPosition(double x, double y);
    void GetFramebufferSize(int* width, int* height) const;

    const std::vector<SVideoMode>& GetVideoModes() const { return m_modes; }

    // The open window, or null.
    static CWindow* Get() { return s_current; }

  private:
    void ListVideoModes();
    void InstallCallbacks();

    GLFWwindow* m_window = nullptr;
    bool m_glfwStarted = false;
    bool m_fullscreen = false;
    SWindowCallbacks m_callbacks;
    std::vector<SVideoMode> m_modes;

    static CWindow* s_current;
};
