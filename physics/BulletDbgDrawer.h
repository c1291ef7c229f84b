#pragma once
// Physics::CBulletDbgDrawer: Bullet's debug drawing passed on to a sink. Lines
// and 3D text go through; contact points and warnings are dropped; the mode
// is wireframe.

#include "physics/IPhysicsDebugSink.h"

#include <LinearMath/btIDebugDraw.h>

namespace Physics
{
class CBulletDbgDrawer : public btIDebugDraw
{
public:
    void SetSink(IPhysicsDebugSink* sink);

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char* warning) override;
    void draw3dText(const btVector3& location, const char* text) override;
    void setDebugMode(int mode) override;
    int getDebugMode() const override;

private:
    IPhysicsDebugSink* m_sink = nullptr;
    int m_mode = DBG_DrawWireframe;
};
} // namespace Physics
