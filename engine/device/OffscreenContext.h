#pragma once
// A GL context without a visible window, for the programs that need GL but
// no game window: the engine's tests, benchmarks and golden-image renders.
// It opens the X display (a virtual one under xvfb-run), creates an unmapped
// double-buffered RGBA window with 24 depth bits and a compatibility context,
// and makes it current. The X library is loaded at run time so that nothing
// beyond GL has to be linked; the display connection is opened once and kept
// for the life of the process.

#include <cstdint>
#include <string>

namespace Engine
{
class COffscreenContext
{
  public:
    COffscreenContext() = default;
    ~COffscreenContext();
    COffscreenContext(const COffscreenContext&) = delete;
    COffscreenContext& operator=(const COffscreenContext&) = delete;

    // False, with the reason in error, when there is no display or no
    // suitable visual.
    bool Create(uint32_t width, uint32_t height, std::string* error = nullptr);
    void Destroy();
    bool IsValid() const { return m_context != nullptr; }
    void SwapBuffers();

  private:
    void* m_x11 = nullptr;     // dlopen handle
    void* m_display = nullptr; // Display*
    unsigned long m_window = 0;
    unsigned long m_colormap = 0;
    void* m_context = nullptr; // GLXContext
};
} // namespace Engine
