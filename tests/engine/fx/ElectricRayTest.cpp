// The electric ray's strip: segment count, fading ends pinned to the nodes,
// width across the camera axis, noise-driven but repeatable bends; bounds.

#include "engine/scene/Camera.h"
#include "engine/fx/FXManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Engine;

namespace
{
TEST(ElectricRay, StripFadesInAndOutAndKeepsItsEndsOnTheNodes)
{
    CFXManager fx(nullptr);
    ASSERT_TRUE(fx.Init());
    CElectricRay* ray = fx.CreateRay(nullptr);
    ASSERT_NE(ray, nullptr);
    ray->SetStartPosition(V3(0, 0, 10));
    ray->SetEndPosition(V3(2, 0, 10)); // 2 units: 10 segments
    ray->SetColor(MakeColor(1, 0.5f, 0, 1));
    ray->SetWidth(0.5f);
    CCamera camera(nullptr); // looks down +Z
    std::vector<SFXVertex> strip;
    ray->BuildStrip(camera, 1.5f, strip);
    ASSERT_EQ(strip.size(), 40u);
    // First quad starts at the start node with alpha 0, last ends at the end node with alpha 0.
    EXPECT_NEAR(strip[0].x, 0, 1e-5);
    EXPECT_EQ(strip[0].color >> 24, 0u);
    EXPECT_EQ(strip[0].color & 0xff, 255u);
    EXPECT_NEAR(strip[37].x, 2, 1e-5);
    EXPECT_EQ(strip[37].color >> 24, 0u);
    EXPECT_EQ(strip[5].color >> 24, 255u); // inner boundaries are opaque
    // The side is t x camera Z = +X x +Z = -Y, half the width each way.
    EXPECT_NEAR(strip[0].y - strip[3].y, 0.5f, 1e-5);
    // Inner points are bent by the noise, within the jitter.
    float bent = 0;
    for (size_t i = 4; i < 36; i += 4)
        bent = std::max(bent, std::fabs(strip[i].z - 10));
    EXPECT_GT(bent, 0);
    EXPECT_LE(bent, 0.2f * 1.3125f + 1e-4);
    // Texture u scrolls with the phase and repeats per unit length.
    EXPECT_NEAR(strip[4].u - strip[0].u, 0.2f, 1e-3);
    // The same time gives the same strip; another time another one.
    std::vector<SFXVertex> again;
    ray->BuildStrip(camera, 1.5f, again);
    EXPECT_EQ(std::memcmp(strip.data(), again.data(), strip.size() * sizeof(SFXVertex)), 0);
    ray->BuildStrip(camera, 1.6f, again);
    EXPECT_NE(std::memcmp(strip.data(), again.data(), strip.size() * sizeof(SFXVertex)), 0);

    // Bounds cover the strip; the ray in front of the camera is visible.
    const SAABox& box = ray->GetBounds();
    EXPECT_LE(box.min.x, 0);
    EXPECT_GE(box.max.x, 2);
    EXPECT_NEAR(box.max.z - box.min.z, 2 * (0.25f + 0.2f), 1e-4);
    EXPECT_FALSE(ray->IsVisible()); // no current camera
    camera.Activate();
    EXPECT_TRUE(ray->IsVisible());
    EXPECT_NEAR(ray->GetDepth(), 10, 1e-4);

    // Coinciding ends and an endless ray stay bounded.
    ray->SetEndPosition(V3(0, 0, 10));
    ray->BuildStrip(camera, 0, strip);
    EXPECT_EQ(strip.size(), 4u * 1); // nudged 0.1 on each axis: ceil(5 * 0.173) = 1
    ray->SetEndPosition(V3(1e6f, 0, 10));
    ray->BuildStrip(camera, 0, strip);
    EXPECT_EQ(strip.size(), 4u * CElectricRay::kMaxSegments);
    fx.DestroyRay(ray);
    EXPECT_TRUE(fx.GetRays().empty());
}
} // namespace
