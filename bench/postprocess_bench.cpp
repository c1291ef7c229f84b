// The cost of post-processing per frame at 1280 x 720: a frame with the
// depth-of-field and bloom stages against the same frame without them
// (CPU-time ratio from the reporter, wall-time ratio printed below: Mesa
// rasterises on worker threads, so the wall clock is the honest figure),
// and the number of full-screen passes and back-buffer copies per frame
// against the least the two stages can do (four quads each: downsample or
// bright pass, two blur passes, the combine; one copy each).
// Run under a display (xvfb-run -a with Mesa).

#include "bench/BenchDevice.h"
#include "bench/BenchRatio.h"
#include "engine/device/Engine.h"
#include "engine/postprocess/PostProcessManager.h"
#include "engine/scene/Camera.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace Engine;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kLeastPasses = 8, kLeastCopies = 2;

struct SPostBench
{
    SBenchDevice device{"postprocess_bench", kWidth};
    CCamera* camera = nullptr;

    SPostBench()
    {
        if (!device.engine) return;
        // The device above starts without shaders; this one needs the real programs.
        std::error_code ec;
        std::filesystem::create_directories(device.root + "/DataPC/Shaders", ec);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(HALCYRA_SOURCE_DIR) + "/data-src/Shaders", ec))
            std::filesystem::copy_file(entry.path(), device.root + "/DataPC/Shaders/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        CEngine::Destroy();
        device.engine = CreateEngine();
        SEngineConfig config;
        config.width = kWidth;
        config.height = kHeight;
        if (!device.engine || !device.engine->Init(config) || !device.engine->GetPostProcessManager())
        {
            device.engine = nullptr;
            return;
        }
        camera = new CCamera(device.engine);
        camera->SetNear(1);
        camera->SetFar(200);
        WarmUp();
    }
    // Mesa builds its rasteriser code for each new state on first use: a few
    // frames of each kind first, so neither measurement pays for that.
    void WarmUp();
    ~SPostBench()
    {
        if (camera) camera->Release();
    }
};

SPostBench& Bench()
{
    static SPostBench bench;
    return bench;
}

std::map<std::string, double> g_wallSeconds;

// A frame's own drawing: a backdrop and a few hundred overlapping quads of
// varied brightness, standing for the queue's layers.
void DrawScene(CEngine& engine)
{
    engine.DrawScreenQuadColor(V3(0, 0, 0), V3(float(kWidth), float(kHeight), 0), MakeColor(0.2f, 0.25f, 0.3f, 1));
    for (int i = 0; i < 200; ++i)
    {
        const float x = float((i * 97) % kWidth), y = float((i * 53) % kHeight);
        const float level = 0.3f + 0.7f * float(i % 7) / 6.0f;
        engine.DrawScreenQuadColor(V3(x, y, 0), V3(x + 120, y + 80, 0), MakeColor(level, level * 0.9f, 0.6f, 1));
    }
}

void DrawFrame(SPostBench& bench, bool post)
{
    CEngine& engine = *bench.device.engine;
    CPostProcessManager& manager = *engine.GetPostProcessManager();
    engine.Update(1.0f / 60);
    engine.BeginFrame();
    bench.camera->Activate();
    manager.ResetStats();
    DrawScene(engine);
    if (post)
    {
        manager.DrawDepthOfField();
        manager.DrawBloom();
    }
}

void SPostBench::WarmUp()
{
    for (int i = 0; i < 6; ++i)
    {
        DrawFrame(*this, i % 2 == 0);
        device.engine->EndFrame();
    }
}

void RunFrames(benchmark::State& state, const char* name, bool post)
{
    SPostBench& bench = Bench();
    if (!bench.device.engine)
    {
        state.SkipWithError("no engine with shaders and render targets");
        return;
    }
    CEngine& engine = *bench.device.engine;
    CPostProcessManager& manager = *engine.GetPostProcessManager();
    uint64_t passes = 0, copies = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        DrawFrame(bench, post);
        passes += manager.GetStats().passes;
        copies += manager.GetStats().copies;
        engine.EndFrame(); // glFinish: the frame's GL work is inside the measurement
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) g_wallSeconds[name] = seconds / double(state.iterations());
    state.counters["passes_per_frame"] = double(passes) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["copies_per_frame"] = double(copies) / double(std::max<int64_t>(1, state.iterations()));
    if (post)
    {
        state.counters["least_passes"] = kLeastPasses;
        state.counters["least_copies"] = kLeastCopies;
    }
}

void BM_FrameWithPostProcessing(benchmark::State& state)
{
    RunFrames(state, "BM_FrameWithPostProcessing", true);
}
void BM_FrameWithoutPostProcessing(benchmark::State& state)
{
    RunFrames(state, "BM_FrameWithoutPostProcessing", false);
}
BENCHMARK(BM_FrameWithoutPostProcessing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameWithPostProcessing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios({{"BM_FrameWithPostProcessing", "BM_FrameWithoutPostProcessing"}});
    auto with = g_wallSeconds.find("BM_FrameWithPostProcessing"),
         without = g_wallSeconds.find("BM_FrameWithoutPostProcessing");
    if (with != g_wallSeconds.end() && without != g_wallSeconds.end() && without->second > 0)
        std::printf("wall ratio BM_FrameWithPostProcessing / BM_FrameWithoutPostProcessing: %.3f\n",
                    with->second / without->second);
    benchmark::Shutdown();
    return 0;
}
