#pragma once
// The immutable emitter tree of a particle system, read from definition-block
// text:
//   CBaseEmitter (RELATIVE_POS_*, TIME_MODE)
//     CSingleEmitter (emission keys, initializers, modifiers, ON_DEATH_EMITTER)
//       CParticleEmitter (particles drawn by a renderer)
//       CEmittersEmitter (sub-emitter trees of EMITTER_ARQUETYPE as particles)
//     CEmittersGroup (children side by side)
//
// Contract:
// - Build functions give null for anything that fails; a list of several
//   blocks drops its failing blocks, a list of one fails with it.
// - Loading never trusts the file: numbers that are not finite take their
//   defaults, capacities are clamped, and a tree nested deeper than
//   kMaxDepth lists or asking for more than kMaxTreeParticles particles in
//   one instance (sub-emitters multiply) is refused.
// - ctx may be null (tools): then no renderer or texture is looked up, but
//   the keys are checked all the same.
#include "core/defblock/DefBlock.h"
#include "core/math/Vector.h"
#include "particles/ParticleModifier.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine
{
class CEngine;
class IParticleRenderer;

enum EEmitterKind : int32_t
{
    EMITTER_UNKNOW = 0,
    EMITTER_PARTICLES = 1,
    EMITTER_EMITTERS = 2,
    EMITTER_GROUP = 3
};

enum EEmitterMode : int32_t
{
    EMITTER_MODE_TIME = 0,
    EMITTER_MODE_SPACE = 1
};

enum EParticleSort : int32_t
{
    PARTICLE_SORT_NONE = 0,
    PARTICLE_SORT_DEPTH = 1,
    PARTICLE_SORT_AGE = 2
};

enum EParticleRendererKind : int32_t
{
    PARTICLE_RENDERER_UNKNOW = 0,
    PARTICLE_RENDERER_NULL = 1,
    PARTICLE_RENDERER_BILLBOARD = 2,
    PARTICLE_RENDERER_TRAIL = 3
};

// What loading needs from the outside: the manager implements it.
class IParticleLoadContext : public IParticleLight
{
  public:
    virtual ~IParticleLoadContext() = default;
    // A renderer with an added reference, or null.
    virtual IParticleRenderer* GetRenderer(int32_t kind) = 0;
    virtual int32_t AcquireTexture(const char* path) = 0;
    virtual void ReleaseTexture(int32_t handle) = 0;
    virtual CEngine* GetContextEngine() = 0;
};

class CBaseEmitter
{
  public:
    static constexpr uint32_t kMaxDepth = 8;
    static constexpr uint64_t kMaxTreeParticles = 1u << 18;

    virtual ~CBaseEmitter() = default;
    virtual void Reset();
    virtual bool Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth);
    // Particles one instance of this subtree can hold at most.
    virtual uint64_t GetTreeCapacity() const { return 0; }
    virtual void Unload() {}
    virtual int32_t GetKind() const = 0;

    SVector3 relativePosition;
    int32_t timeMode = EMITTER_MODE_TIME;
};

class CSingleEmitter : public CBaseEmitter
{
  public:
    static constexpr int32_t kMaxCapacity = 65535;

    void Reset() override;
    bool Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth) override;
    uint64_t GetTreeCapacity() const override;
    void Unload() override;

    int32_t maxParticles = 100;
    float emitRate = 0.25f;
    bool waitParticles = true;
    bool attachedParticles = false;
    float life = -1;
    float delay = 0;
    float parentVelocityScale = 0;
    int32_t emitMode = EMITTER_MODE_TIME;
    std::unique_ptr<CBaseEmitter> onDeath;
    std::vector<std::unique_ptr<IParticleModifier>> initializers;
    std::vector<std::unique_ptr<IParticleModifier>> modifiers;
};

struct SMappingInfo
{
    float offsetX = 0, offsetY = 0;
    float scaleX = 1, scaleY = 1;
    int32_t rows = 1, columns = 1;
};

// Texture coordinates of an atlas cell: left/right u, top/bottom v.
struct SAtlasCell
{
    float u0, u1, v0, v1;
};
SAtlasCell GetAtlasCell(const SMappingInfo& mapping, uint32_t subTexture, uint32_t flags);

struct SParticleMaterial
{
    uint32_t blendSource = 4; // source alpha
    uint32_t blendDestination = 5; // inverse source alpha
    bool blending = true;
    bool noDof = true;
    bool noFog = false;
    bool noZTest = false;
    int32_t texture = -1;
    int32_t distortionTexture = -1;
    bool distortion = false;
};

class CParticleEmitter final : public CSingleEmitter
{
  public:
    ~CParticleEmitter() override { Unload(); }
    void Reset() override;
    bool Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth) override;
    void Unload() override;
    int32_t GetKind() const override { return EMITTER_PARTICLES; }

    int32_t sort = PARTICLE_SORT_NONE;
    SMappingInfo mapping;
    int32_t rendererKind = PARTICLE_RENDERER_BILLBOARD;
    IParticleRenderer* renderer = nullptr; // one reference held
    SParticleMaterial material;

  private:
    IParticleLoadContext* m_ctx = nullptr;
};

class CEmittersEmitter final : public CSingleEmitter
{
  public:
    bool Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth) override;
    uint64_t GetTreeCapacity() const override;
    void Unload() override;
    int32_t GetKind() const override { return EMITTER_EMITTERS; }

    std::unique_ptr<CBaseEmitter> archetype;
};

class CEmittersGroup final : public CBaseEmitter
{
  public:
    uint64_t GetTreeCapacity() const override;
    void Unload() override { children.clear(); }
    int32_t GetKind() const override { return EMITTER_GROUP; }

    std::vector<std::unique_ptr<CBaseEmitter>> children;
};

// One emitter from one block (EMITTER_TYPE selects the kind), or null.
std::unique_ptr<CBaseEmitter> BuildEmitter(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth);
// One emitter from an EMITTERS list: its only block, or an implicit group of
// the blocks that build. Null when nothing builds.
std::unique_ptr<CBaseEmitter> BuildEmitterList(const CDefBlock& list, IParticleLoadContext* ctx, uint32_t depth);
// Blend factor from its name; false for an unknown name.
bool ParseBlendFactor(const char* name, uint32_t& out);
} // namespace Engine
