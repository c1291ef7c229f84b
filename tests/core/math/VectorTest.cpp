/*
 * Pins down the basic vector helpers: normalisation including the zero vector, the handedness of
 * the cross product, interpolation and length, and two-component arithmetic.
 */
#include "core/math/Vector.h"

#include "tests/core/math/MathExpect.h"

#include <cmath>

using namespace Math;
using MathTest::ExpectNear;

TEST(MathVector, NormalizeGivesUnitLengthAndLeavesZeroAlone)
{
    ExpectNear(Normalize(V3(3, 0, -4)), V3(0.6f, 0, -0.8f));
    // A vector this short must still normalise to (0, 1, 0), though only within a looser 1e-3.
    ExpectNear(Normalize(V3(0, 1e-20f, 0)), V3(0, 1, 0), 1e-3f);

    // The zero vector has no direction. Normalize must return it unchanged rather than divide by
    // zero into NaN.
    const SVector3 zero = Normalize(V3(0, 0, 0));
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_FALSE(std::isnan(zero.x) || std::isnan(zero.y) || std::isnan(zero.z));
}

TEST(MathVector, CrossIsRightHandedAndOrthogonal)
{
    ExpectNear(Cross(V3(1, 0, 0), V3(0, 1, 0)), V3(0, 0, 1));
    ExpectNear(Cross(V3(0, 1, 0), V3(0, 0, 1)), V3(1, 0, 0));
    ExpectNear(Cross(V3(0, 0, 1), V3(1, 0, 0)), V3(0, 1, 0));

    const SVector3 a = V3(1, 2, 3), b = V3(-4, 0.5f, 2);
    const SVector3 c = Cross(a, b);
    EXPECT_NEAR(Dot(c, a), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(c, b), 0.0f, 1e-5f);
    // Swapping the operands negates the cross product.
    ExpectNear(Cross(b, a), c * -1.0f);
}

TEST(MathVector, LerpHitsBothEndsAndTheMiddle)
{
    const SVector3 a = V3(1, -2, 4), b = V3(3, 2, -4);
    ExpectNear(Lerp(a, b, 0), a);
    ExpectNear(Lerp(a, b, 1), b);
    ExpectNear(Lerp(a, b, 0.5f), V3(2, 0, 0));
    // 2² + 3² + 6² = 49, so the length is exactly 7.
    EXPECT_FLOAT_EQ(Length(V3(2, 3, 6)), 7.0f);
}

TEST(MathVector, TwoComponentArithmetic)
{
    const SVector2 a{1, 2}, b{4, -2};
    const SVector2 sum = a + b, difference = b - a, scaled = a * 3;
    EXPECT_EQ(sum.x, 5.0f);
    EXPECT_EQ(sum.y, 0.0f);
    EXPECT_EQ(difference.x, 3.0f);
    EXPECT_EQ(difference.y, -4.0f);
    EXPECT_EQ(scaled.x, 3.0f);
    EXPECT_EQ(scaled.y, 6.0f);
}
