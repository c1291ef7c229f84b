/*
 * Bullet ray callbacks that keep the closest hit while skipping the casting object (and, in the
 * subclass, a player object), plus a test of a segment against one object alone. Bullet asks
 * needsCollision during the broadphase and addSingleResult for each narrowphase hit, and both
 * consult the virtual Ignores, so overriding Ignores widens both filters at once.
 */
#include "physics/RayCallbacks.h"

#include "physics/BulletConvert.h"

namespace Physics
{
ClosestNotMe::ClosestNotMe(const btCollisionObject* me, const btVector3& from, const btVector3& to, int group,
                           int mask)
    : ClosestRayResultCallback(from, to), m_me(me)
{
    // These are set after the base constructor, which sets its own default group and mask, so the
    // base needsCollision compares these values against each proxy's.
    m_collisionFilterGroup = group;
    m_collisionFilterMask = mask;
}

bool ClosestNotMe::needsCollision(btBroadphaseProxy* proxy) const
{
    // The cast treats the proxy's client object as a btCollisionObject.
    if (Ignores(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
        return false;
    return ClosestRayResultCallback::needsCollision(proxy);
}

btScalar ClosestNotMe::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
{
    if (Ignores(result.m_collisionObject))
        return 1.0f;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
}

bool ClosestNotMe::Ignores(const btCollisionObject* object) const
{
    // A null object is never ignored, so a null me ignores nothing.
    return object && object == m_me;
}

ClosestNotMeNotPlayer::ClosestNotMeNotPlayer(const btCollisionObject* me, const btCollisionObject* player,
                                             const btVector3& from, const btVector3& to, int group, int mask)
    : ClosestNotMe(me, from, to, group, mask), m_player(player)
{
}

bool ClosestNotMeNotPlayer::Ignores(const btCollisionObject* object) const
{
    return object && (object == m_me || object == m_player);
}

bool RayMeetsObject(const btCollisionObject* object, const Math::SVector3& from, const Math::SVector3& to)
{
    if (!object || !object->getCollisionShape() || !IsFinite(from) || !IsFinite(to))
        return false;
    const btVector3 a = ToBt(from), b = ToBt(to);
    // A zero-length segment (from equal to to) answers false without testing.
    if ((b - a).length2() <= 0.0f)
        return false;
    btCollisionWorld::ClosestRayResultCallback callback(a, b);
    const btTransform fromTransform(btQuaternion::getIdentity(), a), toTransform(btQuaternion::getIdentity(), b);
    // Only this object's shape at its own world transform is tested, with no world or filter
    // involved.
    btCollisionWorld::rayTestSingle(fromTransform, toTransform, const_cast<btCollisionObject*>(object),
                                    object->getCollisionShape(), object->getWorldTransform(), callback);
    return callback.hasHit();
}
} // namespace Physics
