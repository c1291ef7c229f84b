// Vertex formats, client-side arrays and the screen-space quads.

#include "engine/device/Engine.h"

#include "engine/device/GLCalls.h"
#include "engine/device/GLMapping.h"

#include <algorithm>

namespace Engine
{
void CEngine::SetVertexFormat(uint32_t format)
{
    // Only flags that differ touch client state. Going from POSITION|COLOR to POSITION|NORMAL
    // gives changed = COLOR|NORMAL: the normal array is enabled, the colour array is disabled and
    // colour material is turned off. An unchanged format returns early, which keeps the texture
    // arrays and the dirty flag as they are.
    if (format == m_vertexFormat) return;
    uint32_t changed = format ^ m_vertexFormat;
    m_vertexFormat = format;
    auto toggle = [&](uint32_t flag, GLenum array)
    {
        if (!(changed & flag)) return;
        if (format & flag)
            HGL(glEnableClientState(array));
        else
            HGL(glDisableClientState(array));
    };
    toggle(VF_POSITION, GL_VERTEX_ARRAY);
    toggle(VF_NORMAL, GL_NORMAL_ARRAY);
    toggle(VF_COLOR, GL_COLOR_ARRAY);
    if (changed & VF_COLOR)
    {
        // Vertex colours feed the front ambient and diffuse material.
        if (format & VF_COLOR)
            HGL(glEnable(GL_COLOR_MATERIAL));
        else
            HGL(glDisable(GL_COLOR_MATERIAL));
    }
    // Any format change turns off every texture coordinate array. BindArrays or BindBufferArrays
    // enables them again unit by unit. The dirty flag makes DrawIndexed rebind.
    SetTexCoordArrayMask(0);
    m_arraysDirty = true;
}

void CEngine::SetTexCoordArrayMask(uint32_t mask)
{
    // Only units whose bit flips get a call, and the loop stops once no changed bit remains. Going
    // from 0b01 to 0b10 disables unit 0 and enables unit 1. Bits at or above m_fixedUnits are
    // dropped from changed without a GL call, yet the stored mask keeps them.
    uint32_t changed = mask ^ m_texCoordArrayMask;
    for (uint32_t unit = 0; unit < kTextureUnits && changed; ++unit)
    {
        uint32_t bit = 1u << unit;
        if (!(changed & bit)) continue;
        changed &= ~bit;
        if (unit >= m_fixedUnits) continue;
        SelectClientUnit(unit);
        if (mask & bit)
            HGL(glEnableClientState(GL_TEXTURE_COORD_ARRAY));
        else
            HGL(glDisableClientState(GL_TEXTURE_COORD_ARRAY));
    }
    m_texCoordArrayMask = mask;
}

void CEngine::BindArrays(const uint8_t* base, uint32_t format)
{
    // A negative offset means the attribute is absent. Every attribute shares the layout's stride,
    // because the vertices are interleaved. Enabling the arrays is left to SetVertexFormat.
    SVertexLayout layout = GetVertexLayout(format);
    GLsizei stride = GLsizei(layout.stride);
    if (layout.position >= 0) HGL(glVertexPointer(3, GL_FLOAT, stride, base + layout.position));
    if (layout.normal >= 0) HGL(glNormalPointer(GL_FLOAT, stride, base + layout.normal));
    if (layout.color >= 0) HGL(glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + layout.color));
    uint32_t mask = 0;
    uint32_t units = std::min(m_texGenCount, m_fixedUnits);
    for (uint32_t unit = 0; unit < units; ++unit)
    {
        uint32_t set = m_texGens[unit].sourceSet;
        if (set >= 4 || layout.texCoord[set] < 0) continue;
        SelectClientUnit(unit);
        HGL(glTexCoordPointer(2, GL_FLOAT, stride, base + layout.texCoord[set]));
        mask |= 1u << unit;
    }
    SetTexCoordArrayMask(mask);
    // The base is kept so the bound pointers can be told apart from buffer-backed ones.
    m_arraysBase = base;
}

void CEngine::DrawVertices(uint32_t primitive, const void* vertices, uint32_t vertexCount)
{
    // Nothing is drawn unless the current format has positions. The pointers are rebound on every
    // call, and the dirty flag makes the next indexed draw restore the buffer arrays.
    if (!vertices || vertexCount == 0 || !(m_vertexFormat & VF_POSITION)) return;
    BindArrays(static_cast<const uint8_t*>(vertices), m_vertexFormat);
    HGL(glDrawArrays(ToGLPrimitive(primitive), 0, GLsizei(vertexCount)));
    m_arraysDirty = true;
}

namespace
{
uint8_t ToByte(float value)
{
    // The value is clamped, scaled and rounded to the nearest byte. For example, 0.5 gives 127.5 +
    // 0.5 = 128, and -2 gives 0.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Corners in the order top-left, bottom-left, bottom-right, top-right: counter-
// clockwise on screen once the 2D projection turns y upward, so that culling
// of back faces keeps the quad.
void QuadCorners(const SVector3& topLeft, const SVector3& bottomRight, float z, float out[12])
{
    // With top-left (10,20) and bottom-right (110,70), the corners come out as (10,20), (10,70),
    // (110,70), (110,20), each followed by z.
    const float xs[4] = {topLeft.x, topLeft.x, bottomRight.x, bottomRight.x};
    const float ys[4] = {topLeft.y, bottomRight.y, bottomRight.y, topLeft.y};
    for (int i = 0; i < 4; ++i)
    {
        out[i * 3 + 0] = xs[i];
        out[i * 3 + 1] = ys[i];
        out[i * 3 + 2] = z;
    }
}

void QuadUVs(const SVector3& uvTopLeft, const SVector3& uvBottomRight, bool flipV, float out[8])
{
    // flipV swaps only the v of the top and bottom rows. With v running 0 to 1, flipping puts v =
    // 1 on the top corners and v = 0 on the bottom ones, while u stays put.
    float top = flipV ? uvBottomRight.y : uvTopLeft.y, bottom = flipV ? uvTopLeft.y : uvBottomRight.y;
    const float us[4] = {uvTopLeft.x, uvTopLeft.x, uvBottomRight.x, uvBottomRight.x};
    const float vs[4] = {top, bottom, bottom, top};
    for (int i = 0; i < 4; ++i)
    {
        out[i * 2 + 0] = us[i];
        out[i * 2 + 1] = vs[i];
    }
}
} // namespace

void CEngine::DrawQuad(uint32_t format, const float* positions, const float* uv0, const float* uv1,
                       const SColor& color)
{
    // One quad laid out in the format: position, colour, then the sets present.
    float vertices[4 * 8];
    // The scratch array holds 32 bytes per vertex, so the layout's stride must fit in it. The
    // position and colour are written without checking their offsets, so the format must contain
    // both. uv0 or uv1 may be non-null only when its set is in the format.
    SVertexLayout layout = GetVertexLayout(format);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(vertices);
    const uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    for (int i = 0; i < 4; ++i)
    {
        uint8_t* v = bytes + i * layout.stride;
        std::copy(positions + i * 3, positions + i * 3 + 3, reinterpret_cast<float*>(v + layout.position));
        std::copy(rgba, rgba + 4, v + layout.color);
        if (uv0) std::copy(uv0 + i * 2, uv0 + i * 2 + 2, reinterpret_cast<float*>(v + layout.texCoord[0]));
        if (uv1) std::copy(uv1 + i * 2, uv1 + i * 2 + 2, reinterpret_cast<float*>(v + layout.texCoord[1]));
    }
    // The format is set first because DrawVertices checks m_vertexFormat and BindArrays lays out
    // the pointers from it.
    SetVertexFormat(format);
    DrawVertices(PRIM_QUADS, vertices, 4);
}

namespace
{
// Screen quads draw unlit, without fog and with their own depth state; the
// previous values come back afterwards, in reverse order.
class CScreenQuadStates
{
  public:
    // Lighting, fog and depth are read before they are overwritten, so the destructor can put back
    // the caller's values.
    CScreenQuadStates(CEngine* engine, bool depthTest, bool depthWrite, uint32_t depthFunction) : m_engine(engine)
    {
        m_lighting = engine->GetLighting();
        m_fog = engine->GetFogEnabled();
        engine->SetLighting(false);
        engine->SetFogEnabled(false);
        m_depthTest = engine->GetDepthTest();
        m_depthWrite = engine->GetDepthWrite();
        m_depthFunction = engine->GetDepthFunction();
        engine->SetDepth(depthTest, depthWrite, depthFunction);
    }
    // The destructor runs as the draw function returns, after DrawQuad.
    ~CScreenQuadStates()
    {
        m_engine->SetDepth(m_depthTest, m_depthWrite, m_depthFunction);
        m_engine->SetLighting(m_lighting);
        m_engine->SetFogEnabled(m_fog);
    }
    CScreenQuadStates(const CScreenQuadStates&) = delete;
    CScreenQuadStates& operator=(const CScreenQuadStates&) = delete;

  private:
    CEngine* m_engine;
    bool m_lighting, m_fog, m_depthTest, m_depthWrite;
    uint32_t m_depthFunction;
};
} // namespace

void CEngine::DrawScreenQuadColor(const SVector3& topLeft, const SVector3& bottomRight, const SColor& color)
{
    // The world, view and projection stay as set here. Only lighting, fog and depth are restored
    // when the function returns.
    SetWorld(SMatrix::Identity());
    SetView(SMatrix::Identity());
    SetProjection(Get2DProjectionReal(), 1, 0.0f, 0.0f);
    // Depth test and write on with "always": the quad also resets depth to the far value.
    CScreenQuadStates states(this, true, true, DEPTH_ALWAYS);
    float positions[12];
    QuadCorners(topLeft, bottomRight, 0.99999f, positions);
    DrawQuad(VF_POSITION | VF_COLOR, positions, nullptr, nullptr, color);
}

void CEngine::DrawScreenQuadTextured(const SVector3& topLeft, const SVector3& bottomRight,
                                     const SVector3& uvTopLeft, const SVector3& uvBottomRight,
                                     const SColor& color, bool flipV)
{
    SetWorld(SMatrix::Identity());
    SetView(SMatrix::Identity());
    SetProjection(Get2DProjectionReal(), 1, 0.0f, 10.0f);
    // Textured quads turn off both depth test and depth write, so they neither hide behind
    // geometry nor change the depth buffer.
    CScreenQuadStates states(this, false, false, DEPTH_ALWAYS);
    float positions[12], uv[8];
    QuadCorners(topLeft, bottomRight, 0.0f, positions);
    QuadUVs(uvTopLeft, uvBottomRight, flipV, uv);
    DrawQuad(VF_POSITION | VF_COLOR | VF_TEXCOORD0, positions, uv, nullptr, color);
}

// Each coordinate set flips on its own flag. Which texture unit reads a set depends on that unit's
// generator sourceSet in BindArrays.
void CEngine::DrawScreenQuadTextured2(const SVector3& topLeft, const SVector3& bottomRight,
                                      const SVector3& uv0TopLeft, const SVector3& uv0BottomRight,
                                      const SVector3& uv1TopLeft, const SVector3& uv1BottomRight,
                                      const SColor& color, bool flipV0, bool flipV1)
{
    SetWorld(SMatrix::Identity());
    SetView(SMatrix::Identity());
    SetProjection(Get2DProjectionReal(), 1, 0.0f, 10.0f);
    CScreenQuadStates states(this, false, false, DEPTH_ALWAYS);
    float positions[12], uv0[8], uv1[8];
    QuadCorners(topLeft, bottomRight, 0.0f, positions);
    QuadUVs(uv0TopLeft, uv0BottomRight, flipV0, uv0);
    QuadUVs(uv1TopLeft, uv1BottomRight, flipV1, uv1);
    DrawQuad(VF_POSITION | VF_COLOR | VF_TEXCOORD0 | VF_TEXCOORD1, positions, uv0, uv1, color);
}
} // namespace Engine
