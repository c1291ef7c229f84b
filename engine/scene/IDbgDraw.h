#pragma once
// IDbgDraw: the small drawing interface of diagnostics. Game code, the
// physics debug drawer and the engine's own statistics draw lines, rectangles,
// spheres and text through it without knowing the renderers behind it.
// Positions of the 2D operations are in virtual 2D pixels.

#include "core/math/Vector.h"
#include "engine/device/Color.h"

#include <cstdint>

namespace Engine
{
class IDbgDraw
{
  public:
    virtual ~IDbgDraw() = default;
    virtual void DrawLine2D(SVector3 from, SVector3 to, const SColor& color) = 0;
    virtual void DrawLine3D(SVector3 from, SVector3 to, const SColor& color) = 0;
    virtual void DrawRect(SVector3 topLeft, SVector3 bottomRight, const SColor& color) = 0;
    virtual void DrawRectAlpha(SVector3 topLeft, SVector3 bottomRight, const SColor& color) = 0;
    virtual void DrawText(SVector3 position, float size, const SColor& color, bool shadow,
                          const char* text) = 0;
    virtual void DrawSphere(SVector3 center, float radius, const SColor& color) = 0;
    virtual float GetVirtualViewportWidth() = 0;
    virtual float GetViewportWidth() = 0;
    virtual float GetViewportHeight() = 0;
};

// printf into a 1024-byte buffer, then DrawText.
void DrawTextFormat(IDbgDraw* draw, SVector3 position, float size, const SColor& color, bool shadow,
                    const char* format, ...) __attribute__((format(printf, 6, 7)));
} // namespace Engine
