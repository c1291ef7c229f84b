#include "core/math/Transform.h"

namespace Math
{
STransform Compose(const STransform& a, const STransform& b)
{
    STransform r;
    // b's position is scaled and turned by a before a's offset is added, because a applies its own
    // scale and rotation to everything b produces.
    SVector3 scaled = V3(b.position.x * a.scale.x, b.position.y * a.scale.y, b.position.z * a.scale.z);
    r.position = a.position + Rotate(a.rotation, scaled);
    r.rotation = a.rotation * b.rotation;
    r.scale = V3(a.scale.x * b.scale.x, a.scale.y * b.scale.y, a.scale.z * b.scale.z);
    return r;
}

STransform Blend(const STransform& a, const STransform& b, float t)
{
    STransform r;
    r.position = Lerp(a.position, b.position, t);
    r.scale = Lerp(a.scale, b.scale, t);
    r.rotation = Slerp(a.rotation, b.rotation, t);
    return r;
}

SMatrix ToMatrix(const STransform& t)
{
    // Each column is a basis axis scaled, then rotated: scale (2, 1, 1) with no rotation gives a
    // first column of (2, 0, 0).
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
    // A negative dot means z points against nx x ny, so the basis is mirrored.
    if (Dot(nz, z) < 0) t.scale.z = -t.scale.z;
    // A zero-length x or y axis keeps the default identity rotation.
    if (Length(nx) > 0 && Length(ny) > 0) t.rotation = QuatFromAxes(nx, ny, nz);
    return t;
}

namespace
{
float DivideOrZero(float v, float s)
{
    return s != 0.0f ? v / s : 0.0f;
}
} // namespace

SVector3 InverseTransformPoint(const STransform& t, SVector3 p)
{
    // Undoes the steps in reverse order: translation, then rotation by the conjugate, then scale.
    SVector3 local = Rotate(Conjugate(t.rotation), p - t.position);
    return V3(DivideOrZero(local.x, t.scale.x), DivideOrZero(local.y, t.scale.y),
              DivideOrZero(local.z, t.scale.z));
}
} // namespace Math
