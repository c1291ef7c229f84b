#pragma once
// The clip payload as it is used in place, and the sampling maths around it.
// Nothing here touches the engine or GL: the fuzzers and tools use it alone.
//
// Payload (little-endian): frame count u32, frame rate f32, motion transform
// (40 bytes), motion track (24), bone track count B u32, B tracks (24 each),
// then three key arrays (count u32, 8-byte keys) for position, rotation and
// scale. A track is six 32-bit words: first and count for each channel. A key
// is a 16-bit frame and three IEEE half floats; rotations store x, y, z of a
// unit quaternion and get w = sqrt(max(0, 1 - x2 - y2 - z2)).
//
// ParseAnimPayload checks every track against its key arrays, so sampling
// never leaves the payload; a bone at or beyond the track count is not
// sampled at all.

#include "core/math/Transform.h"

#include <cstdint>

namespace Engine
{
constexpr uint32_t kAnimTrackSize = 24;
constexpr uint32_t kAnimKeySize = 8;
constexpr uint32_t kAnimHeaderSize = 72; // up to the bone track count

enum EAnimChannel
{
    ANIM_CHANNEL_POSITION = 0,
    ANIM_CHANNEL_ROTATION = 1,
    ANIM_CHANNEL_SCALE = 2
};

struct SAnimTrack
{
    int32_t first[3] = {0, 0, 0};
    uint32_t count[3] = {0, 0, 0};
};

struct SAnimKey
{
    uint16_t frame = 0;
    float v[3] = {0, 0, 0};
};

struct SAnimData
{
    uint32_t frameCount = 0;
    float frameRate = 0.0f;
    STransform motion;
    const uint8_t* motionTrack = nullptr;
    uint32_t boneTrackCount = 0;
    const uint8_t* boneTracks = nullptr;
    uint32_t keyCount[3] = {0, 0, 0};
    const uint8_t* keys[3] = {nullptr, nullptr, nullptr};
};

// IEEE 754 binary16 to float: zero, subnormals, infinities and NaN included.
float HalfToFloat(uint16_t half);

// Reads the payload over data[0, size). False when any part runs past the end
// or a track's keys run outside their array; out is cleared then.
bool ParseAnimPayload(const uint8_t* data, uint32_t size, SAnimData& out);

// Track of a bone; false for a bone at or beyond the track count.
bool GetAnimTrack(const SAnimData& clip, int32_t bone, SAnimTrack& out);
SAnimKey GetAnimKey(const SAnimData& clip, int channel, uint32_t index);

// The key pair of a channel of n >= 1 keys for time t (frames): indices into
// the channel (lo, hi) and the interpolation factor u, which is not clamped.
struct SAnimKeyPair
{
    uint32_t lo = 0;
    uint32_t hi = 0;
    float u = 0.0f;
};
// first and n: the channel's keys in its array (as a track gives them).
SAnimKeyPair FindAnimKeyPair(const SAnimData& clip, int channel, uint32_t first, uint32_t n, float t);

// floor(t) as the 16-bit frame keys are compared with; NaN gives 0 and values
// outside the integer range saturate before the truncation.
uint16_t AnimFrameOf(float t);

// The lower key of the pair for frame g among n >= 1 keys, frame(i) giving
// key i's frame. Terminates whatever order the frames are in.
template <typename FrameAt> uint32_t SearchAnimKeyLo(const FrameAt& frame, uint32_t n, uint16_t g)
{
    uint32_t lo = 0;
    if (g == frame(0)) return 0;
    if (g == frame(n - 1)) return n - 1;
    uint32_t hi = n - 1;
    while (hi - lo > 1)
    {
        uint32_t mid = (lo + hi) / 2;
        uint16_t f = frame(mid);
        if (g > f)
            lo = mid;
        else if (g < f)
            hi = mid;
        else
            lo = hi = mid;
    }
    return lo;
}

// The pair whose lower key is lo, with its factor for time t.
template <typename FrameAt>
SAnimKeyPair MakeAnimKeyPair(const FrameAt& frame, uint32_t n, uint32_t lo, uint32_t frameCount, float t)
{
    SAnimKeyPair pair;
    uint32_t hi = (lo + 1) % n;
    pair.lo = lo;
    pair.hi = hi;
    if (lo == hi) return pair;
    float flo = frame(lo), fhi = frame(hi);
    // The span is empty when two keys share a frame, or when a wrapped pair's
    // last key sits a whole clip length after the first: hold the lower key
    // instead of dividing by zero.
    float span = hi < lo ? static_cast<float>(frameCount) + fhi - flo : fhi - flo;
    pair.u = span != 0.0f ? (t - flo) / span : 0.0f;
    return pair;
}

// Samples bone's track at time t. False (out untouched) for a bone the clip
// has no track for.
bool SampleAnimBone(const SAnimData& clip, int32_t bone, float t, STransform& out);

// Slerp along the short arc; nearly equal rotations (1 - cos < 1e-6) are
// interpolated linearly. The result is normalised.
SQuat AnimSlerp(const SQuat& q0, const SQuat& q1, float u);
// pose = blend of pose towards sample by weight a (lerp, slerp, lerp).
void BlendAnimTransform(STransform& pose, const STransform& sample, float a);
} // namespace Engine
