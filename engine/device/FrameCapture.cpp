#include "engine/device/FrameCapture.h"

#include "engine/device/GLCalls.h"

#include <algorithm>

namespace Engine
{
void ClearFrame(float red, float green, float blue, float alpha)
{
    HGL(glClearColor(red, green, blue, alpha));
    HGL(glClearDepth(1.0));
    HGL(glDepthMask(GL_TRUE));
    HGL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

bool ReadFrame(int width, int height, std::vector<uint8_t>& pixels)
{
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    pixels.resize(row * static_cast<size_t>(height));
    // Drop errors left by earlier calls so that the check below is about this read.
    for (int i = 0; i < 32 && HGL(glGetError()) != GL_NO_ERROR; ++i)
    {
    }
    HGL(glReadBuffer(GL_BACK));
    HGL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    HGL(glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
    if (HGL(glGetError()) != GL_NO_ERROR) return false;
    // GL hands rows bottom-up; image files want them top-down.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = pixels.data() + row * static_cast<size_t>(top);
        std::swap_ranges(a, a + row, pixels.data() + row * static_cast<size_t>(bottom));
    }
    return true;
}
} // namespace Engine
