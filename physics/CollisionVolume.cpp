/*
 * Wraps a box as a zero-mass Bullet rigid body in a physics world. It keeps its own copy of the
 * box, so GetTransformedBox and Contains work even without a body. The constructor cleans the box,
 * then creates the shape, motion state and body and registers them, and the world's record links
 * the body back to this volume. Every world-side call goes through Record, which returns the
 * record only while the world's generation matches the one seen at creation.
 */
#include "physics/CollisionVolume.h"

#include "physics/BulletConvert.h"
#include "physics/PhysicsWorld.h"
#include "physics/RayCallbacks.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace Physics
{
CCollisionVolumeBox::CCollisionVolumeBox(CPhysicsWorld& world, int id, const SCollisionBox& box, int ownerId,
                                         int kind, bool ignoreDynamics)
    : m_world(world), m_id(id), m_ownerId(ownerId), m_kind(kind), m_ignoreDynamics(ignoreDynamics), m_box(box)
{
    // Bad sizes become the minimum, e.g. a half extent of -2 or NaN becomes kMinHalfExtent.
    m_box.halfExtents = Math::V3(SaneSize(box.halfExtents.x, kMinHalfExtent), SaneSize(box.halfExtents.y, kMinHalfExtent),
                                 SaneSize(box.halfExtents.z, kMinHalfExtent));
    if (!IsFinite(m_box.center))
        m_box.center = SVector3();
    // The round trip through Bullet normalises the rotation, turning a zero quaternion into the
    // identity.
    m_box.rotation = FromBt(ToBt(box.rotation));
    // With no initialised world the volume keeps only its box; Record stays null and world calls
    // do nothing.
    if (!world.IsInitialised())
        return;

    m_shape = new btBoxShape(ToBt(m_box.halfExtents));
    world.AddShape(m_shape);
    auto* motion = new btDefaultMotionState(MakeTransform(m_box.center, m_box.rotation));
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, motion, m_shape);
    auto* body = new btRigidBody(info);
    // A volume that ignores dynamics is placed in the dynamic group and, being masked against its
    // own group, does not collide with it.
    const int16_t group = ignoreDynamics ? kGroupDynamic : kGroupStatic;
    m_record = world.AddVolumeBody(body, this, group, MaskAllBut(group));
    // If the world refuses the body, everything made here is undone.
    if (!m_record)
    {
        delete body;
        delete motion;
        world.RemoveShape(m_shape);
        m_shape = nullptr;
        return;
    }
    m_record->ownerId = ownerId;
    m_record->volumeId = id;
    m_record->volumeKind = kind;
    m_generation = world.GetGeneration();
}

CCollisionVolumeBox::~CCollisionVolumeBox()
{
    // A record from an older world generation is left alone.
    if (Record())
    {
        m_world.RemoveBody(m_record);
        m_world.RemoveShape(m_shape);
    }
}

SBodyRecord* CCollisionVolumeBox::Record() const
{
    return m_record && m_world.GetGeneration() == m_generation ? m_record : nullptr;
}

bool CCollisionVolumeBox::IsValid() const
{
    return Record() != nullptr;
}

int CCollisionVolumeBox::GetShapeType() const
{
    return kShapeBox;
}

void CCollisionVolumeBox::SetPosition(const SVector3& position)
{
    if (!IsFinite(position))
        return;
    m_box.center = position;
    if (!Record())
        return;
    auto* body = static_cast<btRigidBody*>(m_record->object);
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(ToBt(position));
    body->setWorldTransform(transform);
    // The motion state is updated too, so it agrees with the body.
    if (body->getMotionState())
        body->getMotionState()->setWorldTransform(transform);
    // Bounds are refreshed only for a body that is in the world.
    if (m_record->inWorld && m_world.GetDynamicsWorld())
        m_world.GetDynamicsWorld()->updateSingleAabb(body);
}

bool CCollisionVolumeBox::RayTest(const SVector3& from, const SVector3& to) const
{
    return Record() && RayMeetsObject(m_record->object, from, to);
}

int CCollisionVolumeBox::GetId() const
{
    return m_id;
}

SCollisionBox CCollisionVolumeBox::GetTransformedBox() const
{
    return m_box;
}

bool CCollisionVolumeBox::Contains(const SVector3& point) const
{
    if (!IsFinite(point))
        return false;
    // The point is moved into the box's frame, and points on the faces count as inside.
    const SVector3 local = Math::Rotate(Math::Conjugate(m_box.rotation), point - m_box.center);
    return std::fabs(local.x) <= m_box.halfExtents.x && std::fabs(local.y) <= m_box.halfExtents.y &&
           std::fabs(local.z) <= m_box.halfExtents.z;
}

int CCollisionVolumeBox::GetOwnerId() const
{
    return m_ownerId;
}

int CCollisionVolumeBox::GetKind() const
{
    return m_kind;
}

bool CCollisionVolumeBox::IgnoresDynamics() const
{
    return m_ignoreDynamics;
}

bool CCollisionVolumeBox::IsInWorld() const
{
    return Record() && m_record->inWorld;
}

float CCollisionVolumeBox::GetBoundingRadius() const
{
    // E.g. half extents (1, 2, 2) give a radius of 3.
    return Math::Length(m_box.halfExtents);
}

void CCollisionVolumeBox::SetInWorld(bool in)
{
    if (!Record())
        return;
    if (in)
        m_world.AddToWorld(m_record);
    else
        m_world.RemoveFromWorld(m_record);
}

const SBodyRecord* CCollisionVolumeBox::GetRecord() const
{
    return Record();
}
} // namespace Physics
