// The clip payload reader over arbitrary bytes. Whatever it accepts must be
// sampled for every bone (and a few past the tracks) at a handful of times,
// blended and half-decoded without leaving the payload.

#include "engine/anim/AnimData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    // A private copy with no slack after it, so that any read past the end is
    // caught.
    std::vector<uint8_t> payload(data, data + size);
    Engine::SAnimData clip;
    if (!Engine::ParseAnimPayload(payload.data(), static_cast<uint32_t>(size), clip))
    {
        if (clip.boneTrackCount != 0 || clip.boneTracks) std::abort(); // a refusal keeps nothing
        return 0;
    }
    uint32_t bones = clip.boneTrackCount < 256 ? clip.boneTrackCount : 256;
    const float duration = clip.frameCount > 1 ? static_cast<float>(clip.frameCount - 1) : 1.0f;
    const float times[] = {0.0f, 0.5f, duration * 0.37f, duration, duration + 0.75f, -3.0f, 70000.0f, 1e30f};
    std::vector<Engine::STransform> poses(bones + 2);
    for (float t : times)
        for (uint32_t bone = 0; bone < bones + 2; ++bone)
        {
            Engine::STransform sample;
            bool sampled = Engine::SampleAnimBone(clip, static_cast<int32_t>(bone), t, sample);
            if (sampled != (bone < clip.boneTrackCount)) std::abort();
            if (sampled) Engine::BlendAnimTransform(poses[bone], sample, 0.5f);
        }
    return 0;
}
