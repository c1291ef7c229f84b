/*
 * Wraps one Bullet rigid body for a game entity. Create cleans up the description, builds the
 * shape, motion state and body, and registers them with the world; Destroy gives them back. Each
 * Update reads ground rays and contact manifolds into four side contacts and collects volume
 * touches and a squash impact in a local SPendingEvents. Only after that does it report them to
 * the owner, and it stops as soon as the body is destroyed during a callback. Deactivate takes the
 * body out of the Bullet world but keeps its position, and Activate puts it back.
 */
#include "physics/PhysicBody.h"

#include "physics/BulletConvert.h"
#include "physics/IPhysicBodyOwner.h"
#include "physics/PhysicsWorld.h"
#include "physics/RayCallbacks.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace Physics
{
// What Update tells the owner once the contact walk is over: a handler may
// remove bodies, and with them the manifolds the walk reads.
struct CPhysicBody::SPendingEvents
{
    // At most kMaxTouches distinct volumes are reported in one Update; any further ones are
    // dropped.
    static constexpr int kMaxTouches = 16;
    struct STouch
    {
        int volumeId;
        int kind;
    };
    STouch touches[kMaxTouches];
    int numTouches = 0;
    bool impact = false;
    int impactDamage = 0;

    // Only volumes of kind DAMAGE, ARENAS or MUERTE are kept. Each id is kept once per Update,
    // even when several contact points or a ray hit it.
    void Touch(const SHitObject& object)
    {
        if (object.volumeId == 0 || (object.volumeKind != VOLUME_DAMAGE && object.volumeKind != VOLUME_ARENAS &&
                                     object.volumeKind != VOLUME_MUERTE))
            return;
        for (int i = 0; i < numTouches; ++i)
            if (touches[i].volumeId == object.volumeId)
                return;
        if (numTouches < kMaxTouches)
            touches[numTouches++] = {object.volumeId, object.volumeKind};
    }
};

namespace
{
// A contact counts for a side when its normal, which points towards this body, has a dot product
// with that side's axis at least as large as the side's threshold. Below uses kGroundThreshold and
// the other sides use kSideThreshold. E.g. a flat floor normal (0, 1, 0) gives 1 against the below
// axis and 0 or -1 against the others.
const SVector3 kSideAxes[SIDE_COUNT] = {Math::V3(-1, 0, 0), Math::V3(1, 0, 0), Math::V3(0, -1, 0), Math::V3(0, 1, 0)};
const float kSideThresholds[SIDE_COUNT] = {CPhysicBody::kSideThreshold, CPhysicBody::kSideThreshold,
                                           CPhysicBody::kSideThreshold, CPhysicBody::kGroundThreshold};
// GetSideContact returns this for a side out of range, so the caller always gets a usable
// reference.
const SSideContact kNoContact;
} // namespace

CPhysicBody::CPhysicBody() = default;

CPhysicBody::~CPhysicBody()
{
    Destroy();
}

bool CPhysicBody::Create(CPhysicsWorld& world, const SPhysicBodyDesc& desc, IPhysicBodyOwner* owner)
{
    if (m_body || !world.IsInitialised())
        return false;
    // Sizes go through SaneSize with kMinSize. A non-finite or non-positive mass or friction
    // becomes 0, and a non-finite position becomes the origin. A mass of 0 gives a static body,
    // which Update and LockAxis skip.
    m_desc = desc;
    m_desc.boxHalfExtents = Math::V3(SaneSize(desc.boxHalfExtents.x, kMinSize), SaneSize(desc.boxHalfExtents.y, kMinSize),
                                     SaneSize(desc.boxHalfExtents.z, kMinSize));
    m_desc.capsuleRadius = SaneSize(desc.capsuleRadius, kMinSize);
    m_desc.capsuleHeight = SaneSize(desc.capsuleHeight, kMinSize);
    m_desc.sphereRadius = SaneSize(desc.sphereRadius, kMinSize);
    m_desc.mass = std::isfinite(desc.mass) && desc.mass > 0.0f ? desc.mass : 0.0f;
    m_desc.friction = std::isfinite(desc.friction) && desc.friction > 0.0f ? desc.friction : 0.0f;
    if (!IsFinite(m_desc.position))
        m_desc.position = SVector3();
    m_desc.rotation = FromBt(ToBt(desc.rotation));

    // Any shape value other than Capsule or Sphere builds a box.
    switch (m_desc.shape)
    {
    case EPhysicShape::Capsule:
        m_shape = new btCapsuleShape(m_desc.capsuleRadius, m_desc.capsuleHeight);
        break;
    case EPhysicShape::Sphere:
        m_shape = new btSphereShape(m_desc.sphereRadius);
        break;
    case EPhysicShape::Box:
    default:
        m_shape = new btBoxShape(ToBt(m_desc.boxHalfExtents));
        break;
    }
    world.AddShape(m_shape);

    // A kinematic body is moved by code; Bullet wants it massless so contacts
    // never push it.
    const float mass = m_desc.kinematic ? 0.0f : m_desc.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f)
        m_shape->calculateLocalInertia(mass, inertia);
    auto* motion = new btDefaultMotionState(MakeTransform(m_desc.position, m_desc.rotation));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motion, m_shape, inertia);
    info.m_friction = m_desc.friction;
    auto* body = new btRigidBody(info);
    // A kinematic body's mask leaves out kGroupStatic.
    int16_t mask = kMaskAll;
    if (m_desc.kinematic)
    {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        mask = MaskAllBut(kGroupStatic);
    }
    // If the world rejects the body, everything made so far is undone and m_body stays null, so
    // Create can be called again.
    m_record = world.AddEntityBody(body, owner, this, kGroupDynamic, mask);
    if (!m_record)
    {
        delete body;
        delete motion;
        world.RemoveShape(m_shape);
        m_shape = nullptr;
        return false;
    }
    m_world = &world;
    m_owner = owner;
    m_body = body;
    // The owner id is read once and stored in the record, which is where others find it in
    // contacts and ray hits.
    m_record->ownerId = owner ? owner->GetPhysicOwnerId() : 0;
    m_removed = false;
    m_keptPosition = m_desc.position;
    // m_alive is shared with any Update that is dispatching events. Destroy sets it to false, so a
    // handler that destroys this body stops the rest of that loop.
    m_alive = std::make_shared<bool>(true);
    world.RegisterBody(this);

    if (m_desc.blockRotation)
        body->setAngularFactor(btVector3(0, 0, 0));
    m_lockedAxes[0] = m_desc.lockX;
    m_lockedAxes[1] = m_desc.lockY;
    m_lockedAxes[2] = m_desc.blockZ;
    // All locked axes share one constraint. It is made here only when an axis starts locked;
    // LockAxis builds it later when needed.
    if (m_desc.blockZ || m_desc.lockX || m_desc.lockY)
        CreatePlaneConstraint();
    // Bullet lets an unmoved kinematic body fall asleep, and a sleeping one
    // neither follows its targets nor reports contacts.
    if (m_desc.alwaysActive || m_desc.kinematic)
        body->setActivationState(DISABLE_DEACTIVATION);
    return true;
}

void CPhysicBody::Destroy()
{
    // The flag is cleared before teardown so an Update in progress sees it; reset drops only this
    // body's share.
    if (m_alive)
        *m_alive = false;
    m_alive.reset();
    if (m_world)
    {
        // The constraint refers to the body and the body to the shape, so they are removed in that
        // order. Without a world the body was never created, and only the cached state is reset.
        DestroyPlaneConstraint();
        m_world->RemoveBody(m_record);
        m_world->RemoveShape(m_shape);
        m_world->UnregisterBody(this);
    }
    m_world = nullptr;
    m_owner = nullptr;
    m_shape = nullptr;
    m_body = nullptr;
    m_record = nullptr;
    m_constraint = nullptr;
    m_removed = false;
    ClearContacts();
    m_onGround = false;
    m_groundFraction[0] = m_groundFraction[1] = 1.0f;
}

bool CPhysicBody::IsCreated() const
{
    return m_body != nullptr;
}

const SPhysicBodyDesc& CPhysicBody::GetDesc() const
{
    return m_desc;
}

void CPhysicBody::CreatePlaneConstraint()
{
    // Without the world's anchor object no axis can be locked.
    if (m_constraint || !m_body || !m_world->GetAnchor())
        return;
    // Frame A is a world frame at the body's start (the anchor stays at the
    // origin) and its linear axes are the world's, so a body that turns does
    // not carry a locked axis with it. Frame B undoes the start rotation, so
    // locked angles hold the start orientation.
    const btTransform frameA(btQuaternion::getIdentity(), ToBt(GetPosition()));
    const btTransform frameB(ToBt(m_desc.rotation).inverse(), btVector3(0, 0, 0));
    m_constraint = new btGeneric6DofConstraint(*m_world->GetAnchor(), *m_body, frameA, frameB, true);
    ApplyAxisLimits();
    m_world->AddConstraint(m_constraint);
    // If the body is out of the world, the new constraint is detached at once and rejoins together
    // with the body in Activate.
    if (m_removed)
        m_world->DetachConstraint(m_constraint);
}

void CPhysicBody::DestroyPlaneConstraint()
{
    if (!m_constraint)
        return;
    m_world->RemoveConstraint(m_constraint);
    m_constraint = nullptr;
}

void CPhysicBody::ApplyAxisLimits()
{
    if (!m_constraint)
        return;
    // Limits of zero pin a locked axis to frame A's origin on that axis.
    btVector3 lower(0, 0, 0), upper(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis)
        if (!m_lockedAxes[axis])
        {
            // Lower above upper leaves the axis free.
            lower[axis] = 1.0f;
            upper[axis] = 0.0f;
        }
    m_constraint->setLinearLowerLimit(lower);
    m_constraint->setLinearUpperLimit(upper);
    // Rotation about Z is always left free (lower 1 above upper 0). Rotation about X and Y is
    // locked only when lockRotationX or lockRotationY is set.
    const btVector3 angularLower(m_desc.lockRotationX ? 0.0f : 1.0f, m_desc.lockRotationY ? 0.0f : 1.0f, 1.0f);
    m_constraint->setAngularLowerLimit(angularLower);
    m_constraint->setAngularUpperLimit(btVector3(0, 0, 0));
}

void CPhysicBody::LockAxis(int axis, bool on)
{
    // Static bodies and axis values outside 0..2 are ignored.
    if (!m_body || axis < 0 || axis > 2 || IsStatic())
        return;
    m_lockedAxes[axis] = on;
    // Without a constraint, unlocking needs no work. Locking builds the constraint, and its frame
    // A already sits at the current position.
    if (!m_constraint)
    {
        if (on)
            CreatePlaneConstraint();
        return;
    }
    // A newly locked axis holds where the body is now, not where it started.
    if (on)
    {
        btTransform frameA = m_constraint->getFrameOffsetA();
        btVector3 origin = frameA.getOrigin();
        origin[axis] = ToBt(GetPosition())[axis];
        frameA.setOrigin(origin);
        m_constraint->setFrames(frameA, m_constraint->getFrameOffsetB());
    }
    ApplyAxisLimits();
    // Waking makes the solver apply the new limits at once.
    Wake();
}

void CPhysicBody::Update(float dt)
{
    (void)dt;
    if (!m_body || IsStatic())
        return;
    SPendingEvents pending;
    // A removed body reads no rays or contacts but still reports its kept position to the owner.
    if (!m_removed)
    {
        if (m_desc.checkGround)
            RunGroundRays(pending);
        if (m_desc.classifyContacts && m_body->isActive())
            ClassifyContacts(pending);

        const SSideContact& above = m_sides[SIDE_ABOVE];
        const SSideContact& below = m_sides[SIDE_BELOW];
        // A squash needs contacts both above and below. With squashByDynamic one of them must be a
        // dynamic body, and with squashByEntity one must belong to an entity. The body above must
        // also move down faster than kSquashSpeed.
        if (above.touching && below.touching)
        {
            const bool byDynamic = m_desc.squashByDynamic && (above.other.isDynamic || below.other.isDynamic);
            const bool byEntity = m_desc.squashByEntity && (above.other.ownerId != 0 || below.other.ownerId != 0);
            if ((byDynamic || byEntity) && above.other.linearVelocity.y < -kSquashSpeed)
            {
                pending.impact = true;
                pending.impactDamage = m_aboveDamage;
            }
        }
    }

    // The position is read before any handler runs, so OnPhysicMoveTo gets the simulated position
    // even if a handler moves the body.
    const SVector3 position = GetPosition();
    // The owner and the alive flag are copied into locals because a handler may destroy this body
    // and reset its members.
    IPhysicBodyOwner* owner = m_owner;
    if (!owner)
        return;
    const int ownId = m_record ? m_record->ownerId : 0;
    const std::shared_ptr<bool> alive = m_alive;
    // Every call checks *alive, so once a handler destroys the body no further event or move is
    // sent.
    for (int i = 0; i < pending.numTouches && *alive; ++i)
    {
        const int volumeId = pending.touches[i].volumeId;
        if (pending.touches[i].kind == VOLUME_ARENAS)
            owner->OnSandVolume(volumeId);
        else if (pending.touches[i].kind == VOLUME_MUERTE)
            owner->OnDeathVolume(volumeId);
        else
            owner->OnDamageVolume(volumeId);
    }
    if (pending.impact && *alive)
        owner->OnImpactTop(ownId, pending.impactDamage);
    if (*alive)
        owner->OnPhysicMoveTo(position);
}

void CPhysicBody::RunGroundRays(SPendingEvents& pending)
{
    btDynamicsWorld* world = m_world->GetDynamicsWorld();
    const btTransform& transform = m_body->getWorldTransform();
    const btVector3 from = transform.getOrigin();
    // Ray 1 straight down; ray 2 along the body's own down axis, which differs
    // only while the body is tilted.
    const btVector3 directions[2] = {btVector3(0, -kGroundRayFactor * 1.1f, 0),
                                     -transform.getBasis().getColumn(1) * 1.1f};
    bool hitAny = false;
    for (int ray = 0; ray < 2; ++ray)
    {
        const btVector3 to = from + directions[ray];
        ClosestNotMe callback(m_body, from, to, m_record->group, m_record->mask);
        world->rayTest(from, to, callback);
        // A miss stores 1. A hit stores how far along the ray it struck; e.g. ground 0.55 below
        // the centre on the 1.1-long body-down ray gives 0.5.
        m_groundFraction[ray] = callback.hasHit() ? callback.m_closestHitFraction : 1.0f;
        if (!callback.hasHit())
            continue;
        hitAny = true;
        // Only the straight-down ray reports volume touches.
        if (ray == 0 && m_desc.touchVolumes)
            pending.Touch(CPhysicsWorld::DescribeObject(callback.m_collisionObject));
    }
    m_onGround = hitAny;
}

void CPhysicBody::ClassifyContacts(SPendingEvents& pending)
{
    ClearContacts();
    // With ground rays off, only a contact on the below side sets m_onGround. With them on, the
    // ray result from this Update stands and a below contact can only add to it.
    if (!m_desc.checkGround)
        m_onGround = false;
    // Right and left compare against the owner position's X, and above and below against the focus
    // point's Y. Without an owner, both use the body position.
    const SVector3 ownerPosition = m_owner ? m_owner->GetPhysicOwnerPosition() : GetPosition();
    const SVector3 focus = m_owner ? m_owner->GetPhysicOwnerFocusPoint() : ownerPosition;
    btDispatcher* dispatcher = m_world->GetDynamicsWorld()->getDispatcher();
    const int numManifolds = dispatcher->getNumManifolds();
    // Every manifold in the dispatcher is scanned. Only those that involve this body and hold at
    // least one contact point count.
    for (int m = 0; m < numManifolds; ++m)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const bool first = manifold->getBody0() == m_body;
        if (!first && manifold->getBody1() != m_body)
            continue;
        const int numContacts = manifold->getNumContacts();
        if (numContacts == 0)
            continue;
        const btCollisionObject* otherObject = first ? manifold->getBody1() : manifold->getBody0();
        const SHitObject other = CPhysicsWorld::DescribeObject(otherObject);
        for (int c = 0; c < numContacts; ++c)
        {
            const btManifoldPoint& point = manifold->getContactPoint(c);
            // The normal points from the other body towards this one.
            const SVector3 normal = FromBt(first ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
            // The point is taken on this body's surface.
            const SVector3 where = FromBt(first ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
            m_contactPoints.push_back(where);
            // Each side keeps the first contact that qualifies for the rest of the walk.
            const bool candidates[SIDE_COUNT] = {
                m_sides[SIDE_RIGHT].touching || where.x > ownerPosition.x + kSideMargin,
                m_sides[SIDE_LEFT].touching || where.x < ownerPosition.x - kSideMargin,
                m_sides[SIDE_ABOVE].touching || where.y > focus.y,
                m_sides[SIDE_BELOW].touching || where.y < focus.y,
            };
            for (int side = 0; side < SIDE_COUNT; ++side)
            {
                if (!candidates[side] || m_sides[side].touching)
                    continue;
                if (Math::Dot(normal, kSideAxes[side]) < kSideThresholds[side])
                    continue;
                m_sides[side].touching = true;
                m_sides[side].other = other;
                if (side == SIDE_ABOVE)
                {
                    // The damage of the entity above is stored in case Update reports a squash
                    // impact.
                    const SBodyRecord* record = CPhysicsWorld::RecordOf(otherObject);
                    m_aboveDamage = record && record->owner ? record->owner->GetPhysicOwnerDamage() : 0;
                }
                if (side == SIDE_BELOW)
                {
                    m_groundNormal = normal;
                    m_groundObject = other;
                    m_onGround = true;
                }
            }
            // Every contact point is offered as a volume touch, not just the ones that set a side.
            if (m_desc.touchVolumes)
                pending.Touch(other);
        }
    }
}

void CPhysicBody::ClearContacts()
{
    for (SSideContact& side : m_sides)
        side = SSideContact();
    m_contactPoints.clear();
    m_aboveDamage = 0;
}

void CPhysicBody::SetKinematicTarget(const SVector3& p)
{
    // Only the motion state moves, because Bullet reads a kinematic body's transform from there
    // during the step. While the body is removed, the target becomes the kept position instead of
    // waking it. The owner is told at once either way.
    if (!m_body || !m_desc.kinematic || !IsFinite(p))
        return;
    btTransform transform;
    m_body->getMotionState()->getWorldTransform(transform);
    transform.setOrigin(ToBt(p));
    m_body->getMotionState()->setWorldTransform(transform);
    if (m_removed)
        m_keptPosition = p;
    else
        Wake();
    if (m_owner)
        m_owner->OnPhysicMoveTo(p);
}

void CPhysicBody::SetPosition(const SVector3& p)
{
    if (!m_body || !IsFinite(p))
        return;
    // The body, its interpolation transform and the motion state all get the new transform. This
    // way the move is not interpolated, and a kinematic body, which reads the motion state, moves
    // as well.
    btTransform transform = m_body->getWorldTransform();
    transform.setOrigin(ToBt(p));
    m_body->setWorldTransform(transform);
    m_body->setInterpolationWorldTransform(transform);
    m_body->getMotionState()->setWorldTransform(transform);
    m_keptPosition = p;
    if (m_constraint)
    {
        // Locked axes hold the new place.
        btTransform frameA = m_constraint->getFrameOffsetA();
        frameA.setOrigin(ToBt(p));
        m_constraint->setFrames(frameA, m_constraint->getFrameOffsetB());
    }
    // The AABB update and wake happen only while the body is in the world; Activate puts a removed
    // body back at m_keptPosition.
    if (!m_removed)
    {
        m_world->GetDynamicsWorld()->updateSingleAabb(m_body);
        m_body->activate();
    }
}

void CPhysicBody::SetLinearVelocity(const SVector3& linear, const SVector3& angular)
{
    if (!m_body || !IsFinite(linear) || !IsFinite(angular))
        return;
    m_body->setLinearVelocity(ToBt(linear));
    m_body->setAngularVelocity(ToBt(angular));
    if (!m_removed)
        m_body->activate();
}

void CPhysicBody::ApplyCentralImpulse(const SVector3& impulse)
{
    if (!m_body || !IsFinite(impulse))
        return;
    m_body->applyCentralImpulse(ToBt(impulse));
    if (!m_removed)
        m_body->activate();
}

void CPhysicBody::SetGravity(const SVector3& gravity)
{
    if (!m_body || !IsFinite(gravity))
        return;
    // Bullet would reset it to the world's each time the body joins the world.
    m_body->setFlags(m_body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    m_body->setGravity(ToBt(gravity));
}

void CPhysicBody::SetFriction(float friction)
{
    if (m_body && std::isfinite(friction))
        m_body->setFriction(friction > 0.0f ? friction : 0.0f);
}

bool CPhysicBody::RayHitsMe(const SVector3& from, const SVector3& to) const
{
    return m_body && RayMeetsObject(m_body, from, to);
}

void CPhysicBody::Activate()
{
    if (!m_body)
        return;
    if (!m_removed)
    {
        Wake();
        return;
    }
    // Re-entry first restores the kept position, which also moves the constraint's frame A. If the
    // world refuses the record, the body stays removed.
    SetPosition(m_keptPosition);
    if (!m_world->AddToWorld(m_record))
        return;
    m_removed = false;
    if (m_constraint)
        m_world->AttachConstraint(m_constraint);
    m_world->GetDynamicsWorld()->updateSingleAabb(m_body);
    Wake();
}

void CPhysicBody::Deactivate()
{
    if (!m_body || m_removed || IsStatic())
        return;
    // The position is saved before removal because GetPosition reports m_keptPosition while
    // removed. Contacts are cleared because no manifolds are read in the meantime.
    m_keptPosition = GetPosition();
    if (m_constraint)
        m_world->DetachConstraint(m_constraint);
    m_world->RemoveFromWorld(m_record);
    m_removed = true;
    ClearContacts();
}

bool CPhysicBody::IsRemovedFromWorld() const
{
    return m_removed;
}

void CPhysicBody::Wake()
{
    // Bullet wakes kinematic bodies only when forced; a sleeping one would
    // ignore the targets it is given.
    if (m_body && !m_removed)
        m_body->activate(m_desc.kinematic);
}

bool CPhysicBody::IsSleeping() const
{
    return m_body && !m_body->isActive();
}

SVector3 CPhysicBody::GetPosition() const
{
    // Before Create the described position is returned. A kinematic body reads the motion state,
    // which is where SetKinematicTarget writes.
    if (!m_body)
        return m_desc.position;
    if (m_removed)
        return m_keptPosition;
    if (m_desc.kinematic)
    {
        btTransform transform;
        m_body->getMotionState()->getWorldTransform(transform);
        return FromBt(transform.getOrigin());
    }
    return FromBt(m_body->getWorldTransform().getOrigin());
}

SQuat CPhysicBody::GetRotation() const
{
    return m_body ? FromBt(m_body->getWorldTransform().getRotation()) : m_desc.rotation;
}

SVector3 CPhysicBody::GetLinearVelocity() const
{
    return m_body ? FromBt(m_body->getLinearVelocity()) : SVector3();
}

SVector3 CPhysicBody::GetAngularVelocity() const
{
    return m_body ? FromBt(m_body->getAngularVelocity()) : SVector3();
}

void CPhysicBody::GetAabb(SVector3& min, SVector3& max) const
{
    if (!m_body)
    {
        min = max = GetPosition();
        return;
    }
    btVector3 a, b;
    // The box is computed from the shape at the current position and rotation, so it also works
    // while the body is removed.
    m_shape->getAabb(MakeTransform(GetPosition(), GetRotation()), a, b);
    min = FromBt(a);
    max = FromBt(b);
}

bool CPhysicBody::IsStatic() const
{
    // Bullet marks a kinematic body static as well (it has no mass).
    return m_body && !m_desc.kinematic && m_body->isStaticObject();
}

bool CPhysicBody::IsKinematic() const
{
    return m_body && m_desc.kinematic;
}

bool CPhysicBody::IsDynamic() const
{
    // True only for a body that has mass and is not kinematic.
    return m_body && !m_body->isStaticOrKinematicObject();
}

bool CPhysicBody::IsPlayer() const
{
    return m_body && m_desc.player;
}

int CPhysicBody::GetOwnerId() const
{
    return m_record ? m_record->ownerId : 0;
}

bool CPhysicBody::IsOnGround() const
{
    return m_onGround;
}

bool CPhysicBody::Touches(EContactSide side) const
{
    return side >= 0 && side < SIDE_COUNT && m_sides[side].touching;
}

const SSideContact& CPhysicBody::GetSideContact(EContactSide side) const
{
    return side >= 0 && side < SIDE_COUNT ? m_sides[side] : kNoContact;
}

SVector3 CPhysicBody::GetGroundNormal() const
{
    return m_groundNormal;
}

int CPhysicBody::GetGroundEntity() const
{
    return m_groundObject.ownerId;
}

const SHitObject& CPhysicBody::GetGroundObject() const
{
    return m_groundObject;
}

float CPhysicBody::GetGroundRayFraction(int ray) const
{
    // Any ray index other than 0 or 1 reads as a miss.
    return ray == 0 || ray == 1 ? m_groundFraction[ray] : 1.0f;
}

const std::vector<SVector3>& CPhysicBody::GetContactPoints() const
{
    return m_contactPoints;
}

void CPhysicBody::ForgetEntity(int entityId)
{
    // Id 0 stands for no entity and is never forgotten. Otherwise the ground object and side
    // contacts that name the entity are reset, so GetGroundEntity stops returning it.
    if (entityId == 0)
        return;
    if (m_groundObject.ownerId == entityId)
        m_groundObject = SHitObject();
    for (SSideContact& side : m_sides)
        if (side.other.ownerId == entityId)
            side.other = SHitObject();
}

void CPhysicBody::SetSpeedLimitX(bool on, float limit)
{
    m_speedLimitXOn = on;
    // A non-finite limit falls back to kDefaultSpeedLimit, and a negative one becomes positive;
    // e.g. -3 gives 3.
    m_speedLimitX = std::isfinite(limit) ? std::fabs(limit) : kDefaultSpeedLimit;
}

void CPhysicBody::SetSpeedLimitY(bool on, float limit)
{
    m_speedLimitYOn = on;
    m_speedLimitY = std::isfinite(limit) ? std::fabs(limit) : kDefaultSpeedLimit;
}

bool CPhysicBody::GetSpeedLimitXOn() const
{
    return m_speedLimitXOn;
}

float CPhysicBody::GetSpeedLimitX() const
{
    return m_speedLimitX;
}

bool CPhysicBody::GetSpeedLimitYOn() const
{
    return m_speedLimitYOn;
}

float CPhysicBody::GetSpeedLimitY() const
{
    return m_speedLimitY;
}

void CPhysicBody::ClampVelocity()
{
    // Each enabled axis is clamped on its own, and Z is never clamped. E.g. with both limits on at
    // 3, velocity (5, -4, 2) becomes (3, -3, 2).
    if (!m_body || m_removed || (!m_speedLimitXOn && !m_speedLimitYOn))
        return;
    btVector3 velocity = m_body->getLinearVelocity();
    if (m_speedLimitXOn)
        velocity.setX(btClamped(velocity.x(), -m_speedLimitX, m_speedLimitX));
    if (m_speedLimitYOn)
        velocity.setY(btClamped(velocity.y(), -m_speedLimitY, m_speedLimitY));
    m_body->setLinearVelocity(velocity);
}

const SBodyRecord* CPhysicBody::GetRecord() const
{
    return m_record;
}

btRigidBody* CPhysicBody::GetRigidBody() const
{
    return m_body;
}
} // namespace Physics
