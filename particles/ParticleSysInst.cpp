/*
 * Drives one placed particle effect. It holds a reference on a particle-system resource for its
 * whole life and builds a tree of emitter instances from that resource's definition in Init. It
 * forwards state, rotation and life settings to that tree. Update advances the tree from the
 * node's world transform, reads the tree's state back and copies its bounds into the node, and
 * Submit prepares the tree for drawing. State and emitter rotation are stored on the node, so a
 * rebuilt tree (Init, Reinit) or a restart starts from them.
 */
#include "particles/ParticleSysInst.h"

#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemManager.h"

namespace Engine
{
CParticleSysInst::CParticleSysInst(CEngine* engine, CParticleSystemManager* manager, int32_t resource)
    : CDrawableEngineNode(engine), m_manager(manager), m_resource(resource)
{
    // The resource reference taken here is dropped in the destructor.
    if (m_manager) m_manager->AddRef(m_resource);
}

CParticleSysInst::~CParticleSysInst()
{
    if (m_root) m_root->Release();
    if (m_manager)
    {
        // Leaving the manager's live list comes first, so the manager stops updating this instance
        // before its resource reference goes.
        m_manager->Unregister(this);
        m_manager->Release(m_resource);
    }
}

bool CParticleSysInst::Init()
{
    // The old tree may point into a definition that was just reloaded.
    if (m_root) m_root->Release();
    m_root = nullptr;
    CParticleSystem* system = m_manager ? m_manager->Get(m_resource) : nullptr;
    if (!system || !system->GetRoot()) return false;
    m_root = CBaseEmitterInst::Create(system->GetRoot(), m_manager);
    if (!m_root) return false;
    // Applying the stored state and rotation lets a rebuilt tree carry on as the old one was set.
    m_root->SetState(m_state);
    m_root->SetRelativeRotation(m_emitterRotation);
    return true;
}

bool CParticleSysInst::Reinit()
{
    return Init();
}

void CParticleSysInst::Update(float dt)
{
    CEngineNode::Update(dt);
    if (!m_root) return;
    // Elapsed time does not grow while paused, nor for zero or negative steps.
    if (m_state != EMITTER_PAUSED && dt > 0) m_elapsed += dt;
    m_root->Update(dt, GetWorldTransform());
    // The tree can change state by itself, e.g. when emission ends, so the node's copy follows it
    // each frame.
    m_state = m_root->GetState();
    if (m_root->HasBounds()) m_box = m_cullBounds = m_root->GetBounds();
}

void CParticleSysInst::UpdateCullingBounds()
{
    if (m_root && m_root->HasBounds()) m_cullBounds = m_root->GetBounds();
}

void CParticleSysInst::Submit()
{
    if (m_root && m_root->GetParticleCount() > 0) m_root->Prepare();
}

void CParticleSysInst::SetState(int32_t state)
{
    m_state = state;
    if (m_root) m_root->SetState(state);
}

void CParticleSysInst::SetEmitterRotation(const SQuat& rotation)
{
    m_emitterRotation = rotation;
    if (m_root) m_root->SetRelativeRotation(rotation);
}

void CParticleSysInst::SetLife(float life)
{
    if (m_root) m_root->SetLife(life);
}

uint32_t CParticleSysInst::GetParticleCount() const
{
    return m_root ? m_root->GetParticleCount() : 0;
}

bool CParticleSysInst::HasAnything() const
{
    return m_root && m_root->HasAnything();
}

void CParticleSysInst::Restart()
{
    m_elapsed = 0;
    // Only the stored state becomes active here; the tree gets it from a later SetState, as the
    // pool's Take does.
    m_state = EMITTER_ACTIVE;
    if (!m_root) return;
    m_root->Reset();
    m_root->SetRelativeRotation(m_emitterRotation);
}
} // namespace Engine
