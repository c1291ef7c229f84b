#pragma once
// Ray callbacks of the physics bridge. Both keep the closest hit, skip the
// objects they are told to ignore and apply the collision filter of the ray
// (group and mask against each object's), the one rule every ray follows.

#include "core/math/Vector.h"

#include <btBulletCollisionCommon.h>

namespace Physics
{
class ClosestNotMe : public btCollisionWorld::ClosestRayResultCallback
{
public:
    ClosestNotMe(const btCollisionObject* me, const btVector3& from, const btVector3& to, int group, int mask);
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

protected:
    virtual bool Ignores(const btCollisionObject* object) const;
    const btCollisionObject* m_me;
};

class ClosestNotMeNotPlayer : public ClosestNotMe
{
public:
    ClosestNotMeNotPlayer(const btCollisionObject* me, const btCollisionObject* player, const btVector3& from,
                          const btVector3& to, int group, int mask);

protected:
    bool Ignores(const btCollisionObject* object) const override;
    const btCollisionObject* m_player;
};

// True when the segment meets this one object, whether or not it is in a world.
bool RayMeetsObject(const btCollisionObject* object, const Math::SVector3& from, const Math::SVector3& to);
} // namespace Physics
