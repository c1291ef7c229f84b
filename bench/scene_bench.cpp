// The frame of a scene of a few hundred model instances drawn through the
// render queue (submission with culling and light selection, Prepare, both
// draw calls, Reset, then glFinish), next to the same geometry drawn by a
// minimal loop of GL calls with no state management: arrays, texture and
// lighting set once, then one matrix load and one glDrawElements per mesh
// part, each mesh with its own bone's matrix as the queue loads it. The ratio
// is what the queue and the drawing protocol cost on top of the draws
// themselves. Mesa's llvmpipe rasterises on threads of its own, so the wall
// ratio beside the CPU one is the frame's. Run under a display (xvfb-run -a
// with Mesa).

#include "bench/BenchDevice.h"
#include "bench/BenchRatio.h"
#include "engine/device/GLCalls.h"
#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/models/MeshAccess.h"
#include "engine/models/Model.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"
#include "engine/textures/TextureManager.h"
#include "tools/assetlib/ModelWriter.h"
#include "tools/assetlib/TexWriter.h"

#include <vector>

using namespace Engine;

namespace
{
constexpr int kColumns = 20, kRows = 15; // 300 instances

SBenchDevice& Device()
{
    static SBenchDevice device("scene_bench", 256);
    return device;
}

// Two cubes per instance (two meshes of one material each), rigid, lit and
// textured: the test model without its skinned strip, plus a second cube.
std::vector<uint8_t> SceneModel()
{
    SModelSource source = MakeTestModelSource();
    source.meshes.erase(source.meshes.begin());
    source.meshes.push_back(source.meshes[0]);
    source.meshes[1].materialSlot = 1; // the second cube follows "Spine"
    for (SMaterialDesc& material : source.materials.materials)
        material.renderFlags = 0;
    return BuildModelFromSource(source);
}

struct SScene
{
    std::vector<CModelInstance*> instances;
    CCamera* camera = nullptr;
    CDirectionalLight* sun = nullptr;
    bool ok = false;

    SScene()
    {
        SBenchDevice& device = Device();
        if (!device.engine) return;
        std::vector<uint8_t> white(4 * 4 * 4, 255);
        STexLayout layout;
        layout.width = layout.height = 4;
        device.Write("Textures/ModelTest.tex", BuildTex(layout, white.data(), white.size()));
        device.Write("Models/Scene.mdl", SceneModel());
        CEngine& e = *device.engine;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                CModelInstance* instance = e.GetModelManager()->CreateInstance("Models/Scene.mdl");
                if (!instance) return;
                instance->SetPosition(V3(float(column - kColumns / 2) * 1.2f, float(row - kRows / 2) * 1.2f, 0));
                instance->Update(0);
                instances.push_back(instance);
            }
        sun = e.GetLightManager()->CreateDirectionalLight();
        sun->SetDirection(V3(0.3f, -0.5f, 0.8f));
        camera = new CCamera(&e);
        camera->SetPosition(V3(0, 0, -45)); // the whole grid in view
        ok = true;
    }
    ~SScene()
    {
        for (CModelInstance* instance : instances)
            instance->Release();
        if (camera) camera->Release();
        if (sun) sun->Release();
    }
};

SScene& Scene()
{
    static SScene scene;
    return scene;
}

void BM_QueueScene(benchmark::State& state)
{
    SScene& scene = Scene();
    if (!scene.ok) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    CEngine& e = *Device().engine;
    CRenderQueue& queue = *e.GetRenderQueue();
    size_t elements = 0;
    for (auto _ : state)
    {
        e.BeginFrame();
        scene.camera->Activate();
        for (CModelInstance* instance : scene.instances)
            instance->SubmitIfVisible();
        queue.Prepare();
        elements = 0;
        for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
            elements += queue.GetElements(layer).size();
        queue.DrawBeforeDOF();
        queue.DrawAfterDOF();
        e.EndFrame(); // glFinish, bindings released, the queue reset
    }
    state.counters["elements_per_frame"] = double(elements);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.instances.size()));
}

// The same frame as plain GL: every mesh's model-view matrix (the view times
// the world matrix of the bone the mesh follows) is worked out once before
// timing; the loop loads it per mesh and draws each part.
void BM_RawScene(benchmark::State& state)
{
    SScene& scene = Scene();
    if (!scene.ok) return state.SkipWithError("no GL context (run under xvfb-run -a)");
    CEngine& e = *Device().engine;
    e.BeginFrame();
    scene.camera->Activate();
    CModel* model = scene.instances[0]->GetModel();
    struct SDraw
    {
        const CMesh* mesh;
        std::vector<const CIndexBuffer*> parts;
    };
    std::vector<SDraw> draws;
    for (uint32_t m = 0; m < model->GetMeshCount(); ++m)
    {
        SDraw draw{model->GetMesh(m), {}};
        for (uint32_t p = 0; p < draw.mesh->GetPartCount(); ++p)
            draw.parts.push_back(draw.mesh->GetPartIndexBuffer(p));
        draws.push_back(std::move(draw));
    }
    // modelViews[instance * meshes + mesh]
    std::vector<SMatrix> modelViews;
    for (CModelInstance* instance : scene.instances)
        for (const SDraw& draw : draws)
        {
            e.SetWorld(instance->GetBoneMatrix(MeshAccess::GetBone(draw.mesh)));
            modelViews.push_back(e.GetModelView());
        }
    // Fixed state, set once: one light, white texture, depth test.
    e.SetLighting(true);
    e.AddLight(scene.sun);
    e.SetTexture(0, e.GetTextureManager()->Find("Textures/ModelTest.tex"));
    e.SetVertexFormat(VF_POSITION | VF_NORMAL | VF_TEXCOORD0);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const SMatrix* modelView = modelViews.data();
        for (size_t i = 0; i < scene.instances.size(); ++i)
            for (const SDraw& draw : draws)
            {
                glLoadMatrixf((modelView++)->m);
                const CVertexBuffer* vertices = draw.mesh->GetVertexBuffer();
                glVertexPointer(3, GL_FLOAT, 0, vertices->GetStreamData(VF_POSITION, 0));
                glNormalPointer(GL_FLOAT, 0, vertices->GetStreamData(VF_NORMAL, 0));
                glTexCoordPointer(2, GL_FLOAT, 0, vertices->GetStreamData(VF_TEXCOORD0, 0));
                for (const CIndexBuffer* indices : draw.parts)
                    glDrawElements(GL_TRIANGLES, GLsizei(indices->GetIndexCount()),
                                   indices->GetIndexFormat() == 1 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE,
                                   indices->GetIndices(0) + CIndexBuffer::kHeaderSize);
            }
        glFinish();
    }
    e.EndFrame();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.instances.size()));
}
} // namespace

BENCHMARK(BM_RawScene)->MinTime(1.0);
BENCHMARK(BM_QueueScene)->MinTime(1.0);

HALCYRA_BENCH_MAIN({{"BM_QueueScene", "BM_RawScene"}})
