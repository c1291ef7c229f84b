#pragma once
// Engine::CParticleSystem (resource type 12, "PARTICLE SYSTEM"): the
// immutable emitter tree read from a definition-block file whose top block
// PARTICLE_SYSTEM holds an EMITTERS list.
//
// Contract: a file that does not parse, lacks the list, or whose list
// yields no emitter fails its load and leaves nothing behind. The resource
// name becomes the path it was loaded from. Instances (CParticleSysInst)
// only read the tree; it changes only on reload.
#include "engine/device/EngineResourceManager.h"
#include "particles/ParticleEmitter.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace Engine
{
class CParticleSystem : public IManagedEngineResource
{
  public:
    static constexpr int kType = 12;
    static constexpr const char* kTypeName = "PARTICLE SYSTEM";

    CParticleSystem(CEngine* engine, IResourceManager* manager, int32_t handle);
    ~CParticleSystem() override;

    int GetType() const override { return kType; }
    bool Load(std::string_view name) override;
    bool LoadFromText(std::string_view name, const void* text, size_t size);
    // Builds from a parsed file (the root holding PARTICLE_SYSTEM).
    bool Build(const CDefBlock& root);
    bool ParseBody() override { return true; }
    void Unload() override;

    const CBaseEmitter* GetRoot() const { return m_root.get(); }
    // Where textures and renderers come from (null: none looked up).
    void SetLoadContext(IParticleLoadContext* ctx) { m_ctx = ctx; }

  private:
    bool Finish(std::string_view name, bool built);
    IParticleLoadContext* m_ctx = nullptr;
    std::unique_ptr<CBaseEmitter> m_root;
};
} // namespace Engine
