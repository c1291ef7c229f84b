#pragma once
// Vector and quaternion helpers of the scene, and the 40-byte transform
// record (position, rotation quaternion x y z w, scale). Composition a * b
// applies b inside a: scale, then rotate, then translate.

#include "engine/device/Math.h"

namespace Engine
{
struct SQuat
{
    float x = 0, y = 0, z = 0, w = 1;
};

struct STransform
{
    SVector3 position;
    SQuat rotation;
    SVector3 scale = {1, 1, 1};
};
static_assert(sizeof(STransform) == 40, "the transform record is 40 bytes in files");

inline SVector3 V3(float x, float y, float z)
{
    SVector3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
inline SVector3 operator+(SVector3 a, SVector3 b)
{
    return V3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline SVector3 operator-(SVector3 a, SVector3 b)
{
    return V3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline SVector3 operator*(SVector3 a, float s)
{
    return V3(a.x * s, a.y * s, a.z * s);
}
inline float Dot(SVector3 a, SVector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline SVector3 Cross(SVector3 a, SVector3 b)
{
    return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Length(SVector3 v);
// Zero stays zero.
SVector3 Normalize(SVector3 v);

SQuat operator*(const SQuat& a, const SQuat& b);
SVector3 Rotate(const SQuat& q, SVector3 v);
SQuat Conjugate(const SQuat& q);
SQuat Slerp(const SQuat& a, const SQuat& b, float t);
// The rotation whose columns are the given orthonormal axes.
SQuat QuatFromAxes(SVector3 x, SVector3 y, SVector3 z);
// The rotation turning +Z towards direction (any roll).
SQuat QuatFromDirection(SVector3 direction);

STransform Compose(const STransform& a, const STransform& b);
STransform Blend(const STransform& a, const STransform& b, float t);
SMatrix ToMatrix(const STransform& t);
// Decomposes an affine matrix (scale taken as the length of each axis).
STransform FromMatrix(const SMatrix& m);
SVector3 TransformPoint(const SMatrix& m, SVector3 p);
SVector3 TransformVector(const SMatrix& m, SVector3 v);
} // namespace Engine
