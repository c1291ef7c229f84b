/*
 * Turns 2D drawing requests into typed commands in a byte command buffer, storing rectangles as
 * centre, size and angle with colours packed to 32 bits. A command that names a texture or font
 * takes a reference on it only when the record succeeds. Reset walks a buffer to drop those
 * references before clearing it, so each reference lives as long as its command. Init allocates
 * two command buffers and, when an engine is present, a dynamic quad primitive buffer; Shutdown
 * resets and frees them. RectCorners turns a stored rectangle back into its four corners.
 */
#include "engine/draw2d/2DRenderer.h"
#include "engine/geometry/PrimitiveBuffer.h"

#include "engine/device/Engine.h"
#include "engine/textures/TextureManager.h"

#include <cmath>
#include <cstring>

namespace Engine
{
namespace
{
uint32_t Pack(const SColor& c)
{
    return PackColor(c.r, c.g, c.b, c.a);
}

uint32_t WideLength(const uint16_t* text)
{
    // Counts 16-bit units up to the first zero unit, not counting it.
    uint32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

SVector2 Middle(SVector2 a, SVector2 b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}
} // namespace

bool C2DRenderer::Init()
{
    Shutdown();
    // Both command buffers must allocate before the quad buffer is requested.
    bool ok = m_buffers[0].Allocate() && m_buffers[1].Allocate();
    // Quads go to the device through a per-frame primitive buffer (none
    // without an engine: such a renderer only records).
    if (ok && m_engine)
    {
        m_quads = m_engine->CreatePrimitiveBuffer(kVertexFormat, PRIM_QUADS, kQuadBufferSize, true);
        ok = m_quads != nullptr;
    }
    // On any failure, Shutdown undoes whatever did allocate and m_ok stays false.
    if (ok) m_glyphs.reserve(kGlyphReserve);
    if (!ok) Shutdown();
    m_ok = ok;
    return ok;
}

void C2DRenderer::Shutdown()
{
    // Recorded commands hold texture and font references, so each buffer is reset to release them
    // before its memory is freed.
    if (m_buffers[0].IsAllocated()) Reset(0);
    if (m_buffers[1].IsAllocated()) Reset(1);
    m_buffers[0].Free();
    m_buffers[1].Free();
    // The quad buffer came from the engine and goes back through it; without an engine none was
    // made.
    if (m_quads && m_engine) m_engine->DestroyBuffer(m_quads);
    m_quads = nullptr;
    m_ok = false;
}

CCommandBuffer2D& C2DRenderer::Current()
{
    // The engine always records into buffer 0.
    return m_buffers[0];
}

void C2DRenderer::AddTextureRef(int32_t texture)
{
    // -1 means no texture. With no engine or texture manager nothing is counted, which lets a
    // recording-only renderer work.
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (texture != -1 && textures) textures->AddRef(texture);
}

void C2DRenderer::ReleaseTextureRef(int32_t texture)
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (texture != -1 && textures) textures->Release(texture);
}

void C2DRenderer::AddLine(SVector2 from, SVector2 to, const SColor& color)
{
    S2DLine line{{from.x, from.y}, {to.x, to.y}, Pack(color)};
    Current().Record(CMD2D_LINE, 0, &line, sizeof line);
}

void C2DRenderer::RecordRect(uint32_t type, SVector2 center, SVector2 size, float angle, const SColor& color,
                             uint32_t source, uint32_t destination)
{
    S2DRect rect{{center.x, center.y}, {size.x, size.y}, angle, Pack(color), source, destination};
    Current().Record(type, 0, &rect, sizeof rect);
}

void C2DRenderer::AddRect(SVector2 topLeft, SVector2 bottomRight, const SColor& color)
{
    // Corners become centre and size. Example: topLeft (10, 20) and bottomRight (50, 40) record
    // centre (30, 30) and size (40, 20). Plain rects use source-alpha blending.
    RecordRect(CMD2D_RECT, Middle(topLeft, bottomRight), bottomRight - topLeft, 0, color, BLEND_SRC_ALPHA,
               BLEND_INV_SRC_ALPHA);
}

void C2DRenderer::AddRectRotated(SVector2 center, SVector2 size, float angle, const SColor& color)
{
    RecordRect(CMD2D_RECT, center, size, angle, color, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
}

void C2DRenderer::AddRectBlend(SVector2 topLeft, SVector2 bottomRight, const SColor& color, uint32_t source,
                               uint32_t destination)
{
    RecordRect(CMD2D_RECT_BLEND, Middle(topLeft, bottomRight), bottomRight - topLeft, 0, color, source,
               destination);
}

void C2DRenderer::AddRectBlendRotated(SVector2 center, SVector2 size, float angle, const SColor& color,
                                      uint32_t source, uint32_t destination)
{
    RecordRect(CMD2D_RECT_BLEND, center, size, angle, color, source, destination);
}

void C2DRenderer::RecordTexturedRect(SVector2 center, SVector2 size, float angle, int32_t texture,
                                     const SColor& color, bool flip, uint32_t source, uint32_t destination)
{
    S2DTexturedRect rect{{center.x, center.y}, {size.x, size.y}, angle,      texture,
                         Pack(color),          source,           destination};
    // The flip flag rides in the command header. The reference is taken only on a successful
    // record, so it pairs with exactly one release in Reset.
    if (Current().Record(CMD2D_TEXTURED_RECT, flip ? 1 : 0, &rect, sizeof rect)) AddTextureRef(texture);
}

void C2DRenderer::AddTexturedRectWindow(SVector2 center, SVector2 size, float angle, int32_t texture,
                                        const SColor& color, const S2DTextureWindow& window, uint32_t source,
                                        uint32_t destination)
{
    // A negative texture becomes an untextured blended rect, and the window is dropped.
    if (texture < 0)
    {
        RecordRect(CMD2D_RECT_BLEND, center, size, angle, color, source, destination);
        return;
    }
    // The rect must come first: Reset reads the texture by copying an S2DTexturedRect from the
    // start of either textured payload.
    struct SPayload
    {
        S2DTexturedRect rect;
        S2DTextureWindow window;
    } payload{{{center.x, center.y}, {size.x, size.y}, angle, texture, Pack(color), source, destination},
              window};
    if (Current().Record(CMD2D_TEXTURED_RECT_WINDOW, 0, &payload, sizeof payload)) AddTextureRef(texture);
}

void C2DRenderer::AddTexturedRect(SVector2 topLeft, SVector2 bottomRight, int32_t texture,
                                  const SColor& color, bool flip, uint32_t source, uint32_t destination)
{
    RecordTexturedRect(Middle(topLeft, bottomRight), bottomRight - topLeft, 0, texture, color, flip, source,
                       destination);
}

void C2DRenderer::AddTexturedRectRotated(SVector2 center, SVector2 size, float angle, int32_t texture,
                                         const SColor& color, bool flip, uint32_t source,
                                         uint32_t destination)
{
    RecordTexturedRect(center, size, angle, texture, color, flip, source, destination);
}

void C2DRenderer::RecordText(uint32_t type, int32_t alignment, SVector2 position, SVector2 scale, float angle,
                             const void* text, uint32_t count, uint32_t unitSize, int32_t font,
                             const SColor& color, bool shadow, const SColor& shadowColor,
                             SVector2 shadowOffset)
{
    S2DText payload{};
    payload.alignment = alignment;
    payload.position[0] = position.x;
    payload.position[1] = position.y;
    payload.scale[0] = scale.x;
    payload.scale[1] = scale.y;
    payload.angle = angle;
    payload.font = font;
    payload.color = Pack(color);
    payload.shadowOffset[0] = shadowOffset.x;
    payload.shadowOffset[1] = shadowOffset.y;
    // Without a shadow, the shadow colour is stored as 0.
    payload.shadowColor = shadow ? Pack(shadowColor) : 0;
    payload.shadow = shadow ? 1 : 0;
    payload.count = count;
    // A string too long to ever fit is dropped like any other full buffer.
    if (uint64_t(count) * unitSize >= CCommandBuffer2D::kSize) return;
    // The text follows the fixed payload as count units with no terminator. The font is referenced
    // only after a successful record.
    if (Current().Record(type, 0, &payload, sizeof payload, text, count * unitSize) && font != -1 && m_fonts)
        m_fonts->AddRef(font);
}

void C2DRenderer::AddText(int32_t alignment, SVector2 position, const char* text, int32_t font,
                          const SColor& color)
{
    AddTextEx(alignment, position, {1, 1}, 0, text, font, color, false, SColor(), {0, 0});
}

void C2DRenderer::AddTextEx(int32_t alignment, SVector2 position, SVector2 scale, float angle,
                            const char* text, int32_t font, const SColor& color, bool shadow,
                            const SColor& shadowColor, SVector2 shadowOffset)
{
    // A null string records an empty text command.
    if (!text) text = "";
    RecordText(CMD2D_TEXT, alignment, position, scale, angle, text, uint32_t(std::strlen(text)), 1, font,
               color, shadow, shadowColor, shadowOffset);
}

void C2DRenderer::AddWideText(int32_t alignment, SVector2 position, const uint16_t* text, int32_t font,
                              const SColor& color)
{
    AddWideTextEx(alignment, position, {1, 1}, 0, text, font, color, false, SColor(), {0, 0});
}

void C2DRenderer::AddWideTextEx(int32_t alignment, SVector2 position, SVector2 scale, float angle,
                                const uint16_t* text, int32_t font, const SColor& color, bool shadow,
                                const SColor& shadowColor, SVector2 shadowOffset)
{
    static const uint16_t empty[1] = {0};
    if (!text) text = empty;
    // Two bytes per unit: "Hi" gives count 2 and 4 bytes of text.
    RecordText(CMD2D_WIDE_TEXT, alignment, position, scale, angle, text, WideLength(text), 2, font, color,
               shadow, shadowColor, shadowOffset);
}

void C2DRenderer::PushViewport2D(const SViewport& viewport)
{
    S2DViewport v{viewport.x, viewport.y, viewport.width, viewport.height, viewport.minZ, viewport.maxZ};
    Current().Record(CMD2D_PUSH_VIEWPORT, 0, &v, sizeof v);
}

void C2DRenderer::PopViewport2D()
{
    Current().Record(CMD2D_POP_VIEWPORT, 0, nullptr, 0);
}

void C2DRenderer::Reset(int32_t bufferIndex)
{
    // Only the low bit chooses the buffer: index 2 resets buffer 0 and index 3 resets buffer 1.
    CCommandBuffer2D& buffer = m_buffers[bufferIndex & 1];
    buffer.ForEach(
        [&](const S2DCommandHeader& header, const uint8_t* payload, const uint8_t*, uint32_t)
        {
            if (header.type == CMD2D_TEXTURED_RECT || header.type == CMD2D_TEXTURED_RECT_WINDOW)
            {
                S2DTexturedRect rect;
                std::memcpy(&rect, payload, sizeof rect);
                ReleaseTextureRef(rect.texture);
            }
            else if (header.type == CMD2D_TEXT || header.type == CMD2D_WIDE_TEXT)
            {
                S2DText text;
                std::memcpy(&text, payload, sizeof text);
                if (text.font != -1 && m_fonts) m_fonts->Release(text.font);
            }
        });
    // Cleared last, because ForEach must still see the commands whose references it releases.
    buffer.Clear();
}

void C2DRenderer::RectCorners(const float center[2], const float size[2], float angleDegrees, SVector2 out[4])
{
    // Degrees become radians. a is half the width along the rotated x axis, and b is half the
    // height along the rotated y axis.
    float t = angleDegrees * 3.14159265358979f / 180.0f;
    SVector2 a = {std::cos(t) * size[0] / 2, std::sin(t) * size[0] / 2};
    SVector2 b = {-std::sin(t) * size[1] / 2, std::cos(t) * size[1] / 2};
    SVector2 c = {center[0], center[1]};
    // Example: angle 0, centre (30, 30) and size (40, 20) give a = (20, 0) and b = (0, 10), so the
    // corners are (10, 20), (50, 20), (50, 40) and (10, 40).
    out[0] = {c.x - a.x - b.x, c.y - a.y - b.y};
    out[1] = {c.x + a.x - b.x, c.y + a.y - b.y};
    out[2] = {c.x + a.x + b.x, c.y + a.y + b.y};
    out[3] = {c.x - a.x + b.x, c.y - a.y + b.y};
}
} // namespace Engine
