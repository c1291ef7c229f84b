#pragma once
// CWindow: the game's one window and its GL context, over GLFW.
//
// Open follows the display settings: the video-mode list (8-bit RGB modes of
// the primary monitor), the size choice of VideoMode.h, FSAA samples, 8-bit
// colour and alpha, 24-bit depth, no stencil, fullscreen or windowed, title
// "Halcyra", the swap interval from the vertical-sync flag, and the four
// input callbacks (WindowInput.h). It writes the obtained size and fullscreen
// flag back into the settings and records what the settings writer needs
// (GetWindowGlobals). A failure leaves no window and says why in error.
//
// Close destroys the window and shuts GLFW down; a new Open may follow (the
// restart loop). One window per process, main thread only.

#include "app/platform/VideoMode.h"

#include <string>
#include <vector>

struct GLFWwindow;
struct SSystemSettings;

class CWindow
{
  public:
    CWindow() = default;
    ~CWindow() { Close(); }
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // exactSize: a windowed window takes the configured size as it is
    // instead of a video mode's (the --size option).
    bool Open(SSystemSettings& settings, bool exactSize, std::string* error);
    void Close();

    bool Exists() const { return m_window != nullptr; }
    // Not asked to close.
    bool IsOpen() const;
    // Open, focused and not iconified: the window receives input.
    bool HasFocus() const;
    bool IsFullscreen() const { return m_fullscreen; }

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
    std::vector<SVideoMode> m_modes;

    static CWindow* s_current;
};
