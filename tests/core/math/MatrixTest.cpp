#include "core/math/Matrix.h"

#include "tests/core/math/MathExpect.h"

using namespace Math;
using MathTest::ExpectNear;

namespace
{
SMatrix Translation(float x, float y, float z)
{
    SMatrix m;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// A perspective projection with a skew and a translation folded in: every
// element is non-zero somewhere, so a transposed index shows.
SMatrix Awkward()
{
    const float rows[16] = {1.5f, 0.2f, -0.3f, 4, 0.1f, 2, 0.7f, -1, 0.4f, -0.6f, 1.2f, 3, 0, 0.05f, 1, 0.5f};
    return SMatrix::FromRows(rows);
}
} // namespace

TEST(MathMatrix, ColumnMajorLayoutWithTranslationInTwelveToFourteen)
{
    const float rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const SMatrix m = SMatrix::FromRows(rows);
    EXPECT_EQ(m[1], 5.0f); // row 1, column 0
    EXPECT_EQ(m[4], 2.0f); // row 0, column 1
    EXPECT_EQ(m.At(2, 3), 12.0f);
    EXPECT_EQ(m[12], 4.0f); // the last column carries the translation
    EXPECT_EQ(m[14], 12.0f);

    const SMatrix t = Transpose(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.At(r, c), m.At(c, r));

    ExpectNear(TransformPoint(Translation(1, 2, 3), V3(1, 1, 1)), V3(2, 3, 4));
    ExpectNear(TransformVector(Translation(1, 2, 3), V3(1, 1, 1)), V3(1, 1, 1));
}

TEST(MathMatrix, ProductAppliesTheRightFactorFirst)
{
    SMatrix scale;
    scale[0] = 2, scale[5] = 2, scale[10] = 2;
    // Scale first, then move: the translation itself is not scaled.
    ExpectNear(TransformPoint(Translation(1, 0, 0) * scale, V3(1, 1, 1)), V3(3, 2, 2));
    ExpectNear(TransformPoint(scale * Translation(1, 0, 0), V3(1, 1, 1)), V3(4, 2, 2));

    const SMatrix a = Awkward(), b = Translation(-2, 5, 1) * scale;
    const SVector4 v{0.5f, -1, 2, 1};
    const SVector4 once = (a * b) * v, twice = a * (b * v);
    EXPECT_NEAR(once.x, twice.x, 1e-4f);
    EXPECT_NEAR(once.y, twice.y, 1e-4f);
    EXPECT_NEAR(once.z, twice.z, 1e-4f);
    EXPECT_NEAR(once.w, twice.w, 1e-4f);
}

TEST(MathMatrix, InverseRoundTrips)
{
    SMatrix zSwap; // needs a row exchange: the first pivot is zero
    zSwap[0] = 0, zSwap[1] = 1, zSwap[4] = 1, zSwap[5] = 0;
    for (const SMatrix& m : {Awkward(), Translation(3, -4, 5), zSwap, GetHandedness()})
    {
        SMatrix inverse;
        ASSERT_TRUE(Invert(m, inverse));
        ExpectNear(m * inverse, SMatrix::Identity(), 1e-5f);
        ExpectNear(inverse * m, SMatrix::Identity(), 1e-5f);
    }
}

TEST(MathMatrix, SingularMatrixFailsWithIdentity)
{
    SMatrix flat; // squashes every point onto the plane y = 0
    flat[5] = 0;
    const float dependent[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1};
    SMatrix zero;
    for (float& e : zero.m)
        e = 0;
    for (const SMatrix& m : {flat, SMatrix::FromRows(dependent), zero})
    {
        SMatrix out = Awkward();
        EXPECT_FALSE(Invert(m, out));
        EXPECT_TRUE(MatricesEqual(out, SMatrix::Identity()));
    }
}

TEST(MathMatrix, HandednessFlipsOnlyZ)
{
    const SMatrix& h = GetHandedness();
    ExpectNear(TransformPoint(h, V3(1, 2, 3)), V3(1, 2, -3));
    EXPECT_EQ(h[15], 1.0f);
    EXPECT_TRUE(MatricesEqual(h * h, SMatrix::Identity()));
}
