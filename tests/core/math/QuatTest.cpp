#include "core/math/Quat.h"

#include "core/math/Transform.h"
#include "tests/core/math/MathExpect.h"

#include <cmath>
#include <limits>

using namespace Math;
using MathTest::AxisAngle;
using MathTest::ExpectNear;
using MathTest::ExpectSameRotation;

namespace
{
constexpr float kPi = 3.14159265358979f;

// Rotations that reach every branch of the axes-to-quaternion conversion: a
// small turn (positive trace) and near half turns about each axis.
const SQuat kRotations[] = {
    AxisAngle(V3(0, 0, 1), 0.3f),
    AxisAngle(V3(1, 0, 0), 0.95f * kPi),
    AxisAngle(V3(0, 1, 0), 0.95f * kPi),
    AxisAngle(V3(0, 0, 1), 0.95f * kPi),
    AxisAngle(Normalize(V3(1, -2, 0.5f)), 2.0f),
    AxisAngle(Normalize(V3(-1, 1, 1)), kPi),
};
} // namespace

TEST(MathQuat, RotateAgreesWithTheMatrix)
{
    const SVector3 points[] = {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), V3(-2, 0.5f, 3)};
    for (const SQuat& q : kRotations)
    {
        STransform t;
        t.rotation = q;
        const SMatrix m = ToMatrix(t);
        for (SVector3 p : points)
        {
            ExpectNear(Rotate(q, p), TransformVector(m, p));
            ExpectNear(RotateBySandwich(q, p), TransformVector(m, p));
        }
    }
}

TEST(MathQuat, ProductAppliesTheRightFactorFirst)
{
    const SQuat yaw = AxisAngle(V3(0, 1, 0), kPi / 2), pitch = AxisAngle(V3(1, 0, 0), kPi / 2);
    // Pitch first turns +Z to -Y, which the yaw leaves alone; yaw first turns
    // it to +X, which the pitch leaves alone.
    ExpectNear(Rotate(yaw * pitch, V3(0, 0, 1)), V3(0, -1, 0));
    ExpectNear(Rotate(pitch * yaw, V3(0, 0, 1)), V3(1, 0, 0));

    const SVector3 v = V3(0.3f, -1, 2);
    for (const SQuat& a : kRotations)
        for (const SQuat& b : kRotations)
            ExpectNear(Rotate(a * b, v), Rotate(a, Rotate(b, v)), 1e-4f);
}

TEST(MathQuat, ConjugateUndoesTheRotation)
{
    const SVector3 v = V3(1, 2, 3);
    for (const SQuat& q : kRotations)
    {
        ExpectNear(Rotate(Conjugate(q), Rotate(q, v)), v, 1e-4f);
        ExpectSameRotation(q * Conjugate(q), SQuat());
    }
}

TEST(MathQuat, NormalizeFallsBackToIdentity)
{
    SQuat doubled;
    doubled.w = 2;
    doubled.x = 2;
    const SQuat unit = Normalize(doubled);
    EXPECT_FLOAT_EQ(unit.x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(unit.w, std::sqrt(0.5f));

    SQuat zero;
    zero.w = 0;
    SQuat notFinite;
    notFinite.y = std::numeric_limits<float>::infinity();
    SQuat nan;
    nan.z = std::numeric_limits<float>::quiet_NaN();
    for (const SQuat& bad : {zero, notFinite, nan})
    {
        const SQuat q = Normalize(bad);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_EQ(q.w, 1.0f);
    }
}

TEST(MathQuat, SlerpTakesTheShortArcAtConstantSpeed)
{
    const SQuat a = AxisAngle(V3(0, 1, 0), 0.2f), b = AxisAngle(V3(0, 1, 0), 1.4f);
    ExpectSameRotation(Slerp(a, b, 0), a);
    ExpectSameRotation(Slerp(a, b, 1), b);
    ExpectSameRotation(Slerp(a, b, 0.25f), AxisAngle(V3(0, 1, 0), 0.5f));

    // -b is the same rotation; the blend must not swing the long way round.
    SQuat negated = b;
    negated.x = -b.x, negated.y = -b.y, negated.z = -b.z, negated.w = -b.w;
    ExpectSameRotation(Slerp(a, negated, 0.5f), AxisAngle(V3(0, 1, 0), 0.8f));

    // Nearly parallel: the linear fallback still returns a unit quaternion.
    const SQuat c = AxisAngle(V3(1, 0, 0), 1e-3f);
    const SQuat mid = Slerp(SQuat(), c, 0.5f);
    EXPECT_NEAR(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 1.0f, 1e-6f);
    ExpectSameRotation(mid, AxisAngle(V3(1, 0, 0), 0.5e-3f));
}

TEST(MathQuat, FromAxesRecoversTheRotationOnEveryBranch)
{
    for (const SQuat& q : kRotations)
    {
        const SQuat r = QuatFromAxes(Rotate(q, V3(1, 0, 0)), Rotate(q, V3(0, 1, 0)), Rotate(q, V3(0, 0, 1)));
        ExpectSameRotation(r, q, 1e-4f);
    }
}

TEST(MathQuat, FromDirectionTurnsZTowardsTheDirection)
{
    const SVector3 directions[] = {V3(0, 0, 1), V3(0, 0, -5), V3(1, 0, 0), V3(1, 2, -3),
                                   V3(0, 1, 0), V3(0, -2, 0)}; // straight up and down need another up vector
    for (SVector3 d : directions)
    {
        const SQuat q = QuatFromDirection(d);
        ExpectNear(Rotate(q, V3(0, 0, 1)), Normalize(d));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
    ExpectSameRotation(QuatFromDirection(V3(0, 0, 0)), SQuat());
}

TEST(MathQuat, FromAxisAngleTurnsByTheRightHandRule)
{
    // A quarter turn about Z takes X to Y; about X it takes Y to Z.
    ExpectNear(Rotate(QuatFromAxisAngle(V3(0, 0, 1), kPi / 2), V3(1, 0, 0)), V3(0, 1, 0));
    ExpectNear(Rotate(QuatFromAxisAngle(V3(2, 0, 0), kPi / 2), V3(0, 1, 0)), V3(0, 0, 1));
    // The axis need not be of unit length.
    ExpectSameRotation(QuatFromAxisAngle(V3(-1, 2, 0.5f) * 3.0f, 1.1f), AxisAngle(Normalize(V3(-1, 2, 0.5f)), 1.1f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (SQuat q : {QuatFromAxisAngle(V3(0, 0, 0), 1.0f), QuatFromAxisAngle(V3(nan, 0, 1), 1.0f),
                    QuatFromAxisAngle(V3(0, 1, 0), nan)})
        ExpectSameRotation(q, SQuat());
}
