/*
 * Forwards Bullet's debug lines and 3D text to a settable sink, converting positions and line
 * colours to core maths types. With no sink every call is dropped, contact points and warnings are
 * always dropped, and the mode is only stored for Bullet to read back.
 */
#include "physics/BulletDbgDrawer.h"

#include "physics/BulletConvert.h"

namespace Physics
{
void CBulletDbgDrawer::SetSink(IPhysicsDebugSink* sink)
{
    m_sink = sink;
}

void CBulletDbgDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    if (m_sink)
        m_sink->DrawLine(FromBt(from), FromBt(to), FromBt(color));
}

void CBulletDbgDrawer::drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&)
{
}

void CBulletDbgDrawer::reportErrorWarning(const char*)
{
}

void CBulletDbgDrawer::draw3dText(const btVector3& location, const char* text)
{
    if (m_sink && text)
        m_sink->Draw3DText(FromBt(location), text);
}

void CBulletDbgDrawer::setDebugMode(int mode)
{
    m_mode = mode;
}

int CBulletDbgDrawer::getDebugMode() const
{
    return m_mode;
}
} // namespace Physics
