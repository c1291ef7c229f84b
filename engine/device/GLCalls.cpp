#include "engine/device/GLCalls.h"

namespace Engine
{
uint64_t g_glCallCount = 0;
} // namespace Engine
