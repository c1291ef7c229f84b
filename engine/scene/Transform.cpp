/*
 * Implements the scene's vector, quaternion and transform maths. Quaternions are treated as unit
 * rotations combined by the Hamilton product; Rotate, Slerp and QuatFromAxes feed Compose, Blend
 * and FromMatrix, which convert between STransform records and 4x4 matrices stored column by
 * column with the translation in elements 12 to 14.
 */
#include "engine/scene/Transform.h"

#include <cmath>

namespace Engine
{
float Length(SVector3 v)
{
    return std::sqrt(Dot(v, v));
}

SVector3 Normalize(SVector3 v)
{
    float l = Length(v);
    // A zero vector has length 0 and comes back unchanged instead of being divided by zero.
    return l > 0 ? v * (1.0f / l) : v;
}

// Hamilton product: rotating by the result applies b first, then a.
SQuat operator*(const SQuat& a, const SQuat& b)
{
    SQuat q;
    q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return q;
}

SQuat Conjugate(const SQuat& q)
{
    SQuat c;
    c.x = -q.x;
    c.y = -q.y;
    c.z = -q.z;
    c.w = q.w;
    return c;
}

SVector3 Rotate(const SQuat& q, SVector3 v)
{
    SVector3 u = V3(q.x, q.y, q.z);
    // Rotates without building a matrix: v + w*t + u x t with t = 2(u x v), which holds for a unit
    // quaternion.
    SVector3 t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

SQuat Slerp(const SQuat& a, const SQuat& b0, float t)
{
    SQuat b = b0;
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b keeps the interpolation on the shorter arc.
    if (cosine < 0)
    {
        cosine = -cosine;
        b.x = -b.x, b.y = -b.y, b.z = -b.z, b.w = -b.w;
    }
    float wa = 1 - t, wb = t;
    // At cosine 0.9995 or above sin(angle) nears zero, so linear weights are kept and the
    // renormalisation below restores a unit rotation.
    if (cosine < 0.9995f)
    {
        float angle = std::acos(cosine), s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    SQuat q;
    q.x = a.x * wa + b.x * wb;
    q.y = a.y * wa + b.y * wb;
    q.z = a.z * wa + b.z * wb;
    q.w = a.w * wa + b.w * wb;
    float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (l > 0) q.x /= l, q.y /= l, q.z /= l, q.w /= l;
    return q;
}

SQuat QuatFromAxes(SVector3 x, SVector3 y, SVector3 z)
{
    // Shepperd's method on the rotation matrix [x y z].
    float m00 = x.x, m11 = y.y, m22 = z.z, trace = m00 + m11 + m22;
    SQuat q;
    // Divides by the largest of the four components' terms to keep s away from zero; the identity
    // (trace 3) gives s = 4, w = 1 and x = y = z = 0.
    if (trace > 0)
    {
        float s = std::sqrt(trace + 1.0f) * 2;
        q.w = 0.25f * s;
        q.x = (y.z - z.y) / s;
        q.y = (z.x - x.z) / s;
        q.z = (x.y - y.x) / s;
    }
    else if (m00 > m11 && m00 > m22)
    {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q.w = (y.z - z.y) / s;
        q.x = 0.25f * s;
        q.y = (y.x + x.y) / s;
        q.z = (z.x + x.z) / s;
    }
    else if (m11 > m22)
    {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q.w = (z.x - x.z) / s;
        q.x = (y.x + x.y) / s;
        q.y = 0.25f * s;
        q.z = (z.y + y.z) / s;
    }
    else
    {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q.w = (x.y - y.x) / s;
        q.x = (z.x + x.z) / s;
        q.y = (z.y + y.z) / s;
        q.z = 0.25f * s;
    }
    return q;
}

SQuat QuatFromDirection(SVector3 direction)
{
    SVector3 z = Normalize(direction);
    if (Length(z) == 0) return SQuat();
    // Near-vertical directions swap the helper axis to +Z, since Cross(up, z) would almost vanish.
    SVector3 up = std::fabs(z.y) > 0.99999f ? V3(0, 0, 1) : V3(0, 1, 0);
    SVector3 x = Normalize(Cross(up, z));
    SVector3 y = Cross(z, x);
    return QuatFromAxes(x, y, z);
}

STransform Compose(const STransform& a, const STransform& b)
{
    STransform r;
    // b's position is scaled by a's scale, rotated by a's rotation, then offset by a's position: a
    // at (1,0,0) with scale 2 and no rotation, b at (0,3,0), gives (1,6,0).
    SVector3 scaled = V3(b.position.x * a.scale.x, b.position.y * a.scale.y, b.position.z * a.scale.z);
    r.position = a.position + Rotate(a.rotation, scaled);
    r.rotation = a.rotation * b.rotation;
    r.scale = V3(a.scale.x * b.scale.x, a.scale.y * b.scale.y, a.scale.z * b.scale.z);
    return r;
}

STransform Blend(const STransform& a, const STransform& b, float t)
{
    STransform r;
    // Position and scale move linearly and rotation by Slerp; t = 0 gives a and t = 1 gives b.
    r.position = a.position + (b.position - a.position) * t;
    r.scale = a.scale + (b.scale - a.scale) * t;
    r.rotation = Slerp(a.rotation, b.rotation, t);
    return r;
}

SMatrix ToMatrix(const STransform& t)
{
    // Each column is a local axis scaled and rotated into place; column 3 carries the position.
    SVector3 axes[3] = {Rotate(t.rotation, V3(t.scale.x, 0, 0)), Rotate(t.rotation, V3(0, t.scale.y, 0)),
                        Rotate(t.rotation, V3(0, 0, t.scale.z))};
    SMatrix m;
    for (int c = 0; c < 3; ++c)
    {
        m[c * 4 + 0] = axes[c].x;
        m[c * 4 + 1] = axes[c].y;
        m[c * 4 + 2] = axes[c].z;
        m[c * 4 + 3] = 0;
    }
    m[12] = t.position.x;
    m[13] = t.position.y;
    m[14] = t.position.z;
    m[15] = 1;
    return m;
}

STransform FromMatrix(const SMatrix& m)
{
    STransform t;
    SVector3 x = V3(m[0], m[1], m[2]), y = V3(m[4], m[5], m[6]), z = V3(m[8], m[9], m[10]);
    t.scale = V3(Length(x), Length(y), Length(z));
    t.position = V3(m[12], m[13], m[14]);
    // Gram-Schmidt keeps the basis orthonormal under a non-uniform scale.
    SVector3 nx = Normalize(x);
    SVector3 ny = Normalize(y - nx * Dot(nx, y));
    SVector3 nz = Cross(nx, ny);
    // A mirrored matrix shows as z pointing away from x cross y; the negative z scale records the
    // flip.
    if (Dot(nz, z) < 0) t.scale.z = -t.scale.z;
    // Degenerate axes keep the default identity rotation.
    if (Length(nx) > 0 && Length(ny) > 0) t.rotation = QuatFromAxes(nx, ny, nz);
    return t;
}

SVector3 TransformPoint(const SMatrix& m, SVector3 p)
{
    return V3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Like TransformPoint but without the translation column, for directions.
SVector3 TransformVector(const SMatrix& m, SVector3 v)
{
    return V3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
              m[2] * v.x + m[6] * v.y + m[10] * v.z);
}
} // namespace Engine
