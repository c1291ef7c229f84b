// The render device's state cache: what a redundant setter call costs when
// the cache answers, against the same setter when every call changes the
// value and reaches GL. Run under a display (xvfb-run -a with Mesa).

#include "bench/BenchRatio.h"
#include "core/filesystem/FileSystem.h"
#include "engine/device/Engine.h"
#include "engine/device/GLCalls.h"
#include "engine/device/OffscreenContext.h"
#include "tools/assetlib/TexWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using namespace Engine;

// One engine for the whole run, over a throwaway data root holding the one
// file initialisation needs.
struct SDevice
{
    COffscreenContext context;
    CEngine* engine = nullptr;
    std::string root;

    SDevice()
    {
        char templ[] = "/tmp/halcyra-bench-XXXXXX";
        if (!mkdtemp(templ)) return;
        root = templ;
        std::filesystem::create_directories(root + "/DataPC/Textures/FX");
        std::vector<uint8_t> pixels(16, 255);
        STexLayout layout;
        layout.width = 4;
        layout.height = 1;
        std::vector<uint8_t> tex = BuildTex(layout, pixels.data(), pixels.size());
        std::ofstream(root + "/DataPC/Textures/FX/Gradient.tex", std::ios::binary)
            .write(reinterpret_cast<const char*>(tex.data()), std::streamsize(tex.size()));
        std::string error;
        if (!context.Create(64, 64, &error))
        {
            std::fprintf(stderr, "device_bench: %s\n", error.c_str());
            return;
        }
        CFileSystem::SConfig config;
        config.dataRoot = root;
        if (!CFileSystem::Create(config)) return;
        engine = CEngine::Create();
        SEngineConfig engineConfig;
        engineConfig.width = engineConfig.height = 64;
        engineConfig.capabilityMask = CAP_MULTITEXTURE; // no shader files needed
        if (!engine->Init(engineConfig)) engine = nullptr;
    }
    ~SDevice()
    {
        CEngine::Destroy();
        CFileSystem::Destroy();
        context.Destroy();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

SDevice& Device()
{
    static SDevice device;
    return device;
}

constexpr int kCallsPerIteration = 16;

void BM_BlendCached(benchmark::State& state)
{
    CEngine* e = Device().engine;
    if (!e) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    e->SetBlend(4, 5);
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            e->SetBlend(4, 5);
}

void BM_BlendIssued(benchmark::State& state)
{
    CEngine* e = Device().engine;
    if (!e) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            e->SetBlend(4, (i & 1) ? 5 : 1); // a new destination every call: one glBlendFunc each
}

void BM_StageCached(benchmark::State& state)
{
    CEngine* e = Device().engine;
    if (!e) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    const STextureStageOp op = STextureStageOp::Make(STAGE_ADD, 8, 0, 10, STAGE_REPLACE, 0, 5, 5, 1);
    e->SetTextureStage(1, op);
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            e->SetTextureStage(1, op);
}

void BM_StageIssued(benchmark::State& state)
{
    CEngine* e = Device().engine;
    if (!e) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    const STextureStageOp ops[2] = {
        STextureStageOp::Make(STAGE_ADD, 8, 0, 10, STAGE_REPLACE, 0, 5, 5, 1),
        STextureStageOp::Make(STAGE_MODULATE, 8, 0, 10, STAGE_REPLACE, 0, 5, 5, 1)};
    uint64_t before = GetGLCallCount();
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            e->SetTextureStage(1, ops[i & 1]);
    state.counters["gl_calls_per_set"] =
        double(GetGLCallCount() - before) / double(state.iterations() * kCallsPerIteration);
}
} // namespace

BENCHMARK(BM_BlendCached)->MinTime(0.5);
BENCHMARK(BM_BlendIssued)->MinTime(0.5);
BENCHMARK(BM_StageCached)->MinTime(0.5);
BENCHMARK(BM_StageIssued)->MinTime(0.5);

HALCYRA_BENCH_MAIN({{"BM_BlendCached", "BM_BlendIssued"}, {"BM_StageCached", "BM_StageIssued"}})
