// The queue's key sort: stable ascending order by 64-bit key whatever bits
// the keys span, and the float key that orders like the floats.

#include "engine/renderqueue/KeySort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace Engine;

namespace
{
TEST(KeySort, MatchesAStableComparisonSortForKeysOfEverySpan)
{
    // Keys confined to a few bits (one pass), to the high bytes only (the
    // low passes are skipped), and spread over all 64 bits; many duplicates
    // so that stability shows.
    const struct
    {
        uint64_t mask;
        uint32_t shift;
    } spans[] = {{0x3, 0}, {0xFF, 0}, {0xFFFF, 8}, {0x7, 61}, {0xFFFFFFFFull, 32}, {~0ull, 0}};
    std::mt19937_64 random(5);
    std::vector<SSortItem> items, scratch;
    for (const auto& span : spans)
        for (uint32_t count : {0u, 1u, 2u, 17u, 1000u})
        {
            items.clear();
            for (uint32_t i = 0; i < count; ++i)
                items.push_back({(random() & span.mask) << span.shift, i});
            std::vector<SSortItem> expected = items;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const SSortItem& a, const SSortItem& b) { return a.key < b.key; });
            SortByKey(items, scratch);
            ASSERT_EQ(items.size(), expected.size());
            for (size_t i = 0; i < items.size(); ++i)
            {
                ASSERT_EQ(items[i].key, expected[i].key) << span.mask << " " << count << " " << i;
                ASSERT_EQ(items[i].position, expected[i].position) << span.mask << " " << count << " " << i;
            }
        }
}

TEST(KeySort, FloatKeysOrderLikeTheFloats)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {-inf, -3.0e38f, -2.0f, -1.0f, -1e-40f, -0.0f, 0.0f, 1e-40f, 1e-30f, 0.5f, 1.0f,
                            2.0f,  3.0e38f, inf};
    for (float a : values)
        for (float b : values)
        {
            EXPECT_EQ(FloatOrderKey(a) < FloatOrderKey(b), a < b) << a << " " << b;
            EXPECT_EQ(FloatOrderKey(a) == FloatOrderKey(b), a == b) << a << " " << b;
        }
}
} // namespace
