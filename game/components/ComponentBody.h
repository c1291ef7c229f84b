#pragma once
// What the components ask of their entity's rigid body: whether there is one
// and how to move it without fighting the solver.

#include "core/math/Vector.h"

class CEntity;
class CComponentPhysic;

// The entity's physics component when its body exists; null otherwise.
CComponentPhysic* GetBodyComponent(const CEntity& entity);
// The same, only when the body is kinematic.
CComponentPhysic* GetKinematicBody(const CEntity& entity);
// Places the entity at p: a kinematic body is sent there, a dynamic one is
// moved with its velocities cleared (so gravity cannot carry it off again),
// and the entity's own velocity and pending impulse are cleared.
void PlaceEntityAt(CEntity& entity, Math::SVector3 p);
// A direction of unit length, or zero when v is (near) zero or not finite.
Math::SVector3 UnitOrZero(Math::SVector3 v);
