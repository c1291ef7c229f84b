/*
 * Turns an animation description into the bytes of a clip resource. BuildAnimPayload collects
 * every bone's keys into one array per channel, records where each track's keys start in it and
 * how many there are, and then writes the frame count, rate, motion, track table and keys, storing
 * each key value as a half float produced by FloatToHalf. BuildAnim pads that payload to 32 bytes
 * and puts a resource header in front. MakeRotationKey keeps only x, y and z of a quaternion after
 * flipping its sign so that w is not negative. The description can replace the track table or cut
 * the payload short.
 */
#include "tools/assetlib/AnimWriter.h"

#include "core/filesystem/ResourceHeader.h"
#include "tools/assetlib/ByteWriter.h"

#include <cmath>
#include <cstring>

namespace
{
// Resource type number written into every clip's header.
constexpr int kAnimType = 10;
} // namespace

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The sign moves from bit 31 to bit 15.
    uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) // infinity, or NaN kept quiet and non-zero
        return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0));
    // Rebiases the exponent from float's 127 to half's 15: 1.0f has exponent 127, so e = 15, and
    // with a zero mantissa gives 0x3C00.
    int32_t e = int32_t(exponent) - 127 + 15;
    // Exponents too large for a half become infinity with the value's sign.
    if (e >= 31) return uint16_t(sign | 0x7C00u);
    if (e <= 0)
    {
        // Subnormal (or zero): shift the full significand into place, rounding
        // to nearest even.
        if (e < -10) return sign;
        uint32_t significand = mantissa | 0x800000u;
        // The implicit leading 1 is restored above; the shift is 14 - e, so 2^-15 (e = 0) shifts
        // 0x800000 right by 14 to 0x200, which is 2^-15 as a half subnormal.
        uint32_t shift = uint32_t(14 - e);
        uint32_t half = significand >> shift;
        uint32_t rest = significand & ((1u << shift) - 1);
        uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1))) ++half;
        return uint16_t(sign | half);
    }
    // Normal range: the exponent goes to bits 10 to 14 and the top 10 mantissa bits follow.
    uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
    // The 13 dropped bits decide rounding; 0x1000 is exactly half, which rounds to even.
    uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half; // may carry into infinity: correct
    return uint16_t(sign | half);
}

SAnimKeyDesc MakeRotationKey(uint16_t frame, float x, float y, float z, float w)
{
    SAnimKeyDesc key;
    key.frame = frame;
    // q and -q give the same rotation, so the sign is chosen to make w non-negative; w itself is
    // not stored, and its size follows from x, y and z for a unit quaternion.
    float s = w < 0 ? -1.0f : 1.0f;
    key.v[0] = x * s;
    key.v[1] = y * s;
    key.v[2] = z * s;
    return key;
}

std::vector<uint8_t> BuildAnimPayload(const SAnimDesc& desc)
{
    std::vector<SAnimTrackRecord> tracks;
    // Pointers into desc's bones, used only within this call.
    std::vector<const SAnimKeyDesc*> keys[3];
    for (const SAnimBoneDesc& bone : desc.bones)
    {
        SAnimTrackRecord track;
        for (int c = 0; c < 3; ++c)
        {
            // Each track starts where the previous bones' keys end in that channel: if bone 0 has
            // 3 rotation keys, bone 1's rotation keys start at 3.
            track.first[c] = int32_t(keys[c].size());
            track.count[c] = uint32_t(bone.keys[c].size());
            for (const SAnimKeyDesc& key : bone.keys[c])
                keys[c].push_back(&key);
        }
        tracks.push_back(track);
    }
    // Replaces only the track table; the key arrays are still those collected from the bones.
    if (desc.overrideTracks) tracks = desc.tracks;

    std::vector<uint8_t> out;
    Put32(out, desc.frameCount);
    PutF32(out, desc.frameRate);
    for (float f : desc.motion)
        PutF32(out, f);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0); // motion track: carried, never sampled
    Put32(out, uint32_t(tracks.size()));
    for (const SAnimTrackRecord& track : tracks)
        for (int c = 0; c < 3; ++c)
        {
            Put32(out, uint32_t(track.first[c]));
            Put32(out, track.count[c]);
        }
    for (int c = 0; c < 3; ++c)
    {
        // Each channel's array is its key count followed by, for every key, the frame and each
        // component of v as a half.
        Put32(out, uint32_t(keys[c].size()));
        for (const SAnimKeyDesc* key : keys[c])
        {
            Put16(out, key->frame);
            for (float v : key->v)
                Put16(out, FloatToHalf(v));
        }
    }
    // Truncation only ever shortens the payload.
    if (desc.truncate && desc.truncatedSize < out.size()) out.resize(desc.truncatedSize);
    return out;
}

std::vector<uint8_t> BuildAnim(const SAnimDesc& desc)
{
    std::vector<uint8_t> body = BuildAnimPayload(desc);
    // Pads with zeros to the next multiple of 32: 70 bytes become 96.
    body.resize((body.size() + 31) / 32 * 32, 0);
    std::vector<uint8_t> out(kResourceHeaderSize);
    // The size in the header is the padded payload size, not counting the header.
    WriteResourceHeader(out.data(), kAnimType, uint32_t(body.size()), desc.linkId);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
