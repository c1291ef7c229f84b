#pragma once
// Emitter instances: the live mirror of an emitter tree inside one placed
// particle system.
//   CBaseEmitterInst
//     CSingleEmitterInst (accumulator, life, particle pool, death emitter)
//       CParticleEmitterInst (sort buffer; draws as a render element)
//       CEmittersEmitterInst (one sub-emitter tree per particle)
//     CEmittersGroupInst (children)
//
// Contract:
// - Every pool, sort buffer and sub-emitter tree is made at creation; the
//   updates allocate nothing.
// - Update advances in sub-steps of at most kMaxStep, and at most
//   kMaxSubSteps of them per call (a teleport in SPACE mode or an absurd dt
//   is cut short rather than stalling the frame). A dt that is negative or
//   not finite counts as 0.
// - Instances are reference counted: the parent holds one, and the render
//   queue one per element until the end of the frame.
// - States: 0 "STOPPED", 1 "PAUSED", 2 "ACTIVE". Only ACTIVE emits; PAUSED
//   freezes everything.
#include "core/math/Bounds.h"
#include "core/math/Transform.h"
#include "core/refcount/RefCounted.h"
#include "engine/device/Color.h"
#include "engine/renderqueue/Renderable.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticlePool.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CParticleSystemManager;

enum EEmitterState : int32_t
{
    EMITTER_STOPPED = 0,
    EMITTER_PAUSED = 1,
    EMITTER_ACTIVE = 2
};
const char* GetEmitterStateName(int32_t state);

class CBaseEmitterInst : public IRefCounted
{
  public:
    static constexpr float kMaxStep = 0.1f;
    static constexpr uint32_t kMaxSubSteps = 64;

    // The instance tree of a definition (null when memory is short).
    static CBaseEmitterInst* Create(const CBaseEmitter* definition, CParticleSystemManager* manager);

    virtual void Reset();
    virtual void Kill() { m_killed = true; }
    virtual bool IsAlive() const;
    // Alive and not stopped, or anything (particles, a running death
    // emitter) still to show.
    virtual bool HasAnything() const;
    virtual void Stop();
    // Once per frame: sorts and submits what draws.
    virtual void Prepare() {}
    virtual void SetState(int32_t state) { m_state = state; }
    virtual void SetEmissionRateMultiplier(float) {}
    virtual void SetLife(float) {}
    virtual uint32_t GetParticleCount() const { return 0; }
    virtual void Update(float dt, const STransform& parent);

    void SetRelativeRotation(const SQuat& rotation) { m_relative.rotation = rotation; }
    void MarkFirstUpdate() { m_firstUpdate = true; }
    int32_t GetKind() const { return m_definition->GetKind(); }
    int32_t GetState() const { return m_state; }
    float GetElapsed() const { return m_elapsed; }
    const CBaseEmitter* GetDefinition() const { return m_definition; }
    const STransform& GetCurrentTransform() const { return m_current; }
    const SAABox& GetBounds() const { return m_box; }
    bool HasBounds() const { return m_hasBox; }
    uint32_t GetDrawCount() const { return m_drawCount; }

  protected:
    CBaseEmitterInst(const CBaseEmitter* definition, CParticleSystemManager* manager);
    virtual bool Init() { return true; }
    bool UpdatesAllowed() const;
    // Places the emitter under parent (the first time also as its previous
    // place); returns dt, or 0 for a negative or non-finite one.
    float BeginUpdate(float dt, const STransform& parent);
    // The steps of one Update.
    virtual void UpdateParticles(float) {}
    virtual void ApplyModifiers(float) {}
    virtual void UpdateChildrenAndLife(float) {}
    void MergeBox(const CBaseEmitterInst* other);

    const CBaseEmitter* m_definition;
    CParticleSystemManager* m_manager;
    STransform m_current, m_previous, m_relative;
    bool m_firstUpdate = true;
    bool m_killed = false;
    bool m_restart = true;
    int32_t m_state = EMITTER_ACTIVE;
    float m_elapsed = 0;
    float m_frameAmount = 0; // the whole of this Update's advance, for SPACE emission
    uint32_t m_drawCount = 0;
    SAABox m_box;
    bool m_hasBox = false;
};

class CSingleEmitterInst : public CBaseEmitterInst
{
  public:
    void Reset() override;
    bool IsAlive() const override;
    bool HasAnything() const override;
    void Stop() override;
    void SetEmissionRateMultiplier(float multiplier) override { m_rateMultiplier = SaneFloat(multiplier, 1); }
    void SetLife(float life) override { m_life = SaneFloat(life, -1); }
    uint32_t GetParticleCount() const override;
    void Prepare() override;

    const CParticlePool& GetPool() const { return m_pool; }
    CParticlePool& GetPool() { return m_pool; }
    const SParticle* GetParticles() const { return m_pool.Data(); }
    uint32_t GetLiveCount() const { return m_pool.GetCount(); }
    float GetAccumulator() const { return m_accumulator; }
    bool IsDeathRunning() const { return m_deathRunning; }
    CBaseEmitterInst* GetDeathEmitter() const { return m_death; }
    // Particles a step of this length emits (draws from the generator for
    // negative rates).
    uint32_t EmissionCount(float step);

  protected:
    CSingleEmitterInst(const CSingleEmitter* definition, CParticleSystemManager* manager);
    ~CSingleEmitterInst() override;
    bool Init() override;
    const CSingleEmitter& Def() const { return *static_cast<const CSingleEmitter*>(m_definition); }
    void UpdateParticles(float step) override;
    void ApplyModifiers(float step) override;
    void UpdateChildrenAndLife(float step) override;
    // A particle whose life ended: true frees it.
    virtual bool OnParticleExpired(uint32_t) { return true; }
    virtual void OnParticleSpawned(uint32_t) {}
    virtual void OnParticleFreed(uint32_t) {}
    virtual void OnParticleMoved(uint32_t, uint32_t) {}
    static void MoveThunk(void* from, void* to, void* user);

    CParticlePool m_pool;
    float m_accumulator = 0;
    float m_rateMultiplier = 1;
    float m_life = -1;
    CBaseEmitterInst* m_death = nullptr;
    bool m_deathRunning = false;
    std::vector<uint32_t> m_freeList; // reused: slots to free this step
};

class CParticleEmitterInst final : public CSingleEmitterInst, public IRenderable
{
  public:
    CParticleEmitterInst(const CParticleEmitter* definition, CParticleSystemManager* manager);
    void Prepare() override;
    // Sorts now unless this frame was sorted already.
    void Sort(uint32_t frame);
    const uint32_t* GetSortOrder() const { return m_order.empty() ? nullptr : m_order.data(); }
    uint32_t GetSortCount() const { return m_sortFrame; }
    const CParticleEmitter& ParticleDef() const { return *static_cast<const CParticleEmitter*>(m_definition); }
    void SetColor(const SColor& color) { m_color = color; }

    // Render queue side.
    int32_t AddRef() override { return IRefCounted::AddRef(); }
    int32_t Release() override { return IRefCounted::Release(); }
    void DrawAll() override;
    void DrawAllGeometry() override;
    void BeginMesh(uint32_t mesh) override;
    void DrawPart(uint32_t mesh, uint32_t part) override;
    void EndMesh(uint32_t mesh) override;
    void BindMeshGeometry(uint32_t mesh) override;
    void DrawPartGeometry(uint32_t mesh, uint32_t part) override;
    bool IsMeshLit(uint32_t) override { return false; }
    bool HasSpecular(uint32_t, uint32_t) override { return false; }
    SSphere GetWorldSphere() override;
    SSphere GetMeshWorldSphere(uint32_t) override { return GetWorldSphere(); }
    SAABox GetWorldBox() override { return m_box; }
    SAABox GetMeshWorldBox(uint32_t) override { return m_box; }

  protected:
    bool Init() override;

  private:
    ~CParticleEmitterInst() override = default;
    void Draw(bool textured);
    std::vector<float> m_keys;
    std::vector<uint32_t> m_order;
    uint32_t m_sortFrame = 0xFFFFFFFFu;
    bool m_sorted = false;
    SColor m_color = MakeColor(1, 1, 1, 1);
    bool m_savedLighting = false, m_savedFog = false;
};

class CEmittersEmitterInst final : public CSingleEmitterInst
{
  public:
    CEmittersEmitterInst(const CEmittersEmitter* definition, CParticleSystemManager* manager);
    void Prepare() override;
    uint32_t GetParticleCount() const override;
    bool HasAnything() const override;
    CBaseEmitterInst* GetSubEmitter(uint32_t slot) const { return slot < m_sub.size() ? m_sub[slot] : nullptr; }

  protected:
    bool Init() override;
    void ApplyModifiers(float step) override;
    bool OnParticleExpired(uint32_t slot) override;
    void OnParticleSpawned(uint32_t slot) override;
    void OnParticleMoved(uint32_t from, uint32_t to) override;

  private:
    ~CEmittersEmitterInst() override;
    std::vector<CBaseEmitterInst*> m_sub;
};

class CEmittersGroupInst final : public CBaseEmitterInst
{
  public:
    CEmittersGroupInst(const CEmittersGroup* definition, CParticleSystemManager* manager);
    void Reset() override;
    void Kill() override;
    bool IsAlive() const override;
    bool HasAnything() const override;
    void Stop() override;
    void Prepare() override;
    void SetState(int32_t state) override;
    void SetEmissionRateMultiplier(float multiplier) override;
    void SetLife(float life) override;
    uint32_t GetParticleCount() const override;
    void Update(float dt, const STransform& parent) override;
    const std::vector<CBaseEmitterInst*>& GetChildren() const { return m_children; }

  protected:
    bool Init() override;

  private:
    ~CEmittersGroupInst() override;
    std::vector<CBaseEmitterInst*> m_children;
};
} // namespace Engine
