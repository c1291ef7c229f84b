// The world's two hot paths.
//
// Loading: a generated level of 3,000 entities and 3,000 static meshes (an
// engine without GL; the meshes' model is held in memory) read step by step
// as the loading screen does, one step per frame. The counter worst_step_ms
// is the longest single step in processor time (worst_step its loader step), budget_share its share of a 60 Hz frame
// (16.7 ms); the ratio compares the whole stepped load with a plain full
// parse of the same text.
//
// Update: one fixed step of a world of 2,000 entities, spread along the
// level with the centre of play moving so that streaming refreshes run, next
// to the same entities updated in a bare loop.

#include "bench/BenchRatio.h"
#include "core/defblock/DefBlock.h"
#include "engine/EngineManagers.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/ModelManager.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "game/world/World.h"
#include "tools/assetlib/ModelWriter.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// The machine the benchmarks run on is shared: a step is judged by the
// processor time it takes, not by the wall clock other programs stretch.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

std::string GenerateLevel(int entities, int meshes)
{
    std::string text = "*VERSION 1 *TITLE \"Bench\"\n*ENVIRONMENT { *FOG_TYPE EXP *FOG_END 200.0 }\n*MESHES {\n";
    for (int i = 0; i < meshes; ++i)
        text += "{ *FILE Rock *POS { *X " + std::to_string(i % 500) + ".0 *Y " + std::to_string(i / 500) +
                ".0 } *SCALE { *X 2.0 *Y 2.0 *Z 2.0 } }\n";
    text += "}\n*ENTITIES {\n";
    for (int i = 0; i < entities; ++i)
    {
        text += "{ *TYPE DEFAULT *NAME \"E" + std::to_string(i) + "\" *POS { *X " + std::to_string(i % 900) +
                ".0 *Y 2.0 } *RADIUS 0.5 *WORLD_GROUP " + std::to_string(i % 50 == 0 ? i / 50 : 0);
        if (i % 10 == 0) text += " *PHYSIC { *MASS 1.0 *BLOCK_Z 1 }";
        text += " }\n";
    }
    text += "}\n*VOLUMES {\n";
    for (int i = 0; i < 200; ++i)
        text += "{ *POS { *X " + std::to_string(i * 5) + ".0 *Y -1.0 } *SCALE { *X 5.0 *Y 2.0 *Z 4.0 } }\n";
    return text + "}\n";
}

const std::string& Level()
{
    static const std::string text = GenerateLevel(3000, 3000);
    return text;
}

struct SModels
{
    Engine::CEngine engine{std::make_unique<Engine::CEngineManagers>()};
    Engine::CModelManager models{&engine};
    int32_t handle = -1;
    SModels()
    {
        std::vector<uint8_t> bytes = BuildModelFromSource(MakeTestModelSource());
        Engine::CMemoryFile file(bytes.data(), bytes.size());
        handle = models.AcquireFromFile("Models/Rock.mdl", &file);
    }
    ~SModels()
    {
        models.Release(handle);
        models.Shutdown();
    }
};

void BM_LevelLoadStepped(benchmark::State& state)
{
    SModels models;
    SWorldServices services;
    services.models = &models.models;
    double worst = 0;
    int worstStep = 0;
    for (auto _ : state)
    {
        CEntityFactory factory;
        CWorld world(&factory);
        world.Init(services);
        world.LoadFromMemory("Levels/E1/Bench.txt", Level());
        while (world.IsLoading())
        {
            const int step = world.GetLoadStep();
            const double start = ThreadCpuMs();
            world.LoadStep();
            const double ms = ThreadCpuMs() - start;
            if (ms > worst)
            {
                worst = ms;
                worstStep = step;
            }
        }
        benchmark::DoNotOptimize(world.GetEntities().size());
        state.PauseTiming();
        world.Shutdown();
        state.ResumeTiming();
    }
    state.counters["worst_step_ms"] = worst;
    state.counters["budget_share"] = worst / kFrameBudgetMs;
    state.counters["worst_step"] = worstStep;
}

void BM_LevelParseWhole(benchmark::State& state)
{
    for (auto _ : state)
    {
        CDefBlock root;
        root.LoadFromMemory("Levels/E1/Bench.txt", Level().data(), Level().size());
        benchmark::DoNotOptimize(root.GetChild("ENTITIES").GetChildCount());
    }
}

// A world of 2,000 entities with the centre of play sweeping along them.
struct SUpdateScene
{
    CEntityFactory factory;
    CWorld world{&factory};
    float centre = 0;
    SUpdateScene()
    {
        world.Init(SWorldServices());
        std::string text = "*ENTITIES {\n";
        for (int i = 0; i < 2000; ++i)
            text += "{ *TYPE DEFAULT *POS { *X " + std::to_string(i % 1000) + ".0 *Y " + std::to_string(i / 1000) +
                    ".0 } *WORLD_GROUP " + std::to_string(i % 40 == 0 ? 1 + i / 400 : 0) + " }\n";
        world.LoadFromMemory("Bench.txt", text + "}\n");
        while (world.IsLoading())
            world.LoadStep();
        for (CEntity* e : world.GetEntities())
        {
            e->SetUseForces(true);
            e->SetVelocity(Math::V3(0.5f, 0, 0));
        }
    }
    void MoveCentre()
    {
        centre += 2.0f;
        if (centre > 1000.0f) centre = 0;
        world.SetFixedStreamingCentre(true, Math::V3(centre, 0, 0));
    }
};

void BM_WorldUpdate(benchmark::State& state)
{
    SUpdateScene scene;
    for (auto _ : state)
    {
        scene.MoveCentre();
        scene.world.Update(kStep);
    }
    state.counters["active"] = double(scene.world.GetActiveEntities().size());
}

void BM_EntitiesUpdateBare(benchmark::State& state)
{
    SUpdateScene scene;
    scene.world.RefreshActiveSet();
    std::vector<CEntity*> active = scene.world.GetActiveEntities();
    for (auto _ : state)
        for (CEntity* e : active)
            e->Update(kStep);
}
} // namespace

BENCHMARK(BM_LevelLoadStepped)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LevelParseWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntitiesUpdateBare)->Unit(benchmark::kMicrosecond);

HALCYRA_BENCH_MAIN({{"BM_LevelLoadStepped", "BM_LevelParseWhole"}, {"BM_WorldUpdate", "BM_EntitiesUpdateBare"}})
