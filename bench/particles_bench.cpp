// Particle costs against baselines doing the same work in the same run:
// - updating 20,000 live particles with four modifiers (UPDATE_POS, FORCE,
//   FADE_OFF, SIZE_INC) through an emitter instance, beside a plain
//   structure-of-arrays loop with the same arithmetic (ageing, expiry test,
//   the four modifiers, world positions and bounds);
// - drawing 10,000 billboards through the render queue (element, sort-free
//   submission, quads built from the camera, batched into the primitive
//   buffer), beside a bare GL loop drawing the same quads from one array.
// Besides the CPU ratios the program prints wall-time ratios.
#include "bench/BenchDevice.h"
#include "core/defblock/DefBlock.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemManager.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
constexpr uint32_t kUpdated = 20000;
constexpr uint32_t kDrawn = 10000;
// One 60 Hz step, shared by the emitter and the array baseline so both advance the same time.
constexpr float kStep = 1.0f / 60;

// Returns one definition-block system whose pool holds count particles; modifiers goes in
// verbatim, and an empty string leaves the list empty. Its LIFE of 1000000 matches the baseline's
// life of 1e6.
std::string System(uint32_t count, const char* modifiers)
{
    return "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *MAX_PARTICLES " +
           std::to_string(count) + " *EMIT_RATE 1000000 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { "
           "*VELOCITY_JITTER_X 1 *VELOCITY_JITTER_Y 1 *START_SIZE_X 0.2 *LIFE 1000000 } } "
           "{ *NAME \"CUBE\" *PARAMS { *CUBE_SIZE_X 8 *CUBE_SIZE_Y 6 *CUBE_SIZE_Z 2 } } } "
           "*MODIFIERS { " + modifiers + " } } } }";
}

// These values match the baseline's constants: acceleration -0.5 and friction 0.1 give ay and
// keep, FORCE_X 0.2 gives fx, SIZE_INC 0.01 gives inc.
const char* const kFourModifiers = "{ *NAME \"UPDATE_POS\" *PARAMS { *GLOBAL_ACCELERATION_Y -0.5 *FRICTION 0.1 } } "
                                   "{ *NAME \"FORCE\" *PARAMS { *FORCE_X 0.2 } } { *NAME \"FADE_OFF\" } "
                                   "{ *NAME \"SIZE_INC\" *PARAMS { *SIZE_INC_X 0.01 *SIZE_INC_Y 0.01 } }";

// A system definition and its instance, filled to capacity.
struct SLoaded
{
    CParticleSystemManager manager{nullptr};
    CParticleSystem system{nullptr, nullptr, 0};
    CBaseEmitterInst* inst = nullptr;
    // The initializer manager(engine) here takes the place of the member's default nullptr, so the
    // manager gets the engine passed in, null for the update benchmarks.
    SLoaded(uint32_t count, const char* modifiers, CEngine* engine = nullptr) : manager(engine)
    {
        manager.Init();
        system.SetLoadContext(&manager);
        std::string text = System(count, modifiers);
        // The manager is initialised and set as the system's load context before the text is
        // parsed; on failure inst stays null.
        if (!system.LoadFromText("bench.ps", text.data(), text.size())) return;
        inst = CBaseEmitterInst::Create(system.GetRoot(), &manager);
        if (inst) inst->Update(0.1f, STransform()); // one long step fills the pool
    }
    ~SLoaded()
    {
        // The instance came from Create and is given back with Release, not delete.
        if (inst) inst->Release();
    }
    CParticleEmitterInst* Emitter() const { return static_cast<CParticleEmitterInst*>(inst); }
};

void BM_ParticleUpdate(benchmark::State& state)
{
    SLoaded loaded(kUpdated, kFourModifiers);
    // A pool short of kUpdated would make the ratio against the array baseline compare different
    // counts.
    if (!loaded.inst || loaded.Emitter()->GetLiveCount() != kUpdated)
    {
        state.SkipWithError("the system did not fill");
        return;
    }
    STransform t;
    for (auto _ : state)
    {
        loaded.inst->Update(kStep, t);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdated);
}

// The same arithmetic on plain arrays: no pool, no records, no emitter.
void BM_ParticleUpdateSoA(benchmark::State& state)
{
    const uint32_t n = kUpdated;
    // Mass 1 makes the force a plain add; age 0 and life 1e6 keep every particle alive with its
    // fade near 1, as in the system text.
    std::vector<float> px(n), py(n), pz(n), vx(n), vy(n), vz(n), sx(n), sy(n), sz(n), wx(n), wy(n), wz(n),
        mass(n, 1), age(n, 0), life(n, 1e6f);
    std::vector<uint32_t> color(n, 0xFFFFFFFFu);
    for (uint32_t i = 0; i < n; ++i)
    {
        // A 100-wide grid: i = 250 gives px 4.0 and py 0.06.
        px[i] = float(i % 100) * 0.08f;
        py[i] = float(i / 100) * 0.03f;
        vx[i] = float(i % 7) * 0.1f - 0.3f;
        vy[i] = float(i % 5) * 0.1f - 0.2f;
        sx[i] = sy[i] = sz[i] = 0.2f;
    }
    // Per-step constants, e.g. ay = -0.5 / 60, about -0.00833, and keep = 1 - 0.1 / 60, about
    // 0.99833.
    const float ay = -0.5f * kStep, keep = 1 - 0.1f * kStep, fx = 0.2f * kStep, inc = 0.01f * kStep;
    float bounds[7];
    for (auto _ : state)
    {
        uint32_t expired = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            // The bool adds 0 or 1 with no branch; the test runs before ageing.
            expired += life[i] < age[i];
            age[i] += kStep;
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            vx[i] = vx[i] * keep;
            // Gravity is added to y before friction scales all three components.
            vy[i] = (vy[i] + ay) * keep;
            vz[i] = vz[i] * keep;
            px[i] += vx[i] * kStep;
            py[i] += vy[i] * kStep;
            pz[i] += vz[i] * kStep;
        }
        for (uint32_t i = 0; i < n; ++i)
            vx[i] += fx / mass[i];
        for (uint32_t i = 0; i < n; ++i)
        {
            // Fade: alpha is 1 - age / life, clamped at 0, written into the top byte; e = 0.5
            // gives 128, e = 1 gives 256, clamped to 255. The RGB bits are kept.
            float e = std::max(0.0f, 1 - age[i] / life[i]);
            color[i] = (color[i] & 0xFFFFFFu) | (std::min(255u, uint32_t(e * 256)) << 24);
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            sx[i] += inc;
            sy[i] += inc;
        }
        float lx = 1e6f, ly = 1e6f, lz = 1e6f, hx = -1e6f, hy = -1e6f, hz = -1e6f, largest = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            wx[i] = px[i];
            wy[i] = py[i];
            wz[i] = pz[i];
            lx = std::min(lx, wx[i]), ly = std::min(ly, wy[i]), lz = std::min(lz, wz[i]);
            hx = std::max(hx, wx[i]), hy = std::max(hy, wy[i]), hz = std::max(hz, wz[i]);
            largest = std::max(largest, std::max(sx[i], std::max(sy[i], sz[i])));
        }
        bounds[0] = lx, bounds[1] = ly, bounds[2] = lz, bounds[3] = hx, bounds[4] = hy, bounds[5] = hz;
        // Adding the expired count makes the expiry loop feed an observed value.
        bounds[6] = largest + float(expired);
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

SBenchDevice& Device()
{
    static SBenchDevice device("particles_bench", 256);
    return device;
}

// Built on first use with the device: a camera at z -10 and a filled kDrawn system with no
// modifiers, plus its quads built once for the bare GL baseline.
struct SDrawScene
{
    SLoaded* loaded = nullptr;
    CCamera* camera = nullptr;
    std::vector<SParticleVertex> quads; // the same quads, built once, for the baseline
    SDrawScene()
    {
        CEngine* engine = Device().engine;
        if (!engine) return;
        camera = new CCamera(engine);
        camera->SetPosition(V3(0, 0, -10));
        camera->Activate();
        loaded = new SLoaded(kDrawn, "", engine);
        if (!loaded->inst) return;
        CParticleEmitterInst* e = loaded->Emitter();
        CParticleBillboardRenderer builder(nullptr);
        const SMatrix& world = camera->GetWorldMatrix();
        SParticleView view;
        // The camera's world matrix is read as right at elements 0-2, up at 4-6 and forward at
        // 8-10.
        view.right = V3(world[0], world[1], world[2]);
        view.up = V3(world[4], world[5], world[6]);
        view.forward = V3(world[8], world[9], world[10]);
        // Four vertices per particle are expected, so the baseline checks for 40000 vertices.
        builder.Build(view, e->GetParticles(), e->GetLiveCount(), e->ParticleDef().mapping, MakeColor(1, 1, 1, 1),
                      nullptr, quads);
    }
};

SDrawScene& Scene()
{
    static SDrawScene scene;
    return scene;
}

void BM_BillboardSubmitDraw(benchmark::State& state)
{
    SDrawScene& scene = Scene();
    CEngine* engine = Device().engine;
    if (!engine || !scene.loaded || !scene.loaded->inst || scene.loaded->Emitter()->GetLiveCount() != kDrawn)
    {
        state.SkipWithError("no engine");
        return;
    }
    CRenderQueue* queue = engine->GetRenderQueue();
    for (auto _ : state)
    {
        // Each iteration is a whole frame: the instance submits through Prepare, the queue
        // prepares and draws its after-DOF list, and glFinish waits for GL to complete so wall
        // time holds the drawing.
        engine->BeginFrame();
        scene.camera->Activate();
        scene.loaded->inst->Prepare();
        queue->Prepare();
        queue->DrawAfterDOF();
        glFinish();
        engine->EndFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDrawn);
}

void BM_BillboardBareGL(benchmark::State& state)
{
    SDrawScene& scene = Scene();
    CEngine* engine = Device().engine;
    if (!engine || scene.quads.size() != size_t(kDrawn) * 4)
    {
        state.SkipWithError("no engine or no quads");
        return;
    }
    const SParticleVertex* v = scene.quads.data();
    for (auto _ : state)
    {
        engine->BeginFrame();
        scene.camera->Activate();
        engine->SetWorld(SMatrix::Identity());
        // The element's state as the queue sets it: unlit vertex colours,
        // blending, no depth writes; the engine's own state comes back after.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Client arrays are not saved by glPushAttrib, so they are disabled by hand below.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Interleaved vertices: each pointer is a field of the first vertex, with the vertex size
        // as stride.
        glVertexPointer(3, GL_FLOAT, sizeof(SParticleVertex), &v->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SParticleVertex), &v->color);
        glTexCoordPointer(2, GL_FLOAT, sizeof(SParticleVertex), &v->u);
        // GL_QUADS takes four vertices per billboard, 40000 in all.
        glDrawArrays(GL_QUADS, 0, GLsizei(scene.quads.size()));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glPopAttrib();
        glFinish();
        engine->EndFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDrawn);
}

BENCHMARK(BM_ParticleUpdate)->MinTime(1.0);
BENCHMARK(BM_ParticleUpdateSoA)->MinTime(1.0);
// Real time, because glFinish waits on GL work that this thread's CPU time may not show.
BENCHMARK(BM_BillboardSubmitDraw)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BillboardBareGL)->MinTime(1.0)->UseRealTime();

// CPU and wall times of every run, for the ratios printed at the end.
class CBothTimesReporter : public benchmark::ConsoleReporter
{
  public:
    // Keeps CPU and wall time of each plain iteration run, skipping aggregates and errored runs,
    // then prints as the console reporter would.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                std::string name = run.benchmark_name();
                // The key drops everything from the first '/', so a name such as
                // BM_ParticleUpdate/min_time:1.000 keys as BM_ParticleUpdate; a later run of the
                // same name overwrites it.
                m_times[name.substr(0, name.find('/'))] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void Print(const char* subject, const char* baseline) const
    {
        auto s = m_times.find(subject), b = m_times.find(baseline);
        // Prints nothing if either run is missing, e.g. skipped or filtered out, or the baseline
        // time is not positive, which would divide by zero.
        if (s == m_times.end() || b == m_times.end() || b->second.first <= 0 || b->second.second <= 0) return;
        std::printf("ratio %s / %s: cpu %.3f, wall %.3f\n", subject, baseline, s->second.first / b->second.first,
                    s->second.second / b->second.second);
    }

  private:
    std::map<std::string, std::pair<double, double>> m_times;
};
} // namespace

// The reporter collects times while the runs go; the ratios print after all have run and before
// Shutdown.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CBothTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print("BM_ParticleUpdate", "BM_ParticleUpdateSoA");
    reporter.Print("BM_BillboardSubmitDraw", "BM_BillboardBareGL");
    benchmark::Shutdown();
    return 0;
}
