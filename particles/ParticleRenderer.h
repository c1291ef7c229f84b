#pragma once
// Engine::IParticleRenderer and its two kinds: the billboard renderer (one
// camera-facing quad per particle) and the trail renderer (one ribbon through
// the particles). The manager owns one of each; emitters hold references.
//
// Contract:
// - Render draws from the current camera in world space (the particles'
//   world positions), in pool order or in the given order of indices; the
//   caller has applied the material. Without a camera or a buffer it draws
//   nothing. Quads go out in batches as large as the buffer grants.
// - BuildBillboards / BuildTrail fill vertices without drawing (tests and
//   benchmarks read them); the vector is reused, so drawing allocates
//   nothing once it has grown.
#include "core/math/Transform.h"
#include "core/refcount/RefCounted.h"
#include "engine/device/Color.h"
#include "engine/device/EngineManaged.h"
#include "particles/Particle.h"
#include "particles/ParticleEmitter.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CPrimitiveBuffer;

// Format 0x122: position, packed colour, texture set 0.
struct SParticleVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SParticleVertex) == 24);

// The camera axes a batch is built with.
struct SParticleView
{
    SVector3 right = {1, 0, 0};
    SVector3 up = {0, 1, 0};
    SVector3 forward = {0, 0, 1};
};

class IParticleRenderer : public IRefCounted, public IEngineManaged
{
  public:
    static constexpr uint32_t kBufferFormat = 0x122;
    static constexpr uint32_t kBufferCapacity = 0x20000;

    explicit IParticleRenderer(CEngine* engine) : IEngineManaged(engine) {}
    bool Init();
    void Shutdown();
    void Render(const SParticle* particles, uint32_t count, const SMappingInfo& mapping,
                const STransform& emitter, const SColor& emitterColor, const uint32_t* order);
    // Four vertices per quad.
    virtual void Build(const SParticleView& view, const SParticle* particles, uint32_t count,
                       const SMappingInfo& mapping, const SColor& emitterColor, const uint32_t* order,
                       std::vector<SParticleVertex>& out) const = 0;

  protected:
    ~IParticleRenderer() override { Shutdown(); }

  private:
    CPrimitiveBuffer* m_buffer = nullptr;
    std::vector<SParticleVertex> m_vertices;
};

class CParticleBillboardRenderer final : public IParticleRenderer
{
  public:
    using IParticleRenderer::IParticleRenderer;
    void Build(const SParticleView& view, const SParticle* particles, uint32_t count, const SMappingInfo& mapping,
               const SColor& emitterColor, const uint32_t* order,
               std::vector<SParticleVertex>& out) const override;
};

class CParticleTrailRenderer final : public IParticleRenderer
{
  public:
    using IParticleRenderer::IParticleRenderer;
    void Build(const SParticleView& view, const SParticle* particles, uint32_t count, const SMappingInfo& mapping,
               const SColor& emitterColor, const uint32_t* order,
               std::vector<SParticleVertex>& out) const override;
};

// A packed particle colour times the emitter colour.
uint32_t ModulateParticleColor(uint32_t color, const SColor& by);
} // namespace Engine
