// Matrices, the 2D projections and the texture-coordinate generators.

#include "engine/device/Engine.h"

#include "engine/device/GLCalls.h"

#include <cmath>

namespace Engine
{
// GL receives the handedness matrix times the cached model-view, and the cache itself never
// includes the handedness.
void CEngine::SendModelView()
{
    SetMatrixMode(GL_MODELVIEW);
    SMatrix toGL = GetHandedness() * m_modelView;
    HGL(glLoadMatrixf(toGL.m));
}

// A change in the matrix, kind, near or far reloads GL's projection and resends every fog
// parameter. The matrix mode is left at projection.
void CEngine::SetProjection(const SMatrix& projection, int32_t kind, float nearZ, float farZ)
{
    if (MatricesEqual(projection, m_projection) && kind == m_projectionKind && nearZ == m_near &&
        farZ == m_far)
        return;
    m_projection = projection;
    m_projectionKind = kind;
    m_near = nearZ;
    m_far = farZ;
    SetMatrixMode(GL_PROJECTION);
    HGL(glLoadMatrixf(m_projection.m));
    ApplyFog();
}

void CEngine::SetView(const SMatrix& view)
{
    if (MatricesEqual(view, m_view)) return;
    m_view = view;
    Invert(m_view, m_inverseView);
    // The model-view is view times world and is rebuilt whenever either changes. View-dependent
    // texture matrices are then recomputed from it.
    m_modelView = m_view * m_world;
    SendModelView();
    RefreshViewDependentTexGens();
}

void CEngine::SetWorld(const SMatrix& world)
{
    if (MatricesEqual(world, m_world)) return;
    m_world = world;
    m_modelView = m_view * m_world;
    SendModelView();
    RefreshViewDependentTexGens();
}

// Both 2D projections are built together and kept until the viewport changes. Pixel (0,0) maps to
// clip (-1, 1) and (w, h) to (1, -1), so y runs downward; a width of 800 gives m[0] = 2/800 =
// 0.0025. The non-real matrix uses the width times GetWidthFactor, and a zero size gives a zero
// scale instead of a division by zero.
const SMatrix& CEngine::Build2DProjection(bool real)
{
    if (!m_2DValid)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            float w = float(m_viewport.width) * (pass == 1 ? 1.0f : GetWidthFactor());
            float h = float(m_viewport.height);
            SMatrix& m = pass == 1 ? m_2DProjectionReal : m_2DProjection;
            m = SMatrix();
            m[0] = w != 0.0f ? 2.0f / w : 0.0f;
            m[5] = h != 0.0f ? -2.0f / h : 0.0f;
            m[10] = -1.0f;
            m[12] = -1.0f;
            m[13] = 1.0f;
            m[15] = 1.0f;
        }
        m_2DValid = true;
    }
    return real ? m_2DProjectionReal : m_2DProjection;
}

const SMatrix& CEngine::Get2DProjection()
{
    return Build2DProjection(false);
}

const SMatrix& CEngine::Get2DProjectionReal()
{
    return Build2DProjection(true);
}

// Uses the same GetWidthFactor scaling as Get2DProjection, so x in that projection spans 0 to this
// width.
float CEngine::GetVirtualViewportWidth() const
{
    return float(m_viewport.width) * GetWidthFactor();
}

float CEngine::GetVirtualScreenWidth() const
{
    return float(m_screenWidth) * GetWidthFactor();
}

const STexGen& CEngine::GetTexGen(uint32_t unit) const
{
    static const STexGen kNone = STexGen::Make(0, TEXGEN_NONE);
    return unit < kTextureUnits ? m_texGens[unit] : kNone;
}

// Only marks the arrays dirty and makes no GL call.
void CEngine::SetTexGenCount(uint32_t count)
{
    if (count == m_texGenCount) return;
    m_texGenCount = count;
    m_arraysDirty = true;
}

// m_viewDependentCount stays equal to the number of units with a view-dependent generator, because
// it changes only when a unit moves between the two groups. Adding uint32_t(-1) acts as a
// decrement.
void CEngine::SetTexGen(uint32_t unit, const STexGen& generator)
{
    if (unit >= kTextureUnits || TexGensEqual(generator, m_texGens[unit])) return;
    bool wasViewDependent = IsViewDependent(m_texGens[unit].kind);
    m_texGens[unit] = generator;
    bool isViewDependent = IsViewDependent(generator.kind);
    if (wasViewDependent != isViewDependent) m_viewDependentCount += isViewDependent ? 1 : uint32_t(-1);
    ApplyTexGen(unit);
    m_arraysDirty = true;
}

// Builds a texture matrix from the generator's kind, its parameters p and m_totalTime. Kinds
// without a case below return a default-constructed SMatrix.
SMatrix CEngine::ComputeTexGenMatrix(const STexGen& g) const
{
    const float t = m_totalTime;
    const float kPi = 3.14159265358979f;
    SMatrix m;
    switch (g.kind)
    {
    // The offsets grow linearly: p = (0.5, 0) at a total time of 2 shifts u by 1.
    case TEXGEN_SCROLL:
        m[12] = t * g.p[0];
        m[13] = t * g.p[1];
        break;
    // Rotates by t times p[0] around (0.5, 0.5). The translation is that centre minus its rotated
    // image, so the centre stays in place.
    case TEXGEN_ROTATE:
    {
        float a = t * g.p[0], c = std::cos(a), s = std::sin(a);
        m.At(0, 0) = c;
        m.At(0, 1) = -s;
        m.At(0, 3) = 0.5f - 0.5f * (c - s);
        m.At(1, 0) = s;
        m.At(1, 1) = c;
        m.At(1, 3) = 0.5f - 0.5f * (s + c);
        break;
    }
    // Scales u and v around (0.5, 0.5) by 1 + p[0] sin(2 pi t p[1]), with v shifted in phase by
    // p[2]. For example, p[0] = 0.25 swings the scale between 0.75 and 1.25.
    case TEXGEN_PULSE:
    {
        float s1 = std::sin(2 * kPi * t * g.p[1]) * g.p[0] + 1.0f;
        float s2 = std::sin(2 * kPi * t * g.p[1] + g.p[2]) * g.p[0] + 1.0f;
        m.At(0, 0) = s1;
        m.At(1, 1) = s2;
        m.At(0, 3) = 0.5f - 0.5f * s1;
        m.At(1, 3) = 0.5f - 0.5f * s2;
        break;
    }
    case TEXGEN_ROTATE_PULSE:
    {
        float a = t * g.p[0], c = std::cos(a), s = std::sin(a);
        float s1 = std::sin(2 * kPi * t * g.p[2]) * g.p[1] + 1.0f;
        float s2 = std::sin(2 * kPi * t * g.p[2] + g.p[3]) * g.p[1] + 1.0f;
        // Rotation times diag(s1, s2), re-centred on (0.5, 0.5).
        float m00 = c * s1, m01 = -s * s2, m10 = s * s1, m11 = c * s2;
        m.At(0, 0) = m00;
        m.At(0, 1) = m01;
        m.At(1, 0) = m10;
        m.At(1, 1) = m11;
        m.At(0, 3) = 0.5f - 0.5f * (m00 + m01);
        m.At(1, 3) = 0.5f - 0.5f * (m10 + m11);
        break;
    }
    // Fixed scale p[2], p[3] and fixed offset p[0], p[1], with no dependence on time.
    case TEXGEN_FIXED:
        m.At(0, 0) = g.p[2];
        m.At(1, 1) = g.p[3];
        m.At(0, 3) = g.p[0];
        m.At(1, 3) = g.p[1];
        break;
    // Normalising each axis column and zeroing the translation leaves only the model-view's
    // rotation. Its inverse transpose is then combined with the handedness and a constant matrix.
    case TEXGEN_VIEW:
    {
        SMatrix n = m_modelView;
        for (int axis = 0; axis < 3; ++axis)
        {
            float length = std::sqrt(n.At(0, axis) * n.At(0, axis) + n.At(1, axis) * n.At(1, axis) +
                                     n.At(2, axis) * n.At(2, axis));
            if (length > kValueEpsilon)
                for (int r = 0; r < 3; ++r)
                    n.At(r, axis) /= length;
        }
        n[12] = n[13] = n[14] = 0.0f;
        SMatrix inverse;
        Invert(n, inverse);
        static const float kB6[16] = {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        m = SMatrix::FromRows(kB6) * GetHandedness() * Transpose(inverse);
        break;
    }
    case TEXGEN_PROJECTIVE:
    {
        static const float kB7[16] = {0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0, 1};
        // Applied to a vertex, the model-view comes first, then handedness, then projection, then
        // the constant matrix.
        m = SMatrix::FromRows(kB7) * m_projection * GetHandedness() * m_modelView;
        break;
    }
    default:
        break;
    }
    return m;
}

// For NONE, or a unit past the fixed ones, GL's texture matrix is left as it is. Otherwise the
// matrix is loaded on that unit and the mode is returned to model-view.
void CEngine::ApplyTexGen(uint32_t unit)
{
    const STexGen& g = m_texGens[unit];
    if (g.kind == TEXGEN_NONE || unit >= m_fixedUnits) return;
    SMatrix m = ComputeTexGenMatrix(g);
    SelectUnit(unit);
    SetMatrixMode(GL_TEXTURE);
    HGL(glLoadMatrixf(m.m));
    SetMatrixMode(GL_MODELVIEW);
}

// Only view-dependent generators are recomputed here, and only when at least one unit has one.
void CEngine::RefreshViewDependentTexGens()
{
    if (m_viewDependentCount == 0) return;
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit)
        if (IsViewDependent(m_texGens[unit].kind)) ApplyTexGen(unit);
    m_arraysDirty = true;
}
} // namespace Engine
