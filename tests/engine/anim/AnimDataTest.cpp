// The clip payload reader and the sampling maths, without managers: half
// floats, the key-pair search, the checks that keep sampling inside the
// payload, and slerp.

#include "engine/anim/AnimData.h"
#include "tools/assetlib/AnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Engine;

namespace
{
// Holds the built payload together with what ParseAnimPayload made of it, so a test can keep
// sampling the parsed clip after Parse returns.
struct SParsed
{
    std::vector<uint8_t> bytes;
    SAnimData data;
    bool ok = false;
};

SParsed Parse(const SAnimDesc& desc)
{
    SParsed parsed;
    parsed.bytes = BuildAnimPayload(desc);
    parsed.ok = ParseAnimPayload(parsed.bytes.data(), uint32_t(parsed.bytes.size()), parsed.data);
    return parsed;
}

SAnimDesc OneBone(std::vector<SAnimKeyDesc> positions, uint32_t frameCount = 11)
{
    SAnimDesc desc;
    desc.frameCount = frameCount;
    desc.bones.resize(1);
    desc.bones[0].keys[ANIM_KEYS_POSITION] = std::move(positions);
    return desc;
}
} // namespace

// Exact equality holds because every half value, subnormals included, is exactly representable in
// float.
TEST(AnimHalf, DecodesEveryClassOfValue)
{
    const struct
    {
        uint16_t half;
        float expected;
    } cases[] = {
        {0x0000, 0.0f},
        {0x3C00, 1.0f},
        {0xC000, -2.0f},
        {0x3555, 0.333251953125f},
        {0x7BFF, 65504.0f},
        {0x0400, 6.103515625e-05f},        // smallest normal
        {0x0001, 5.9604644775390625e-08f}, // smallest subnormal, 2^-24
        {0x03FF, 6.097555160522461e-05f},  // largest subnormal
        {0x8001, -5.9604644775390625e-08f},
        {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HalfToFloat(c.half), c.expected) << std::hex << c.half;
    // Negative zero compares equal to 0.0f, so only signbit shows that the sign survived.
    float negativeZero = HalfToFloat(0x8000);
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7C01))); // signalling pattern stays NaN, not infinity
    EXPECT_TRUE(std::isnan(HalfToFloat(0xFFFF)));
}

// Each of the 65536 bit patterns that decodes to a number must come back bit-exact, including both
// zeros, the subnormals and both infinities; NaN patterns are skipped.
TEST(AnimHalf, WriterRoundTripsEveryHalf)
{
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        float f = HalfToFloat(uint16_t(h));
        if (std::isnan(f)) continue;
        ASSERT_EQ(FloatToHalf(f), h) << std::hex << h;
    }
    // 1e6 lies beyond the largest half, 65504, and becomes infinity; 1e-9 lies below half of the
    // smallest subnormal, 2^-24, and becomes zero.
    EXPECT_EQ(FloatToHalf(1e6f), 0x7C00);               // overflow
    EXPECT_EQ(FloatToHalf(1e-9f), 0x0000);              // underflow
    // Near 1, halves are 1/1024 apart, so 1 + 1/2048 sits exactly between 0x3C00 and 0x3C01, and
    // the tie goes to the even mantissa.
    EXPECT_EQ(FloatToHalf(1.0f + 1.0f / 2048), 0x3C00); // halfway rounds to even
}

TEST(AnimKeyPair, SearchAndFactor)
{
    // Example: for keys {0, 4, 8} at t = 10, lo is key 1 at frame 4, hi is key 2 at frame 8, and u
    // = (10 - 4) / 4 = 1.5.
    const struct
    {
        std::vector<uint16_t> frames;
        uint32_t frameCount;
        float t;
        uint32_t lo, hi;
        float u;
    } cases[] = {
        {{7}, 11, 3.0f, 0, 0, 0.0f}, // one key: that key everywhere
        {{0, 10}, 11, 4.5f, 0, 1, 0.45f},
        {{0, 10}, 11, 10.0f, 1, 0, 0.0f}, // on the last key: the wrapped pair
        {{0, 10}, 11, 10.5f, 1, 0, 0.5f},
        {{0, 4, 8}, 20, 10.0f, 1, 2, 1.5f}, // past the last key: extrapolates
        {{2, 6}, 11, 1.0f, 0, 1, -0.25f},   // before the first key
        {{0, 2, 4, 6, 8, 10}, 11, 7.25f, 3, 4, 0.625f},
        {{0, 2, 4, 6, 8, 10}, 11, 4.0f, 2, 3, 0.0f}, // exact hit inside
        {{0, 5, 5, 9}, 11, 5.5f, 1, 2, 0.0f},        // two keys on one frame: no division by 0
        {{0, 10}, 10, 10.0f, 1, 0, 0.0f},            // wrap spanning nothing: no division by 0
    };
    // On a wrapped pair the span runs from the last key up to frameCount: {0, 10} of 11 frames at
    // t = 10.5 gives (10.5 - 10) / 1 = 0.5, while with 10 frames the span is 0 and u stays 0.
    for (const auto& c : cases)
    {
        std::vector<SAnimKeyDesc> keys;
        for (uint16_t f : c.frames)
            keys.push_back({f, {0, 0, 0}});
        SParsed clip = Parse(OneBone(keys, c.frameCount));
        ASSERT_TRUE(clip.ok);
        SAnimKeyPair pair = FindAnimKeyPair(clip.data, ANIM_CHANNEL_POSITION, 0, uint32_t(keys.size()), c.t);
        EXPECT_EQ(pair.lo, c.lo) << "t=" << c.t;
        EXPECT_EQ(pair.hi, c.hi) << "t=" << c.t;
        EXPECT_FLOAT_EQ(pair.u, c.u) << "t=" << c.t;
    }
}

// Bone 0 has no keys in any channel and must sample as the identity, while bone 1's single keys at
// frame 4 hold at every time, before and after that frame.
TEST(AnimSample, EmptyChannelsAreIdentityAndOneKeyIsConstant)
{
    SAnimDesc desc;
    desc.frameCount = 11;
    desc.bones.resize(2);
    desc.bones[1].keys[ANIM_KEYS_POSITION] = {{4, {1, 2, 3}}};
    desc.bones[1].keys[ANIM_KEYS_ROTATION] = {MakeRotationKey(4, 0, 0, -0.6f, -0.8f)};
    desc.bones[1].keys[ANIM_KEYS_SCALE] = {{4, {2, 2, 0.5f}}};
    SParsed clip = Parse(desc);
    ASSERT_TRUE(clip.ok);
    for (float t : {0.0f, 4.0f, 9.5f})
    {
        STransform a, b;
        ASSERT_TRUE(SampleAnimBone(clip.data, 0, t, a));
        EXPECT_EQ(a.position.x, 0.0f);
        EXPECT_EQ(a.rotation.w, 1.0f);
        EXPECT_EQ(a.scale.y, 1.0f);
        ASSERT_TRUE(SampleAnimBone(clip.data, 1, t, b));
        EXPECT_FLOAT_EQ(b.position.z, 3.0f);
        EXPECT_NEAR(b.rotation.z, 0.6f, 1e-3f); // stored with w >= 0
        EXPECT_NEAR(b.rotation.w, 0.8f, 1e-3f);
        EXPECT_FLOAT_EQ(b.scale.z, 0.5f);
    }
}

// Bone indices are checked on both sides, and a refused sample leaves the output untouched, as the
// 42 shows.
TEST(AnimSample, BoneBeyondTheTracksIsNotSampled)
{
    SParsed clip = Parse(OneBone({{0, {5, 0, 0}}}));
    ASSERT_TRUE(clip.ok);
    STransform out;
    out.position.x = 42;
    EXPECT_FALSE(SampleAnimBone(clip.data, 1, 0.0f, out));
    EXPECT_FALSE(SampleAnimBone(clip.data, -1, 0.0f, out));
    EXPECT_EQ(out.position.x, 42.0f);
}

TEST(AnimParse, RefusesTracksOutsideTheirKeysAndShortPayloads)
{
    SAnimDesc good = OneBone({{0, {0, 0, 0}}, {10, {1, 0, 0}}});
    ASSERT_TRUE(Parse(good).ok);
    // With two keys, first + count must stay within 2, so {1, 2} and {2, 1} fail; {0x7FFFFFFF,
    // 0xFFFFFFFF} must fail even though its sum overflows 32 bits.
    const struct
    {
        int32_t first;
        uint32_t count;
        bool ok;
    } tracks[] = {
        {0, 2, true},
        {1, 1, true},
        {1, 2, false},
        {2, 1, false},
        {-1, 1, false},
        {-5, 0, true}, // a constant channel never reads its first key
        {0x7FFFFFFF, 0xFFFFFFFF, false},
    };
    for (const auto& c : tracks)
    {
        SAnimDesc desc = good;
        desc.overrideTracks = true;
        desc.tracks.resize(1);
        desc.tracks[0].first[0] = c.first;
        desc.tracks[0].count[0] = c.count;
        EXPECT_EQ(Parse(desc).ok, c.ok) << c.first << "+" << c.count;
    }
    size_t full = BuildAnimPayload(good).size();
    // Every cut, from empty to one byte short, must fail and leave boneTrackCount at 0.
    for (uint32_t size : {0u, 71u, 75u, 76u + 24u - 1u, uint32_t(full - 1)})
    {
        SAnimDesc desc = good;
        desc.truncate = true;
        desc.truncatedSize = size;
        SParsed parsed = Parse(desc);
        EXPECT_FALSE(parsed.ok) << size;
        EXPECT_EQ(parsed.data.boneTrackCount, 0u);
    }
    SAnimDesc huge = good;
    huge.overrideTracks = true;
    huge.tracks.resize(1);
    std::vector<uint8_t> bytes = BuildAnimPayload(huge);
    // Only the count changes, so the refusal comes from the payload being far too short for
    // 0xFFFFFFFF tracks.
    bytes[72] = 0xFF, bytes[73] = 0xFF, bytes[74] = 0xFF, bytes[75] = 0xFF; // bone track count
    SAnimData data;
    EXPECT_FALSE(ParseAnimPayload(bytes.data(), uint32_t(bytes.size()), data));
}

TEST(AnimSlerp, ShortArcAndNearlyEqualRotations)
{
    SQuat a, b;
    // A plain lerp midpoint of w = 1 and w = -1 would be 0; the short arc flips b first, so the
    // result stays unit length.
    b.w = -1; // the same rotation, opposite sign
    SQuat r = AnimSlerp(a, b, 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(r.w), 1.0f);

    SQuat quarter; // 90 degrees about z
    quarter.z = std::sqrt(0.5f);
    quarter.w = std::sqrt(0.5f);
    // Halfway through a 90 degree turn is 45 degrees, a half-angle of pi/8, which gives the
    // expected z and w.
    SQuat half = AnimSlerp(a, quarter, 0.5f);
    EXPECT_NEAR(half.z, std::sin(3.14159265f / 8), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(3.14159265f / 8), 1e-6f);
    SQuat negated = quarter;
    negated.z = -negated.z, negated.w = -negated.w;
    // The negated quarter is the same rotation, so the short arc must reach the same halfway
    // quaternion.
    SQuat viaNegated = AnimSlerp(a, negated, 0.5f);
    EXPECT_NEAR(viaNegated.z, half.z, 1e-6f);

    // The dot product with the identity is w, within about 5e-9 of 1, so a quarter of the way
    // gives z near 0.25e-4.
    SQuat near; // 1 - cos < 1e-6: plain lerp, then normalised
    near.z = 1e-4f;
    near.w = std::sqrt(1 - 1e-8f);
    SQuat lerped = AnimSlerp(a, near, 0.25f);
    EXPECT_NEAR(lerped.z, 0.25e-4f, 1e-9f);
    EXPECT_NEAR(lerped.x * lerped.x + lerped.y * lerped.y + lerped.z * lerped.z + lerped.w * lerped.w, 1.0f,
                1e-6f);
}
