/*
 * Keeps a list of the model instances it creates next to the model table. Each instance is created
 * with its own reference to its model. At shutdown the instances are unbound first, then every
 * model's references are released until none remain. A file can be handed to a single Acquire so
 * that a model not loaded yet is read from it.
 */
#include "engine/models/ModelManager.h"

#include "engine/models/ModelInstance.h"

#include <algorithm>
#include <new>
#include <string>

namespace Engine
{
CModelManager::~CModelManager()
{
    CModelManager::Shutdown();
}

void CModelManager::Shutdown()
{
    // Instances outlive the manager only as empty nodes: they let go of
    // their models (and of this manager) first.
    std::vector<CModelInstance*> instances;
    // The list is swapped out first, so an instance that removes itself during the loop finds an
    // empty list and the vector being walked is not changed.
    instances.swap(m_instances);
    for (CModelInstance* instance : instances)
        instance->DetachFromManager();
    // Then every model still held goes, whoever held it.
    for (int32_t handle = 0; handle < int32_t(GetSlotCount()); ++handle)
        while (Get(handle))
            Release(handle);
    CEngineResourceManager::Shutdown();
}

CModel* CModelManager::CreateResource(int32_t handle)
{
    CModel* model = CEngineResourceManager::CreateResource(handle);
    if (model) model->SetSourceFile(m_sourceFile);
    return model;
}

int32_t CModelManager::AcquireFromFile(std::string_view name, IFile* file)
{
    if (!file) return -1;
    // CreateResource sees the file only during this one Acquire, and later acquires load normally.
    m_sourceFile = file;
    int32_t handle = Acquire(name);
    m_sourceFile = nullptr;
    return handle;
}

CModelInstance* CModelManager::CreateInstance(const char* name)
{
    if (!name) return nullptr;
    int32_t handle = Acquire(name);
    if (handle == -1) return nullptr;
    CModelInstance* instance = new (std::nothrow) CModelInstance(m_engine, this);
    if (!instance)
    {
        Release(handle);
        return nullptr;
    }
    m_instances.push_back(instance);
    if (!instance->SetModel(handle))
    {
        instance->Release();
        instance = nullptr;
    }
    // After SetModel the instance holds its own reference, so the one taken by Acquire is dropped
    // on both paths.
    Release(handle);
    return instance;
}

void CModelManager::DestroyInstance(CModelInstance* instance)
{
    auto it = std::find(m_instances.begin(), m_instances.end(), instance);
    if (it != m_instances.end()) m_instances.erase(it);
}
} // namespace Engine
