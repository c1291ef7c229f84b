/*
 * Keeps a fixed list of instances of one effect and marks each once it is handed out. Take reuses
 * the first instance never taken or whose particles are all gone, and the destructor drops the one
 * reference held on each.
 */
#include "particles/ParticleSysPool.h"

#include "particles/ParticleSysInst.h"

namespace Engine
{
CParticleSysPool::~CParticleSysPool()
{
    for (CParticleSysInst* instance : m_instances)
        instance->Release();
}

void CParticleSysPool::Add(CParticleSysInst* instance)
{
    if (!instance) return;
    instance->SetState(EMITTER_STOPPED);
    m_instances.push_back(instance);
    m_taken.push_back(false);
}

CParticleSysInst* CParticleSysPool::Take()
{
    for (size_t i = 0; i < m_instances.size(); ++i)
    {
        CParticleSysInst* instance = m_instances[i];
        // Taken once: idle again when its last particle is gone.
        if (m_taken[i] && instance->HasAnything()) continue;
        m_taken[i] = true;
        instance->Restart();
        // Restart leaves the tree's state alone, so ACTIVE is pushed to the tree here.
        instance->SetState(EMITTER_ACTIVE);
        return instance;
    }
    return nullptr;
}
} // namespace Engine
