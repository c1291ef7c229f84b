// Cost of animating a 64-bone skeleton per frame: two layers (the whole body
// cross-fading between two clips, and an upper-body layer over half the
// bones), advanced and blended into the pose exactly as a model instance does
// it. The baseline is a plain loop over the same keys, decoded beforehand into
// arrays of floats: per bone and clip it finds the key pair, interpolates
// (lerp, slerp, lerp) and blends into the pose with the same maths, so the
// ratio is what the clip format, the instances and the layers cost on top.

#include "bench/BenchRatio.h"
#include "core/filesystem/FileSystem.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimData.h"
#include "engine/anim/AnimInstance.h"
#include "engine/anim/AnimLayer.h"
#include "tests/support/AnimChain.h"
#include "tools/assetlib/AnimWriter.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kBones = 64;
constexpr int32_t kUpperBody = 32; // the upper layer covers bones 32..63
constexpr uint32_t kLink = 9;
// Samples blended per frame: both cross-fading entries over every bone, plus
// the upper layer.
constexpr int64_t kSamplesPerFrame = 2 * kBones + (kBones - kUpperBody);

SAnimDesc Clip(float phase)
{
    SAnimDesc clip;
    clip.linkId = kLink;
    clip.frameCount = 61;
    clip.frameRate = 30.0f;
    clip.bones.resize(kBones);
    for (int32_t b = 0; b < kBones; ++b)
    {
        SAnimBoneDesc& bone = clip.bones[b];
        for (uint16_t f = 0; f <= 60; f += 4)
        {
            float a = 0.1f * f + phase + 0.05f * b;
            bone.keys[ANIM_KEYS_POSITION].push_back({f, {std::sin(a), 0.1f * b, std::cos(a)}});
            bone.keys[ANIM_KEYS_ROTATION].push_back(
                MakeRotationKey(f, 0, std::sin(a * 0.5f), 0, std::cos(a * 0.5f)));
        }
        bone.keys[ANIM_KEYS_SCALE] = {{0, {1, 1, 1}}};
    }
    return clip;
}

struct SScene
{
    SScene()
    {
        char pattern[] = "/tmp/anim_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/DataPC");
        for (int i = 0; i < 3; ++i)
        {
            std::vector<uint8_t> file = BuildAnim(Clip(float(i)));
            std::ofstream(root + "/DataPC/c" + std::to_string(i) + ".anm", std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        }
        CFileSystem::SConfig config;
        config.dataRoot = root;
        if (!CFileSystem::Create(config)) std::abort();
        for (int i = 0; i < 3; ++i)
            handles[i] = clips.Acquire("c" + std::to_string(i) + ".anm");
        target.layers.AddLayer(target, -1, 1.0f);
        target.layers.AddLayer(target, kUpperBody, 0.8f);
        target.layers.SetLayerAnim(0, Start(0), kLink);
        // A fade long enough to stay mid-way for the whole run.
        target.layers.FadeLayerAnim(0, Start(1), 1e6f, kLink);
        target.layers.SetLayerAnim(1, Start(2), kLink);
        poses.resize(kBones);
    }
    ~SScene()
    {
        target.layers.ClearLayers();
        for (int32_t h : handles)
            clips.Release(h);
        CFileSystem::Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Engine::CAnimInstance* Start(int i)
    {
        Engine::CAnimInstance* instance =
            clips.CreateInstance(handles[i], Engine::ANIM_LOOP, Engine::ANIM_ADVANCE_TIME, 1.0f);
        if (!instance) std::abort();
        return instance;
    }

    std::string root;
    Engine::CAnimManager clips{nullptr};
    int32_t handles[3] = {-1, -1, -1};
    CAnimChain target{kBones, kLink};
    std::vector<Engine::STransform> poses;
};

void BM_AnimateSkeleton(benchmark::State& state)
{
    SScene scene;
    for (auto _ : state)
    {
        scene.target.layers.UpdateLayers(1.0f / 60, Engine::V3(0, 0, 0));
        scene.target.layers.EvaluatePose(Engine::SAnimPoseSpan(scene.poses.data(), kBones));
        benchmark::DoNotOptimize(scene.poses.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}

// One clip's keys as plain arrays: per bone and channel the key frames and
// their three values.
struct SPlainClip
{
    struct SChannel
    {
        std::vector<float> frames;
        std::vector<float> values;
    };
    std::vector<SChannel> channels[3]; // [channel][bone]
    float frameCount = 0, frameRate = 0;

    explicit SPlainClip(const Engine::SAnimData& data)
    {
        frameCount = float(data.frameCount);
        frameRate = data.frameRate;
        for (int c = 0; c < 3; ++c)
            channels[c].resize(kBones);
        for (int32_t bone = 0; bone < kBones; ++bone)
        {
            Engine::SAnimTrack track;
            if (!Engine::GetAnimTrack(data, bone, track)) std::abort();
            for (int c = 0; c < 3; ++c)
                for (uint32_t k = 0; k < track.count[c]; ++k)
                {
                    Engine::SAnimKey key = Engine::GetAnimKey(data, c, uint32_t(track.first[c]) + k);
                    channels[c][bone].frames.push_back(float(key.frame));
                    channels[c][bone].values.insert(channels[c][bone].values.end(), key.v, key.v + 3);
                }
        }
    }
};

// The key pair for time t and the factor between them (keys wrap to the first).
inline const float* PlainPair(const SPlainClip::SChannel& channel, float frameCount, float t,
                              const float*& next, float& u)
{
    const std::vector<float>& frames = channel.frames;
    const uint32_t n = uint32_t(frames.size());
    const float g = std::floor(t);
    uint32_t lo = 0;
    if (g == frames[n - 1])
        lo = n - 1;
    else if (g != frames[0])
    {
        uint32_t hi = n - 1;
        while (hi - lo > 1)
        {
            const uint32_t mid = (lo + hi) / 2;
            if (g > frames[mid])
                lo = mid;
            else if (g < frames[mid])
                hi = mid;
            else
                lo = hi = mid;
        }
    }
    const uint32_t hi = (lo + 1) % n;
    const float span = hi < lo ? frameCount + frames[hi] - frames[lo] : frames[hi] - frames[lo];
    u = lo != hi && span != 0.0f ? (t - frames[lo]) / span : 0.0f;
    next = &channel.values[hi * 3];
    return &channel.values[lo * 3];
}

inline Engine::SQuat PlainQuat(const float* v)
{
    Engine::SQuat q;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    const float ww = 1.0f - q.x * q.x - q.y * q.y - q.z * q.z;
    q.w = ww > 0.0f ? std::sqrt(ww) : 0.0f;
    return q;
}

inline void PlainSampleBlend(const SPlainClip& clip, int32_t bone, float t, float weight,
                             Engine::STransform& pose)
{
    Engine::STransform sample;
    const float *a, *b;
    float u;
    a = PlainPair(clip.channels[0][bone], clip.frameCount, t, b, u);
    sample.position = Math::Lerp(Engine::V3(a[0], a[1], a[2]), Engine::V3(b[0], b[1], b[2]), u);
    a = PlainPair(clip.channels[1][bone], clip.frameCount, t, b, u);
    sample.rotation = Engine::AnimSlerp(PlainQuat(a), PlainQuat(b), u);
    a = PlainPair(clip.channels[2][bone], clip.frameCount, t, b, u);
    sample.scale = Math::Lerp(Engine::V3(a[0], a[1], a[2]), Engine::V3(b[0], b[1], b[2]), u);
    Engine::BlendAnimTransform(pose, sample, weight);
}

void BM_PlainSampleBlend(benchmark::State& state)
{
    SScene scene;
    std::vector<SPlainClip> clips;
    for (int32_t handle : scene.handles)
    {
        auto instance = TRefPtr<Engine::CAnimInstance>::Adopt(
            scene.clips.CreateInstance(handle, Engine::ANIM_LOOP, Engine::ANIM_ADVANCE_TIME, 1.0f));
        if (!instance || !instance->GetClip()) std::abort();
        clips.emplace_back(instance->GetClip()->GetData());
    }
    std::vector<Engine::STransform> poses(kBones);
    float times[3] = {0, 0, 0};
    const float fade = 0.3f, upper = 0.8f;
    for (auto _ : state)
    {
        for (int i = 0; i < 3; ++i)
            times[i] = std::fmod(times[i] + clips[i].frameRate / 60, clips[i].frameCount);
        for (Engine::STransform& pose : poses)
            pose = Engine::STransform();
        for (int32_t bone = 0; bone < kBones; ++bone)
            PlainSampleBlend(clips[0], bone, times[0], 1.0f - fade, poses[bone]);
        for (int32_t bone = 0; bone < kBones; ++bone)
            PlainSampleBlend(clips[1], bone, times[1], fade, poses[bone]);
        for (int32_t bone = kUpperBody; bone < kBones; ++bone)
            PlainSampleBlend(clips[2], bone, times[2], upper, poses[bone]);
        benchmark::DoNotOptimize(poses.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}
} // namespace

BENCHMARK(BM_AnimateSkeleton);
BENCHMARK(BM_PlainSampleBlend);

HALCYRA_BENCH_MAIN({{"BM_AnimateSkeleton", "BM_PlainSampleBlend"}})
