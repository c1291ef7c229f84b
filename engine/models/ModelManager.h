#pragma once
// Engine::CModelManager: the resource manager of models (type 3) and the list
// of the model instances it created.
//
// Contract:
// - CreateInstance (name) acquires the model, makes an instance bound to it
//   (the instance holds its own reference) and lists it; null when the model
//   cannot be loaded or an instance of it cannot be built. Destroying an
//   instance (its last Release) takes it off the list.
// - Shutdown first lets go of every listed instance's model (the instances
//   stay alive for their owners but are unloaded and no longer listed), then
//   releases every model still held and forgets the table.
// - Instances submit their render elements to the queue given by
//   SetRenderQueue; without one they submit nothing.
//
// Creating it: `new CModelManager(engine)`, then Init(); the engine owns it
// next to the other resource managers.

#include "engine/device/EngineResourceManager.h"
#include "engine/models/Model.h"

#include <vector>

namespace Engine
{
class CModelInstance;
class CRenderQueue;

class CModelManager : public CEngineResourceManager<CModel, CModel::kType>
{
  public:
    explicit CModelManager(CEngine* engine) : CEngineResourceManager(engine) {}
    ~CModelManager() override;

    void Shutdown() override;
    CModel* CreateResource(int32_t handle) override;

    // Acquire, reading the model from an open file (positioned at its
    // resource header) when the name is not loaded yet.
    int32_t AcquireFromFile(std::string_view name, IFile* file);

    CModelInstance* CreateInstance(const char* name);
    // Takes the instance off the list (the instance's destructor calls it).
    void DestroyInstance(CModelInstance* instance);
    const std::vector<CModelInstance*>& GetInstances() const { return m_instances; }

    void SetRenderQueue(CRenderQueue* queue) { m_renderQueue = queue; }
    CRenderQueue* GetRenderQueue() const { return m_renderQueue; }

  private:
    std::vector<CModelInstance*> m_instances;
    IFile* m_sourceFile = nullptr;
    CRenderQueue* m_renderQueue = nullptr;
};
} // namespace Engine
