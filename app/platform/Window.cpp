/*
 * Opens one GLFW window with its GL context and routes GLFW's events to the shell. Open starts
 * GLFW, retrying while an X server resets, and then reads the primary monitor's modes and picks a
 * size with ChooseVideoMode. It then sets the context hints, creates the window, and only after
 * that records itself as s_current and installs the callbacks. The static GLFW callbacks look up
 * CWindow::Get() each time, so events reach the current window's SWindowCallbacks and are dropped
 * when none is open. GLFW errors are stored by OnGlfwError and consumed by TakeLastError into
 * failure messages. Close undoes everything and is called at the start of Open, on failure and by
 * the destructor.
 */
#include "app/platform/Window.h"

#include "app/platform/KeyTranslation.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

// Set only after a window is created and cleared by Close of the same object; Get() and every
// event callback go through it.
CWindow* CWindow::s_current = nullptr;

namespace
{
// The most monitor modes ListVideoModes reads from GLFW.
constexpr int kMaxVideoModes = 256;

// Holds the description of the last GLFW error until TakeLastError reads and clears it.
std::string s_lastError;

void OnGlfwError(int /*code*/, const char* description)
{
    s_lastError = description ? description : "unknown error";
}

std::string TakeLastError()
{
    // An empty string means GLFW reported nothing since the last read, but the message built by
    // the caller still needs a reason.
    std::string error = s_lastError.empty() ? "no reason given" : s_lastError;
    s_lastError.clear();
    return error;
}

bool Focused(GLFWwindow* window)
{
    CWindow* current = CWindow::Get();
    // Focus is read from the current CWindow, not from the GLFW window passed in, which only has
    // to be non-null.
    return current && current->HasFocus() && window != nullptr;
}

// Events reach the shell only while a window of ours is open.
const SWindowCallbacks& Callbacks()
{
    // Every slot of kNone is null, so each delivery through it is dropped.
    static const SWindowCallbacks kNone;
    CWindow* current = CWindow::Get();
    return current ? current->GetCallbacks() : kNone;
}

void OnSize(GLFWwindow* /*window*/, int width, int height)
{
    Callbacks().Size(width, height);
}

void OnKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/)
{
    // Held keys repeating are not new presses: the game sees one press and
    // one release per stroke.
    if (action == GLFW_REPEAT) return;
    int32_t code = TranslateWindowKey(key);
    // A negative translated code drops the key; a GLFW_RELEASE reaches the game as action 0.
    if (code >= 0) Callbacks().Key(code, action == GLFW_PRESS ? 1 : 0, Focused(window));
}

void OnMouseButton(GLFWwindow* window, int button, int action, int /*mods*/)
{
    // GLFW's button number is passed on unchanged.
    Callbacks().MouseButton(button, action == GLFW_PRESS ? 1 : 0, Focused(window));
}

void OnCursor(GLFWwindow* window, double x, double y)
{
    Callbacks().MouseMove(x, y, Focused(window));
}
// An X server with no other client (a virtual one, typically) resets when the
// previous pass's window system connection closes, and refuses connections
// for a moment while it does: the restart loop reconnects at once, so it
// tries again for up to half a second before giving up.
bool StartGlfw()
{
    const char* display = std::getenv("DISPLAY");
    // With DISPLAY unset there is no server to wait for, so there is one attempt; otherwise up to
    // 10 attempts, with a 50 ms sleep before each retry.
    const int attempts = display && *display ? 10 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (glfwInit()) return true;
    }
    return false;
}
} // namespace

bool CWindow::Open(const SWindowRequest& request, const SWindowCallbacks& callbacks, SWindowResult* result,
                   std::string* error)
{
    // A second Open, as the restart loop makes, first tears down the previous window and
    // terminates GLFW.
    Close();
    // Set before glfwInit so that errors raised during initialisation are captured too.
    glfwSetErrorCallback(OnGlfwError);
    if (!StartGlfw())
    {
        const char* display = std::getenv("DISPLAY");
        *error = "cannot start the window system (" + TakeLastError() + "; DISPLAY is " +
                 (display && *display ? "'" + std::string(display) + "'" : std::string("not set")) +
                 "). Run the game on a desktop session, or headless under 'xvfb-run -a'.";
        return false;
    }
    // From here on Close calls glfwTerminate, including on the failure path after
    // glfwCreateWindow.
    m_glfwStarted = true;
    ListVideoModes();

    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    // Without a primary monitor the desktop size stays 0 x 0, which ChooseVideoMode treats as
    // unknown.
    const GLFWvidmode* desktop = monitor ? glfwGetVideoMode(monitor) : nullptr;
    uint32_t desktopWidth = desktop ? static_cast<uint32_t>(desktop->width) : 0;
    uint32_t desktopHeight = desktop ? static_cast<uint32_t>(desktop->height) : 0;

    SVideoModeChoice choice = ChooseVideoMode(m_modes, request.width, request.height, request.fullscreen,
                                              desktopWidth, desktopHeight);
    const bool exactMatch = choice.found && choice.width == request.width && choice.height == request.height;
    // With exactSize set, a windowed 1000 x 700 request that no mode matches exactly drops the
    // mode choice: found becomes false, the index 0 and the size 1000 x 700.
    if (request.exactSize && !request.fullscreen && request.width > 0 && request.height > 0 && !exactMatch)
    {
        choice = SVideoModeChoice{};
        choice.width = request.width;
        choice.height = request.height;
    }
    // Fullscreen needs both a chosen mode and a monitor; otherwise the window opens windowed even
    // when fullscreen was requested.
    bool fullscreen = choice.found && request.fullscreen && monitor;

    glfwDefaultWindowHints();
    // Clamped before the cast so that a huge configured value cannot turn into a negative int.
    glfwWindowHint(GLFW_SAMPLES, static_cast<int>(std::min<uint32_t>(request.fsaa, 1024)));
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    // The renderer is fixed-function: the default (legacy) context is a
    // compatibility one.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);

    // The clamp keeps each uint32 size positive once cast to int.
    int width = static_cast<int>(std::min<uint32_t>(choice.width, 32768));
    int height = static_cast<int>(std::min<uint32_t>(choice.height, 32768));
    m_window = glfwCreateWindow(width, height, "Halcyra", fullscreen ? monitor : nullptr, nullptr);
    if (!m_window)
    {
        *error = "cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
                 (fullscreen ? " fullscreen" : " windowed") + " window with " + std::to_string(request.fsaa) +
                 " FSAA samples (" + TakeLastError() + ")";
        // Also terminates GLFW and resets the state, so a failed Open leaves no window and no
        // s_current.
        Close();
        return false;
    }
    glfwMakeContextCurrent(m_window);
    // Set only after creation succeeds, so the event callbacks never see a half-opened window.
    m_fullscreen = fullscreen;
    m_callbacks = callbacks;
    s_current = this;

    int actualWidth = 0, actualHeight = 0;
    // Reports the size the window system gave, which need not equal the width and height passed
    // in.
    glfwGetWindowSize(m_window, &actualWidth, &actualHeight);
    *result = SWindowResult{};
    result->width = static_cast<uint32_t>(std::max(actualWidth, 0));
    result->height = static_cast<uint32_t>(std::max(actualHeight, 0));
    result->fullscreen = fullscreen;
    result->modeIndex = choice.index;
    // With no mode chosen, the clamped size that was passed to glfwCreateWindow.
    result->modeWidth = choice.found ? choice.width : static_cast<uint32_t>(width);
    result->modeHeight = choice.found ? choice.height : static_cast<uint32_t>(height);
    result->desktopWidth = desktopWidth;
    result->desktopHeight = desktopHeight;

    glfwSetWindowTitle(m_window, "Halcyra");
    glfwSwapInterval(request.vsync ? 1 : 0);
    // Runs after m_callbacks and s_current are set, because the size it delivers and every later
    // event go through them.
    InstallCallbacks();
    // WINDOW ICON: the icon from the game's data, once an image loader exists.
    return true;
}

void CWindow::ListVideoModes()
{
    m_modes.clear();
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    int count = 0;
    const GLFWvidmode* modes = monitor ? glfwGetVideoModes(monitor, &count) : nullptr;
    if (!modes) return;
    count = std::min(count, kMaxVideoModes);
    // Keeps only 8-bit RGB modes of positive size, so a modeIndex refers to this filtered list and
    // not to GLFW's own.
    for (int i = 0; i < count; ++i)
        if (modes[i].redBits == 8 && modes[i].greenBits == 8 && modes[i].blueBits == 8 &&
            modes[i].width > 0 && modes[i].height > 0)
            m_modes.push_back(
                {static_cast<uint32_t>(modes[i].width), static_cast<uint32_t>(modes[i].height)});
}

void CWindow::InstallCallbacks()
{
    glfwSetWindowSizeCallback(m_window, OnSize);
    glfwSetKeyCallback(m_window, OnKey);
    glfwSetMouseButtonCallback(m_window, OnMouseButton);
    glfwSetCursorPosCallback(m_window, OnCursor);
    // The window system reports the size once when the callback is set; the
    // game relies on hearing it.
    int width = 0, height = 0;
    glfwGetWindowSize(m_window, &width, &height);
    m_callbacks.Size(width, height);
}

void CWindow::Close()
{
    if (m_window)
    {
        glfwDestroyWindow(m_window);
        m_window = nullptr;
    }
    if (s_current == this) s_current = nullptr;
    // Emptied so that no callback keeps a stale user pointer after the window is gone.
    m_callbacks = SWindowCallbacks{};
    if (m_glfwStarted)
    {
        glfwTerminate();
        m_glfwStarted = false;
    }
    m_fullscreen = false;
}

bool CWindow::IsOpen() const
{
    // False once the user has asked the window to close, even while Exists() is still true.
    return m_window && !glfwWindowShouldClose(m_window);
}

bool CWindow::HasFocus() const
{
    return IsOpen() && glfwGetWindowAttrib(m_window, GLFW_FOCUSED) &&
           !glfwGetWindowAttrib(m_window, GLFW_ICONIFIED);
}

void CWindow::SwapBuffers()
{
    if (!m_window) return;
    glfwSwapBuffers(m_window);
    // Polling after the swap is where the input callbacks run for the frame just presented.
    glfwPollEvents();
}

void CWindow::GetCursorPosition(double* x, double* y) const
{
    *x = *y = 0.0;
    // The zeros written first are what callers get when there is no window.
    if (m_window) glfwGetCursorPos(m_window, x, y);
}

void CWindow::SetCursorPosition(double x, double y)
{
    if (m_window) glfwSetCursorPos(m_window, x, y);
}

void CWindow::GetFramebufferSize(int* width, int* height) const
{
    *width = *height = 0;
    // Both values stay 0 without a window.
    if (m_window) glfwGetFramebufferSize(m_window, width, height);
}
