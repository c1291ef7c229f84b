// Seeds for the clip fuzzer (payloads made by our clip writer) and the graph
// fuzzer (graph texts naming the clips its data folder holds).

#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/AnimWriter.h"

namespace
{
// Builds a 31-frame clip at 30 fps, keyed on frames 0 to 30. Each bone gets three position keys at
// height i and three rotation keys. Only odd bones get a single scale key, so a clip holds both
// present and absent scale tracks.
SAnimDesc Walk(uint32_t bones)
{
    SAnimDesc clip;
    clip.frameCount = 31;
    clip.frameRate = 30.0f;
    clip.motion[0] = 2.0f;
    clip.bones.resize(bones);
    for (uint32_t i = 0; i < bones; ++i)
    {
        SAnimBoneDesc& bone = clip.bones[i];
        bone.keys[ANIM_KEYS_POSITION] = {
            {0, {0, float(i), 0}}, {15, {0.5f, float(i), 0}}, {30, {0, float(i), 0}}};
        bone.keys[ANIM_KEYS_ROTATION] = {MakeRotationKey(0, 0, 0, 0, 1),
                                         MakeRotationKey(10, 0, 0.3827f, 0, 0.9239f),
                                         MakeRotationKey(30, 0, 0, 0, -1)};
        if (i % 2) bone.keys[ANIM_KEYS_SCALE] = {{5, {1, 1.5f, 1}}};
    }
    return clip;
}

void WriteAnimSeeds(CSeedWriter& out)
{
    out.Add("walk-4-bones.payload", BuildAnimPayload(Walk(4)));
    // A default description gives a clip with no bones and no keys.
    out.Add("empty-tracks.payload", BuildAnimPayload(SAnimDesc{}));
    SAnimDesc odd = Walk(2);
    // Two keys share frame 3, and the last key sits at frame 65535, far past the clip's 31 frames.
    odd.bones[1].keys[ANIM_KEYS_POSITION] = {{3, {65504.0f, -1e-7f, 0}}, {3, {1, 1, 1}}, {65535, {0, 0, 0}}};
    out.Add("odd-keys.payload", BuildAnimPayload(odd));
    SAnimDesc damaged = Walk(2);
    // With overrideTracks, the writer emits the given track table. Entry 1 claims five keys
    // starting at key 2, more than the three keys Walk gives any track.
    damaged.overrideTracks = true;
    damaged.tracks.resize(2);
    damaged.tracks[1].first[1] = 2;
    damaged.tracks[1].count[1] = 5;
    out.Add("track-past-keys.payload", BuildAnimPayload(damaged));
}

void WriteGraphSeeds(CSeedWriter& out)
{
    // Every *ANIM path must name a clip in the graph fuzzer's data folder. The text mixes play,
    // advance and transition modes, a negative speed, a negative transition time and a node
    // without a clip.
    out.Add("two-layers.ang", R"(*ANIM_LAYERS {
  { *NAME "Cuerpo" *NODES {
      { *NAME "Parado" *ANIM "Anims/a.anm" }
      { *NAME "Andar" *ANIM "Anims/a.anm" *PLAY_MODE "LOOP_REVERSE" *ADV_MODE "SPACE"
        *IN_TRANSITION_MODE "FADE_SYNC" *IN_TRANSITION_TIME 0.1
        *OUT_TRANSITIONS { { *NAME "Parado" *TRANSITION_MODE "REPLACE" } }
        *EVENTS { { *GROUP "AUDIO" *TYPE "STEP_LEFT" *FRAME 3 } { *GROUP "ALL" *TYPE "METAL1" *FRAME 0 } } }
      { *NAME "Muerte" *ANIM "Anims/a.anm" *PLAY_MODE "ONE_TIME_REVERSE" *ALLOW_LOOP 1 *SPEED -2 } } }
  { *NAME "Brazo" *FIRST_BONE "Arm" *WEIGHT 0.5 *NODES {
      { *NAME "Nada" }
      { *NAME "Andar" *ANIM "Anims/c.anm" *IN_TRANSITION_MODE "REPLACE" }
      { *NAME "Muerte" *ANIM "Anims/b.anm" *IN_TRANSITION_TIME -1 } } } }
)");
    // A minimal graph whose nodes name no clip at all.
    out.Add("no-clip.ang", "*ANIM_LAYERS { { *NAME \"L\" *NODES { { *NAME \"A\" } { *NAME \"B\" } } } }\n");
}
} // namespace

HALCYRA_FUZZ_SEEDS("anim_fuzz", WriteAnimSeeds);
HALCYRA_FUZZ_SEEDS("animgraph_fuzz", WriteGraphSeeds);
