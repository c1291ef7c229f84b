/*
 * Formats printf-style text and hands it to the debug draw, doing nothing for a null draw or
 * format.
 */
#include "engine/scene/IDbgDraw.h"

#include <cstdarg>
#include <cstdio>

namespace Engine
{
void DrawTextFormat(IDbgDraw* draw, SVector3 position, float size, const SColor& color, bool shadow,
                    const char* format, ...)
{
    if (!draw || !format) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer output is truncated to 1023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    draw->DrawText(position, size, color, shadow, buffer);
}
} // namespace Engine
