/*
 * Collects debug 3D line segments in fixed-size arrays and builds shapes out of them: circles,
 * ellipsoids, boxes, axes and arrows. Every shape goes through Append, which writes into array 0
 * and drops lines once kMaxLines are stored or while the renderer is not initialised. Init sizes
 * both arrays and, when there is an engine, creates a line primitive buffer; Shutdown frees both.
 * Reset zeroes the count of the chosen array, and Append fills array 0 again from index 0.
 */
#include "engine/draw2d/DbgLineRenderer.h"

#include "engine/device/Engine.h"
#include "engine/geometry/PrimitiveBuffer.h"

#include "engine/draw2d/CommandBuffer2D.h"

#include <cmath>

namespace Engine
{
namespace
{
// Packs with R in the lowest byte, the same layout PackColor produces.
uint32_t Pack(const SColor& c)
{
    return PackColor(c.r, c.g, c.b, c.a);
}

// Unit 12-gon points, a vertex every 30 degrees, starting at +Z, in the plane
// picked by the two axes the sine and cosine go to.
void UnitPolygon(int sineAxis, int cosineAxis, SVector3 (&out)[12])
{
    for (int i = 0; i < 12; ++i)
    {
        // a = i·π/6, so i = 3 is 90 degrees: 1 on the sine axis and 0 on the cosine axis. Point 0
        // lies at 1 on the cosine axis, and the third axis is always 0.
        float a = float(i) * 3.14159265358979f / 6.0f;
        float v[3] = {0, 0, 0};
        v[sineAxis] = std::sin(a);
        v[cosineAxis] = std::cos(a);
        out[i] = V3(v[0], v[1], v[2]);
    }
}
} // namespace

bool CDbgLineRenderer::Init()
{
    // Shutdown clears any earlier arrays and buffer first, so Init can run again.
    Shutdown();
    // Both arrays are sized up front, so Append indexes them without growing; m_counts tracks how
    // much of each is used.
    m_lines[0].resize(kMaxLines);
    m_lines[1].resize(kMaxLines);
    // Lines go to the device through a per-frame primitive buffer (none
    // without an engine: such a renderer only records).
    if (m_engine)
    {
        m_buffer = m_engine->CreatePrimitiveBuffer(kLineFormat, PRIM_LINES, kBufferSize, true);
        if (!m_buffer)
        {
            // On failure the arrays are released again and m_ok stays false.
            Shutdown();
            return false;
        }
    }
    m_ok = true;
    return true;
}

void CDbgLineRenderer::Shutdown()
{
    m_lines[0] = {};
    m_lines[1] = {};
    m_counts[0] = m_counts[1] = 0;
    // The buffer is destroyed through the engine; without an engine none was created.
    if (m_buffer && m_engine) m_engine->DestroyBuffer(m_buffer);
    m_buffer = nullptr;
    m_ok = false;
}

void CDbgLineRenderer::Append(SVector3 from, SVector3 to, uint32_t color)
{
    // The engine always records into array 0.
    if (!m_ok || m_counts[0] >= kMaxLines) return;
    // Colours are stored already packed.
    m_lines[0][m_counts[0]++] = SDbgLine{from, to, color};
}

void CDbgLineRenderer::AddLine(SVector3 from, SVector3 to, const SColor& color)
{
    Append(from, to, Pack(color));
}

void CDbgLineRenderer::AddPolygon(const SVector3 (&points)[12], const SMatrix& matrix, uint32_t color)
{
    for (int i = 0; i < 12; ++i)
        Append(TransformPoint(matrix, points[i]), TransformPoint(matrix, points[(i + 1) % 12]), color);
}

void CDbgLineRenderer::AddCircle(const STransform& transform, float radius, const SColor& color)
{
    STransform t = transform;
    // Any scale in the given transform is replaced, so the unit polygon takes the radius on all
    // three axes.
    t.scale = V3(radius, radius, radius);
    SVector3 points[12];
    UnitPolygon(0, 2, points);
    AddPolygon(points, ToMatrix(t), Pack(color));
}

void CDbgLineRenderer::AddEllipsoid(SVector3 center, SVector3 radii, const SColor& color)
{
    STransform t;
    t.position = center;
    t.scale = radii;
    SMatrix m = ToMatrix(t);
    const int planes[3][2] = {{0, 2}, {0, 1}, {1, 2}}; // XZ, XY, YZ
    // Three rings of 12 segments each give 36 Appends per ellipsoid.
    for (const auto& plane : planes)
    {
        SVector3 points[12];
        UnitPolygon(plane[0], plane[1], points);
        AddPolygon(points, m, Pack(color));
    }
}

void CDbgLineRenderer::AddSphere(SVector3 center, float radius, const SColor& color)
{
    AddEllipsoid(center, V3(radius, radius, radius), color);
}

void CDbgLineRenderer::AddBoxCorners(const SVector3 (&c)[8], uint32_t color)
{
    // Corner i has x from bit 0, y from bit 1, z from bit 2: edges join
    // corners differing in one bit.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) Append(c[i], c[i | bit], color);
}

void CDbgLineRenderer::AddAABox(SVector3 lo, SVector3 hi, const SColor& color)
{
    SVector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = V3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    AddBoxCorners(corners, Pack(color));
}

void CDbgLineRenderer::AddOrientedBox(SVector3 center, SVector3 size, const SQuat& rotation,
                                      const SColor& color)
{
    // Corners are ±half around the origin, rotated, and then moved to the centre.
    SVector3 half = size * 0.5f;
    SVector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = center + Rotate(rotation, V3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                                  i & 4 ? half.z : -half.z));
    AddBoxCorners(corners, Pack(color));
}

void CDbgLineRenderer::AddAxes(SVector3 position, SVector3 lengths, const SQuat& rotation)
{
    // The X axis is drawn red, Y green and Z blue, each along the rotated axis with its own
    // length.
    Append(position, position + Rotate(rotation, V3(lengths.x, 0, 0)), Pack(MakeColor(1, 0, 0, 1)));
    Append(position, position + Rotate(rotation, V3(0, lengths.y, 0)), Pack(MakeColor(0, 1, 0, 1)));
    Append(position, position + Rotate(rotation, V3(0, 0, lengths.z)), Pack(MakeColor(0, 0, 1, 1)));
}

void CDbgLineRenderer::AddArrow(const SMatrix& m, const SVector3 (&p)[3], const SColor& color)
{
    // Shaft from the origin to the tip, then the head's triangle.
    uint32_t c = Pack(color);
    SVector3 origin = TransformPoint(m, V3(0, 0, 0)), tip = TransformPoint(m, p[0]);
    SVector3 a = TransformPoint(m, p[1]), b = TransformPoint(m, p[2]);
    // Four segments per arrow: the shaft, then the three sides of the head.
    Append(origin, tip, c);
    Append(tip, a, c);
    Append(a, b, c);
    Append(b, tip, c);
}

void CDbgLineRenderer::AddArrowX(const SMatrix& m, const SColor& color)
{
    // In unit coordinates before m, the head points sit 0.2 back from the tip and 0.2 to either
    // side of the axis.
    const SVector3 p[3] = {V3(1, 0, 0), V3(0.8f, 0, -0.2f), V3(0.8f, 0, 0.2f)};
    AddArrow(m, p, color);
}

void CDbgLineRenderer::AddArrowY(const SMatrix& m, const SColor& color)
{
    const SVector3 p[3] = {V3(0, 1, 0), V3(-0.2f, 0.8f, 0), V3(0.2f, 0.8f, 0)};
    AddArrow(m, p, color);
}

void CDbgLineRenderer::AddArrowZ(const SMatrix& m, const SColor& color)
{
    const SVector3 p[3] = {V3(0, 0, 1), V3(-0.2f, 0, 0.8f), V3(0.2f, 0, 0.8f)};
    AddArrow(m, p, color);
}

void CDbgLineRenderer::Reset(int32_t bufferIndex)
{
    // bufferIndex & 1 maps any index to 0 or 1; only the count is reset, and the stored lines stay
    // until they are overwritten.
    m_counts[bufferIndex & 1] = 0;
}
} // namespace Engine
