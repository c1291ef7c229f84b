/*
 * Finds an entity's physics component once its body exists and moves the entity without fighting
 * the solver. PlaceEntityAt clears the entity's own motion, moves the body by its kind, and then
 * sets the entity position.
 */
#include "game/components/ComponentBody.h"

#include "game/components/ComponentPhysic.h"
#include "game/entities/Entity.h"

#include <cmath>

CComponentPhysic* GetBodyComponent(const CEntity& entity)
{
    auto* physic = dynamic_cast<CComponentPhysic*>(entity.GetComponent(COMPONENT_PHYSIC));
    return physic && physic->GetBody().IsCreated() ? physic : nullptr;
}

CComponentPhysic* GetKinematicBody(const CEntity& entity)
{
    CComponentPhysic* physic = GetBodyComponent(entity);
    return physic && physic->GetBody().IsKinematic() ? physic : nullptr;
}

void PlaceEntityAt(CEntity& entity, Math::SVector3 p)
{
    entity.SetVelocity({});
    entity.ClearImpulse();
    if (CComponentPhysic* physic = GetBodyComponent(entity))
    {
        Physics::CPhysicBody& body = physic->GetBody();
        // A kinematic body only gets a target and a static body is left alone; in both cases only
        // the entity position is set directly.
        if (body.IsKinematic())
            body.SetKinematicTarget(p);
        else if (!body.IsStatic())
        {
            body.SetPosition(p);
            body.SetLinearVelocity({}, {});
        }
    }
    entity.SetPosition(p, false);
}

Math::SVector3 UnitOrZero(Math::SVector3 v)
{
    const float length = Math::Length(v);
    // Example: (3,4,0) has length 5 and gives (0.6,0.8,0); a NaN, infinite or under-1e-6 length
    // gives zero instead of dividing.
    if (!std::isfinite(length) || length < 1e-6f) return {};
    return v * (1.0f / length);
}
