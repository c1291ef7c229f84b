/*
 * Checks STransform, a position, rotation and scale record, against the matrix that ToMatrix
 * builds from it. FromMatrix, Compose, Blend and InverseTransformPoint are each held to what that
 * matrix does. The tests fix the order scale, then rotate, then translate. Rotations are compared
 * by their effect on the axes, so a sign-flipped quaternion still passes.
 */
#include "core/math/Transform.h"

#include "tests/core/math/MathExpect.h"

#include <cstddef>

using namespace Math;
using MathTest::AxisAngle;
using MathTest::ExpectNear;
using MathTest::ExpectSameRotation;

namespace
{
STransform Make(SVector3 position, SQuat rotation, SVector3 scale)
{
    STransform t;
    t.position = position;
    t.rotation = rotation;
    t.scale = scale;
    return t;
}
} // namespace

TEST(MathTransform, RecordLayoutIsPositionRotationScale)
{
    // The binary formats read the record as ten floats in this order.
    EXPECT_EQ(offsetof(STransform, position), 0u);
    // Three floats of position take 3 × 4 = 12 bytes, so rotation starts at 12. Its four floats
    // end at 12 + 16 = 28, where scale starts.
    EXPECT_EQ(offsetof(STransform, rotation), 12u);
    EXPECT_EQ(offsetof(STransform, scale), 28u);
    const STransform identity;
    EXPECT_EQ(identity.rotation.w, 1.0f);
    EXPECT_EQ(identity.scale.y, 1.0f);
}

TEST(MathTransform, ScaleThenRotateThenTranslate)
{
    // 1.5707963 is a quarter turn about Z, and the scale doubles only x.
    const STransform t = Make(V3(10, 0, 0), AxisAngle(V3(0, 0, 1), 1.5707963f), V3(2, 1, 1));
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved.
    ExpectNear(TransformPoint(ToMatrix(t), V3(1, 0, 0)), V3(10, 2, 0));
    // The chain runs backwards here: (10, 2, 0) minus the position is (0, 2, 0), turned back that
    // is (2, 0, 0), and divided by the x scale of 2 it is (1, 0, 0).
    ExpectNear(InverseTransformPoint(t, V3(10, 2, 0)), V3(1, 0, 0));
}

TEST(MathTransform, ComposeMatchesTheMatrixProduct)
{
    // Both parents scale uniformly. A non-uniform parent scale over a rotated child would shear,
    // and a single position/rotation/scale record cannot hold a shear.
    const STransform parents[] = {
        Make(V3(1, 2, 3), AxisAngle(Normalize(V3(1, 1, 0)), 0.7f), V3(2, 2, 2)),
        Make(V3(-4, 0, 1), AxisAngle(V3(0, 1, 0), 3.0f), V3(1, 1, 1)),
    };
    const STransform child = Make(V3(0.5f, -1, 2), AxisAngle(Normalize(V3(0, 1, -1)), 1.2f), V3(1, 3, 0.5f));
    for (const STransform& parent : parents)
        ExpectNear(ToMatrix(Compose(parent, child)), ToMatrix(parent) * ToMatrix(child), 1e-4f);
}

TEST(MathTransform, FromMatrixRoundTrips)
{
    // The last case mirrors z. FromMatrix must return that negative z scale as it was, not fold
    // the flip into the rotation or another axis.
    const STransform cases[] = {
        Make(V3(1, 2, 3), SQuat(), V3(1, 1, 1)),
        Make(V3(-5, 0, 7), AxisAngle(Normalize(V3(2, -1, 3)), 2.5f), V3(0.5f, 2, 4)),
        Make(V3(0, 1, 0), AxisAngle(V3(1, 0, 0), 3.1f), V3(3, 3, 3)),
        Make(V3(0, 0, 0), AxisAngle(V3(0, 1, 0), 0.4f), V3(1, 2, -1.5f)), // mirrored
    };
    for (const STransform& t : cases)
    {
        const STransform back = FromMatrix(ToMatrix(t));
        ExpectNear(back.position, t.position);
        ExpectNear(back.scale, t.scale, 1e-4f);
        ExpectSameRotation(back.rotation, t.rotation, 1e-4f);
        ExpectNear(ToMatrix(back), ToMatrix(t), 1e-4f);
    }
}

TEST(MathTransform, BlendInterpolatesEachPart)
{
    const STransform a = Make(V3(0, 0, 0), SQuat(), V3(1, 1, 1));
    const STransform b = Make(V3(4, -2, 8), AxisAngle(V3(0, 0, 1), 1.0f), V3(3, 1, 5));
    // At t = 0.5 position and scale are averaged component by component, and the rotation covers
    // half of the 1 radian turn.
    const STransform mid = Blend(a, b, 0.5f);
    ExpectNear(mid.position, V3(2, -1, 4));
    ExpectNear(mid.scale, V3(2, 1, 3));
    ExpectSameRotation(mid.rotation, AxisAngle(V3(0, 0, 1), 0.5f));
}

TEST(MathTransform, InverseOfAZeroScaleAxisCollapsesIt)
{
    const STransform flat = Make(V3(1, 1, 1), AxisAngle(V3(0, 1, 0), 0.6f), V3(2, 0, 4));
    const SVector3 local = InverseTransformPoint(flat, V3(3, 5, -2));
    // The y scale is zero, so y cannot be recovered. The test requires 0 there, with finite x and
    // z, rather than an infinity or NaN from dividing by zero.
    EXPECT_EQ(local.y, 0.0f);
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.z));
    // The other axes still invert exactly.
    const SVector3 p = TransformPoint(ToMatrix(flat), V3(0.5f, 7, -1));
    // Going forward loses the y of 7, so the way back gives (0.5, 0, -1) while x and z invert
    // exactly.
    ExpectNear(InverseTransformPoint(flat, p), V3(0.5f, 0, -1));
}
