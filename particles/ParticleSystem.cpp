/*
 * Loads a particle-system definition from a file or from memory and builds its emitter tree from
 * the PARTICLE_SYSTEM/EMITTERS block. On any failure it unloads, so only a complete tree is ever
 * kept.
 */
#include "particles/ParticleSystem.h"

namespace Engine
{
CParticleSystem::CParticleSystem(CEngine* engine, IResourceManager* manager, int32_t handle)
    : IManagedEngineResource(engine, manager, handle)
{
    // The context is the manager itself when that manager implements IParticleLoadContext,
    // otherwise null.
    m_ctx = dynamic_cast<IParticleLoadContext*>(manager);
}

CParticleSystem::~CParticleSystem()
{
    Unload();
}

bool CParticleSystem::Load(std::string_view name)
{
    Unload();
    CDefBlock root;
    bool read = root.LoadFile(name, -1);
    return Finish(name, read && Build(root));
}

bool CParticleSystem::LoadFromText(std::string_view name, const void* text, size_t size)
{
    Unload();
    CDefBlock root;
    bool read = root.LoadFromMemory(name, text, size, -1);
    return Finish(name, read && Build(root));
}

bool CParticleSystem::Build(const CDefBlock& root)
{
    m_root = BuildEmitterList(root.GetChild("PARTICLE_SYSTEM").GetChild("EMITTERS"), m_ctx, 0);
    return m_root != nullptr;
}

bool CParticleSystem::Finish(std::string_view name, bool built)
{
    // The name is set even when the load fails.
    if (!built) Unload();
    SetLoaded(built);
    SetName(name);
    return built;
}

void CParticleSystem::Unload()
{
    m_root.reset();
    IManagedEngineResource::Unload();
}
} // namespace Engine
