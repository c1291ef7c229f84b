/*
 * Implements quaternion products, vector rotation, interpolation, and rotations built from axes, a
 * direction or an axis and angle. Normalize, QuatFromDirection and QuatFromAxisAngle return the
 * identity for zero-length or non-finite input instead of producing NaNs.
 */
#include "core/math/Quat.h"

#include <cmath>

namespace Math
{
SQuat operator*(const SQuat& a, const SQuat& b)
{
    SQuat q;
    // For a = b = 90 degrees about Z, (x y z w) = (0, 0, 0.7071, 0.7071), this gives (0, 0, 1, 0),
    // the 180-degree turn.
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

SQuat Normalize(const SQuat& q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated test also catches a NaN length, which fails l > 0.
    if (!(l > 0) || !std::isfinite(l)) return SQuat();
    SQuat r;
    r.x = q.x / l;
    r.y = q.y / l;
    r.z = q.z / l;
    r.w = q.w / l;
    return r;
}

SVector3 Rotate(const SQuat& q, SVector3 v)
{
    SVector3 u = V3(q.x, q.y, q.z);
    // The expanded form v + 2w(u x v) + 2u x (u x v) of the sandwich product; it holds only for a
    // unit q.
    SVector3 t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

SVector3 RotateBySandwich(const SQuat& q, SVector3 v)
{
    SQuat p;
    p.x = v.x, p.y = v.y, p.z = v.z, p.w = 0;
    const SQuat r = (q * p) * Conjugate(q);
    return V3(r.x, r.y, r.z);
}

SQuat Slerp(const SQuat& a, const SQuat& b0, float t)
{
    SQuat b = b0;
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so flipping b to a non-negative dot product changes nothing
    // but the arc taken.
    if (cosine < 0)
    {
        cosine = -cosine;
        b.x = -b.x, b.y = -b.y, b.z = -b.z, b.w = -b.w;
    }
    float wa = 1 - t, wb = t;
    // Near parallel the sine below vanishes, so the division would blow up; the linear weights set
    // above stand in.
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
    // Branches on the largest of the trace and the diagonal terms so s stays away from zero;
    // identity axes give trace 3, s = 4 and w = 1.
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
    // The up vector must not be parallel to z, or the cross product below would be zero; straight
    // up or down uses +Z instead.
    SVector3 up = std::fabs(z.y) > 0.99999f ? V3(0, 0, 1) : V3(0, 1, 0);
    SVector3 x = Normalize(Cross(up, z));
    SVector3 y = Cross(z, x);
    return QuatFromAxes(x, y, z);
}

SQuat QuatFromAxisAngle(SVector3 axis, float angle)
{
    const SVector3 unit = Normalize(axis);
    if (!(Length(unit) > 0) || !std::isfinite(angle)) return SQuat();
    const float s = std::sin(angle * 0.5f);
    SQuat q;
    q.x = unit.x * s;
    q.y = unit.y * s;
    q.z = unit.z * s;
    q.w = std::cos(angle * 0.5f);
    return q;
}
} // namespace Math
