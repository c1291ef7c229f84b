#pragma once
// The 40-byte transform record: position, rotation quaternion (x y z w) and
// scale, as every binary format stores it.
//
// Contract:
// - A transform applies scale, then rotation, then translation.
// - Compose(a, b) applies b inside a: the result maps a point as a(b(p)).
// - ToMatrix gives the column-major matrix of the same mapping; FromMatrix
//   takes an affine matrix back apart (scale as the length of each axis, a
//   mirrored matrix as a negative Z scale).
// - InverseTransformPoint collapses a zero-scale axis to 0 instead of
//   producing infinities.

#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

namespace Math
{
struct STransform
{
    SVector3 position;
    SQuat rotation;
    SVector3 scale = {1, 1, 1};
};
static_assert(sizeof(STransform) == 40, "the transform record is 40 bytes in files");

STransform Compose(const STransform& a, const STransform& b);
// Linear position and scale, spherical rotation.
STransform Blend(const STransform& a, const STransform& b, float t);
SMatrix ToMatrix(const STransform& t);
STransform FromMatrix(const SMatrix& m);
// The point expressed in the transform's local frame.
SVector3 InverseTransformPoint(const STransform& t, SVector3 p);
} // namespace Math

namespace Engine
{
using Math::STransform;
} // namespace Engine

namespace Audio
{
using Math::STransform;
} // namespace Audio
