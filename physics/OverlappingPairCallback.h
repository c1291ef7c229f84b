#pragma once
// The broadphase's user pair callback: it keeps its own hashed pair cache and
// forwards every call to it; a new pair first wakes both of its objects, so a
// sleeping body notices something arriving next to it.

#include <btBulletCollisionCommon.h>

namespace Physics
{
class MyCustomOverlappingPairCallback : public btOverlappingPairCallback
{
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    btHashedOverlappingPairCache& GetCache();

private:
    btHashedOverlappingPairCache m_cache;
};
} // namespace Physics
