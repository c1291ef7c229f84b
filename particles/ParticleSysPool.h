#pragma once
// Engine::CParticleSysPool: a fixed set of ready instances of one particle
// system, for owners that fire the same effect often (wind puffs, impacts):
// Take hands out an instance that has nothing left, restarted; none when all
// are busy. The pool holds one reference on each instance for its life.
#include <cstdint>
#include <vector>

namespace Engine
{
class CParticleSysInst;

class CParticleSysPool
{
  public:
    CParticleSysPool() = default;
    ~CParticleSysPool();
    CParticleSysPool(const CParticleSysPool&) = delete;
    CParticleSysPool& operator=(const CParticleSysPool&) = delete;

    // Takes over one reference on each instance.
    void Add(CParticleSysInst* instance);
    // An idle instance, restarted and active; null when every one is busy.
    CParticleSysInst* Take();
    uint32_t GetSize() const { return uint32_t(m_instances.size()); }
    CParticleSysInst* Get(uint32_t index) const { return index < m_instances.size() ? m_instances[index] : nullptr; }

  private:
    std::vector<CParticleSysInst*> m_instances;
    std::vector<bool> m_taken;
};
} // namespace Engine
