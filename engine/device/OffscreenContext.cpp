/*
 * Creates and tears down a GLX context bound to an unmapped X window. The class keeps only the
 * dlopen handle, so the Xlib entry points are resolved by name into an SX11 table each time they
 * are needed. Create starts with Destroy, reuses the process-wide display, chooses a visual,
 * builds colormap, window and context in that order and binds them. Destroy releases them in
 * reverse.
 */
#include "engine/device/OffscreenContext.h"

#include <GL/glx.h>
#include <dlfcn.h>

namespace Engine
{
namespace
{
struct SX11
{
    Display* (*OpenDisplay)(const char*);
    int (*CloseDisplay)(Display*);
    Window (*CreateWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                           unsigned long, XSetWindowAttributes*);
    int (*DestroyWindow)(Display*, Window);
    Colormap (*CreateColormap)(Display*, Window, Visual*, int);
    int (*FreeColormap)(Display*, Colormap);
    int (*Free)(void*);
    int (*Sync)(Display*, Bool);
};

bool LoadX11(void* library, SX11& x)
{
    auto get = [&](const char* name) { return dlsym(library, name); };
    x.OpenDisplay = reinterpret_cast<decltype(x.OpenDisplay)>(get("XOpenDisplay"));
    x.CloseDisplay = reinterpret_cast<decltype(x.CloseDisplay)>(get("XCloseDisplay"));
    x.CreateWindow = reinterpret_cast<decltype(x.CreateWindow)>(get("XCreateWindow"));
    x.DestroyWindow = reinterpret_cast<decltype(x.DestroyWindow)>(get("XDestroyWindow"));
    x.CreateColormap = reinterpret_cast<decltype(x.CreateColormap)>(get("XCreateColormap"));
    x.FreeColormap = reinterpret_cast<decltype(x.FreeColormap)>(get("XFreeColormap"));
    x.Free = reinterpret_cast<decltype(x.Free)>(get("XFree"));
    x.Sync = reinterpret_cast<decltype(x.Sync)>(get("XSync"));
    // True only when every symbol resolved; one missing symbol makes the whole table unusable.
    return x.OpenDisplay && x.CloseDisplay && x.CreateWindow && x.DestroyWindow && x.CreateColormap &&
           x.FreeColormap && x.Free && x.Sync;
}

// One connection for the whole process, never closed: closing the last one
// unloads the GL driver, and every context after it would load it again.
Display* SharedDisplay(const SX11& x)
{
    // The function-local static is initialised on the first call only. Every later call returns
    // that first result, null included, and ignores the table passed in.
    static Display* display = x.OpenDisplay(nullptr);
    return display;
}

bool Fail(std::string* error, const char* message)
{
    if (error) *error = message;
    return false;
}
} // namespace

COffscreenContext::~COffscreenContext()
{
    Destroy();
}

bool COffscreenContext::Create(uint32_t width, uint32_t height, std::string* error)
{
    Destroy();
    m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    SX11 x;
    if (!m_x11 || !LoadX11(m_x11, x)) return Fail(error, "cannot load libX11.so.6");
    Display* display = SharedDisplay(x);
    // Only a failed open is detected here; a display that opened stays shared and is never closed
    // by this class.
    if (!display) return Fail(error, "cannot open the X display (run under xvfb-run)");
    m_display = display;
    // A zero-terminated GLX list of name and minimum-size pairs; GLX_RGBA and GLX_DOUBLEBUFFER
    // stand alone.
    int attributes[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE,
        8,        GLX_DEPTH_SIZE,   24,           None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) return Fail(error, "no double-buffered RGBA visual with 24 depth bits");
    Window root = RootWindow(display, visual->screen);
    m_colormap = x.CreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = m_colormap;
    // The window is never mapped. It only gives the context a drawable with the visual's depth,
    // and that depth needs a colormap for the same visual.
    m_window = x.CreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                              visual->visual, CWColormap, &windowAttributes);
    m_context = glXCreateContext(display, visual, nullptr, True);
    // Freed only after glXCreateContext, which reads the visual.
    x.Free(visual);
    // A failure here calls Destroy, which releases the window and colormap just made. Earlier
    // failures leave the handle and display set for the next Destroy or for the destructor.
    if (!m_context || !glXMakeCurrent(display, m_window, static_cast<GLXContext>(m_context)))
    {
        Destroy();
        return Fail(error, "cannot create or bind a GL context");
    }
    return true;
}

void COffscreenContext::SwapBuffers()
{
    if (m_context) glXSwapBuffers(static_cast<Display*>(m_display), m_window);
}

void COffscreenContext::Destroy()
{
    SX11 x;
    // The table is not stored, so it is resolved again from the kept handle. Without it the window
    // and colormap are not freed, but the fields are still reset.
    bool haveX = m_x11 && LoadX11(m_x11, x);
    Display* display = static_cast<Display*>(m_display);
    if (display && m_context)
    {
        // Unbound first, so the destroyed context is not left current on this thread.
        glXMakeCurrent(display, None, nullptr);
        glXDestroyContext(display, static_cast<GLXContext>(m_context));
    }
    m_context = nullptr;
    if (haveX && display)
    {
        if (m_window) x.DestroyWindow(display, m_window);
        if (m_colormap) x.FreeColormap(display, m_colormap);
        // XSync makes the server process the destroy and free requests before the handles are
        // forgotten.
        x.Sync(display, False);
    }
    m_window = m_colormap = 0;
    m_display = nullptr;
    // The library stays loaded: GL's own X connection code may still refer to it.
    m_x11 = nullptr;
}
} // namespace Engine
