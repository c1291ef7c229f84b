// The golden rules themselves, on the stored frames: damage a golden the way a
// rendering fault would and the comparison must notice; add the noise another
// Mesa build makes and it must not.
#include "tests/engine/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{
struct SFrame
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    uint8_t* At(uint32_t x, uint32_t y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

SFrame Golden(const std::string& name)
{
    SFrame frame;
    EXPECT_TRUE(ReadGolden(name, frame.width, frame.height, frame.rgba)) << name;
    return frame;
}

// Paints the rectangle [x0, x1) x [y0, y1) with the colour of pixel (fromX,
// fromY) and returns how many pixels it changed by more than the tolerance.
int Erase(SFrame& frame, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t fromX, uint32_t fromY)
{
    uint8_t fill[4];
    std::copy_n(frame.At(fromX, fromY), 4, fill);
    int changed = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
        {
            uint8_t* p = frame.At(x, y);
            int largest = 0;
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, std::abs(int(p[c]) - int(fill[c])));
            changed += largest > SGoldenTolerance{}.channel;
            std::copy_n(fill, 4, p);
        }
    return changed;
}
} // namespace

TEST(GoldenImage, SmallLossesOfDetailFail)
{
    struct SCase
    {
        const char* what;
        const char* golden;
        uint32_t x0, y0, x1, y1; // the detail
        uint32_t fromX, fromY;   // a background pixel beside it
        int atLeast;             // pixels the detail covers (guards the coordinates)
    };
    const SCase cases[] = {
        {"the heroine's head", "demo-content", 146, 79, 166, 100, 138, 82, 150},
        {"the acute accent on o", "text", 82, 63, 86, 65, 78, 63, 4},
        {"the acute accent on z", "text", 101, 63, 106, 65, 98, 63, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SFrame golden = Golden(c.golden);
        ASSERT_FALSE(golden.rgba.empty());
        SFrame damaged = golden;
        const int changed = Erase(damaged, c.x0, c.y0, c.x1, c.y1, c.fromX, c.fromY);
        ASSERT_GE(changed, c.atLeast) << "the rectangle no longer covers the detail";
        // Few enough pixels to pass the share-of-pixels rule alone...
        SGoldenTolerance shareOnly;
        shareOnly.block = 0;
        EXPECT_TRUE(
            CompareGoldenFrames(golden.width, golden.height, golden.rgba, damaged.rgba, shareOnly).matches);
        // ...and caught by the compact-patch rule.
        SGoldenComparison compared =
            CompareGoldenFrames(golden.width, golden.height, golden.rgba, damaged.rgba);
        EXPECT_FALSE(compared.matches);
        EXPECT_GE(compared.blockX, int(c.x0) - 1);
        EXPECT_LT(compared.blockX, int(c.x1));
        EXPECT_GE(compared.blockY, int(c.y0) - 1);
        EXPECT_LT(compared.blockY, int(c.y1));
    }
}

TEST(GoldenImage, UniformShiftFails)
{
    const SFrame golden = Golden("demo-content");
    ASSERT_FALSE(golden.rgba.empty());
    for (int shift : {3, -3, 2})
    {
        SCOPED_TRACE(shift);
        SFrame shifted = golden;
        for (size_t i = 0; i < shifted.rgba.size(); ++i)
            if (i % 4 != 3) shifted.rgba[i] = uint8_t(std::clamp(int(shifted.rgba[i]) + shift, 0, 255));
        SGoldenComparison compared =
            CompareGoldenFrames(golden.width, golden.height, golden.rgba, shifted.rgba);
        EXPECT_EQ(compared.differing, 0u); // every pixel is inside the channel tolerance
        EXPECT_FALSE(compared.matches);
        EXPECT_NE(compared.reason.find("shifted"), std::string::npos) << compared.reason;
    }
}

TEST(GoldenImage, RoundingNoiseStillMatches)
{
    // What another Mesa build does: every channel off by up to 2 either way,
    // and a scattering of isolated pixels (no two touching) off by a lot.
    for (const char* name : {"demo-content", "text", "model-skinned-lit"})
    {
        SCOPED_TRACE(name);
        const SFrame golden = Golden(name);
        ASSERT_FALSE(golden.rgba.empty());
        SFrame noisy = golden;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> small(-2, 2);
        for (size_t i = 0; i < noisy.rgba.size(); ++i)
            noisy.rgba[i] = uint8_t(std::clamp(int(noisy.rgba[i]) + small(random), 0, 255));
        const size_t allowed = size_t(SGoldenTolerance{}.differingFraction * golden.width * golden.height);
        size_t flipped = 0;
        for (uint32_t y = 1; y < golden.height && flipped < allowed; y += 5)
            for (uint32_t x = (y * 3) % 7; x < golden.width && flipped < allowed; x += 11, ++flipped)
                noisy.At(x, y)[0] ^= 0x80;
        ASSERT_GT(flipped, 0u);
        SGoldenComparison compared =
            CompareGoldenFrames(golden.width, golden.height, golden.rgba, noisy.rgba);
        EXPECT_TRUE(compared.matches) << compared.reason;
        EXPECT_EQ(compared.differing, flipped);
        // One more isolated pixel and the share rule trips.
        noisy.At(0, 0)[1] ^= 0x80;
        if (flipped == allowed)
        {
            EXPECT_FALSE(CompareGoldenFrames(golden.width, golden.height, golden.rgba, noisy.rgba).matches);
        }
    }
}

TEST(GoldenImage, UpdateSwitchNeverPassesAndIsRefusedUnderCi)
{
    const SFrame golden = Golden("text");
    ASSERT_FALSE(golden.rgba.empty());
    SFrame other = golden;
    Erase(other, 0, 0, golden.width, golden.height / 2, 0, golden.height - 1);
    const char* oldUpdate = std::getenv("HALCYRA_UPDATE_GOLDEN");
    const char* oldCi = std::getenv("CI");
    const std::string keepUpdate = oldUpdate ? oldUpdate : "", keepCi = oldCi ? oldCi : "";
    setenv("HALCYRA_UPDATE_GOLDEN", "1", 1);
    setenv("CI", "true", 1);
    EXPECT_FALSE(MatchesGolden("text", golden.width, golden.height, other.rgba));
    oldUpdate ? setenv("HALCYRA_UPDATE_GOLDEN", keepUpdate.c_str(), 1) : unsetenv("HALCYRA_UPDATE_GOLDEN");
    oldCi ? setenv("CI", keepCi.c_str(), 1) : unsetenv("CI");
    // The stored golden is untouched.
    const SFrame after = Golden("text");
    EXPECT_EQ(after.rgba, golden.rgba);
    EXPECT_FALSE(MatchesGolden("text", golden.width, golden.height, other.rgba));
}
