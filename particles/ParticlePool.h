#pragma once
// Engine::CParticlePool: the fixed-capacity particle store of one emitter
// instance, a compacting CPool. The block is allocated once, at Init;
// spawning only takes a slot. After Compact the live particles are the
// first GetCount() records of Data(), which is how emitters, modifiers and
// renderers walk them.
#include "core/memory/Pool.h"
#include "particles/Particle.h"

#include <cstdint>

namespace Engine
{
class CParticlePool : public CPool
{
  public:
    CParticlePool() : CPool(true) {}
    bool Create(uint32_t capacity);
    // A new record with the defaults (size 1, mass 1, life 1, opaque white,
    // at rest) and the next id; null when full.
    SParticle* Spawn();
    SParticle* Data() const { return static_cast<SParticle*>(GetElement(0)); }
    uint32_t IndexOf(const void* element) const
    {
        return uint32_t((static_cast<const uint8_t*>(element) - reinterpret_cast<const uint8_t*>(Data())) /
                        sizeof(SParticle));
    }
    void ResetIds() { m_nextId = 0; }

  private:
    uint16_t m_nextId = 0;
};
} // namespace Engine
