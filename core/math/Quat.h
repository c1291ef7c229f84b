#pragma once
// Rotation quaternions.
//
// Contract:
// - Components are stored x, y, z, w (identity by default), as the binary
//   formats store them; rotations are expected to be of unit length.
// - a * b is the rotation that applies b first, then a.
// - Rotate(q, v) turns v by q; Conjugate(q) is the inverse of a unit q.
// - Normalize of a zero or non-finite quaternion gives the identity.

#include "core/math/Vector.h"

namespace Math
{
struct SQuat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

SQuat operator*(const SQuat& a, const SQuat& b);
SVector3 Rotate(const SQuat& q, SVector3 v);
// The same rotation as the product q * (v, 0) * Conjugate(q). It rounds
// differently from Rotate; the model writer's composed bind poses are stored
// in files and compared by fixtures, so it keeps this form.
SVector3 RotateBySandwich(const SQuat& q, SVector3 v);
SQuat Conjugate(const SQuat& q);
SQuat Normalize(const SQuat& q);
// Spherical interpolation along the shorter arc; falls back to a normalised
// linear blend when the two are nearly parallel.
SQuat Slerp(const SQuat& a, const SQuat& b, float t);
// The rotation whose columns are the given orthonormal axes.
SQuat QuatFromAxes(SVector3 x, SVector3 y, SVector3 z);
// The rotation turning +Z towards direction (any roll); identity for zero.
SQuat QuatFromDirection(SVector3 direction);
// The rotation by angle radians about axis (right-hand rule); identity for a
// zero or non-finite axis.
SQuat QuatFromAxisAngle(SVector3 axis, float angle);
} // namespace Math

namespace Engine
{
using Math::SQuat;
} // namespace Engine

namespace Audio
{
using Math::SQuat;
} // namespace Audio
