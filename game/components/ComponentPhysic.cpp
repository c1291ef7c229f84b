/*
 * Connects an entity to a physics body. ReadKeys fills the body description from defaults taken
 * from the entity and from the PHYSIC keys, then CreateBody builds the body in the world's physics
 * world, using the entity's model bounds and placement. Each step the entity calls Update, which
 * runs the body unless the component is disabled or the body is static. The body calls back
 * through the owner interface to read the entity's id, position, focus point and damage, and to
 * move the entity or report volumes and top impacts. When an entity is removed, its id is dropped
 * from the body.
 */
#include "game/components/ComponentPhysic.h"

#include "core/defblock/DefBlock.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"
#include "physics/PhysicKeys.h"
#include "physics/PhysicsWorld.h"

#include <cmath>

#include <cstdio>

IComponent* MakeComponentPhysic(CEntity* owner)
{
    return new CComponentPhysic(owner);
}

CComponentPhysic::~CComponentPhysic()
{
    m_body.Destroy();
}

void CComponentPhysic::ReadKeys(const CDefBlock& node)
{
    // Once a body exists its description is fixed, so a later key block changes nothing.
    if (m_body.IsCreated()) return;
    // The defaults that depend on the entity come first; the keys override them.
    SVector3 size;
    m_owner->GetSize(size);
    // The capsule radius defaults to the entity radius, and the height to GetSize's y, which is
    // twice the radius; a radius of 0.5 gives a 0.5 by 1.0 capsule unless the keys say otherwise.
    m_desc.capsuleRadius = m_owner->GetRadius();
    m_desc.capsuleHeight = size.y;
    Physics::ReadPhysicKeys(node.GetNode(), m_desc);
    // A negative or non-finite mass would make a body Bullet cannot integrate.
    if (!std::isfinite(m_desc.mass) || m_desc.mass < 0.0f) m_desc.mass = 0.0f;
    CreateBody();
}

bool CComponentPhysic::CreateBody()
{
    CWorld* world = m_owner->GetWorld();
    Physics::CPhysicsWorld* physics = world ? world->GetPhysicsWorld() : nullptr;
    // Without a world or physics world, or when a body already exists, nothing is made and false
    // is returned; the description is kept for a later call.
    if (!physics || m_body.IsCreated()) return false;
    SVector3 half, centre;
    // The box shape uses the half extents of the entity's model bounds, or a cube of the radius
    // when no model is loaded.
    m_owner->GetBounds(half, centre, false, true);
    m_desc.boxHalfExtents = half;
    m_desc.position = m_owner->GetPosition();
    m_desc.rotation = m_owner->GetRotation();
    if (!m_body.Create(*physics, m_desc, this)) return false;
    // The body keeps the entities it touches by id: it must hear when they go.
    m_owner->ListenToWorldEvents();
    return true;
}

void CComponentPhysic::Update(float dt)
{
    // Static bodies are never stepped here.
    if (!m_enabled || !m_body.IsCreated() || m_body.IsStatic()) return;
    m_body.Update(dt);
}

void CComponentPhysic::Activate()
{
    m_body.Activate();
}

void CComponentPhysic::Deactivate()
{
    // Only a ready, enabled entity with a created dynamic body is taken out; Activate, by
    // contrast, always forwards to the body.
    if (m_owner->IsReady() && m_enabled && m_body.IsCreated() && !m_body.IsStatic()) m_body.Deactivate();
}

bool CComponentPhysic::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name != kEventRemEntity) return false;
    // True only when the removed entity was the ground under this body; an id of 0 never matches.
    const bool ground = event.senderId != 0 && m_body.GetGroundEntity() == event.senderId;
    // The id is forgotten whether or not it was the ground.
    m_body.ForgetEntity(event.senderId);
    return ground;
}

void CComponentPhysic::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    SVector3 p = m_owner->GetPosition();
    SVector3 v = m_body.IsCreated() ? m_body.GetLinearVelocity() : SVector3();
    char line[256];
    std::snprintf(line, sizeof line, "Parent ID: %d - Pos: %.1f %.1f %.1f - LinVel: %.1f %.1f %.1f\n", m_owner->GetId(),
                  p.x, p.y, p.z, v.x, v.y, v.z);
    text += line;
    std::snprintf(line, sizeof line, "ContactX %d ContactXMinus: %d ContactY %d ContactYMinus: %d\n",
                  int(m_body.Touches(Physics::SIDE_RIGHT)), int(m_body.Touches(Physics::SIDE_LEFT)),
                  int(m_body.Touches(Physics::SIDE_ABOVE)), int(m_body.Touches(Physics::SIDE_BELOW)));
    text += line;
}

int CComponentPhysic::GetPhysicOwnerId() const
{
    return m_owner->GetId();
}

Math::SVector3 CComponentPhysic::GetPhysicOwnerPosition() const
{
    return m_owner->GetPosition();
}

Math::SVector3 CComponentPhysic::GetPhysicOwnerFocusPoint() const
{
    SVector3 focus;
    m_owner->GetFocusPoint(focus, nullptr);
    return focus;
}

int CComponentPhysic::GetPhysicOwnerDamage() const
{
    return m_owner->GetDamage();
}

void CComponentPhysic::OnPhysicMoveTo(const Math::SVector3& position)
{
    m_owner->MoveTo(position);
}

void CComponentPhysic::OnSandVolume(int)
{
    m_owner->OnSandVolume();
}

void CComponentPhysic::OnDeathVolume(int)
{
    m_owner->OnDeathVolume();
}

void CComponentPhysic::OnDamageVolume(int volumeId)
{
    m_owner->OnDamageVolume(volumeId);
}

// Top impacts reach the entity as an IMPACT_TOP world event carrying the sender id and the damage,
// the same path that world events take.
void CComponentPhysic::OnImpactTop(int senderId, int damage)
{
    SWorldEvent event;
    event.name = "IMPACT_TOP";
    event.senderId = senderId;
    event.intParam = damage;
    m_owner->OnWorldEvent(event);
}
