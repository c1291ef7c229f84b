#pragma once
// The clip's keys laid out for fast sampling, and the batched sampler that
// animation layers use.
//
// At load every key array is decoded once into structure-of-arrays: per
// channel the key frames and each component in their own contiguous array,
// indexed like the payload's key array, so a bone's track is a slice of each.
// Rotations get their w here, once, instead of at every sample.
//
// Sampling finds a channel's key pair from a cursor remembered per track:
// play moves time forward a little each frame, so the pair is usually the
// same or the next one; a jump or a loop falls back to a binary search. A
// channel whose frames do not rise strictly (only a damaged clip has that)
// always takes the same binary search as SampleAnimBone, so both agree on
// every clip. The rotations of up to kAnimLanes bones are interpolated and
// blended together in vector registers.

#include "core/math/Transform.h"
#include "engine/anim/AnimData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
struct SAnimPoseSpan;
struct BoneMaskEntry;

constexpr uint32_t kAnimLanes = 4;

struct SAnimKeyColumns
{
    uint32_t frameCount = 0;
    uint32_t boneTrackCount = 0;
    std::vector<SAnimTrack> tracks;
    // Per bone and channel (bone * 3 + channel): 1 when the track's frames
    // rise strictly, so that the cursor's answer is the binary search's.
    std::vector<uint8_t> rising;
    std::vector<uint16_t> frames[3];
    std::vector<float> x[3], y[3], z[3];
    std::vector<float> w; // rotation channel only
};

// Decodes clip's keys and tracks; out is replaced.
void BuildAnimKeyColumns(const SAnimData& clip, SAnimKeyColumns& out);

// What the sampler needs to remember between frames: a cursor per bone and
// channel. Any value is safe; a stale one only costs a search.
struct SAnimSampleCursors
{
    std::vector<uint32_t> lo;
};

// The same key pair as FindAnimKeyPair over the same track.
SAnimKeyPair FindAnimKeyPairCursor(const SAnimKeyColumns& keys, int32_t bone, int channel, float t,
                                   uint32_t& cursor);

// Samples bone at t like SampleAnimBone (false for a bone without a track).
bool SampleAnimBoneColumns(const SAnimKeyColumns& keys, int32_t bone, float t, STransform& out,
                           SAnimSampleCursors* cursors);

// Blends the clip's sample at t into poses[bone] for every masked bone, with
// weight * entry weight * instanceWeight, as SampleAnimBone followed by
// BlendAnimTransform would per bone. Bones without a track or beyond the
// poses are left alone.
void BlendAnimMask(const SAnimKeyColumns& keys, float t, const SAnimPoseSpan& poses, const BoneMaskEntry* mask,
                   size_t maskCount, float weight, float instanceWeight, SAnimSampleCursors* cursors);

// Four rotations at once: q[i] = AnimSlerp(a[i], b[i], u[i]) for each lane,
// components as columns (x, y, z, w), kAnimLanes values each.
void AnimSlerpLanes(const float* a[4], const float* b[4], const float* u, float* out[4]);
} // namespace Engine
