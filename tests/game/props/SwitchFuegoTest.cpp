// Fire switches and braziers.

#include "game/props/Brasero.h"
#include "game/props/SwitchFuego.h"
#include "tests/game/props/PropsTestSupport.h"

#include <algorithm>

TEST_F(CPropsTest, FireSwitchSendsItsEventOnceWhenLit)
{
    // Plain has targets but no event and sends INT_ON to them; Named sends OPEN; Loud has no
    // targets, so it broadcasts with its params; Mute has neither and is heard by nobody.
    LoadProps(EntityBlock("SWITCHFUEGO", "Plain", 1, 0, TargetsBlock({"Door"})) +
              EntityBlock("SWITCHFUEGO", "Named", 2, 0, "*SWITCH_ON_EVENT \"OPEN\" " + TargetsBlock({"Door"})) +
              EntityBlock("SWITCHFUEGO", "Loud", 3, 0, "*SWITCH_ON_EVENT \"SEQ_FIRE\" *PARAMS \"p\"") +
              EntityBlock("SWITCHFUEGO", "Mute", 4, 0, "") + EntityBlock("DEFAULT", "Door", 5, 0));
    for (const char* name : {"Plain", "Named", "Loud", "Mute"})
    {
        Get<CSwitchFuego>(name)->SetLit(true);
        // A second SetLit while lit sends nothing, so Door gets two events, not four.
        Get<CSwitchFuego>(name)->SetLit(true); // a wisp resting in the flame
        EXPECT_TRUE(Get<CSwitchFuego>(name)->IsLit());
    }
    const std::string plain = std::to_string(Get<CSwitchFuego>("Plain")->GetId());
    const std::string named = std::to_string(Get<CSwitchFuego>("Named")->GetId());
    EXPECT_EQ(Probe("Door")->events, (std::vector<std::string>{"INT_ON:" + plain, "OPEN:" + named}));
    const std::string loud = std::to_string(Get<CSwitchFuego>("Loud")->GetId());
    // Only Loud's event is broadcast, because targeted sends do not reach the recorder; the fake
    // sequences start one scene for its SEQ_ name.
    EXPECT_EQ(m_broadcasts, (std::vector<std::string>{"SEQ_FIRE:" + loud + ":p"}));
    EXPECT_EQ(m_sequences->started.size(), 1u);
    Get<CSwitchFuego>("Plain")->Reset();
    EXPECT_FALSE(Get<CSwitchFuego>("Plain")->IsLit());
    // After Reset it fires again, adding a third event at Door.
    Get<CSwitchFuego>("Plain")->SetLit(true);
    EXPECT_EQ(Probe("Door")->events.size(), 3u);
}

TEST_F(CPropsTest, FlamePointFollowsRotationAndScale)
{
    LoadProps(EntityBlock("SWITCHFUEGO", "Statue", 10, 0, "*SCALE { *X 2.0 *Y 2.0 *Z 2.0 }") +
              EntityBlock("SWITCHFUEGO", "BraseroMena1", 0, 5, "*ROT { *W 0.0 *X 0.0 *Y 0.0 *Z 1.0 }"));
    const SVector3 statue = Get<CSwitchFuego>("Statue")->GetFlamePoint();
    EXPECT_NEAR(statue.x, 10 + 10.4f, 1e-4f);
    EXPECT_NEAR(statue.y, 9.0f, 1e-4f);
    EXPECT_NEAR(statue.z, -7.8f, 1e-4f);
    const SVector3 mena = Get<CSwitchFuego>("BraseroMena1")->GetFlamePoint();
    EXPECT_NEAR(mena.x, 0, 1e-4f);
    EXPECT_NEAR(mena.y, 4.0f, 1e-4f); // upside down: one below
}

TEST_F(CPropsTest, BrazierSpawnsItsWispOnceUnlessDisabled)
{
    LoadProps(EntityBlock("BRASERO", "B", 2, 1, "*FUEGO_LIFE 12.5") +
              EntityBlock("BRASERO", "Off", -2, 1, "*BRASERO_DISABLED 1"));
    CBrasero* brazier = Get<CBrasero>("B");
    // A brazier reports ENTITY_ALTARFAVOR and cannot be touched.
    EXPECT_EQ(brazier->GetType(), ENTITY_ALTARFAVOR);
    EXPECT_FALSE(brazier->IsTouchable());
    EXPECT_TRUE(brazier->HasFuegoLife());
    EXPECT_EQ(brazier->GetFuegoLife(), 12.5f);
    const size_t before = m_world.GetEntities().size();
    // Within 5 steps it adds exactly one entity, its wisp; a disabled brazier keeps wisp id 0,
    // meaning none.
    Step(5);
    EXPECT_EQ(m_world.GetEntities().size(), before + 1);
    CEntity* wisp = m_world.FindEntityById(brazier->GetWispId());
    ASSERT_NE(wisp, nullptr);
    EXPECT_EQ(wisp->GetType(), ENTITY_FUEGOFATUO);
    EXPECT_NEAR(wisp->GetPosition().y, 4.8f, 1e-4f);
    EXPECT_EQ(Get<CBrasero>("Off")->GetWispId(), 0);
    // The wisp going away is noticed; no new one comes.
    wisp->SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    // A wisp marked for deletion is gone within 60 steps. The brazier then clears its id and
    // spawns no other, so the count is back to before.
    Step(60);
    EXPECT_EQ(brazier->GetWispId(), 0);
    EXPECT_EQ(m_world.GetEntities().size(), before);
}
