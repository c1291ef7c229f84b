#pragma once
// Engine::C2DRenderer: everything drawn in screen space. Game and GUI code
// record commands during the frame; Flush turns them into quads once per
// frame after the 3D scene, and Reset (at the end of the frame) lets go of
// the textures and fonts the commands hold.
//
// Contract:
// - Positions and sizes are virtual 2D pixels (y down), angles in degrees.
// - Recording copies into a preallocated buffer: a command that does not fit
//   is dropped silently. A recorded texture or font handle holds one reference
//   until Reset.
// - A text command whose font is gone draws nothing; a glyph page that failed
//   draws untextured.
// - Lines are drawn as GL lines and preset-blend rectangles like blended ones.

#include "engine/device/Color.h"
#include "engine/device/EngineManaged.h"
#include "engine/device/RenderTypes.h"
#include "engine/draw2d/CommandBuffer2D.h"
#include "engine/draw2d/Font.h"
#include "engine/draw2d/FontData.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CPrimitiveBuffer;
// One vertex of format 0x122: position, packed colour, texture set 0.
struct S2DVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(S2DVertex) == 24);

class C2DRenderer : public IEngineManaged
{
  public:
    static constexpr uint32_t kVertexFormat = VF_POSITION | VF_COLOR | VF_TEXCOORD0;
    static constexpr uint32_t kQuadBufferSize = 262144;
    static constexpr uint32_t kGlyphReserve = 1024;

    explicit C2DRenderer(CEngine* engine) : IEngineManaged(engine) {}
    ~C2DRenderer() override { Shutdown(); }

    bool Init();
    void Shutdown();
    bool IsOk() const { return m_ok; }
    // Fonts come from this manager (the engine's font manager).
    void SetFontManager(CFontManager* fonts) { m_fonts = fonts; }

    void AddLine(SVector2 from, SVector2 to, const SColor& color);
    void AddRect(SVector2 topLeft, SVector2 bottomRight, const SColor& color);
    void AddRectRotated(SVector2 center, SVector2 size, float angle, const SColor& color);
    void AddRectBlend(SVector2 topLeft, SVector2 bottomRight, const SColor& color, uint32_t source,
                      uint32_t destination);
    void AddRectBlendRotated(SVector2 center, SVector2 size, float angle, const SColor& color,
                             uint32_t source, uint32_t destination);
    void AddTexturedRect(SVector2 topLeft, SVector2 bottomRight, int32_t texture, const SColor& color,
                         bool flip, uint32_t source, uint32_t destination);
    void AddTexturedRectRotated(SVector2 center, SVector2 size, float angle, int32_t texture,
                                const SColor& color, bool flip, uint32_t source, uint32_t destination);
    // Shows only the window (u0, v0) .. (u1, v1) of the texture: atlas cells,
    // frames of animated pictures.
    void AddTexturedRectWindow(SVector2 center, SVector2 size, float angle, int32_t texture, const SColor& color,
                               const S2DTextureWindow& window, uint32_t source, uint32_t destination);
    void AddText(int32_t alignment, SVector2 position, const char* text, int32_t font, const SColor& color);
    void AddTextEx(int32_t alignment, SVector2 position, SVector2 scale, float angle, const char* text,
                   int32_t font, const SColor& color, bool shadow, const SColor& shadowColor,
                   SVector2 shadowOffset);
    void AddWideText(int32_t alignment, SVector2 position, const uint16_t* text, int32_t font,
                     const SColor& color);
    void AddWideTextEx(int32_t alignment, SVector2 position, SVector2 scale, float angle,
                       const uint16_t* text, int32_t font, const SColor& color, bool shadow,
                       const SColor& shadowColor, SVector2 shadowOffset);
    void PushViewport2D(const SViewport& viewport);
    void PopViewport2D();

    // Draws the current buffer (needs the device).
    void Flush();
    // Releases the references of the buffer's commands and empties it.
    void Reset(int32_t bufferIndex);

    const CCommandBuffer2D& GetBuffer(int32_t index) const { return m_buffers[index & 1]; }

    // The four corners of a (possibly rotated) rectangle: top-left, top-right,
    // bottom-right, bottom-left before rotation.
    static void RectCorners(const float center[2], const float size[2], float angleDegrees, SVector2 out[4]);

  private:
    CCommandBuffer2D& Current();
    void RecordText(uint32_t type, int32_t alignment, SVector2 position, SVector2 scale, float angle,
                    const void* text, uint32_t count, uint32_t unitSize, int32_t font, const SColor& color,
                    bool shadow, const SColor& shadowColor, SVector2 shadowOffset);
    void RecordRect(uint32_t type, SVector2 center, SVector2 size, float angle, const SColor& color,
                    uint32_t source, uint32_t destination);
    void RecordTexturedRect(SVector2 center, SVector2 size, float angle, int32_t texture, const SColor& color,
                            bool flip, uint32_t source, uint32_t destination);
    void AddTextureRef(int32_t texture);
    void ReleaseTextureRef(int32_t texture);

    // Flush steps (device side).
    void DrawRect(const S2DRect& rect, uint32_t materialType, int32_t texture, bool flipV,
                  const S2DTextureWindow* window = nullptr);
    void DrawLine(const S2DLine& line);
    void DrawText(uint32_t type, const S2DText& text, const uint8_t* characters);
    void Set2DProjection();

    bool m_ok = false;
    CCommandBuffer2D m_buffers[2];
    CFontManager* m_fonts = nullptr;
    std::vector<SGlyphQuad> m_glyphs;
    CPrimitiveBuffer* m_quads = nullptr; // dynamic, quads of kVertexFormat
};
} // namespace Engine
