// The game's only calls into the particle manager. Without a running manager
// (a world stepped without a window, the level tools) every start answers
// null or does nothing, which callers treat as a system that could not load.

#include "game/world/ParticleStarts.h"

#include "particles/ParticleSysInst.h"
#include "particles/ParticleSystemManager.h"

// A kept instance: the manager advances and draws it every frame while the
// game holds its one reference.
class CGameParticleInstance
{
  public:
    explicit CGameParticleInstance(Engine::CParticleSysInst* node) : instance(node) {}
    Engine::CParticleSysInst* instance;
};

CGameParticleInstance* StartParticleSystem(const char* path, Math::SVector3 position)
{
    Engine::CParticleSystemManager* manager = Engine::CParticleSystemManager::GetCurrent();
    if (!manager || !path || !*path) return nullptr;
    Engine::CParticleSysInst* node = manager->CreateInstance(path);
    if (!node) return nullptr;
    node->SetPosition(position);
    return new CGameParticleInstance(node);
}

void StartParticleEffect(const char* path, Math::SVector3 position)
{
    Engine::CParticleSystemManager* manager = Engine::CParticleSystemManager::GetCurrent();
    if (!manager || !path || !*path) return;
    manager->StartEffect(path, position);
}

void PlaceParticleSystem(CGameParticleInstance* instance, Math::SVector3 position, const Math::SQuat& rotation,
                         Math::SVector3 scale)
{
    if (!instance) return;
    instance->instance->SetPosition(position);
    instance->instance->SetRotation(rotation);
    instance->instance->SetScale(scale);
}

void AdvanceParticleSystem(CGameParticleInstance* instance, float dt)
{
    // The manager advances every live instance once per frame; a second
    // advance here would run the system at twice its speed.
    (void)instance;
    (void)dt;
}

void ReleaseParticleSystem(CGameParticleInstance* instance)
{
    if (!instance) return;
    instance->instance->Release();
    delete instance;
}

void SetParticleSystemActive(CGameParticleInstance* instance, bool active, bool restart)
{
    if (!instance) return;
    if (active && restart) instance->instance->Restart();
    instance->instance->SetState(active ? Engine::EMITTER_ACTIVE : Engine::EMITTER_STOPPED);
}

bool IsParticleSystemActive(const CGameParticleInstance* instance)
{
    return instance && instance->instance->GetState() == Engine::EMITTER_ACTIVE;
}
