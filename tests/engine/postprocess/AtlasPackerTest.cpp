// The lightmap atlas layout without GL: the packer's placement and growth,
// the island sides, the packing sizes and their order, the file names, and
// the whole-level plan a baker follows.

#include "engine/postprocess/AtlasPacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Engine;

namespace
{
// Checks a square placement at (x, y): the width and the height must both equal side.
void ExpectRect(const SAtlasRect& r, int32_t x, int32_t y, int32_t side)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, side);
    EXPECT_EQ(r.height, side);
}
} // namespace

TEST(AtlasPacker, GrowsByTheLargerSideAndTakesTheCornerNearestTheOrigin)
{
    CAtlasPacker packer;
    // An empty packer has no size until the first Allocate sets it to that island's side.
    EXPECT_EQ(packer.GetWidth(), 0);
    SAtlasRect r;
    ASSERT_TRUE(packer.Allocate(128, 128, r));
    ExpectRect(r, 0, 0, 128);
    EXPECT_EQ(packer.GetWidth(), 128);
    EXPECT_EQ(packer.GetHeight(), 128);
    // A second 128 square does not fit the 128 atlas, so both sides grow to 256 and the square
    // takes (128, 0), the free spot on the top row.
    ASSERT_TRUE(packer.Allocate(128, 128, r));
    ExpectRect(r, 128, 0, 128);
    EXPECT_EQ(packer.GetWidth(), 256);
    EXPECT_EQ(packer.GetHeight(), 256);
    // The 64 square fits the free space under the first square at (0, 128), so the atlas does not
    // grow.
    ASSERT_TRUE(packer.Allocate(64, 64, r));
    ExpectRect(r, 0, 128, 64);
    EXPECT_EQ(packer.GetWidth(), 256);
}

TEST(AtlasPacker, FailsWithoutGrowingPastTheMaximumAndResetEmptiesIt)
{
    CAtlasPacker packer;
    SAtlasRect r;
    // One 512 square fills the largest atlas, so the 32 square fails and must leave the width and
    // the placed list as they were.
    ASSERT_TRUE(packer.Allocate(512, 512, r));
    EXPECT_FALSE(packer.Allocate(32, 32, r));
    EXPECT_EQ(packer.GetWidth(), 512);
    EXPECT_EQ(packer.GetPlaced().size(), 1u);
    // Too large for the maximum even when empty; degenerate sizes never place.
    packer.Reset();
    EXPECT_EQ(packer.GetWidth(), 0);
    EXPECT_TRUE(packer.GetPlaced().empty());
    EXPECT_FALSE(packer.Allocate(513, 16, r));
    EXPECT_FALSE(packer.Allocate(0, 16, r));
    EXPECT_FALSE(packer.Allocate(-4, -4, r));
    // None of the three failed calls grew the empty atlas.
    EXPECT_EQ(packer.GetWidth(), 0);
}

TEST(AtlasPacker, FillsAnAtlasWithoutOverlapsAndTouchingEdgesAreAllowed)
{
    CAtlasPacker packer;
    SAtlasRect r;
    // Sixteen 128-texel islands exactly fill 512 x 512.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(packer.Allocate(128, 128, r)) << i;
    // Once the sixteen squares fill 512 x 512, even a 32 square finds no room.
    EXPECT_FALSE(packer.Allocate(32, 32, r));
    const auto& placed = packer.GetPlaced();
    int64_t area = 0;
    for (size_t a = 0; a < placed.size(); ++a)
    {
        area += int64_t(placed[a].width) * placed[a].height;
        EXPECT_GE(placed[a].x, 0);
        EXPECT_LE(placed[a].x + placed[a].width, 512);
        EXPECT_LE(placed[a].y + placed[a].height, 512);
        for (size_t b = a + 1; b < placed.size(); ++b)
        {
            const SAtlasRect &p = placed[a], &q = placed[b];
            // The comparisons are strict, so squares that only share an edge, such as x 0 to 128
            // and x 128 to 256, do not count as overlapping.
            const bool overlap = p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height &&
                                 q.y < p.y + p.height;
            EXPECT_FALSE(overlap) << a << " and " << b;
        }
    }
    // With no overlaps and every square inside 512 x 512, a total of 16 x 128 x 128 = 512 x 512
    // means no texel is left free.
    EXPECT_EQ(area, 512 * 512);
}

TEST(LightmapLayout, IslandSides)
{
    struct
    {
        float size;
        int32_t side;
    } cases[] = {{1, 32},       {30, 64},     {3000, 512},  {0, 32},     {-5, 32},
                 {10.24f, 32},  {11, 64},     {100, 128},   {655, 256},  {2621, 512},
                 {1e30f, 512},  {std::numeric_limits<float>::infinity(), 512},
                 {std::numeric_limits<float>::quiet_NaN(), 32}};
    // The cases fit the smallest power of two at least 10 x sqrt(size), clamped to 32..512: size
    // 100 gives 100, so 128; 10.24 gives exactly 32; 11 gives about 33.2, so 64; zero, negative
    // and NaN sizes take 32, and huge or infinite ones take 512.
    for (const auto& c : cases)
        EXPECT_EQ(LightmapSide(c.size), c.side) << c.size;
}

TEST(LightmapLayout, SizesShrinkAwayFromTheGameplayPlane)
{
    const float near = LightmapItemSize(8, 1, 0);
    EXPECT_FLOAT_EQ(near, 8);
    // Within 20 of the plane the size is unchanged; 25 and -40 halve it and -45 quarters it, on
    // either side of the plane.
    EXPECT_FLOAT_EQ(LightmapItemSize(8, 1, 20), near);
    EXPECT_FLOAT_EQ(LightmapItemSize(8, 1, 25), near * 0.5f);
    EXPECT_FLOAT_EQ(LightmapItemSize(8, 1, -40), near * 0.5f);
    EXPECT_FLOAT_EQ(LightmapItemSize(8, 1, -45), near * 0.25f);
    // The second argument enters squared: 8 x 2 x 2 = 32 and 8 x (-3) x (-3) = 72.
    EXPECT_FLOAT_EQ(LightmapItemSize(8, 2, 0), 32);
    EXPECT_FLOAT_EQ(LightmapItemSize(8, -3, 0), 72);
}

TEST(LightmapLayout, SortIsLargestFirstAndKeepsNearlyEqualSizesInOrder)
{
    const std::vector<float> sizes = {1, 5, 2.000001f, 5.000004f, 2, 9};
    // 9 (index 5) comes first, then the two fives in input order (1 before 3, though 3 is a trace
    // larger), then the two twos likewise (2 before 4), then 1 (index 0).
    const std::vector<uint32_t> expected = {5, 1, 3, 2, 4, 0};
    EXPECT_EQ(SortLightmapItems(sizes), expected);
    EXPECT_TRUE(SortLightmapItems({}).empty());
}

TEST(LightmapLayout, FileNames)
{
    EXPECT_EQ(LightmapFileName("L1", 0), "Textures/Lightmaps/Lightmap_L1_0.tex");
    EXPECT_EQ(LightmapFileName("E1_Caves", 12), "Textures/Lightmaps/Lightmap_E1_Caves_12.tex");
    // A null level name is written as nothing, leaving two underscores before the index.
    EXPECT_EQ(LightmapFileName(nullptr, 3), "Textures/Lightmaps/Lightmap__3.tex");
}

TEST(LightmapLayout, PlanStartsANewAtlasWhenTheCurrentOneIsFull)
{
    // Seventeen 128-texel islands: sixteen fill the first atlas.
    std::vector<float> sizes(17, 100.0f);
    // The extra size-1 island has side 32 and sorts last.
    sizes.push_back(1.0f);
    const std::vector<SLightmapPlacement> plan = PlanLightmapAtlases(sizes);
    // The plan holds one placement per input size.
    ASSERT_EQ(plan.size(), sizes.size());
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(plan[i].atlas, 0u) << i;
    EXPECT_EQ(plan[16].atlas, 1u);
    ExpectRect(plan[16].rect, 0, 0, 128);
    EXPECT_EQ(plan[17].atlas, 1u);
    // The small island fits beside the seventeenth island in atlas 1 rather than opening a third
    // atlas.
    ExpectRect(plan[17].rect, 128, 0, 32);
    ExpectRect(plan[1].rect, 128, 0, 128);
}
