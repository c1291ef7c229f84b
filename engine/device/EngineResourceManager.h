#pragma once
// The engine's resource managers: the common typed manager plus the engine
// back-pointer, creating each resource with (engine, manager, handle).
// IManagedEngineResource is the matching resource base.

#include "core/resource/ManagedResource.h"
#include "core/resource/ResourceManager.h"
#include "engine/device/EngineManaged.h"

#include <new>

namespace Engine
{
class IManagedEngineResource : public IManagedResource, public IEngineManaged
{
  public:
    IManagedEngineResource(CEngine* engine, IResourceManager* manager, int32_t handle)
        : IManagedResource(manager, handle), IEngineManaged(engine)
    {
    }
};

template <class T, int N> class CEngineResourceManager : public CResourceManager<T, N>, public IEngineManaged
{
  public:
    explicit CEngineResourceManager(CEngine* engine) : IEngineManaged(engine) {}

    T* CreateResource(int32_t handle) override { return new (std::nothrow) T(m_engine, this, handle); }
};
} // namespace Engine
