// The device side of the 2D renderer: turning the recorded commands into
// quads and lines through the engine.

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/textures/TextureManager.h"

#include <cstring>

namespace Engine
{
namespace
{
// Material type indices handed to ApplyMaterialType for glyphs, textured rectangles and untextured
// 2D primitives; the last constant is a bit tested in the value GetTextureFlags returns.
constexpr uint32_t kMaterialText = 28;
constexpr uint32_t kMaterialTextured2D = 29;
constexpr uint32_t kMaterialColor2D = 30;
constexpr uint32_t kTextureCopiedFromBackBuffer = 2;

// Commands are read from the raw byte buffer with memcpy, so reading them does not depend on the
// buffer's alignment or on reinterpreting its bytes in place.
template <typename T> T Load(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// z is always 0; depth plays no part because Flush sets DEPTH_ALWAYS with depth writes off.
S2DVertex Vertex(SVector2 p, uint32_t color, float u, float v)
{
    return S2DVertex{p.x, p.y, 0, color, u, v};
}

// Apply and Restore are paired around every draw; both do nothing when the engine has no material
// types manager.
void ApplyMaterial(CEngine* engine, uint32_t type)
{
    if (CMaterialTypesManager* m = engine->GetMaterialTypesManager()) m->ApplyMaterialType(type, 0, 0, 1, 0);
}

void RestoreMaterial(CEngine* engine)
{
    if (CMaterialTypesManager* m = engine->GetMaterialTypesManager()) m->RestoreMaterialType();
}
} // namespace

// Flush calls this once at the start and again after every viewport push or pop.
void C2DRenderer::Set2DProjection()
{
    m_engine->SetProjection(m_engine->Get2DProjection(), 1, 0, 10);
}

// Draws one quad from the rectangle's four corners. Without a window, the top edge gets v = 1 and
// the bottom edge v = 0, and flipV swaps the two. With a window, u comes from u0/u1 and v from
// v0/v1, each turned into 1 - v when flipV is set. Blend and material are put back afterwards, so
// one rectangle's settings never carry over to the next command.
void C2DRenderer::DrawRect(const S2DRect& rect, uint32_t materialType, int32_t texture, bool flipV,
                           const S2DTextureWindow* window)
{
    ApplyMaterial(m_engine, materialType);
    uint32_t oldSource = m_engine->GetBlendSource(), oldDestination = m_engine->GetBlendDestination();
    // Flush has already set SRC_ALPHA / INV_SRC_ALPHA, so SetBlend is skipped for rectangles that
    // use that pair.
    if (rect.blendSource != BLEND_SRC_ALPHA || rect.blendDestination != BLEND_INV_SRC_ALPHA)
        m_engine->SetBlend(rect.blendSource, rect.blendDestination);
    SVector2 c[4];
    RectCorners(rect.center, rect.size, rect.angle, c);
    float top = flipV ? 0.0f : 1.0f, bottom = 1.0f - top, left = 0.0f, right = 1.0f;
    if (window)
    {
        left = window->u0, right = window->u1;
        top = flipV ? 1.0f - window->v0 : window->v0;
        bottom = flipV ? 1.0f - window->v1 : window->v1;
    }
    uint8_t* out = nullptr;
    // Asks for exactly one quad. Any other grant skips the draw, but the blend and material are
    // still restored below.
    if (m_quads->BeginBlock(1, 1, &out) == 1)
    {
        const S2DVertex quad[4] = {Vertex(c[0], rect.color, left, top), Vertex(c[1], rect.color, right, top),
                                   Vertex(c[2], rect.color, right, bottom), Vertex(c[3], rect.color, left, bottom)};
        std::memcpy(out, quad, sizeof quad);
        m_quads->EndBlock();
        // The texture is bound after the block is filled; -1 draws the quad untextured.
        m_engine->SetTexture(0, texture);
        m_quads->DrawBlock();
    }
    m_engine->SetBlend(oldSource, oldDestination);
    RestoreMaterial(m_engine);
}

// Lines skip the quad buffer and draw two vertices straight from the stack. The texture is
// unbound, and the blend is left as Flush set it.
void C2DRenderer::DrawLine(const S2DLine& line)
{
    ApplyMaterial(m_engine, kMaterialColor2D);
    S2DVertex v[2] = {Vertex({line.from[0], line.from[1]}, line.color, 0, 0),
                      Vertex({line.to[0], line.to[1]}, line.color, 0, 0)};
    m_engine->SetTexture(0, -1);
    m_engine->SetVertexFormat(kVertexFormat);
    m_engine->DrawVertices(PRIM_LINES, v, 2);
    RestoreMaterial(m_engine);
}

void C2DRenderer::DrawText(uint32_t type, const S2DText& text, const uint8_t* characters)
{
    // Nothing is drawn when there is no font manager, or when the handle no longer resolves to a
    // font.
    CFont* font = m_fonts ? m_fonts->Get(text.font) : nullptr;
    if (!font) return;
    // m_glyphs is a member vector that is reused between calls, so it is emptied before each
    // layout.
    m_glyphs.clear();
    SVector2 position{text.position[0], text.position[1]}, scale{text.scale[0], text.scale[1]};
    // The characters pointer is reinterpreted according to the command type; text.count counts
    // characters, not bytes.
    if (type == CMD2D_WIDE_TEXT)
        font->LayoutText(text.alignment, position, scale, text.angle,
                         reinterpret_cast<const uint16_t*>(characters), text.count, m_glyphs);
    else
        font->LayoutText(text.alignment, position, scale, text.angle,
                         reinterpret_cast<const char*>(characters), text.count, m_glyphs);
    bool shadow = text.shadow != 0;
    // The shadow offset scales with the text. For example, offset (1, 1) at scale (2, 2) shifts
    // the shadow 2 pixels right and down.
    SVector2 offset{text.shadowOffset[0] * scale.x, text.shadowOffset[1] * scale.y};
    ApplyMaterial(m_engine, kMaterialText);
    // With a shadow, each glyph uses two quads: the shadow first, then the glyph in front of it.
    const uint32_t passes = shadow ? 2 : 1;
    for (size_t start = 0; start < m_glyphs.size();)
    {
        // A run of glyphs on one page, in as many blocks as the buffer grants
        // (whole glyphs: a granule is one glyph's passes).
        int32_t texture = m_glyphs[start].texture;
        size_t end = start;
        // Only neighbouring glyphs are grouped. Pages a, b, a make three runs and three texture
        // binds.
        while (end < m_glyphs.size() && m_glyphs[end].texture == texture)
            ++end;
        m_engine->SetTexture(0, texture);
        for (size_t next = start; next < end;)
        {
            uint8_t* out = nullptr;
            // The granule is one glyph's passes, so grants come in whole glyphs. For example, 5
            // shadowed glyphs ask for 10 quads; a grant of 6 draws 3 glyphs, and the next block
            // asks for 4.
            const uint32_t granted = m_quads->BeginBlock(uint32_t(end - next) * passes, passes, &out);
            // A zero grant gives up on the rest of this run; the outer loop moves on to the next
            // page.
            if (granted == 0) break;
            S2DVertex* v = reinterpret_cast<S2DVertex*>(out);
            for (uint32_t i = 0; i < granted / passes; ++i, ++next)
            {
                const SGlyphQuad& q = m_glyphs[next];
                const SGlyph& g = *q.glyph;
                auto emit = [&](SVector2 shift, uint32_t color)
                {
                    // c0 is the glyph's corner, c1 is one step along edgeU, c2 one step along both
                    // edges, and c3 one step along edgeV only. The texture coordinates follow the
                    // same order.
                    SVector2 c0{q.corner.x + shift.x, q.corner.y + shift.y};
                    SVector2 c1{c0.x + q.edgeU.x, c0.y + q.edgeU.y};
                    SVector2 c2{c1.x + q.edgeV.x, c1.y + q.edgeV.y};
                    SVector2 c3{c0.x + q.edgeV.x, c0.y + q.edgeV.y};
                    *v++ = Vertex(c0, color, g.u0, g.v0);
                    *v++ = Vertex(c1, color, g.u1, g.v0);
                    *v++ = Vertex(c2, color, g.u1, g.v1);
                    *v++ = Vertex(c3, color, g.u0, g.v1);
                };
                if (shadow) emit(offset, text.shadowColor);
                emit({0, 0}, text.color);
            }
            m_quads->EndBlock();
            m_quads->DrawBlock();
        }
        start = end;
    }
    RestoreMaterial(m_engine);
}

// Replays only the Current buffer, in the order the commands were recorded. Every device state it
// changes is saved first and restored at the end, except texture stage 0, which is left unbound.
void C2DRenderer::Flush()
{
    // Returns before touching any device state when the renderer is not initialised or has no
    // engine.
    if (!m_ok || !m_engine) return;
    CEngine& e = *m_engine;
    uint32_t blendSource = e.GetBlendSource(), blendDestination = e.GetBlendDestination();
    bool depthTest = e.GetDepthTest(), depthWrite = e.GetDepthWrite();
    uint32_t depthFunction = e.GetDepthFunction(), cull = e.GetCull();
    bool lighting = e.GetLighting(), fog = e.GetFogEnabled(), wireframe = e.GetWireframe();
    SMatrix world = e.GetWorld(), view = e.GetView(), projection = e.GetProjection();
    int32_t kind = e.GetProjectionKind();
    float nearZ = e.GetNear(), farZ = e.GetFar();

    // This is the default blend that DrawRect compares against before changing anything.
    e.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    e.SetDepth(false, false, DEPTH_ALWAYS);
    // Screen y grows downward, which turns the quads' winding around: 2D
    // quads must not be culled, whichever way a rotation leaves them facing.
    e.SetCull(CULL_NONE);
    e.SetLighting(false);
    e.SetFogEnabled(false);
    e.SetWireframe(false);
    // Identity world and view matrices pass vertex positions straight through the 2D projection.
    e.SetWorld(SMatrix::Identity());
    e.SetView(SMatrix::Identity());
    Set2DProjection();

    CTextureManager* textures = e.GetTextureManager();
    // Recorded pushes and pops may not balance; the device's stack must.
    uint32_t pushed = 0;
    Current().ForEach(
        [&](const S2DCommandHeader& header, const uint8_t* payload, const uint8_t* tail, uint32_t)
        {
            switch (header.type)
            {
            case CMD2D_LINE:
                DrawLine(Load<S2DLine>(payload));
                break;
            case CMD2D_RECT:
            // The blend of a blended rectangle travels in its payload; DrawRect applies it.
            case CMD2D_RECT_BLEND:
                DrawRect(Load<S2DRect>(payload), kMaterialColor2D, -1, false);
                break;
            case CMD2D_TEXTURED_RECT:
            {
                S2DTexturedRect t = Load<S2DTexturedRect>(payload);
                bool copied =
                    textures && (textures->GetTextureFlags(t.texture) & kTextureCopiedFromBackBuffer);
                S2DRect rect{
                    {t.center[0], t.center[1]}, {t.size[0], t.size[1]}, t.angle, t.color, t.blendSource,
                    t.blendDestination};
                // The flip is the recorded flag XOR the copied-from-back-buffer bit. For example,
                // a flag of 1 on a copied texture gives flipV false.
                DrawRect(rect, kMaterialTextured2D, t.texture, (header.flag != 0) != copied);
                break;
            }
            case CMD2D_TEXTURED_RECT_WINDOW:
            {
                S2DTexturedRect t = Load<S2DTexturedRect>(payload);
                S2DTextureWindow window;
                // The window is stored directly behind the 36-byte textured-rectangle payload.
                std::memcpy(&window, payload + sizeof t, sizeof window);
                bool copied =
                    textures && (textures->GetTextureFlags(t.texture) & kTextureCopiedFromBackBuffer);
                S2DRect rect{
                    {t.center[0], t.center[1]}, {t.size[0], t.size[1]}, t.angle, t.color, t.blendSource,
                    t.blendDestination};
                // This variant ignores header.flag and flips only for textures copied from the
                // back buffer.
                DrawRect(rect, kMaterialTextured2D, t.texture, copied, &window);
                break;
            }
            case CMD2D_TEXT:
            case CMD2D_WIDE_TEXT:
                // tail points at the characters stored after the S2DText payload.
                DrawText(header.type, Load<S2DText>(payload), tail);
                break;
            case CMD2D_PUSH_VIEWPORT:
            {
                S2DViewport v = Load<S2DViewport>(payload);
                SViewport viewport;
                viewport.x = v.x, viewport.y = v.y, viewport.width = v.width, viewport.height = v.height;
                // The recorded nearZ and farZ become the device viewport's minZ and maxZ.
                viewport.minZ = v.nearZ, viewport.maxZ = v.farZ;
                e.PushViewport(viewport);
                ++pushed;
                Set2DProjection(); // the projection depends on the viewport
                break;
            }
            case CMD2D_POP_VIEWPORT:
                // A pop with no matching push from this Flush is ignored.
                if (pushed == 0) break;
                --pushed;
                e.PopViewport();
                Set2DProjection();
                break;
            default:
                break;
            }
        });

    // Pushes left unmatched at the end are popped here, so the device's viewport stack is back
    // where it was before Flush.
    for (; pushed > 0; --pushed)
        e.PopViewport();
    e.SetTexture(0, -1);
    e.SetBlend(blendSource, blendDestination);
    e.SetDepth(depthTest, depthWrite, depthFunction);
    e.SetCull(cull);
    e.SetLighting(lighting);
    e.SetFogEnabled(fog);
    e.SetWireframe(wireframe);
    e.SetWorld(world);
    e.SetView(view);
    // The projection is restored together with its saved kind and near/far values, not only the
    // matrix.
    e.SetProjection(projection, kind, nearZ, farZ);
}
} // namespace Engine
