/*
 * Makes an entity a platform with one rider, kept by id. Mount and Dismount set or clear that id
 * and start a dip. Update pushes the platform down while it is ridden, or up after the rider
 * leaves, until the dip fades. Every move of the platform, through OnEntityMoved or Update, resets
 * the rider's height so it stands on top. Floor height and half width come from the entity's world
 * volume when it has one, otherwise from keys.
 */
#include "game/components/ComponentRide.h"

#include "core/defblock/DefBlock.h"
#include "game/entities/Entity.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <algorithm>
#include <cstdio>

IComponent* MakeComponentRide(CEntity* owner)
{
    return new CComponentRide(owner);
}

bool CComponentRide::Init()
{
    m_restHeight = m_owner->GetPosition().y;
    m_owner->ListenToWorldEvents();
    return true;
}

void CComponentRide::ReadKeys(const CDefBlock& node)
{
    const SVolumeRecord* volume = m_owner->GetVolumeId() != 0 && m_owner->GetWorld()
                                      ? m_owner->GetWorld()->GetVolume(m_owner->GetVolumeId())
                                      : nullptr;
    if (volume)
    {
        // A world volume wins over the keys: the surface height and half width are the box's half
        // extents plus a 0.01 margin.
        m_floorHeight = volume->box.halfExtents.y + 0.01f;
        m_halfWidth = volume->box.halfExtents.x + 0.01f;
        return;
    }
    if (node.HasKey("FLOOR")) m_floorHeight = ReadLevelFloat(node, "FLOOR", 0.0f);
    if (node.HasKey("WIDTH")) m_halfWidth = ReadLevelFloat(node, "WIDTH", 0.0f);
}

CEntity* CComponentRide::GetRider() const
{
    CWorld* world = m_owner->GetWorld();
    return m_riderId != 0 && world ? world->FindEntityById(m_riderId) : nullptr;
}

void CComponentRide::Mount(CEntity* rider)
{
    // Mounting null clears the rider and starts no dip.
    m_riderId = rider ? rider->GetId() : 0;
    if (!rider) return;
    PlaceRider();
    if (m_sinks)
    {
        m_dipState = 1;
        m_dipAmount = m_dipRate;
    }
}

void CComponentRide::Dismount()
{
    m_riderId = 0;
    if (m_sinks)
    {
        m_dipState = 2;
        m_dipAmount = m_dipRate;
    }
}

bool CComponentRide::IsWithin(Math::SVector3 point, float tolerance) const
{
    const float x = m_owner->GetPosition().x;
    const float low = x - m_halfWidth, high = x + m_halfWidth;
    const float a = point.x - tolerance, b = point.x + tolerance;
    // True when either end of the point's tolerance span lies over the platform; for a platform at
    // x = 5 with half width 1 the span is 4..6, so a point at 6.3 with tolerance 0.5 gives 5.8 and
    // counts.
    return (a >= low && a <= high) || (b >= low && b <= high);
}

void CComponentRide::PlaceRider()
{
    CEntity* rider = GetRider();
    if (!rider || rider == m_owner) return;
    const Math::SVector3 own = rider->GetPosition();
    // Only the rider's height changes, to the platform's y plus floor height plus the lift; its
    // previous position is left alone.
    rider->SetPosition(Math::V3(own.x, m_owner->GetPosition().y + m_floorHeight + kRiderLift, own.z), false);
}

void CComponentRide::OnEntityMoved()
{
    PlaceRider();
}

bool CComponentRide::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name != kEventRemEntity || event.senderId == 0 || event.senderId != m_riderId) return false;
    m_riderId = 0;
    // Clearing the rider is not reported as handling the event.
    return false;
}

void CComponentRide::Update(float dt)
{
    const bool ridden = GetRider() != nullptr;
    // State 1 sinks only while ridden and state 2 rises only while empty; otherwise the dip waits.
    if ((ridden && m_dipState == 1) || (!ridden && m_dipState == 2))
    {
        const float sign = m_dipState == 1 ? -1.0f : 1.0f;
        // The push is the amount before this step's fade: it starts at the
        // full rate and reaches zero after one second.
        m_owner->AddImpulse(Math::V3(0, sign * m_dipAmount, 0));
        // With rate 0.6 and steps of 0.1 s the pushes are 0.6, 0.54, 0.48 and so on, and the dip
        // ends after ten steps.
        m_dipAmount = std::max(0.0f, m_dipAmount - dt * m_dipRate);
        if (m_dipAmount <= 0) m_dipState = 0;
    }
    if (ridden) PlaceRider();
}

void CComponentRide::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    char line[160];
    std::snprintf(line, sizeof line, "Parent ID: %d - Rider ID: %d - RidingWidth: %.2f\n", m_owner->GetId(),
                  m_riderId, double(m_halfWidth));
    text += line;
}
