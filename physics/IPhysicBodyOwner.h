#pragma once
// What a body needs to know about, and tell, the entity it stands for. The
// game implements it (usually the physics component, forwarding to its
// entity). Every call happens on the main thread from inside
// CPhysicBody::Update, after the contact walk has finished: a handler may
// remove bodies or volumes, including its own body.

#include "core/math/Vector.h"

namespace Physics
{
class IPhysicBodyOwner
{
public:
    virtual ~IPhysicBodyOwner() = default;

    // The entity id, reported to others in contacts and ray hits.
    virtual int GetPhysicOwnerId() const = 0;
    // The entity position; contacts are sorted into right and left around its X.
    virtual Math::SVector3 GetPhysicOwnerPosition() const = 0;
    // The entity's focus point; contacts are sorted into above and below around its Y.
    virtual Math::SVector3 GetPhysicOwnerFocusPoint() const = 0;
    // DAMAGE of the entity: what it hands to a body it falls on.
    virtual int GetPhysicOwnerDamage() const = 0;
    // The entity follows the body.
    virtual void OnPhysicMoveTo(const Math::SVector3& position) = 0;

    // The body touched a volume of kind ARENAS, MUERTE or DAMAGE.
    virtual void OnSandVolume(int volumeId) = 0;
    virtual void OnDeathVolume(int volumeId) = 0;
    virtual void OnDamageVolume(int volumeId) = 0;
    // Something falling faster than 2.1 u/s squashed the body from above while
    // it stood on something: "IMPACT_TOP" with the falling entity's damage.
    virtual void OnImpactTop(int senderId, int damage) = 0;
};
} // namespace Physics
