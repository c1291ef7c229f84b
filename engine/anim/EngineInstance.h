#pragma once
// The base of per-user engine objects bound to a shared engine resource
// (animation and animation-graph instances): an engine object that is also a
// reference-counted resource instance. It starts with a count of 1, the
// creator's reference.

#include "core/resource/ResourceInstance.h"
#include "engine/device/EngineManaged.h"

namespace Engine
{
class IEngineInstance : public IEngineManaged, public IResourceInstance
{
  public:
    IEngineInstance(CEngine* engine, IResourceManager* manager)
        : IEngineManaged(engine), IResourceInstance(manager)
    {
    }
};
} // namespace Engine
