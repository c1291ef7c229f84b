// The render queue's cost per element: submission (with light selection),
// Prepare (sorting, grouping, per-mesh preparation) and the draw submission
// of 5,000 elements, against the same elements drawn unsorted through the
// same device, each with its own light selection, material type, blend and
// restore: what a renderer without a queue would do. Run under a display
// (xvfb-run -a with Mesa) for the drawing benchmarks; the other needs none.

#include "bench/BenchDevice.h"
#include "bench/BenchRatio.h"
#include "core/filesystem/FileSystem.h"
#include "engine/device/Engine.h"
#include "engine/device/OffscreenContext.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/renderqueue/Renderable.h"
#include "engine/scene/LightManager.h"
#include "tools/assetlib/FontWriter.h"
#include "tools/assetlib/TexWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Engine;

constexpr uint32_t kElements = 5000;
constexpr uint32_t kRenderables = 500; // two meshes of five parts each

// Does what a cheap renderable does per call: touches its own state.
class CBenchRenderable : public IRenderable
{
  public:
    void PrepareMesh(uint32_t mesh) override { m_work += mesh; }
    void DrawAll() override {}
    void DrawAllGeometry() override {}
    void BeginMesh(uint32_t mesh) override { m_work += mesh + 1; }
    void DrawPart(uint32_t mesh, uint32_t part) override { m_work += mesh * 8 + part; }
    void EndMesh(uint32_t mesh) override { m_work -= mesh; }
    void DrawPartGeometry(uint32_t, uint32_t) override {}
    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return --m_references; }
    bool IsMeshLit(uint32_t mesh) override { return mesh == 0; }
    bool HasSpecular(uint32_t, uint32_t) override { return false; }
    SSphere GetWorldSphere() override { return m_sphere; }
    SSphere GetMeshWorldSphere(uint32_t) override { return m_sphere; }
    SAABox GetWorldBox() override { return SAABox{}; }
    SAABox GetMeshWorldBox(uint32_t) override { return SAABox{}; }

    SSphere m_sphere;
    uint64_t m_work = 0;
    int32_t m_references = 0;
};

// One frame's submissions: 500 renderables, two meshes of five parts, eight
// materials, spread over the layers as a level scene spreads them.
struct SScene
{
    std::vector<std::unique_ptr<CBenchRenderable>> renderables;
    struct SSubmission
    {
        uint32_t layer;
        SRenderElem element;
    };
    std::vector<SSubmission> submissions;

    SScene()
    {
        std::mt19937 random(11);
        for (uint32_t r = 0; r < kRenderables; ++r)
        {
            auto renderable = std::make_unique<CBenchRenderable>();
            renderable->m_sphere = SSphere{V3(float(random() % 200) - 100, float(random() % 20), 0), 1.0f};
            for (uint32_t mesh = 0; mesh < 2; ++mesh)
                for (uint32_t part = 0; part < 5; ++part)
                {
                    uint32_t material = random() % 8;
                    bool blended = material >= 6;
                    bool nearPlane = (r % 3) == 0;
                    uint32_t layer = (blended ? 1 : 0) + (nearPlane ? 2 : 0);
                    SRenderElem e(renderable.get(), mesh, part, material == 7 ? 2 : 0,
                                  float(random() % 1000) * 0.1f);
                    e.properties.materialType = material < 6 ? material : 15;
                    e.properties.renderFlags = blended ? 0x14 : 0;
                    e.properties.blendSource = blended ? 4 : 1;
                    e.properties.blendDestination = blended ? 5 : 0;
                    submissions.push_back({layer, e});
                }
            renderables.push_back(std::move(renderable));
        }
    }
};

SScene& Scene()
{
    static SScene scene;
    return scene;
}

// Lights as a level has them: a sun and a few lamps.
struct SLights
{
    CLightManager manager{nullptr};
    std::vector<ILight*> lights;
    SLights()
    {
        manager.Init(true);
        lights.push_back(manager.CreateDirectionalLight());
        for (int i = 0; i < 4; ++i)
        {
            CPointLight* lamp = manager.CreatePointLight();
            lamp->SetRadius(30);
            lamp->SetPosition(V3(float(i) * 50 - 75, 5, 0));
            lights.push_back(lamp);
        }
    }
    ~SLights()
    {
        for (ILight* light : lights)
            light->Release();
    }
};

SBenchDevice& Device()
{
    static SBenchDevice device("render_queue_bench");
    return device;
}

void Submit(CRenderQueue& queue)
{
    for (const auto& s : Scene().submissions)
        queue.AddElement(s.layer, s.element);
}

// Baseline: every element in submission order, each doing what the queue
// does for a group of one: choose its lights, set them, apply its material
// type (blend included), draw its mesh part, restore.
void BM_UnsortedDraws(benchmark::State& state)
{
    CEngine* engine = Device().engine;
    if (!engine) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    CMaterialTypesManager& types = *engine->GetMaterialTypesManager();
    SLights lights;
    SScene& scene = Scene();
    engine->BeginFrame();
    for (auto _ : state)
        for (const auto& s : scene.submissions)
        {
            const SRenderElem& e = s.element;
            const SRenderElemProperties& p = e.properties;
            IRenderable* r = e.GetRenderable();
            ILight* chosen[kMaxElementLights] = {};
            uint32_t count = 0;
            if (r->IsMeshLit(e.mesh))
            {
                SLightRequest request;
                request.hasSpecular = lights.manager.HasSpecularLights() && r->HasSpecular(e.mesh, e.part);
                request.sphere = r->GetMeshWorldSphere(e.mesh);
                count = lights.manager.SelectLights(request, chosen);
            }
            for (uint32_t i = 0; i < count; ++i)
                engine->AddLight(chosen[i]);
            types.ApplyMaterialType(p.materialType, uint32_t(p.materialFlags), p.renderFlags,
                                    uint32_t(p.blendSource), p.blendDestination);
            r->BeginMesh(e.mesh);
            r->DrawPart(e.mesh, e.part);
            r->EndMesh(e.mesh);
            types.RestoreMaterialType();
            engine->ClearLights();
            for (uint32_t i = 0; i < count; ++i)
                chosen[i]->Release();
        }
    engine->EndFrame();
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

// Submission with light selection, Prepare and Reset: no device needed.
void BM_QueueSubmitPrepare(benchmark::State& state)
{
    SLights lights;
    CRenderQueue queue(nullptr);
    queue.Init();
    queue.SetLightManager(&lights.manager);
    for (auto _ : state)
    {
        Submit(queue);
        queue.Prepare();
        queue.Reset();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

// The whole frame of the queue: submission, Prepare, both draw calls (the
// material type of every group is applied on the device) and Reset.
void BM_QueueSubmitPrepareDraw(benchmark::State& state)
{
    CEngine* engine = Device().engine;
    if (!engine) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    SLights lights;
    CRenderQueue queue(engine);
    queue.Init();
    queue.SetLightManager(&lights.manager);
    engine->BeginFrame();
    for (auto _ : state)
    {
        Submit(queue);
        queue.Prepare();
        queue.DrawBeforeDOF();
        queue.DrawAfterDOF();
        queue.Reset();
    }
    engine->EndFrame();
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
} // namespace

BENCHMARK(BM_UnsortedDraws)->MinTime(0.5);
BENCHMARK(BM_QueueSubmitPrepare)->MinTime(0.5);
BENCHMARK(BM_QueueSubmitPrepareDraw)->MinTime(0.5);

HALCYRA_BENCH_MAIN({{"BM_QueueSubmitPrepareDraw", "BM_UnsortedDraws"}})
