#pragma once
// Physics::CPhysicBody: an entity's rigid body, held to the play plane, with
// its contacts sorted into sides, ground detection, volume touches, the squash
// test and speed limits. The physics component of the game is a thin layer
// over it: it fills SPhysicBodyDesc from the PHYSIC keys and its entity,
// implements IPhysicBodyOwner and calls Update once per game step.
//
// Contract:
// - Create builds the body once; a second Create is ignored (false). Sizes at
//   or below zero are raised to kMinSize. Destroy (and the destructor) takes
//   the plane constraint out first, then the body; everything is freed once.
// - Deactivate takes body and constraint out of the Bullet world and keeps the
//   position; doing it again changes nothing. Activate puts back only a body
//   that was taken out, at the kept position, and wakes it.
// - Update reports through the owner only after the contact walk is over, so
//   a handler may destroy bodies or volumes (this one included: Update then
//   stops).
// - Contacts are plain data (ids and kinds); nothing handed out points into
//   Bullet.
// - On ground, recomputed by each Update that checks ground or sorts
//   contacts: a ground ray hits (the first goes straight down 1.21 units from
//   the body's origin, the second as far along the body's own down axis), or
//   a contact underneath has a normal within 60 degrees of up.

#include "physics/PhysicsTypes.h"

#include <memory>
#include <vector>

class btGeneric6DofConstraint;
class btRigidBody;
class btCollisionShape;

namespace Physics
{
class CPhysicsWorld;
class IPhysicBodyOwner;
struct SBodyRecord;

struct SPhysicBodyDesc
{
    EPhysicShape shape = EPhysicShape::Box;
    SVector3 boxHalfExtents = Math::V3(0.5f, 0.5f, 0.5f);
    float capsuleRadius = 0.5f;
    float capsuleHeight = 1.0f; // the cylinder part
    float sphereRadius = 0.5f;
    float mass = 0.0f;          // 0: static
    bool kinematic = false;
    bool player = false;
    bool blockRotation = false;
    bool blockZ = false;
    bool lockX = false;
    bool lockY = false;
    bool lockRotationX = false;
    bool lockRotationY = false;
    float friction = 0.0f;
    bool checkGround = false;
    bool alwaysActive = false;
    // Set by code only.
    bool classifyContacts = false;
    bool squashByDynamic = false; // squash test against dynamic bodies
    bool squashByEntity = false;  // squash test against entity bodies
    bool touchVolumes = false;
    // Where the body starts (the entity's position and rotation).
    SVector3 position;
    SQuat rotation;
};

class CPhysicBody
{
public:
    static constexpr float kMinSize = 0.01f;
    static constexpr float kGroundRayFactor = 1.1f;
    static constexpr float kSideMargin = 0.05f;
    static constexpr float kSideThreshold = 0.9f;
    static constexpr float kGroundThreshold = 0.5f;
    static constexpr float kSquashSpeed = 2.1f;
    static constexpr float kDefaultSpeedLimit = 8.0f;

    CPhysicBody();
    ~CPhysicBody();
    CPhysicBody(const CPhysicBody&) = delete;
    CPhysicBody& operator=(const CPhysicBody&) = delete;

    bool Create(CPhysicsWorld& world, const SPhysicBodyDesc& desc, IPhysicBodyOwner* owner);
    void Destroy();
    bool IsCreated() const;
    const SPhysicBodyDesc& GetDesc() const;

    // Ground rays, contact sorting, volume touches, squash test, and the owner
    // placed at the body. Nothing for a static body.
    void Update(float dt);

    // Kinematic bodies: the body (and the kept position while out of the
    // world) goes to p and the owner follows.
    void SetKinematicTarget(const SVector3& p);
    // Places any body at p at once (velocities kept).
    void SetPosition(const SVector3& p);
    void SetLinearVelocity(const SVector3& linear, const SVector3& angular);
    void ApplyCentralImpulse(const SVector3& impulse);
    void SetGravity(const SVector3& gravity);
    void SetFriction(float friction);
    // Locks (or frees) a linear axis of the plane constraint: 0 X, 1 Y, 2 Z.
    // A body without plane constraint gets one on the first lock.
    void LockAxis(int axis, bool on);
    // True when the segment meets this body's shape.
    bool RayHitsMe(const SVector3& from, const SVector3& to) const;

    void Activate();
    void Deactivate();
    bool IsRemovedFromWorld() const;
    // Wakes a sleeping body (without forcing).
    void Wake();
    bool IsSleeping() const;

    SVector3 GetPosition() const;
    SQuat GetRotation() const;
    SVector3 GetLinearVelocity() const;
    SVector3 GetAngularVelocity() const;
    void GetAabb(SVector3& min, SVector3& max) const;
    bool IsStatic() const;
    bool IsKinematic() const;
    bool IsDynamic() const;
    bool IsPlayer() const;
    int GetOwnerId() const;

    // Results of the last Update.
    bool IsOnGround() const;
    bool Touches(EContactSide side) const;
    const SSideContact& GetSideContact(EContactSide side) const;
    SVector3 GetGroundNormal() const;
    // The entity under the body (0: none or not an entity).
    int GetGroundEntity() const;
    const SHitObject& GetGroundObject() const;
    float GetGroundRayFraction(int ray) const;
    const std::vector<SVector3>& GetContactPoints() const;
    // The entity is gone: whatever refers to it (ground, sides) is cleared.
    void ForgetEntity(int entityId);

    void SetSpeedLimitX(bool on, float limit);
    void SetSpeedLimitY(bool on, float limit);
    bool GetSpeedLimitXOn() const;
    float GetSpeedLimitX() const;
    bool GetSpeedLimitYOn() const;
    float GetSpeedLimitY() const;
    // Called by the world after each substep.
    void ClampVelocity();

    // For physics/ and tests of it.
    const SBodyRecord* GetRecord() const;
    btRigidBody* GetRigidBody() const;

private:
    struct SPendingEvents;
    void RunGroundRays(SPendingEvents& pending);
    void ClassifyContacts(SPendingEvents& pending);
    void CreatePlaneConstraint();
    void DestroyPlaneConstraint();
    void ApplyAxisLimits();
    void ClearContacts();

    CPhysicsWorld* m_world = nullptr;
    IPhysicBodyOwner* m_owner = nullptr;
    SPhysicBodyDesc m_desc;
    btCollisionShape* m_shape = nullptr;
    btRigidBody* m_body = nullptr;
    SBodyRecord* m_record = nullptr;
    btGeneric6DofConstraint* m_constraint = nullptr;
    bool m_lockedAxes[3] = {false, false, false};
    bool m_removed = false;
    SVector3 m_keptPosition;
    float m_groundFraction[2] = {1.0f, 1.0f};
    bool m_onGround = false;
    SSideContact m_sides[SIDE_COUNT];
    SVector3 m_groundNormal;
    SHitObject m_groundObject;
    int m_aboveDamage = 0;
    std::vector<SVector3> m_contactPoints;
    bool m_speedLimitXOn = false;
    bool m_speedLimitYOn = false;
    float m_speedLimitX = kDefaultSpeedLimit;
    float m_speedLimitY = kDefaultSpeedLimit;
    // False once the body is destroyed; Update keeps a copy while it calls the
    // owner, whose handlers may destroy the body or its owner.
    std::shared_ptr<bool> m_alive;
};
} // namespace Physics
