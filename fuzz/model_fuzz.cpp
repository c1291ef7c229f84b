// Whole `.mdl` files over arbitrary bytes, loaded as the game loads them (no
// GL context): whatever loads must survive an instance's pose evaluation,
// layer masks, skinning at both qualities, bounds, surface area and ray tests
// without reading outside its tables, and its submission to a render queue
// with light selection and the queue's Prepare (sorting, grouping, per-mesh
// preparation), none of which needs GL; the tool's triangle reader (lightmap
// bakes) reads the same bytes.

#include "engine/EngineManagers.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/Model.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/models/ModelTriangles.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LightManager.h"

#include <cstdlib>

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CEngine engine(std::make_unique<CEngineManagers>()); // never initialised: no GL
    static CModelManager manager(&engine);
    static const char* const kName = "Models/Fuzz.mdl";
    static CLightManager lights(nullptr);
    static CRenderQueue* queue = []
    {
        // A sun and a lamp, held for the whole run.
        lights.Init(true);
        lights.CreateDirectionalLight();
        lights.CreatePointLight()->SetRadius(50);
        auto* q = new CRenderQueue(nullptr);
        q->Init();
        q->SetLightManager(&lights);
        return q;
    }();
    manager.SetRenderQueue(queue);

    // The tool's plain-array reading of the same bytes: indices stay inside their vertices.
    SModelTriangles triangles;
    if (ReadModelTriangles(data, size, triangles))
        for (const SModelTriangles::SMesh& mesh : triangles.meshes)
        {
            for (uint32_t index : mesh.indices)
                if (index >= mesh.positions.size()) std::abort();
            if (!mesh.lightmapUvs.empty() && mesh.lightmapUvs.size() != mesh.positions.size()) std::abort();
        }

    CMemoryFile file(data, size);
    int32_t handle = manager.AcquireFromFile(kName, &file);
    if (handle == -1) return 0;
    CModel* model = manager.Get(handle);
    if (!model || !model->IsLoaded()) std::abort();
    model->GetSurfaceArea();
    CModelInstance* instance = manager.CreateInstance(kName);
    manager.Release(handle);
    if (!instance) return 0;
    if (manager.GetLoadedCount() != 1) std::abort();

    // Layers over every subtree walk the child ranges.
    uint32_t bones = model->GetBoneCount();
    instance->AddLayer(-1, 1.0f);
    for (uint32_t b = 0; b < bones && b < 64; ++b)
        instance->AddLayer(int32_t(b), 0.5f);
    instance->SetPosition(V3(1, 2, 3));
    instance->Update(0.016f);
    for (uint32_t b = 0; b < bones; ++b)
        instance->GetBoneTransform(int32_t(b));
    instance->GetBoneMatrix(int32_t(bones));

    CCamera camera(nullptr);
    camera.SetViewportSize(640, 480);
    camera.SetPosition(V3(1, 2, -20));
    for (uint32_t mesh = 0; mesh < instance->GetMeshCount(); ++mesh)
    {
        engine.Update(0.016f);
        instance->DecideSkinningQuality(mesh, &camera);
        instance->SkinMesh(mesh, true);
        engine.Update(0.016f);
        instance->SkinMesh(mesh, false);
        instance->GetMeshFlags(mesh);
        instance->IsMeshLit(mesh);
        instance->HasSpecular(mesh, 0);
    }
    // Twice, so the queue sees one renderable's meshes in a row and again.
    instance->Submit();
    instance->Submit();
    queue->Prepare();
    queue->Reset();

    SAABox box = instance->GetWorldBox();
    SVector3 hit;
    instance->RayTest(box.min - V3(1, 1, 1), box.max + V3(1, 1, 1), hit);
    instance->RayTest(V3(1, 2, -50), V3(1, 2, 50), hit);
    instance->Release();
    if (!manager.GetInstances().empty() || manager.GetLoadedCount() != 0) std::abort();
    return 0;
}
