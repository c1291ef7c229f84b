#pragma once
// Tolerant comparisons for the maths tests: quaternions are compared by what
// they do to the axes, since q and -q are the same rotation.

#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

#include <gtest/gtest.h>

namespace MathTest
{
constexpr float kTolerance = 1e-5f;

inline void ExpectNear(Math::SVector3 a, Math::SVector3 b, float tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void ExpectSameRotation(const Math::SQuat& a, const Math::SQuat& b, float tolerance = kTolerance)
{
    for (Math::SVector3 axis : {Math::V3(1, 0, 0), Math::V3(0, 1, 0), Math::V3(0, 0, 1)})
        ExpectNear(Rotate(a, axis), Rotate(b, axis), tolerance);
}

inline void ExpectNear(const Math::SMatrix& a, const Math::SMatrix& b, float tolerance = kTolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// The rotation by angle (radians) about a unit axis.
inline Math::SQuat AxisAngle(Math::SVector3 axis, float angle)
{
    Math::SQuat q;
    const float s = std::sin(angle / 2);
    q.x = axis.x * s;
    q.y = axis.y * s;
    q.z = axis.z * s;
    q.w = std::cos(angle / 2);
    return q;
}
} // namespace MathTest
