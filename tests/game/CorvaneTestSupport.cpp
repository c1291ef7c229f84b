/*
 * Builds the fixture shared by the heroine's tests. The constructor has the factory make test
 * props for four entity types and points the event log at the world. LoadHeroine loads a level of
 * the floor, the heroine and any extra blocks, keeps her and registers the log, which the
 * destructor removes again. The Body helpers read her physics body.
 */
#include "tests/game/CorvaneTestSupport.h"

#include "game/components/ComponentPhysic.h"

CorvaneTestBase::CorvaneTestBase()
{
    m_factory.SetMaker(ENTITY_PINCHO, [](int32_t) -> CEntity* { return new CTestHazard(); });
    m_factory.SetMaker(ENTITY_POWERUP, [](int32_t) -> CEntity* { return new CTestPowerUp(); });
    m_factory.SetMaker(ENTITY_ALTARFAVOR, [](int32_t) -> CEntity* { return new CTestAltar(); });
    m_factory.SetMaker(ENTITY_MENA, [](int32_t) -> CEntity* { return new CTestMine(); });
    m_events.world = &m_world;
}

CorvaneTestBase::~CorvaneTestBase()
{
    m_world.RemoveEventReceiver(&m_events);
}

bool CorvaneTestBase::LoadHeroine(float x, float y, const std::string& extra)
{
    const std::string text =
        std::string(kFloor) + "*ENTITIES {\n" + EntityBlock("CORVANE", "Corvane", x, y) + extra + "}\n";
    if (LoadLevel(text) <= 0) return false;
    m_heroine = dynamic_cast<CCorvane*>(m_world.GetPlayerCharacter());
    m_world.AddEventReceiver(&m_events);
    // This is false also when the player is not a CCorvane or has no physics, so the Body helpers
    // can rely on both after a true result.
    return m_heroine != nullptr && m_heroine->GetPhysic() != nullptr;
}

SVector3 CorvaneTestBase::BodyPosition() const
{
    return m_heroine->GetPhysic()->GetBody().GetPosition();
}

SVector3 CorvaneTestBase::BodyVelocity() const
{
    return m_heroine->GetPhysic()->GetBody().GetLinearVelocity();
}
