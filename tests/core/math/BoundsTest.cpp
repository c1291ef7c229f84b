#include "core/math/Bounds.h"

#include "tests/core/math/MathExpect.h"

using namespace Math;

namespace
{
SAABox Box(SVector3 min, SVector3 max)
{
    SAABox b;
    b.min = min;
    b.max = max;
    return b;
}

// An orthographic clip matrix whose visible volume is -2 <= x <= 2,
// -1 <= y <= 1 and 1 <= z <= 9: planes at round numbers make the boundary
// cases exact.
SMatrix Ortho()
{
    const float rows[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, -1.25f, 0, 0, 0, 1};
    return SMatrix::FromRows(rows);
}
} // namespace

TEST(MathBounds, FrustumPlanesAreNormalised)
{
    const SFrustum f = SFrustum::FromMatrix(Ortho());
    for (const SPlane& p : f.planes)
        EXPECT_NEAR(Length(p.normal), 1.0f, 1e-6f);
    // The left plane x >= -2: distance from the origin is 2.
    EXPECT_NEAR(f.planes[0].normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(f.planes[0].d, 2.0f, 1e-6f);
}

TEST(MathBounds, BoxTestOnThePlaneBoundary)
{
    const SFrustum f = SFrustum::FromMatrix(Ortho());
    struct SCase
    {
        const char* what;
        SAABox box;
        bool visible;
    } cases[] = {
        {"inside", Box(V3(-1, -0.5f, 3), V3(1, 0.5f, 4)), true},
        {"encloses the volume", Box(V3(-10, -10, -10), V3(10, 10, 20)), true},
        {"straddles the right plane", Box(V3(1, 0, 2), V3(3, 0.5f, 3)), true},
        {"touches the right plane", Box(V3(2, 0, 2), V3(3, 0.5f, 3)), true},
        {"just right of it", Box(V3(2.01f, 0, 2), V3(3, 0.5f, 3)), false},
        {"touches the near plane", Box(V3(0, 0, -1), V3(0.5f, 0.5f, 1)), true},
        {"just before it", Box(V3(0, 0, -1), V3(0.5f, 0.5f, 0.99f)), false},
        {"touches the top plane", Box(V3(0, 1, 2), V3(0.5f, 2, 3)), true},
        {"beyond the far plane", Box(V3(0, 0, 9.5f), V3(0.5f, 0.5f, 12)), false},
        {"below", Box(V3(-1, -3, 2), V3(1, -1.01f, 3)), false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(f.TestBox(c.box), c.visible) << c.what;
}

TEST(MathBounds, PerspectiveFrustumCullsBehindTheEye)
{
    // Eye at the origin looking down +Z, 90 degrees wide, near 1, far 100.
    const float n = 1, fa = 100;
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (fa + n) / (fa - n), -2 * fa * n / (fa - n),
                            0, 0, 1, 0};
    const SFrustum f = SFrustum::FromMatrix(SMatrix::FromRows(rows));
    EXPECT_TRUE(f.TestBox(Box(V3(-1, -1, 10), V3(1, 1, 12))));
    EXPECT_FALSE(f.TestBox(Box(V3(-1, -1, -12), V3(1, 1, -10))));
    // Outside the 45-degree side plane at depth 10, and just inside it.
    EXPECT_FALSE(f.TestBox(Box(V3(10.5f, 0, 9.9f), V3(11, 1, 10))));
    EXPECT_TRUE(f.TestBox(Box(V3(9.5f, 0, 9.9f), V3(11, 1, 10))));
}
