#pragma once
// Engine::CParticleSysInst: a placed particle effect, a drawable scene node
// owning the instance tree of one particle system.
//
// Contract:
// - Made by CParticleSystemManager::CreateInstance, registered with the
//   manager from then until its last Release; it holds a reference on its
//   resource.
// - Update advances the whole tree from the node's world transform (unless
//   PAUSED); Submit puts every emitter with particles on the render queue.
// - HasAnything turns false once every emitter has ended and every particle
//   is gone: owners (and the manager, for fire-and-forget effects) then let
//   it go.
#include "engine/scene/EngineNode.h"
#include "particles/ParticleEmitterInst.h"

#include <cstdint>

namespace Engine
{
class CParticleSystemManager;
class CParticleSystem;

class CParticleSysInst : public CDrawableEngineNode
{
  public:
    CParticleSysInst(CEngine* engine, CParticleSystemManager* manager, int32_t resource);
    ~CParticleSysInst() override;
    // Builds the emitter tree; false when the resource has none.
    bool Init();

    void Update(float dt) override;
    void Submit() override;
    void UpdateCullingBounds() override;

    void SetState(int32_t state);
    int32_t GetState() const { return m_state; }
    void SetEmitterRotation(const SQuat& rotation);
    void SetLife(float life);
    uint32_t GetParticleCount() const;
    bool HasAnything() const;
    void Restart();
    float GetElapsed() const { return m_elapsed; }
    int32_t GetResource() const { return m_resource; }
    CBaseEmitterInst* GetRoot() const { return m_root; }
    // Rebuilds the tree after the definition was reloaded, keeping the state.
    bool Reinit();

  private:
    CParticleSystemManager* m_manager;
    int32_t m_resource;
    CBaseEmitterInst* m_root = nullptr;
    int32_t m_state = EMITTER_ACTIVE;
    float m_elapsed = 0;
    SQuat m_emitterRotation;
};
} // namespace Engine
