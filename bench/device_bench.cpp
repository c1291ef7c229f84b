// The render device's state cache: what a redundant setter call costs when
// the cache answers, against issuing the same unchanged value to GL directly
// (what the caller would pay without the cache). The "issued" rows show a
// setter whose value changes every call, for scale. Run under a display
// (xvfb-run -a with Mesa).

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

void BM_BlendRawGL(benchmark::State& state)
{
    CEngine* e = Device().engine;
    if (!e) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    // Behind the device's back: put its state back afterwards.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glEnable(GL_BLEND);
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPopAttrib();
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
// The calls one combiner stage takes, with the values it already holds.
void BM_StageRawGL(benchmark::State& state)
{
    CEngine* e = Device().engine;
    if (!e) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
    glActiveTexture(GL_TEXTURE1);
    const GLint color[3][2] = {
        {GL_TEXTURE, GL_SRC_COLOR}, {GL_PREVIOUS, GL_SRC_COLOR}, {GL_CONSTANT, GL_SRC_COLOR}};
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
        {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            for (int k = 0; k < 3; ++k)
            {
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + k, color[k][0]);
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + k, color[k][1]);
                glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + k, color[k][0]);
                glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + k, GL_SRC_ALPHA);
            }
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
            glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
            glEnable(GL_TEXTURE_2D);
        }
    glPopAttrib();
}
} // namespace

BENCHMARK(BM_BlendCached)->MinTime(0.5);
BENCHMARK(BM_BlendIssued)->MinTime(0.5);
BENCHMARK(BM_BlendRawGL)->MinTime(0.5);
BENCHMARK(BM_StageCached)->MinTime(0.5);
BENCHMARK(BM_StageIssued)->MinTime(0.5);
BENCHMARK(BM_StageRawGL)->MinTime(0.5);

HALCYRA_BENCH_MAIN({{"BM_BlendCached", "BM_BlendRawGL"}, {"BM_StageCached", "BM_StageRawGL"}})
