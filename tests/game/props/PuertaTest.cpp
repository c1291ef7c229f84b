// Gates: locks, the free axis, and the switch that opens one.

#include "game/components/ComponentArrastrable.h"
#include "game/components/ComponentPhysic.h"
#include "game/props/Interruptor.h"
#include "game/props/Puerta.h"
#include "tests/game/props/PropsTestSupport.h"

namespace
{
class PuertaTest : public CPropsTest
{
  protected:
    // Sends to the named target only; this is not a broadcast.
    void Send(const char* name, const char* target)
    {
        SWorldEvent event;
        event.name = name;
        m_world.SendEvent(event, {target});
    }
};
} // namespace

TEST_F(PuertaTest, GateWithTwoLocksOpensAtTheSecondUnlockOnly)
{
    // Locks drop by one per UNLOCK_ONE or INT_ON and never go below 0. While any lock remains the
    // gate cannot be dragged and its symbol alpha stays 0.
    LoadProps(EntityBlock("PUERTA", "Gate", 4, 0, "*LOCKS 2"));
    CPuerta* gate = Get<CPuerta>("Gate");
    auto* drag = ComponentOf<CComponentArrastrable>("Gate", COMPONENT_ARRASTRABLE);
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(drag->IsEnabled());
    EXPECT_EQ(gate->GetSymbolAlpha(), 0.0f);
    Send("UNLOCK_ONE", "Gate");
    EXPECT_EQ(gate->GetLocks(), 1);
    EXPECT_FALSE(drag->IsEnabled());
    Send("INT_ON", "Gate");
    EXPECT_EQ(gate->GetLocks(), 0);
    EXPECT_TRUE(drag->IsEnabled());
    Send("UNLOCK_ONE", "Gate"); // beyond the last lock: nothing
    EXPECT_EQ(gate->GetLocks(), 0);
    // The symbol fades in over 0.75 s.
    Step(22);
    // 45 steps make 0.75 s, so 22 steps give 22/45, about 0.49; after 52 steps the fade is over
    // and alpha holds at 1.
    EXPECT_NEAR(gate->GetSymbolAlpha(), 22.0f / 45.0f, 0.02f);
    Step(30);
    EXPECT_EQ(gate->GetSymbolAlpha(), 1.0f);
}

TEST_F(PuertaTest, OpenGateMovesOnlyAlongItsFreeAxis)
{
    // A gate without HORIZONTAL moves up and down with X blocked; HORIZONTAL 1 blocks Y instead,
    // in both the drag component and the physics body.
    LoadProps(EntityBlock("PUERTA", "Up", 4, 0, "") + EntityBlock("PUERTA", "Side", -4, 0, "*HORIZONTAL 1"));
    struct SCase
    {
        const char* name;
        bool blockX, blockY;
    } const cases[] = {{"Up", true, false}, {"Side", false, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* drag = ComponentOf<CComponentArrastrable>(c.name, COMPONENT_ARRASTRABLE);
        ASSERT_NE(drag, nullptr);
        EXPECT_TRUE(drag->IsEnabled());
        EXPECT_EQ(drag->IsAxisBlockedX(), c.blockX);
        EXPECT_EQ(drag->IsAxisBlockedY(), c.blockY);
        auto* physic = ComponentOf<CComponentPhysic>(c.name, COMPONENT_PHYSIC);
        ASSERT_NE(physic, nullptr);
        EXPECT_EQ(physic->GetBody().GetDesc().lockX, c.blockX);
        EXPECT_EQ(physic->GetBody().GetDesc().lockY, c.blockY);
        EXPECT_EQ(physic->GetBody().GetDesc().mass, 100.0f);
    }
    // A push along the free axis dies away at 20 units per second per second.
    auto* side = ComponentOf<CComponentPhysic>("Side", COMPONENT_PHYSIC);
    // At 20 units/s², 6 steps (0.1 s) take 2 off 4. 15 steps (0.25 s) would take 5, yet the speed
    // ends at 0 and not -1, so the slowing stops at rest.
    side->GetBody().SetLinearVelocity(Math::V3(4, 0, 0), {});
    Step(6);
    EXPECT_NEAR(side->GetBody().GetLinearVelocity().x, 2.0f, 0.25f);
    Step(9);
    EXPECT_NEAR(side->GetBody().GetLinearVelocity().x, 0.0f, 0.05f);
}

TEST_F(PuertaTest, SwitchOpensTheGateItNames)
{
    LoadProps(EntityBlock("INTERRUPTOR", "Lever", 1, 0, TargetsBlock({"Gate"})) +
              EntityBlock("PUERTA", "Gate", 4, 0, "*LOCKS 1") + EntityBlock("PUERTA", "Other", 8, 0, "*LOCKS 1"));
    // Only the gate named in the switch's targets loses its lock.
    Get<CInterruptor>("Lever")->Press();
    EXPECT_EQ(Get<CPuerta>("Gate")->GetLocks(), 0);
    EXPECT_EQ(Get<CPuerta>("Other")->GetLocks(), 1);
}
