// The lightmap baker: shadows fall where the geometry puts them, texels
// outside the charts are filled from their neighbours, the same input gives
// the same bytes whatever the thread count, and the ray hierarchy answers as
// a plain loop over every triangle does.

#include "tools/assetlib/LightmapBaker.h"
#include "tools/assetlib/Primitives.h"
#include "tools/assetlib/RayBvh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ModelKit;
using Math::SVector2;
using Math::SVector3;

namespace
{
constexpr float kHalf = 5.0f;   // the ground spans -5 .. 5 in x and z
constexpr float kMargin = 0.1f; // of the unit square left around the ground's chart
constexpr int32_t kSide = 64;

// A ground square facing up whose lightmap coordinates follow x and z.
SBakeMesh Ground()
{
    SBakeMesh m;
    m.positions = {{-kHalf, 0, -kHalf}, {kHalf, 0, -kHalf}, {kHalf, 0, kHalf}, {-kHalf, 0, kHalf}};
    m.normals.assign(4, {0, 1, 0});
    for (const SVector3& p : m.positions)
        m.lightmapUvs.push_back({kMargin + (p.x + kHalf) / (2 * kHalf) * (1 - 2 * kMargin),
                                 kMargin + (p.z + kHalf) / (2 * kHalf) * (1 - 2 * kMargin)});
    m.indices = {0, 2, 1, 0, 3, 2};
    return m;
}

SBakeMesh Box()
{
    SPrimitiveDesc d;
    d.size = {2, 2, 2};
    d.position = {0, 1, 0};
    const SPrimitiveMesh p = BuildPrimitive(d);
    SBakeMesh m;
    m.positions = p.positions;
    m.normals = p.normals;
    m.indices = p.indices;
    return m;
}

struct SScene
{
    std::vector<SBakeMesh> ground = {Ground()}, box = {Box()};
    SBakeScene scene;
    explicit SScene(SVector3 direction)
    {
        SBakeInstance g;
        g.meshes = &ground;
        g.receives = g.castsShadows = true;
        g.x = 128;
        g.y = 64;
        g.side = kSide;
        SBakeInstance b;
        b.meshes = &box;
        b.castsShadows = true;
        scene.instances = {g, b};
        SBakeLight sun;
        sun.direction = direction;
        sun.color = {0.8f, 0.8f, 0.8f};
        scene.lights = {sun};
        scene.sky = {0.2f, 0.2f, 0.2f};
    }
};

// The texel of the ground's rectangle that shows world point (x, z).
size_t TexelAt(float x, float z)
{
    const float u = kMargin + (x + kHalf) / (2 * kHalf) * (1 - 2 * kMargin);
    const float v = kMargin + (z + kHalf) / (2 * kHalf) * (1 - 2 * kMargin);
    const int32_t column = 128 + int32_t(u * kSide);
    const int32_t row = kLightmapAtlasSize - 64 - kSide + int32_t(v * kSide);
    return size_t(row) * kLightmapAtlasSize + size_t(column);
}

struct SShadowCase
{
    SVector3 direction;
    float x, z;
    bool shadowed;
};

class LightmapBakerShadows : public testing::TestWithParam<SShadowCase>
{
};

TEST_P(LightmapBakerShadows, FallWhereTheBoxBlocksTheSun)
{
    const SShadowCase& c = GetParam();
    SScene s(c.direction);
    SBakeSettings settings;
    settings.quality = EBakeQuality::Draft;
    const std::vector<SBakedAtlas> atlases = BakeLightmaps(s.scene, settings);
    ASSERT_EQ(atlases.size(), 1u);
    const size_t texel = TexelAt(c.x, c.z);
    ASSERT_TRUE(atlases[0].covered[texel]);
    const int red = atlases[0].rgb[texel * 3];
    // Lit: the sun's share (0.8 times the cosine) over the sky's; in shadow only the sky's 0.2 at most.
    if (c.shadowed)
    {
        EXPECT_LT(red, 60) << "at " << c.x << ", " << c.z;
    }
    else
    {
        EXPECT_GT(red, 120) << "at " << c.x << ", " << c.z;
    }
}

const SVector3 kDown = {0, -1, 0};
const SVector3 kSlanted = {1, -1, 0}; // the box's 2-unit height throws its shadow 2 units towards +x
INSTANTIATE_TEST_SUITE_P(Sun, LightmapBakerShadows,
                         testing::Values(SShadowCase{kDown, 0.0f, 0.0f, true}, SShadowCase{kDown, 0.7f, -0.7f, true},
                                         SShadowCase{kDown, 3.0f, 0.0f, false},
                                         SShadowCase{kDown, -1.6f, 1.6f, false},
                                         SShadowCase{kSlanted, 2.5f, 0.0f, true},
                                         SShadowCase{kSlanted, 2.5f, 1.6f, false},
                                         SShadowCase{kSlanted, -1.6f, 0.0f, false}));

TEST(LightmapBaker, PointLightsFadeAndEndAtTheirRadius)
{
    SScene s(kDown);
    s.scene.lights[0].directional = false;
    s.scene.lights[0].position = {-3, 1, -3};
    s.scene.lights[0].radius = 4.0f;
    s.scene.lights[0].color = {1, 1, 1};
    s.scene.sky = {0, 0, 0};
    SBakeSettings settings;
    settings.quality = EBakeQuality::Draft;
    const SBakedAtlas atlas = BakeLightmaps(s.scene, settings)[0];
    const int near = atlas.rgb[TexelAt(-3, -3) * 3], farther = atlas.rgb[TexelAt(-1, -3) * 3];
    EXPECT_GT(near, farther);
    EXPECT_GT(farther, 0);
    EXPECT_EQ(atlas.rgb[TexelAt(3, 3) * 3], 0); // beyond the radius
}

TEST(LightmapBaker, TexelsOutsideTheChartTakeTheirNeighboursLight)
{
    SScene s(kDown);
    s.scene.instances.pop_back(); // no box: the whole ground is lit
    SBakeSettings settings;
    settings.quality = EBakeQuality::Draft;
    const SBakedAtlas atlas = BakeLightmaps(s.scene, settings)[0];
    // Every texel of the ground's rectangle and the ring around it holds light;
    // those the chart misses hold about what the nearest baked texel does.
    const int32_t left = 128, bottom = kLightmapAtlasSize - 64 - kSide;
    int uncovered = 0;
    for (int32_t row = bottom - 1; row <= bottom + kSide; ++row)
        for (int32_t column = left - 1; column <= left + kSide; ++column)
        {
            const size_t texel = size_t(row) * kLightmapAtlasSize + size_t(column);
            EXPECT_GT(atlas.rgb[texel * 3], 100) << column << ", " << row;
            uncovered += atlas.covered[texel] ? 0 : 1;
        }
    EXPECT_GT(uncovered, 4 * kSide); // the margin around the chart is really there
    // Far from any rectangle nothing is written.
    EXPECT_EQ(atlas.rgb[(size_t(10) * kLightmapAtlasSize + 10) * 3], 0);
}

TEST(LightmapBaker, TheSameInputBakesTheSameBytesWithOneOrTwoThreads)
{
    SScene s({0.3f, -1, 0.2f});
    SBakeSettings settings;
    settings.quality = EBakeQuality::Final;
    settings.threads = 2;
    const std::vector<SBakedAtlas> first = BakeLightmaps(s.scene, settings);
    const std::vector<SBakedAtlas> second = BakeLightmaps(s.scene, settings);
    settings.threads = 1;
    const std::vector<SBakedAtlas> single = BakeLightmaps(s.scene, settings);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rgb, second[0].rgb);
    EXPECT_EQ(first[0].rgb, single[0].rgb);
    settings.seed += 1; // the seed is really used: the sky rays change
    EXPECT_NE(first[0].rgb, BakeLightmaps(s.scene, settings)[0].rgb);
}

TEST(LightmapBaker, ReceiversOutsideTheAtlasOrWithoutCoordinatesAreSkipped)
{
    SScene s(kDown);
    s.scene.instances[0].x = 500; // the rectangle would leave the atlas
    std::vector<SBakeMesh> bare = {Box()};
    SBakeInstance b;
    b.meshes = &bare;
    b.receives = true;
    b.side = 32;
    s.scene.instances.push_back(b);
    SBakeSettings settings;
    settings.quality = EBakeQuality::Draft;
    const std::vector<SBakedAtlas> atlases = BakeLightmaps(s.scene, settings);
    ASSERT_EQ(atlases.size(), 1u);
    for (uint8_t c : atlases[0].covered)
        ASSERT_EQ(c, 0);
}

TEST(RayBvh, AnswersAsTheLoopOverEveryTriangle)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<SVector3> corners;
    for (int i = 0; i < 300; ++i)
    {
        const SVector3 centre = {unit(random) * 5, unit(random) * 5, unit(random) * 5};
        for (int k = 0; k < 3; ++k)
            corners.push_back(centre + SVector3{unit(random), unit(random), unit(random)} * 0.6f);
    }
    CRayBvh bvh;
    bvh.Build(corners);
    EXPECT_EQ(bvh.GetTriangleCount(), 300u);
    int hits = 0;
    for (int i = 0; i < 2000; ++i)
    {
        SRay ray;
        ray.origin = {unit(random) * 6, unit(random) * 6, unit(random) * 6};
        ray.direction = {unit(random), unit(random), unit(random)};
        ray.tMax = 1 + std::fabs(unit(random)) * 8;
        if (i % 10 == 0) ray.direction = {0, 0, 1}; // axis-parallel rays meet slabs edge-on
        const bool expected = BruteForceOccluded(corners, ray);
        ASSERT_EQ(bvh.Occluded(ray), expected) << "ray " << i;
        hits += expected;
        float t = 0, best = ray.tMax;
        uint32_t triangle = 0;
        for (size_t c = 0; c < corners.size(); c += 3)
        {
            float th;
            SRay r = ray;
            r.tMax = best;
            if (RayHitsTriangle(r, corners[c], corners[c + 1], corners[c + 2], th)) best = th;
        }
        ASSERT_EQ(bvh.Nearest(ray, t, triangle), expected);
        if (expected)
        {
            EXPECT_FLOAT_EQ(t, best);
        }
    }
    EXPECT_GT(hits, 100); // the rays are not all misses
    CRayBvh empty;
    empty.Build({});
    EXPECT_FALSE(empty.Occluded(SRay()));
}
} // namespace
