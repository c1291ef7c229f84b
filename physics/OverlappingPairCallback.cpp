/*
 * Forwards each broadphase pair event to its own hashed pair cache. When a pair is added it first
 * wakes both objects, so contact processing starts even if one side was asleep.
 */
#include "physics/OverlappingPairCallback.h"

namespace Physics
{
btBroadphasePair* MyCustomOverlappingPairCallback::addOverlappingPair(btBroadphaseProxy* proxy0,
                                                                      btBroadphaseProxy* proxy1)
{
    auto* object0 = static_cast<btCollisionObject*>(proxy0 ? proxy0->m_clientObject : nullptr);
    auto* object1 = static_cast<btCollisionObject*>(proxy1 ? proxy1->m_clientObject : nullptr);
    // Both proxies must carry a client object before either is woken. The pair still goes into the
    // cache either way, so the broadphase bookkeeping never depends on the wake.
    if (object0 && object1)
    {
        object0->activate(false);
        object1->activate(false);
    }
    return m_cache.addOverlappingPair(proxy0, proxy1);
}

void* MyCustomOverlappingPairCallback::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                                             btDispatcher* dispatcher)
{
    return m_cache.removeOverlappingPair(proxy0, proxy1, dispatcher);
}

void MyCustomOverlappingPairCallback::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                                            btDispatcher* dispatcher)
{
    m_cache.removeOverlappingPairsContainingProxy(proxy, dispatcher);
}

btHashedOverlappingPairCache& MyCustomOverlappingPairCallback::GetCache()
{
    return m_cache;
}
} // namespace Physics
