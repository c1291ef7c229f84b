// The render device's state cache: what a redundant setter call costs when
// the cache answers, against the same setter when every call changes the
// value and reaches GL. Run under a display (xvfb-run -a with Mesa).

#include "bench/BenchDevice.h"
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

SBenchDevice& Device()
{
    static SBenchDevice device("device_bench");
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
