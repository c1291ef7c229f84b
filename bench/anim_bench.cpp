// Cost of animating a 64-bone skeleton per frame: two layers (the whole body
// cross-fading between two clips, and an upper-body layer over half the
// bones), advanced and blended into the pose exactly as a model instance does
// it. The baseline copies the same number of transform records (one per
// bone sample blended), so the ratio says how much each sample-and-blend costs
// over moving the record alone.

#include "bench/BenchRatio.h"
#include "core/filesystem/FileSystem.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimInstance.h"
#include "engine/anim/AnimLayer.h"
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

// A chain: each bone the child of the one before.
class CChain : public Engine::IAnimTarget
{
  public:
    bool HasAnimSkeleton() const override { return true; }
    int32_t GetAnimBoneCount() const override { return kBones; }
    uint32_t GetAnimLinkId() const override { return kLink; }
    int32_t FindAnimBone(const char*) const override { return -1; }
    uint32_t GetAnimChildCount(int32_t bone) const override { return bone >= 0 && bone + 1 < kBones ? 1 : 0; }
    int32_t GetAnimChild(int32_t bone, uint32_t index) const override
    {
        return index == 0 && bone + 1 < kBones ? bone + 1 : -1;
    }
    Engine::CAnimLayers& GetAnimLayers() override { return layers; }
    void AddAnimTargetRef() override {}
    void ReleaseAnimTarget() override {}

    Engine::CAnimLayers layers;
};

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
    CChain target;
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

void BM_CopyTransforms(benchmark::State& state)
{
    std::vector<Engine::STransform> source(kSamplesPerFrame), poses(kBones);
    for (size_t i = 0; i < source.size(); ++i)
        source[i].position.x = float(i);
    for (auto _ : state)
    {
        for (size_t i = 0; i < source.size(); ++i)
        {
            benchmark::DoNotOptimize(source[i]);
            poses[i % kBones] = source[i];
        }
        benchmark::DoNotOptimize(poses.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}
} // namespace

BENCHMARK(BM_AnimateSkeleton);
BENCHMARK(BM_CopyTransforms);

HALCYRA_BENCH_MAIN({{"BM_AnimateSkeleton", "BM_CopyTransforms"}})
