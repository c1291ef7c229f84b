/*
 * Keeps the level's box volumes in a vector of owning pointers, hands out increasing ids and finds
 * volumes by a linear search over that vector. AddVolume builds each box against the bound world,
 * and RemoveVolume and Clear destroy boxes by erasing their owning pointer. Advance culls boxes at
 * intervals by their distance to the player body, switching their membership in the Bullet world,
 * and DebugDraw draws every box's twelve edges, grey for those that are out of the world.
 */
#include "physics/CollisionVolumeManager.h"

#include "physics/CollisionVolume.h"
#include "physics/PhysicBody.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace Physics
{
CCollisionVolumeManager::CCollisionVolumeManager() = default;

CCollisionVolumeManager::~CCollisionVolumeManager()
{
    Clear();
}

void CCollisionVolumeManager::Init(CPhysicsWorld* world)
{
    Clear();
    m_world = world;
}

int CCollisionVolumeManager::AddVolume(const SCollisionBox& box, int ownerId, int kind, bool ignoreDynamics)
{
    if (!m_world || !m_world->IsInitialised())
        return 0;
    // The box is built with the id the counter would give it. A kind that IsVolumeKind rejects
    // becomes VOLUME_SOLID.
    auto volume = std::make_unique<CCollisionVolumeBox>(*m_world, m_counter + 1, box, ownerId,
                                                        IsVolumeKind(kind) ? kind : VOLUME_SOLID, ignoreDynamics);
    if (!volume->IsValid())
        return 0;
    // The counter only moves once the box proved valid, so a failed attempt uses up no id.
    ++m_counter;
    m_volumes.push_back(std::move(volume));
    return m_counter;
}

void CCollisionVolumeManager::RemoveVolume(int id)
{
    // Ids are never repeated, so at most one entry matches; an unknown id does nothing.
    auto it = std::find_if(m_volumes.begin(), m_volumes.end(), [&](const auto& v) { return v->GetId() == id; });
    if (it != m_volumes.end())
        m_volumes.erase(it);
}

ICollisionVolume* CCollisionVolumeManager::GetVolume(int id) const
{
    for (const auto& volume : m_volumes)
        if (volume->GetId() == id)
            return volume.get();
    return nullptr;
}

int CCollisionVolumeManager::GetVolumeKind(int id) const
{
    for (const auto& volume : m_volumes)
        if (volume->GetId() == id)
            return volume->GetKind();
    return 0;
}

bool CCollisionVolumeManager::FindVolumesContaining(const SVector3& point, std::vector<int>* out) const
{
    // With no out vector the first match ends the search. With one, the id of every containing
    // volume is appended after whatever out already holds.
    bool found = false;
    for (const auto& volume : m_volumes)
        if (volume->Contains(point))
        {
            found = true;
            if (!out)
                return true;
            out->push_back(volume->GetId());
        }
    return found;
}

void CCollisionVolumeManager::Advance(float dt)
{
    if (!m_world || !std::isfinite(dt) || dt <= 0.0f)
        return;
    // Time adds up across calls and fmod keeps the remainder. E.g. timer 0.4 plus dt 0.3 gives
    // 0.7, which runs one cull and leaves 0.2. A single dt of 1.3 also runs only one cull and
    // leaves 0.3.
    m_cullTimer += dt;
    if (m_cullTimer < kCullInterval)
        return;
    m_cullTimer = std::fmod(m_cullTimer, kCullInterval);
    const CPhysicBody* player = m_world->GetPlayerBody();
    // The interval is spent even without a player body, so the next try comes a full interval
    // later.
    if (!player)
        return;
    const SVector3 focus = player->GetPosition();
    for (const auto& volume : m_volumes)
    {
        if (volume->GetShapeType() != ICollisionVolume::kShapeBox)
            continue;
        // Distance is measured from the box centre, and SetInWorld runs only on a change. E.g.
        // with radius 5 a box stays in at distance 104 and is taken out at 106.
        const float distance = Math::Length(volume->GetTransformedBox().center - focus);
        const bool near = distance <= volume->GetBoundingRadius() + kCullMargin;
        if (near != volume->IsInWorld())
            volume->SetInWorld(near);
    }
}

void CCollisionVolumeManager::DebugDraw(IPhysicsDebugSink& sink) const
{
    static const SVector3 kColors[] = {Math::V3(0, 1, 0), Math::V3(0, 1, 0), Math::V3(1, 0, 0), Math::V3(1, 1, 0),
                                       Math::V3(1, 0, 1)};
    for (const auto& volume : m_volumes)
    {
        const SCollisionBox box = volume->GetTransformedBox();
        SVector3 corners[8];
        for (int i = 0; i < 8; ++i)
        {
            // Bits 0, 1 and 2 of i pick the sign of the x, y and z half extent.
            const SVector3 local = Math::V3(i & 1 ? box.halfExtents.x : -box.halfExtents.x,
                                            i & 2 ? box.halfExtents.y : -box.halfExtents.y,
                                            i & 4 ? box.halfExtents.z : -box.halfExtents.z);
            corners[i] = box.center + Math::Rotate(box.rotation, local);
        }
        const SVector3 color = volume->IsInWorld() ? kColors[volume->GetKind()] : Math::V3(0.4f, 0.4f, 0.4f);
        // Each edge joins two corners that differ in one bit.
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit))
                    sink.DrawLine(corners[i], corners[i | bit], color);
    }
}

void CCollisionVolumeManager::Clear()
{
    // m_counter is not reset, so ids handed out before a Clear or Init never come back.
    m_volumes.clear();
    m_cullTimer = 0.0f;
}

int CCollisionVolumeManager::GetNumVolumes() const
{
    return static_cast<int>(m_volumes.size());
}

int CCollisionVolumeManager::GetNumVolumesInWorld() const
{
    return static_cast<int>(std::count_if(m_volumes.begin(), m_volumes.end(), [](const auto& v) { return v->IsInWorld(); }));
}
} // namespace Physics
