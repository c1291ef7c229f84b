#pragma once
// Engine::CParticleSystemManager: the resource manager of particle systems
// (type 12), the two shared renderers, the live system instances and the
// fire-and-forget effects.
//
// Contract:
// - One per engine, created after the material types (through the engine's
//   extension hook) and reached through GetCurrent while it lives. Without an
//   engine (tools, tests) it loads and simulates but draws nothing.
// - Init creates both renderers; failing that fails the manager. Shutdown
//   releases the effects and the renderers; instances still held by owners
//   stay valid objects but stop being updated.
// - Update advances every live instance, then lets go of effects that have
//   nothing left; Submit puts every visible instance on the render queue.
// - Game entry: StartEffect gives an effect id (0: none) the manager keeps
//   until the effect is over; StopEffect ends emission and lets the
//   particles live out; both are safe with stale ids.
#include "engine/EngineManagers.h"
#include "engine/device/EngineResourceManager.h"
#include "engine/renderqueue/RenderElem.h"
#include "engine/scene/Camera.h"
#include "particles/ParticleSysInst.h"
#include "particles/ParticleSysPool.h"
#include "particles/ParticleSystem.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine
{
class IParticleRenderer;

// A point's view depth from the current camera (its z without one).
struct SCameraDepth
{
    CCamera* camera = nullptr;
    float operator()(SVector3 p) const { return camera ? camera->ViewDepth(p) : p.z; }
};

class CParticleSystemManager final : public CEngineResourceManager<CParticleSystem, CParticleSystem::kType>,
                                     public IParticleLoadContext,
                                     public IEngineExtension
{
  public:
    explicit CParticleSystemManager(CEngine* engine);
    ~CParticleSystemManager() override;
    static CParticleSystemManager* GetCurrent();
    // The factory the application installs with SetParticleManagerFactory.
    static IEngineExtension* CreateForEngine(CEngine* engine);

    bool Init() override;
    void Shutdown() override;

    // Null when the path does not load.
    CParticleSysInst* CreateInstance(std::string_view path);
    CParticleSysInst* CreateInstance(int32_t handle);
    // count ready instances of one system, stopped until taken; null when
    // the path does not load.
    std::unique_ptr<CParticleSysPool> CreatePool(std::string_view path, uint32_t count);
    void SpawnEffect(std::string_view path, SVector3 position, SVector3 scale, const SQuat& rotation,
                     const SQuat& emitterRotation, float life);
    void SpawnEffect(int32_t handle, SVector3 position, SVector3 scale, const SQuat& rotation,
                     const SQuat& emitterRotation, float life);

    // Game entry.
    uint32_t StartEffect(std::string_view path, SVector3 position, CEngineNode* attachTo = nullptr,
                         const char* bone = nullptr);
    void StopEffect(uint32_t effect);
    CParticleSysInst* GetEffect(uint32_t effect) const;

    void Update(float dt);
    void Submit();
    // Reloads every loaded system and rebuilds every live instance on it.
    void ReloadAll();

    void SetStopUpdates(bool stop) { m_stopUpdates = stop; }
    bool GetStopUpdates() const { return m_stopUpdates; }
    void SetDebugDraw(bool on) { m_debugDraw = on; }
    bool GetDebugDraw() const { return m_debugDraw; }
    size_t GetLiveCount() const { return m_live.size(); }
    size_t GetEffectCount() const { return m_effects.size(); }

    // IParticleLoadContext: renderer kind 2 billboard, 3 trail.
    IParticleRenderer* GetRenderer(int32_t kind) override;
    int32_t AcquireTexture(const char* path) override;
    void ReleaseTexture(int32_t handle) override;
    CEngine* GetContextEngine() override { return m_engine; }
    uint32_t GetParticleLightColor() override;

    // Emitter instances' side.
    void Unregister(CParticleSysInst* instance);
    uint32_t GetFrameNumber() const;
    SCameraDepth GetCameraDepth() const;
    bool SubmitEmitter(IRenderable* renderable, const CParticleEmitter& emitter);
    void BeginEmitterDraw(const CParticleEmitter& emitter, bool& savedLighting, bool& savedFog);
    void EndEmitterDraw(bool savedLighting, bool savedFog);
    void BindWorld();
    void BindEmitterTextures(const CParticleEmitter& emitter);

    // The render state an emitter's element is drawn with.
    static uint32_t GetLayer(const SParticleMaterial& material);
    static void FillProperties(const SParticleMaterial& material, SRenderElemProperties& out);

  private:
    struct SEffect
    {
        uint32_t id;
        CParticleSysInst* instance; // one reference
    };
    void ReleaseEffects();
    uint32_t AddEffect(int32_t handle, SVector3 position, SVector3 scale, const SQuat& rotation,
                       const SQuat& emitterRotation, float life);

    IParticleRenderer* m_billboard = nullptr;
    IParticleRenderer* m_trail = nullptr;
    std::vector<CParticleSysInst*> m_live;
    std::vector<SEffect> m_effects;
    uint32_t m_nextEffect = 1;
    uint32_t m_frame = 0;
    bool m_stopUpdates = false;
    bool m_debugDraw = false;
    bool m_ready = false;
};
} // namespace Engine
