#include "particles/ParticlePool.h"

#include "core/memory/MemoryManager.h"

namespace Engine
{
bool CParticlePool::Create(uint32_t capacity)
{
    m_nextId = 0;
    IAllocator* allocator = CMemoryManager::Get();
    if (!allocator) allocator = &CNoControlledAllocator::Instance();
    // The pool keeps its links in the record's last 8 bytes, so the stride is
    // exactly one record and the live run reads as an array.
    if (!CPool::Init(uint32_t(sizeof(SParticle)) - 8, capacity, MEMCAT_PARTICLES, allocator)) return false;
    return GetStride() == sizeof(SParticle);
}

SParticle* CParticlePool::Spawn()
{
    auto* p = static_cast<SParticle*>(Alloc());
    if (!p) return nullptr;
    p->id = m_nextId++;
    p->subTexture = p->baseSubTexture = 0;
    p->flags = 0;
    p->worldPosition = p->position = p->rotation = p->velocity = V3(0, 0, 0);
    p->size = V3(1, 1, 1);
    p->mass = 1;
    p->age = 0;
    p->life = 1;
    p->color = 0xFFFFFFFFu;
    p->reserved = 0;
    // The pool is done with the links of a taken slot; clearing them keeps
    // records comparable byte for byte (seeded runs, replays).
    p->poolLinks[0] = p->poolLinks[1] = 0;
    return p;
}
} // namespace Engine
