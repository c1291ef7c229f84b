#pragma once
// Animation recipes: readable definition-block text from which the tool
// builds animation clips for one model's skeleton. The demo's clips are made
// this way.
//
//   *MODEL "Vael"                 // the model the clip belongs to (base name or path)
//   *FRAMES 31                    // frame count, at least 2; a loop's last frame meets its first
//   *RATE 30                      // frames per second
//   *STEP 1                       // generated channels get a key every STEP frames (and at the end)
//   *MOTION { *POS { *Z -1.5 } }  // displacement over the clip: POS, ANGLES, SCALE
//   *BONES
//   {
//     { *NAME "Bone13"
//       *ROTATION { { *SWING { *X 1 } *AMPLITUDE 25 *PERIOD 30 *PHASE 0 } } }
//     { *NAME "Bone01"
//       *POSITION { { *BOB { *Y 1 } *AMPLITUDE 0.02 *PERIOD 15 } } }
//     { *NAME "Bone06"
//       *ROTATION { { *HOLD { *Z 20 } }
//                   { *KEYS { { *FRAME 0 *VALUE { *X 0 } } { *FRAME 10 *VALUE { *X 40 } } } } } }
//   }
//
// A bone's three channels, POSITION, ROTATION and SCALE, are lists of entries;
// every entry is a function of the frame f and the channel is their
// combination: positions add, scales multiply, rotations compose with the
// first entry outermost (q1 * q2 * ...). Channels a recipe leaves out keep
// the rest pose (no keys). Values are offsets from the bone's bind pose:
// position in units, rotation as angles in degrees about X, then Y, then Z,
// scale as factors.
//
// Entries:
// - HOLD { X Y Z }: a constant (missing components: 0, for scale 1).
// - SWING { X Y Z } (rotation only): an angle about that axis of
//   OFFSET + AMPLITUDE * sin(2 pi (f + PHASE) / PERIOD) degrees.
// - BOB { X Y Z } (position and scale): the axis times OFFSET + AMPLITUDE *
//   sin(2 pi (f + PHASE) / PERIOD); for scale, 1 + that, per component.
//   PERIOD and PHASE are in frames, PERIOD > 0 (default: FRAMES - 1, one
//   cycle per loop); OFFSET and PHASE default to 0.
// - KEYS { { FRAME VALUE { X Y Z } } ... }: explicit keys at ascending
//   frames inside the clip; between keys the value is interpolated (lerp,
//   slerp for rotation), before the first and after the last it is held.
//
// A channel made of one KEYS entry is written with exactly those keys. Any
// other channel is sampled at frames 0, STEP, 2 STEP, ... and the last frame;
// a channel whose samples are all equal becomes a single key.
//
// Bones are matched by name against the model's skeleton; the clip carries
// one track per model bone, in the model's bone order, and the model's link
// id. Every key is checked: an unknown key, a value of the wrong kind or out
// of range, an unknown or repeated bone refuse the recipe with a message
// naming the place. The same recipe and skeleton always give the same clip.

#include "tools/assetlib/AnimWriter.h"
#include "tools/assetlib/Primitives.h"

#include <cstdint>
#include <string>
#include <vector>

class CDefBlock;

namespace AnimKit
{
constexpr uint32_t kMaxFrames = 65536; // key frames are 16-bit
constexpr uint32_t kMaxNameLength = 63;

enum EAnimEntryKind
{
    ANIM_ENTRY_HOLD,
    ANIM_ENTRY_SWING,
    ANIM_ENTRY_BOB,
    ANIM_ENTRY_KEYS
};

struct SAnimRecipeKey
{
    uint32_t frame = 0;
    Math::SVector3 value;
};

struct SAnimRecipeEntry
{
    EAnimEntryKind kind = ANIM_ENTRY_HOLD;
    Math::SVector3 vector; // HOLD value, SWING or BOB axis (normalised)
    float amplitude = 0.0f, period = 1.0f, phase = 0.0f, offset = 0.0f;
    std::vector<SAnimRecipeKey> keys;
};

struct SAnimRecipeBone
{
    std::string name;
    std::vector<SAnimRecipeEntry> channels[3]; // ANIM_KEYS_POSITION, _ROTATION, _SCALE
};

struct SAnimRecipe
{
    std::string model;
    uint32_t frameCount = 2;
    float frameRate = 30.0f;
    uint32_t step = 1;
    Math::SVector3 motionPosition;
    Math::SQuat motionRotation;
    Math::SVector3 motionScale = {1.0f, 1.0f, 1.0f};
    std::vector<SAnimRecipeBone> bones;
};

// The skeleton a clip is built for, as the model file gives it.
struct SAnimSkeleton
{
    uint32_t linkId = 0;
    std::vector<std::string> boneNames; // in bone order
};

bool ReadAnimRecipe(const CDefBlock& recipe, SAnimRecipe* out, std::string* error);

// The value of one channel at frame f (rotation as a unit quaternion in
// x y z w; position and scale in the first three).
void EvaluateAnimChannel(const std::vector<SAnimRecipeEntry>& entries, int channel, float f, float out[4]);

// The clip of a checked recipe for a skeleton. Fails (with a message) when a
// recipe bone is not in the skeleton.
bool BuildAnimFromRecipe(const SAnimRecipe& recipe, const SAnimSkeleton& skeleton, SAnimDesc* out,
                         std::string* error);

// The file name without folders and extension ("Models/Vael.mdl" -> "Vael").
std::string ModelBaseName(const std::string& path);
} // namespace AnimKit
