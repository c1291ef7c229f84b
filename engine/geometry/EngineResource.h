#pragma once
// Engine::IEngineResource: a resource read from a binary resource record that
// also knows the engine. Geometry buffers, meshes and multi-materials are such
// resources; they are not managed by name but owned by whoever created or
// loaded them (a model, a manager, a renderer) and released by it.
//
// The engine pointer may be null: the bodies then still parse (tools and
// fuzzers read records without a GL context), only what needs the device or
// the texture manager is skipped.

#include "core/resource/Resource.h"
#include "engine/device/EngineManaged.h"

#include <new>

class IFile;

namespace Engine
{
class IEngineResource : public IResource, public IEngineManaged
{
  public:
    explicit IEngineResource(CEngine* engine) : IEngineManaged(engine) {}
};

// Reads the next record of type T from an open file: a new T on success
// (holding the caller's reference), null when the record fails to load.
template <class T> T* LoadEngineResource(CEngine* engine, IFile* file)
{
    if (!file) return nullptr;
    T* resource = new (std::nothrow) T(engine);
    if (!resource) return nullptr;
    if (!resource->ReadFile(file))
    {
        resource->Release();
        return nullptr;
    }
    return resource;
}
} // namespace Engine
