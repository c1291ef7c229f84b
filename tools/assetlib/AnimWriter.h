#pragma once
// Writes animation clip files (resource type 10, tag "ANIM"): the 32-byte
// resource header carrying the skeleton's link id, then the payload, padded
// with zeros to a multiple of 32:
//
//   u32 frame count, f32 frame rate, motion transform (10 floats: position,
//   rotation x y z w, scale), motion track (6 words), u32 bone track count B,
//   B tracks (i32 first, u32 count for position, rotation, scale), then for
//   position, rotation and scale: u32 key count, keys (u16 frame, 3 halfs).
//
// Every bone lists its keys per channel; the writer packs them into the three
// key arrays, bone after bone, and derives each track's (first, count).
// Rotation keys store x, y, z of a unit quaternion whose w is made
// non-negative (the reader rebuilds w from the other three).
//
//   SAnimDesc clip;
//   clip.linkId = model's link id; clip.frameCount = 31; clip.frameRate = 30;
//   clip.bones.resize(2);
//   clip.bones[0].keys[ANIM_KEYS_POSITION] = {{0, {0, 0, 0}}, {30, {0, 1, 0}}};
//   clip.bones[1].keys[ANIM_KEYS_ROTATION] = {MakeRotationKey(0, 0, 0, 0.7071f, 0.7071f)};
//   std::vector<uint8_t> file = BuildAnim(clip);
//
// overrideTracks replaces the derived track records (damaged files for tests
// and fuzz seeds); truncatePayload cuts the payload short before padding.

#include <cstdint>
#include <vector>

enum EAnimKeyChannel
{
    ANIM_KEYS_POSITION = 0,
    ANIM_KEYS_ROTATION = 1,
    ANIM_KEYS_SCALE = 2
};

struct SAnimKeyDesc
{
    uint16_t frame = 0;
    float v[3] = {0, 0, 0};
};

struct SAnimBoneDesc
{
    std::vector<SAnimKeyDesc> keys[3]; // empty channel: constant identity
};

struct SAnimTrackRecord
{
    int32_t first[3] = {0, 0, 0};
    uint32_t count[3] = {0, 0, 0};
};

struct SAnimDesc
{
    uint32_t linkId = 0;
    uint32_t frameCount = 2;
    float frameRate = 30.0f;
    // position x y z, rotation x y z w, scale x y z
    float motion[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<SAnimBoneDesc> bones;

    bool overrideTracks = false;
    std::vector<SAnimTrackRecord> tracks;
    bool truncate = false;
    uint32_t truncatedSize = 0;
};

// IEEE 754 binary16, rounded to nearest even; overflow gives infinity.
uint16_t FloatToHalf(float value);
// A rotation key from a quaternion (negated when w < 0).
SAnimKeyDesc MakeRotationKey(uint16_t frame, float x, float y, float z, float w);

// The payload alone (what the reader parses), unpadded.
std::vector<uint8_t> BuildAnimPayload(const SAnimDesc& desc);
// The whole file.
std::vector<uint8_t> BuildAnim(const SAnimDesc& desc);
