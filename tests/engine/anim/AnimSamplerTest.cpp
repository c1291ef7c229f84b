// The column sampler against the scalar path it replaces: SampleAnimBone and
// BlendAnimTransform over the payload are the reference, and every clip of the
// table is sampled along a time line that plays forward, jumps, loops and runs
// backward, so the cursors are exercised from every state they can be in.

#include "engine/anim/AnimData.h"
#include "engine/anim/AnimLayer.h"
#include "engine/anim/AnimSampler.h"
#include "tools/assetlib/AnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
constexpr float kTolerance = 1e-6f;

struct SClip
{
    std::string name;
    SAnimDesc desc;
};

std::vector<SAnimKeyDesc> Positions(std::vector<uint16_t> frames)
{
    std::vector<SAnimKeyDesc> keys;
    for (uint16_t f : frames)
        keys.push_back({f, {std::sin(0.3f * f), 0.5f * f, std::cos(0.7f * f) - 2.0f}});
    return keys;
}

// Rotations about a fixed axis. Flipping ones turn far (w small) and swap the
// axis's direction from key to key, so neighbours lie on opposite hemispheres
// (as stored, w >= 0) and slerp must take the short arc.
std::vector<SAnimKeyDesc> Rotations(std::vector<uint16_t> frames, bool flipping)
{
    std::vector<SAnimKeyDesc> keys;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const float h = flipping ? 1.2f + 0.05f * float(i) : 0.2f + 0.45f * float(i);
        const float side = flipping && i % 2 == 1 ? -1.0f : 1.0f;
        keys.push_back(
            MakeRotationKey(frames[i], side * 0.6f * std::sin(h), side * 0.8f * std::sin(h), 0.0f, std::cos(h)));
    }
    return keys;
}

std::vector<uint16_t> Range(uint16_t first, uint16_t last, uint16_t step)
{
    std::vector<uint16_t> frames;
    for (uint32_t f = first; f <= last; f += step)
        frames.push_back(uint16_t(f));
    return frames;
}

std::vector<SClip> Clips()
{
    std::vector<SClip> clips;
    {
        // Keys every 4 frames up to the last frame: the loop wraps from the
        // last key to the first.
        SClip c{"looping", {}};
        c.desc.frameCount = 41;
        c.desc.bones.resize(5);
        for (size_t b = 0; b < c.desc.bones.size(); ++b)
        {
            c.desc.bones[b].keys[ANIM_KEYS_POSITION] = Positions(Range(0, 40, 4));
            c.desc.bones[b].keys[ANIM_KEYS_ROTATION] = Rotations(Range(0, 40, 4), false);
            c.desc.bones[b].keys[ANIM_KEYS_SCALE] = Positions(Range(0, 40, 8));
        }
        clips.push_back(c);
    }
    {
        // One key per channel, keys off frame 0, and empty channels.
        SClip c{"one key", {}};
        c.desc.frameCount = 20;
        c.desc.bones.resize(6);
        c.desc.bones[0].keys[ANIM_KEYS_POSITION] = Positions({0});
        c.desc.bones[1].keys[ANIM_KEYS_ROTATION] = Rotations({7}, false);
        c.desc.bones[2].keys[ANIM_KEYS_SCALE] = Positions({19});
        c.desc.bones[3].keys[ANIM_KEYS_POSITION] = Positions({3});
        c.desc.bones[3].keys[ANIM_KEYS_ROTATION] = Rotations({5}, false);
        c.desc.bones[3].keys[ANIM_KEYS_SCALE] = Positions({11});
        // bones 4 and 5 have no keys at all
        clips.push_back(c);
    }
    {
        // Many irregular keys, starting after frame 0 and ending before the
        // clip does: before the first and after the last both matter.
        SClip c{"many keys", {}};
        c.desc.frameCount = 700;
        c.desc.bones.resize(9);
        std::vector<uint16_t> frames;
        for (uint16_t f = 3, step = 1; f < 650; f = uint16_t(f + step), step = uint16_t(step % 7 + 1))
            frames.push_back(f);
        for (size_t b = 0; b < c.desc.bones.size(); ++b)
        {
            std::vector<uint16_t> mine(frames.begin() + long(b), frames.end() - long(b));
            c.desc.bones[b].keys[ANIM_KEYS_POSITION] = Positions(mine);
            c.desc.bones[b].keys[ANIM_KEYS_ROTATION] = Rotations(mine, b % 2 == 0);
            c.desc.bones[b].keys[ANIM_KEYS_SCALE] = Positions({2, 9});
        }
        clips.push_back(c);
    }
    {
        // Neighbouring rotations on opposite hemispheres, and two keys only.
        SClip c{"sign flips", {}};
        c.desc.frameCount = 31;
        c.desc.bones.resize(4);
        c.desc.bones[0].keys[ANIM_KEYS_ROTATION] = Rotations(Range(0, 30, 3), true);
        c.desc.bones[1].keys[ANIM_KEYS_ROTATION] = Rotations(Range(1, 29, 2), true);
        c.desc.bones[2].keys[ANIM_KEYS_ROTATION] = Rotations({4, 25}, true);
        c.desc.bones[3].keys[ANIM_KEYS_ROTATION] = {MakeRotationKey(0, 0.6f, 0.0f, 0.0f, 0.8f),
                                                    MakeRotationKey(10, -0.6f, 0.0f, 0.0f, 0.8f),
                                                    MakeRotationKey(20, 0.6f, 0.0f, 0.0f, 0.8f)};
        clips.push_back(c);
    }
    {
        // Frames that repeat or fall: only a damaged clip has them, and
        // both samplers must still agree on it.
        SClip c{"unordered frames", {}};
        c.desc.frameCount = 30;
        c.desc.bones.resize(3);
        c.desc.bones[0].keys[ANIM_KEYS_POSITION] = Positions({0, 5, 5, 5, 12, 20});
        c.desc.bones[1].keys[ANIM_KEYS_POSITION] = Positions({9, 2, 14, 3, 27, 1});
        c.desc.bones[1].keys[ANIM_KEYS_ROTATION] = Rotations({20, 10, 10, 0}, true);
        c.desc.bones[2].keys[ANIM_KEYS_SCALE] = Positions({0, 29, 29});
        clips.push_back(c);
    }
    return clips;
}

// Forward play in small steps across the whole clip and past both ends, key
// frames exactly, jumps both ways, a wrap, and times no clip has.
std::vector<float> TimeLine(uint32_t frameCount)
{
    const float end = float(frameCount);
    std::vector<float> times;
    for (float t = -2.0f; t < end + 3.0f; t += 0.37f)
        times.push_back(t);
    for (uint32_t f = 0; f <= frameCount; ++f)
        times.push_back(float(f));
    for (float t : {end * 0.8f, end * 0.1f, end * 0.9f, 0.0f, end - 0.5f, 0.25f, -0.5f, end * 0.5f})
        times.push_back(t);
    for (float t = end + 1.0f; t > -2.0f; t -= 1.3f)
        times.push_back(t);
    for (float t : {70000.0f, 1e30f, -1e30f, NAN})
        times.push_back(t);
    return times;
}

void ExpectNear(const STransform& expected, const STransform& actual, const std::string& where)
{
    const float e[10] = {expected.position.x, expected.position.y, expected.position.z, expected.rotation.x,
                         expected.rotation.y, expected.rotation.z, expected.rotation.w, expected.scale.x,
                         expected.scale.y,    expected.scale.z};
    const float a[10] = {actual.position.x, actual.position.y, actual.position.z, actual.rotation.x,
                         actual.rotation.y, actual.rotation.z, actual.rotation.w, actual.scale.x,
                         actual.scale.y,    actual.scale.z};
    for (int i = 0; i < 10; ++i)
    {
        if (std::isnan(e[i]))
            EXPECT_TRUE(std::isnan(a[i])) << where << " component " << i;
        else
            EXPECT_NEAR(e[i], a[i], kTolerance) << where << " component " << i;
    }
}

struct SLoaded
{
    std::vector<uint8_t> bytes;
    SAnimData data;
    SAnimKeyColumns columns;
};

bool Load(const SAnimDesc& desc, SLoaded& out)
{
    out.bytes = BuildAnimPayload(desc);
    if (!ParseAnimPayload(out.bytes.data(), uint32_t(out.bytes.size()), out.data)) return false;
    BuildAnimKeyColumns(out.data, out.columns);
    return true;
}
} // namespace

TEST(AnimColumns, KeyPairsMatchTheSearchAlongEveryTimeLine)
{
    for (const SClip& clip : Clips())
    {
        SLoaded loaded;
        ASSERT_TRUE(Load(clip.desc, loaded)) << clip.name;
        for (uint32_t bone = 0; bone < loaded.data.boneTrackCount; ++bone)
        {
            SAnimTrack track;
            ASSERT_TRUE(GetAnimTrack(loaded.data, int32_t(bone), track));
            for (int c = 0; c < 3; ++c)
            {
                uint32_t cursor = 0;
                for (float t : TimeLine(clip.desc.frameCount))
                {
                    const SAnimKeyPair expected =
                        FindAnimKeyPair(loaded.data, c, uint32_t(track.first[c]), track.count[c], t);
                    const SAnimKeyPair actual = FindAnimKeyPairCursor(loaded.columns, int32_t(bone), c, t, cursor);
                    const std::string where = clip.name + " bone " + std::to_string(bone) + " channel " +
                                              std::to_string(c) + " t " + std::to_string(t);
                    EXPECT_EQ(expected.lo, actual.lo) << where;
                    EXPECT_EQ(expected.hi, actual.hi) << where;
                    if (std::isnan(expected.u))
                        EXPECT_TRUE(std::isnan(actual.u)) << where;
                    else
                        EXPECT_EQ(expected.u, actual.u) << where;
                }
            }
        }
    }
}

TEST(AnimColumns, StaleOrWildCursorsStillFindThePair)
{
    SLoaded loaded;
    ASSERT_TRUE(Load(Clips()[2].desc, loaded));
    SAnimTrack track;
    ASSERT_TRUE(GetAnimTrack(loaded.data, 0, track));
    for (uint32_t start : {0u, 1u, 50u, track.count[0] - 2, track.count[0] - 1, track.count[0], 0xFFFFFFFFu})
        for (float t : {3.5f, 100.0f, 400.2f, 649.0f, 690.0f})
        {
            uint32_t cursor = start;
            const SAnimKeyPair expected = FindAnimKeyPair(loaded.data, 0, uint32_t(track.first[0]), track.count[0], t);
            const SAnimKeyPair actual = FindAnimKeyPairCursor(loaded.columns, 0, 0, t, cursor);
            EXPECT_EQ(expected.lo, actual.lo) << "cursor " << start << " t " << t;
            EXPECT_EQ(expected.u, actual.u) << "cursor " << start << " t " << t;
        }
}

TEST(AnimColumns, SamplesMatchTheScalarPath)
{
    for (const SClip& clip : Clips())
    {
        SLoaded loaded;
        ASSERT_TRUE(Load(clip.desc, loaded)) << clip.name;
        SAnimSampleCursors cursors;
        cursors.lo.assign(size_t(loaded.data.boneTrackCount) * 3, 0);
        for (float t : TimeLine(clip.desc.frameCount))
            for (int32_t bone = -1; bone <= int32_t(loaded.data.boneTrackCount); ++bone)
            {
                STransform expected, actual;
                expected.position.x = actual.position.x = 42.0f; // left alone when not sampled
                const bool sampledExpected = SampleAnimBone(loaded.data, bone, t, expected);
                const bool sampled = SampleAnimBoneColumns(loaded.columns, bone, t, actual, &cursors);
                const std::string where = clip.name + " bone " + std::to_string(bone) + " t " + std::to_string(t);
                ASSERT_EQ(sampledExpected, sampled) << where;
                ExpectNear(expected, actual, where);
            }
    }
}

// The batched blend over a mask that is not a whole number of batches, with
// bones beyond the tracks and the poses, a bone listed twice and uneven
// weights, into poses that already hold rotations pointing every way.
TEST(AnimColumns, MaskBlendMatchesBlendingBoneByBone)
{
    for (const SClip& clip : Clips())
    {
        SLoaded loaded;
        ASSERT_TRUE(Load(clip.desc, loaded)) << clip.name;
        const uint32_t tracks = loaded.data.boneTrackCount;
        const uint32_t poseCount = tracks + 2;
        std::vector<BoneMaskEntry> mask;
        for (int32_t bone = int32_t(poseCount) + 1; bone >= -1; --bone)
            mask.push_back(BoneMaskEntry{bone, 0.25f + 0.1f * float(bone % 5)});
        mask.push_back(BoneMaskEntry{0, 0.5f});
        mask.push_back(BoneMaskEntry{1, -0.3f});
        SAnimSampleCursors cursors;
        cursors.lo.assign(size_t(tracks) * 3, 0);
        for (float t : TimeLine(clip.desc.frameCount))
        {
            std::vector<STransform> expected(poseCount), actual;
            for (uint32_t i = 0; i < poseCount; ++i)
            {
                const float h = 1.1f * float(i) + 0.3f;
                expected[i].rotation = SQuat{std::sin(h) * 0.8f, 0.0f, std::sin(h) * 0.6f, std::cos(h)};
                expected[i].position = V3(float(i), -1.0f, 2.0f);
                expected[i].scale = V3(1.5f, 1.0f, 0.5f);
            }
            actual = expected;
            const float weight = 0.7f, instanceWeight = 0.9f;
            for (const BoneMaskEntry& entry : mask)
            {
                STransform sample;
                if (entry.bone < 0 || uint32_t(entry.bone) >= poseCount ||
                    !SampleAnimBone(loaded.data, entry.bone, t, sample))
                    continue;
                BlendAnimTransform(expected[size_t(entry.bone)], sample, weight * entry.weight * instanceWeight);
            }
            BlendAnimMask(loaded.columns, t, SAnimPoseSpan(actual.data(), poseCount), mask.data(), mask.size(),
                          weight, instanceWeight, &cursors);
            for (uint32_t i = 0; i < poseCount; ++i)
                ExpectNear(expected[i], actual[i], clip.name + " bone " + std::to_string(i) + " t " + std::to_string(t));
        }
    }
}

TEST(AnimColumns, LaneSlerpMatchesScalarSlerp)
{
    struct SCase
    {
        SQuat a, b;
        float u;
    };
    const float r = std::sqrt(0.5f);
    const SCase cases[] = {
        {{0, 0, 0, 1}, {0, 0, r, r}, 0.5f},               // quarter turn
        {{0, 0, 0, 1}, {0, 0, -r, -r}, 0.25f},            // same turn, opposite sign
        {{0, 0, 0, 1}, {0, 0, 0.0004f, 0.99999992f}, 0.3f}, // nearly equal: linear
        {{1, 0, 0, 0}, {0, 1, 0, 0}, 0.9f},               // right angle in 4D
        {{0, 0, 0, 1}, {0, 0, r, r}, 1.7f},               // factor past the end
        {{0, 0, 0, 1}, {0, 0, r, r}, -0.4f},              // factor before the start
        {{0.1f, 0.7f, 0.1f, 0.7f}, {0.6f, 0, 0, 0.8f}, 9.5f}, // far past the end
        {{0.5f, 0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f, 0.5f}, 0.0f},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, 0.6f}, // equal
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f},                         // zero stays zero
    };
    const size_t n = sizeof cases / sizeof cases[0];
    // Every case in every lane, beside linear and arc neighbours.
    for (size_t first = 0; first < n; ++first)
    {
        float a[4][4], b[4][4], u[4], q[4][4];
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const SCase& k = cases[(first + lane * 3) % n];
            const float av[4] = {k.a.x, k.a.y, k.a.z, k.a.w}, bv[4] = {k.b.x, k.b.y, k.b.z, k.b.w};
            for (int c = 0; c < 4; ++c)
                a[c][lane] = av[c], b[c][lane] = bv[c];
            u[lane] = k.u;
        }
        const float* ap[4] = {a[0], a[1], a[2], a[3]};
        const float* bp[4] = {b[0], b[1], b[2], b[3]};
        float* qp[4] = {q[0], q[1], q[2], q[3]};
        AnimSlerpLanes(ap, bp, u, qp);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const SCase& k = cases[(first + lane * 3) % n];
            const SQuat e = AnimSlerp(k.a, k.b, k.u);
            const std::string where = "case " + std::to_string((first + lane * 3) % n) + " lane " + std::to_string(lane);
            EXPECT_NEAR(e.x, q[0][lane], kTolerance) << where;
            EXPECT_NEAR(e.y, q[1][lane], kTolerance) << where;
            EXPECT_NEAR(e.z, q[2][lane], kTolerance) << where;
            EXPECT_NEAR(e.w, q[3][lane], kTolerance) << where;
        }
    }
}
