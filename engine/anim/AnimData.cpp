/*
 * Parses an animation clip in place. ParseAnimPayload reads a fixed header, then the bone track
 * array and three key arrays, each a count followed by its items. It stores pointers into the
 * caller's buffer rather than copies, so the buffer must outlive the SAnimData. Every track is
 * checked against the key counts once, which lets GetAnimTrack, GetAnimKey and SampleAnimBone
 * index without further key bounds checks. Sampling finds the bracketing keys of each channel of a
 * bone and decodes their half-float values. Position and scale are then interpolated linearly, and
 * rotation by AnimSlerp.
 */
#include "engine/anim/AnimData.h"

#include <cmath>
#include <cstring>

namespace Engine
{
namespace
{
template <typename T> T Load(const uint8_t* p)
{
    T value;
    // memcpy reads values that may be unaligned in the byte buffer.
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Reads a count, then remembers where its count * itemSize bytes start and
// skips them. False when the count or the items run past the end.
bool TakeArray(const uint8_t* data, uint32_t size, uint32_t& pos, uint32_t itemSize, uint32_t& count,
               const uint8_t*& items)
{
    // Relies on pos <= size, which the header check and each successful step keep, so size - pos
    // never wraps.
    if (size - pos < 4) return false;
    count = Load<uint32_t>(data + pos);
    pos += 4;
    // A 64-bit product: count 0x40000000 with itemSize 8 would wrap to 0 in 32 bits.
    if (static_cast<uint64_t>(count) * itemSize > size - pos) return false;
    items = data + pos;
    // This cannot overflow, since the product was just checked against the bytes left.
    pos += count * itemSize;
    return true;
}

SAnimTrack ReadTrack(const uint8_t* p)
{
    SAnimTrack track;
    for (int c = 0; c < 3; ++c)
    {
        // Channels sit at an 8-byte stride, each an int32 first key followed by a uint32 count.
        track.first[c] = Load<int32_t>(p + c * 8);
        track.count[c] = Load<uint32_t>(p + c * 8 + 4);
    }
    return track;
}

// A channel must stay inside its key array; a constant channel (no keys) may
// say anything about its first key, since that is never read.
bool TrackFits(const SAnimTrack& track, const uint32_t keyCount[3])
{
    for (int c = 0; c < 3; ++c)
    {
        if (track.count[c] == 0) continue;
        if (track.first[c] < 0) return false;
        // A 64-bit sum, so a first of 0x7FFFFFFF plus a large count cannot wrap past the check.
        if (static_cast<uint64_t>(track.first[c]) + track.count[c] > keyCount[c]) return false;
    }
    return true;
}

uint16_t KeyFrame(const SAnimData& clip, int channel, uint32_t index)
{
    return Load<uint16_t>(clip.keys[channel] + static_cast<size_t>(index) * kAnimKeySize);
}

SQuat KeyQuat(const SAnimKey& k)
{
    SQuat q;
    q.x = k.v[0];
    q.y = k.v[1];
    q.z = k.v[2];
    // w is rebuilt from unit length with w >= 0: x 0.6 and y, z 0 give w 0.8. It is clamped at 0
    // when half rounding pushes xyz past unit length.
    float ww = 1.0f - q.x * q.x - q.y * q.y - q.z * q.z;
    q.w = ww > 0.0f ? std::sqrt(ww) : 0.0f;
    return q;
}
} // namespace

uint16_t AnimFrameOf(float t)
{
    double f = std::floor(static_cast<double>(t));
    // NaN fails f == f and maps to frame 0.
    if (!(f == f)) return 0;
    if (f < -2147483648.0) f = -2147483648.0;
    if (f > 2147483647.0) f = 2147483647.0;
    // Clamped to the int32 range, then cut to 16 bits: t 70000 gives 4464, and t -0.5 floors to -1
    // and gives 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(f)));
}

float HalfToFloat(uint16_t half)
{
    uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    // A normal half rebiases its exponent from 15 to 127 by adding 112 and widens its 10-bit
    // mantissa to 23 bits: 0x3C00 has exponent 15 and gives 1.0f.
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13); // infinity or NaN (payload kept)
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign; // signed zero
    else
    {
        // Subnormal: mantissa * 2^-24, exact in a float.
        float value = std::ldexp(static_cast<float>(mantissa), -24);
        // The smallest subnormal, 0x0001, gives 2^-24.
        return sign ? -value : value;
    }
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

bool ParseAnimPayload(const uint8_t* data, uint32_t size, SAnimData& out)
{
    // out is reset first and clip is copied into it only on success, so any failure leaves empty
    // data.
    out = SAnimData();
    if (!data || size < kAnimHeaderSize) return false;
    SAnimData clip;
    clip.frameCount = Load<uint32_t>(data);
    clip.frameRate = Load<float>(data + 4);
    std::memcpy(&clip.motion, data + 8, sizeof clip.motion);
    // motionTrack points into the header at byte 48; it is not a copy.
    clip.motionTrack = data + 48;
    uint32_t pos = kAnimHeaderSize;
    if (!TakeArray(data, size, pos, kAnimTrackSize, clip.boneTrackCount, clip.boneTracks)) return false;
    for (int c = 0; c < 3; ++c)
        if (!TakeArray(data, size, pos, kAnimKeySize, clip.keyCount[c], clip.keys[c])) return false;
    // Sampling trusts every track, so every track is checked once here.
    for (uint32_t i = 0; i < clip.boneTrackCount; ++i)
        if (!TrackFits(ReadTrack(clip.boneTracks + static_cast<size_t>(i) * kAnimTrackSize), clip.keyCount))
            return false;
    out = clip;
    return true;
}

bool GetAnimTrack(const SAnimData& clip, int32_t bone, SAnimTrack& out)
{
    if (bone < 0 || static_cast<uint32_t>(bone) >= clip.boneTrackCount) return false;
    out = ReadTrack(clip.boneTracks + static_cast<size_t>(bone) * kAnimTrackSize);
    return true;
}

SAnimKey GetAnimKey(const SAnimData& clip, int channel, uint32_t index)
{
    // Key layout: a uint16 frame, then three halves at offsets 2, 4 and 6.
    const uint8_t* p = clip.keys[channel] + static_cast<size_t>(index) * kAnimKeySize;
    SAnimKey key;
    key.frame = Load<uint16_t>(p);
    for (int i = 0; i < 3; ++i)
        key.v[i] = HalfToFloat(Load<uint16_t>(p + 2 + i * 2));
    return key;
}

SAnimKeyPair FindAnimKeyPair(const SAnimData& clip, int channel, uint32_t first, uint32_t n, float t)
{
    // An empty channel yields a default-constructed pair.
    if (n == 0) return SAnimKeyPair();
    // Frames are indexed relative to the track's first key; the caller adds first back to lo and
    // hi.
    auto frame = [&](uint32_t i) { return KeyFrame(clip, channel, first + i); };
    return MakeAnimKeyPair(frame, n, SearchAnimKeyLo(frame, n, AnimFrameOf(t)), clip.frameCount, t);
}

bool SampleAnimBone(const SAnimData& clip, int32_t bone, float t, STransform& out)
{
    SAnimTrack track;
    if (!GetAnimTrack(clip, bone, track)) return false;
    STransform result;
    SAnimKey a, b;
    auto pair = [&](int channel)
    {
        SAnimKeyPair p = FindAnimKeyPair(clip, channel, track.first[channel], track.count[channel], t);
        a = GetAnimKey(clip, channel, track.first[channel] + p.lo);
        b = GetAnimKey(clip, channel, track.first[channel] + p.hi);
        return p.u;
    };
    // A channel without keys leaves that field as STransform's constructor set it.
    if (track.count[ANIM_CHANNEL_POSITION] != 0)
    {
        float u = pair(ANIM_CHANNEL_POSITION);
        result.position = Lerp(V3(a.v[0], a.v[1], a.v[2]), V3(b.v[0], b.v[1], b.v[2]), u);
    }
    if (track.count[ANIM_CHANNEL_ROTATION] != 0)
    {
        float u = pair(ANIM_CHANNEL_ROTATION);
        result.rotation = AnimSlerp(KeyQuat(a), KeyQuat(b), u);
    }
    if (track.count[ANIM_CHANNEL_SCALE] != 0)
    {
        float u = pair(ANIM_CHANNEL_SCALE);
        result.scale = Lerp(V3(a.v[0], a.v[1], a.v[2]), V3(b.v[0], b.v[1], b.v[2]), u);
    }
    out = result;
    return true;
}

SQuat AnimSlerp(const SQuat& q0, const SQuat& q1In, float u)
{
    SQuat q1 = q1In;
    float c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // q and -q are the same rotation, so flipping q1 when the dot product is negative takes the
    // shorter arc.
    if (c < 0.0f)
    {
        q1.x = -q1.x, q1.y = -q1.y, q1.z = -q1.z, q1.w = -q1.w;
        c = -c;
    }
    float w0 = 1.0f - u, w1 = u;
    // When the quaternions are nearly parallel (1 - c below 1e-6), the linear weights stay, since
    // sin(theta) near zero would blow up the division. Example: identity to (0, 0, 0.7071, 0.7071)
    // at u 0.5 gives theta pi/4, both weights 0.5412, and the result (0, 0, 0.3827, 0.9239).
    if (!(1.0f - c < 1e-6f))
    {
        float theta = std::acos(c), s = std::sin(theta);
        w0 = std::sin((1.0f - u) * theta) / s;
        w1 = std::sin(u * theta) / s;
    }
    SQuat q;
    q.x = q0.x * w0 + q1.x * w1;
    q.y = q0.y * w0 + q1.y * w1;
    q.z = q0.z * w0 + q1.z * w1;
    q.w = q0.w * w0 + q1.w * w1;
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Renormalised to unit length; a zero-length result is returned unchanged.
    if (length > 0.0f) q.x /= length, q.y /= length, q.z /= length, q.w /= length;
    return q;
}

void BlendAnimTransform(STransform& pose, const STransform& sample, float a)
{
    // a 0 keeps the pose unchanged, and a 1 replaces it with the sample.
    pose.rotation = AnimSlerp(pose.rotation, sample.rotation, a);
    pose.position = Lerp(pose.position, sample.position, a);
    pose.scale = Lerp(pose.scale, sample.scale, a);
}
} // namespace Engine
