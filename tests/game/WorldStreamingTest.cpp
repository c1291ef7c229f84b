// The active set: the streaming range, always-active entities, world groups
// and the calls entities get as they wake and sleep.

#include "tests/game/GameTestSupport.h"

#include <cmath>

namespace
{
class WorldStreamingTest : public CGameTest
{
  protected:
    // Called before any level loads, so every loaded entity is a probe that records its updates
    // and wake and sleep calls.
    void SetUp() override { UseProbes(); }
};
} // namespace

TEST_F(WorldStreamingTest, RangeIsStrictlyInsideRootOfRadiusSquaredPlus1600)
{
    struct SCase
    {
        float streamRadius, distance;
        bool active;
    };
    // Traced: with stream radius 0 the bound is the square root of 1600, 40, so 40 is out and
    // 39.99 in; with 30 it is the square root of 900 plus 1600, 50.
    const SCase cases[] = {{0, 40.0f, false}, {0, 39.99f, true}, {30, 50.0f, false}, {30, 49.99f, true},
                           {0, 0.0f, true},   {0, 1000.0f, false}};
    std::string entities;
    int n = 0;
    for (const SCase& c : cases)
        entities += EntityBlock("DEFAULT", "E" + std::to_string(n++), c.distance, 0,
                                "*ADD_STREAM_RADIUS " + std::to_string(c.streamRadius) + ".0");
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + entities + "}\n"), 0);
    // No heroine: the centre is the origin.
    EXPECT_EQ(m_world.GetPlayerCharacter(), nullptr);
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(i);
        CProbeEntity* probe = Probe("E" + std::to_string(i));
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(m_world.IsActive(probe), cases[i].active);
        // At load each entity gets exactly one call, an activation or a deactivation, matching
        // where it ended up.
        EXPECT_EQ(probe->activations, cases[i].active ? 1 : 0);
        EXPECT_EQ(probe->deactivations, cases[i].active ? 0 : 1);
    }
}

TEST_F(WorldStreamingTest, WorldGroupWakesWholeAndEachMemberOnce)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Near7", 5, 0, "*WORLD_GROUP 7") +
                        EntityBlock("DEFAULT", "Far7", 500, 0, "*WORLD_GROUP 7") +
                        EntityBlock("DEFAULT", "Far8", 600, 0, "*WORLD_GROUP 8") +
                        EntityBlock("DEFAULT", "FarLoose", 700, 0) + "}\n"),
              0);
    CProbeEntity* near7 = Probe("Near7");
    CProbeEntity* far7 = Probe("Far7");
    ASSERT_TRUE(near7 && far7);
    EXPECT_TRUE(m_world.IsActive(near7));
    // Far7 is far outside the range but wakes because Near7, in the same group 7, is in range;
    // Far8 has no member in range.
    EXPECT_TRUE(m_world.IsActive(far7));
    EXPECT_EQ(near7->activations, 1);
    EXPECT_EQ(far7->activations, 1);
    EXPECT_FALSE(m_world.IsActive(Probe("Far8")));
    EXPECT_FALSE(m_world.IsActive(Probe("FarLoose")));
    // Another refresh with nothing moved wakes nobody again.
    m_world.RefreshActiveSet();
    EXPECT_EQ(near7->activations, 1);
    EXPECT_EQ(far7->activations, 1);
    EXPECT_EQ(far7->deactivations, 0);
    // The active set is exactly the two members of group 7.
    EXPECT_EQ(m_world.GetActiveEntities().size(), 2u);
}

TEST_F(WorldStreamingTest, LeavingTheRangeDeactivatesOnceAndStopsUpdates)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "A", 10, 0) + EntityBlock("DEFAULT", "B", 60, 0) +
                        "}\n"),
              0);
    CProbeEntity* a = Probe("A");
    CProbeEntity* b = Probe("B");
    Step(30);
    EXPECT_EQ(a->updates, 30);
    EXPECT_EQ(b->updates, 0);
    // B is put to sleep at the first refresh and never updated, while A is updated in all 30
    // steps.
    EXPECT_EQ(b->deactivations, 1); // the first refresh puts the far one to sleep
    // The centre moves to B: at the next refresh (within a second) A sleeps.
    m_world.SetFixedStreamingCentre(true, Math::V3(60, 0, 0));
    // 60 steps are enough to include the next refresh.
    Step(60);
    EXPECT_EQ(a->deactivations, 1);
    EXPECT_EQ(b->activations, 1);
    const int updatesOfA = a->updates, updatesOfB = b->updates;
    Step(120);
    EXPECT_EQ(a->updates, updatesOfA);
    EXPECT_EQ(a->deactivations, 1);
    // B is updated in each of the 120 steps, A in none, and A is not put to sleep a second time.
    EXPECT_EQ(b->updates, updatesOfB + 120);
}

TEST_F(WorldStreamingTest, AlwaysActiveAndStreamingOff)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Far", 900, 0) + "}\n"), 0);
    CProbeEntity* far = Probe("Far");
    EXPECT_FALSE(m_world.IsActive(far));
    far->SetAlwaysActive(true);
    m_world.RefreshActiveSet();
    // Always-active keeps an entity awake whatever its distance.
    EXPECT_TRUE(m_world.IsActive(far));
    far->SetAlwaysActive(false);
    m_world.SetStreamingEnabled(false);
    m_world.RefreshActiveSet();
    // With streaming off the far entity stays active even after its always-active flag is cleared.
    EXPECT_TRUE(m_world.IsActive(far));
}

TEST_F(WorldStreamingTest, CentreFollowsTheHeroineAndSheComesFirst)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Other", 300, 0) +
                        EntityBlock("CORVANE", "Corvane", 300, 10) + "}\n"),
              0);
    ASSERT_NE(m_world.GetPlayerCharacter(), nullptr);
    // The heroine is first in the entity list although she was loaded second.
    EXPECT_EQ(m_world.GetEntities()[0], m_world.GetPlayerCharacter());
    // Other, at x 300, is active because the centre is at the heroine's x, not at the origin.
    EXPECT_TRUE(m_world.IsActive(Probe("Other")));
    EXPECT_EQ(m_world.GetStreamingCentre().x, 300.0f);
}
