/*
 * Folds the world's entity count, then each entity's state, position and rotation in list order,
 * into a 64-bit FNV-1a hash, one byte at a time, so two replay runs can be compared frame by
 * frame.
 */
#include "game/world/WorldChecksum.h"

#include "game/entities/Entity.h"
#include "game/world/World.h"

#include <bit>

namespace
{
// FNV-1a, 64 bits.
class CHash
{
  public:
    void Mix(uint32_t value)
    {
        // Feeds the low byte first, whatever the host's byte order.
        for (int shift = 0; shift < 32; shift += 8)
            m_hash = (m_hash ^ ((value >> shift) & 0xFFu)) * 1099511628211ull;
    }
    void Mix(int32_t value) { Mix(static_cast<uint32_t>(value)); }
    // Mixes the float's raw bits, so 0.0 and -0.0 hash differently.
    void Mix(float value) { Mix(std::bit_cast<uint32_t>(value)); }
    uint64_t Get() const { return m_hash; }

  private:
    uint64_t m_hash = 1469598103934665603ull;
};
} // namespace

uint64_t HashWorldState(const CWorld& world)
{
    CHash hash;
    hash.Mix(static_cast<uint32_t>(world.GetEntities().size()));
    for (const CEntity* entity : world.GetEntities())
    {
        hash.Mix(entity->GetState());
        const SVector3& p = entity->GetPosition();
        const SQuat& q = entity->GetRotation();
        for (float value : {p.x, p.y, p.z, q.w, q.x, q.y, q.z})
            hash.Mix(value);
    }
    return hash.Get();
}
