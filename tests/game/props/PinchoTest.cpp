// Spikes: the in and out cycle and the two hit boxes.

#include "game/props/Pincho.h"
#include "tests/game/props/PropsTestSupport.h"

TEST_F(CPropsTest, SpikesWaitThenCycleInAndOut)
{
    LoadProps(EntityBlock("PINCHO", "S", 2, 0, "*INIT_WAIT 0.5 *OFF_TIME 1.0 *ON_TIME 0.5"));
    CPincho* spikes = Get<CPincho>("S");
    ASSERT_NE(spikes, nullptr);
    // Checked a few steps away from each change: (steps, out)
    struct SCase
    {
        int until;
        bool out;
    } const timeline[] = {{27, false}, {33, false}, {87, false}, {93, true},   {117, true},
                          {123, false}, {177, false}, {183, true}, {207, true}, {213, false}};
    int done = 0;
    for (const SCase& c : timeline)
    {
        Step(c.until - done);
        done = c.until;
        EXPECT_EQ(spikes->IsOut(), c.out) << "after " << done << " steps";
    }
    SWorldEvent restart;
    restart.name = "CORVANE_RESTART";
    m_world.BroadcastEvent(restart);
    EXPECT_EQ(spikes->GetPhase(), CPincho::PHASE_INITIAL_WAIT);
    EXPECT_FALSE(spikes->IsOut());
}

TEST_F(CPropsTest, SpikesHitBoxIsTheBladeWhenOutAndAStubWhenIn)
{
    // Turned a quarter about Y: the blade (local Z) lies along world X.
    LoadProps(EntityBlock("PINCHO", "S", 0, 10, "*ROT { *W 0.7071068 *X 0.0 *Y 0.7071068 *Z 0.0 } *OFF_TIME 1.0"));
    CPincho* spikes = Get<CPincho>("S");
    EXPECT_TRUE(spikes->IsHarmful());
    EXPECT_EQ(spikes->GetDamage(), 1);
    Step(10); // in
    struct SCase
    {
        float x, y;
        bool in, out;
    } const cases[] = {
        {0, 10, true, true},
        {1.05f, 10, true, true},   // stub reaches 0.8 + 0.6 along the blade
        {1.45f, 10, false, true},
        {7.05f, 10, false, true},  // blade: 1 + 5.5 + 0.6 from the base
        {7.15f, 10, false, false},
        {-5.05f, 10, false, true}, // 1 - 5.5 - 0.6
        {3, 11.4f, false, true},   // 0.75 + 0.7 across
        {3, 11.5f, false, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(spikes->HitTest(Math::V3(c.x, c.y, 0), 0), c.in) << "in " << c.x << "," << c.y;
    EXPECT_FALSE(spikes->CrossesBlade(Math::V3(3, 0, 0), Math::V3(3, 20, 0)));
    Step(55); // out
    ASSERT_TRUE(spikes->IsOut());
    for (const SCase& c : cases)
        EXPECT_EQ(spikes->HitTest(Math::V3(c.x, c.y, 0), 0), c.out) << "out " << c.x << "," << c.y;
    EXPECT_TRUE(spikes->CrossesBlade(Math::V3(3, 0, 0), Math::V3(3, 20, 0)));
    EXPECT_FALSE(spikes->CrossesBlade(Math::V3(8, 0, 0), Math::V3(8, 20, 0)));
    EXPECT_FALSE(spikes->CrossesBlade(Math::V3(3, 0, 0), Math::V3(3, 9, 0))); // stops short
    EXPECT_TRUE(spikes->CrossesBlade(Math::V3(3, 10, 0), Math::V3(3, 10, 0))); // a point inside
}
