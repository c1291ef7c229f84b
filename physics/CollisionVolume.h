#pragma once
// Physics::ICollisionVolume and its box, Physics::CCollisionVolumeBox: a static
// Bullet box standing for a piece of level geometry or an entity's volume.
//
// Contract:
// - A volume is made and owned by CCollisionVolumeManager; its body record
//   lives in the physics world and leads back to the volume.
// - Half extents below kMinHalfExtent are raised to it (Bullet cannot work
//   with flat or inverted boxes).
// - Contains and RayTest work on the box itself, whether or not the volume is
//   in the Bullet world at the time.
// - A volume outlived by its world's shutdown keeps its box but has no body
//   any more; the world object itself must outlive it.

#include "physics/PhysicsTypes.h"

class btBoxShape;

namespace Physics
{
class CPhysicsWorld;
struct SBodyRecord;

class ICollisionVolume
{
public:
    static constexpr int kShapeBox = 2;

    virtual int GetShapeType() const = 0;
    virtual ~ICollisionVolume() = default;
    virtual void SetPosition(const SVector3& position) = 0;
    virtual bool RayTest(const SVector3& from, const SVector3& to) const = 0;
    virtual int GetId() const = 0;
    virtual SCollisionBox GetTransformedBox() const = 0;
    virtual bool Contains(const SVector3& point) const = 0;
};

class CCollisionVolumeBox : public ICollisionVolume
{
public:
    static constexpr float kMinHalfExtent = 0.001f;

    // Builds the shape and the static body and puts it into the world. On
    // failure (no world, broadphase full) IsValid is false and nothing is left
    // behind in the world.
    CCollisionVolumeBox(CPhysicsWorld& world, int id, const SCollisionBox& box, int ownerId, int kind,
                        bool ignoreDynamics);
    ~CCollisionVolumeBox() override;
    CCollisionVolumeBox(const CCollisionVolumeBox&) = delete;
    CCollisionVolumeBox& operator=(const CCollisionVolumeBox&) = delete;

    bool IsValid() const;

    int GetShapeType() const override;
    void SetPosition(const SVector3& position) override;
    bool RayTest(const SVector3& from, const SVector3& to) const override;
    int GetId() const override;
    SCollisionBox GetTransformedBox() const override;
    bool Contains(const SVector3& point) const override;

    int GetOwnerId() const;
    int GetKind() const;
    bool IgnoresDynamics() const;
    bool IsInWorld() const;
    // The radius of the sphere around the box.
    float GetBoundingRadius() const;
    // Takes the body out of the Bullet world (kept here) or puts it back.
    void SetInWorld(bool in);
    const SBodyRecord* GetRecord() const;

private:
    // The body record, or null once the world that made it has shut down.
    SBodyRecord* Record() const;

    CPhysicsWorld& m_world;
    uint32_t m_generation = 0;
    int m_id = 0;
    int m_ownerId = 0;
    int m_kind = VOLUME_SOLID;
    bool m_ignoreDynamics = false;
    SCollisionBox m_box;
    btBoxShape* m_shape = nullptr;
    SBodyRecord* m_record = nullptr;
};
} // namespace Physics
