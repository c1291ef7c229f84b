// The clip payload reader over arbitrary bytes. Whatever it accepts must be
// sampled for every bone (and a few past the tracks) at a handful of times,
// blended and half-decoded without leaving the payload; then loaded as a clip
// resource and played as the game plays it: instances in both play modes on
// two layers of a skeleton, one cross-fading into another, advanced over the
// clip's end and blended into a pose.

#include "core/filesystem/FileSystem.h"
#include "core/filesystem/ResourceHeader.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimData.h"
#include "engine/anim/AnimInstance.h"
#include "engine/anim/AnimLayer.h"
#include "tests/support/AnimChain.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kLink = 9;

struct SPlayer
{
    std::string root;
    Engine::CAnimManager clips{nullptr};
    CAnimChain target{1, kLink};

    SPlayer()
    {
        char pattern[] = "/tmp/anim_fuzz.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/DataPC");
        CFileSystem::SConfig config;
        config.dataRoot = root;
        if (!CFileSystem::Create(config)) std::abort();
    }

    void Play(const uint8_t* payload, uint32_t size, uint32_t trackCount)
    {
        std::vector<uint8_t> file(kResourceHeaderSize);
        const uint32_t body = (size + 31) / 32 * 32;
        WriteResourceHeader(file.data(), Engine::CAnim::kType, body, kLink);
        file.insert(file.end(), payload, payload + size);
        file.resize(kResourceHeaderSize + body, 0);
        std::ofstream(root + "/DataPC/f.anm", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        const int32_t handle = clips.Acquire("f.anm");
        if (handle == -1) return;
        target.bones = int32_t(trackCount < 63 ? trackCount + 1 : 64);
        Engine::CAnimLayers& layers = target.layers;
        layers.AddLayer(target, -1, 1.0f);
        layers.AddLayer(target, target.bones / 2, 0.7f);
        layers.SetLayerAnim(
            0, clips.CreateInstance(handle, Engine::ANIM_LOOP, Engine::ANIM_ADVANCE_TIME, 1.0f), kLink);
        layers.FadeLayerAnim(
            0, clips.CreateInstance(handle, Engine::ANIM_ONE_TIME, Engine::ANIM_ADVANCE_TIME, 1.5f), 0.3f,
            kLink);
        layers.SetLayerAnim(
            1, clips.CreateInstance(handle, Engine::ANIM_LOOP_REVERSE, Engine::ANIM_ADVANCE_TIME, -0.5f),
            kLink);
        std::vector<Engine::STransform> poses(size_t(target.bones));
        for (float dt : {0.0f, 0.05f, 0.2f, 1.0f, 7.5f, 0.016f})
        {
            layers.UpdateLayers(dt, Engine::V3(0, 0, 0));
            layers.EvaluatePose(Engine::SAnimPoseSpan(poses.data(), uint32_t(poses.size())));
        }
        layers.ClearLayers();
        clips.Release(handle);
        if (clips.Find("f.anm") != -1) std::abort(); // the last reference frees the clip
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SPlayer player;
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
    player.Play(data, static_cast<uint32_t>(size), clip.boneTrackCount);
    return 0;
}
