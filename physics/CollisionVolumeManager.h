#pragma once
// Physics::CCollisionVolumeManager: the level's collision volumes and entity
// volumes, with ids from 1.
//
// Contract:
// - Init binds the manager to a built physics world; AddVolume fails (0) before
//   that or when the world refuses the body. Volume ids are never reused
//   within one manager.
// - Advance takes volumes farther than their bounding radius + 100 from the
//   player character's body out of the Bullet world every 0.5 s and puts
//   them back once the player is near again. Without a player body nothing
//   changes.
// - Clear (and the destructor) remove every volume; call it before the
//   physics world shuts down.

#include "physics/IPhysicsDebugSink.h"
#include "physics/PhysicsTypes.h"

#include <memory>
#include <vector>

namespace Physics
{
class CCollisionVolumeBox;
class CPhysicsWorld;
class ICollisionVolume;

class CCollisionVolumeManager
{
public:
    static constexpr float kCullInterval = 0.5f;
    static constexpr float kCullMargin = 100.0f;

    CCollisionVolumeManager();
    ~CCollisionVolumeManager();
    CCollisionVolumeManager(const CCollisionVolumeManager&) = delete;
    CCollisionVolumeManager& operator=(const CCollisionVolumeManager&) = delete;

    void Init(CPhysicsWorld* world);

    // The new volume's id, or 0 when it could not be made.
    int AddVolume(const SCollisionBox& box, int ownerId, int kind, bool ignoreDynamics);
    void RemoveVolume(int id);
    ICollisionVolume* GetVolume(int id) const;
    // The kind of the volume, or 0 for an unknown id.
    int GetVolumeKind(int id) const;
    // True when some volume contains the point; their ids are appended to out.
    bool FindVolumesContaining(const SVector3& point, std::vector<int>* out = nullptr) const;
    void Advance(float dt);
    void DebugDraw(IPhysicsDebugSink& sink) const;
    void Clear();

    int GetNumVolumes() const;
    // How many volumes are in the Bullet world now.
    int GetNumVolumesInWorld() const;

private:
    CPhysicsWorld* m_world = nullptr;
    std::vector<std::unique_ptr<CCollisionVolumeBox>> m_volumes;
    int m_counter = 0;
    float m_cullTimer = 0.0f;
};
} // namespace Physics
