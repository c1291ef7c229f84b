// Moving platforms and riding.

#include "GameTestSupport.h"

#include "game/components/ComponentMovil.h"
#include "game/components/ComponentPhysic.h"
#include "game/components/ComponentRide.h"

#include <cmath>

namespace
{
// Exercises the moving-entity component (following targets, stopping, oscillating, carrying a box
// on a kinematic body) and the riding component (mounting, carrying a rider, dipping, interval
// checks) through levels built as text. Each test loads a level from EntityBlock strings, fetches
// components by entity name through the fixture's typed lookups, advances the world with Step and
// then checks positions, states or impulses. Targets builds the target list for entities that move
// along x at y 0.
class ComponentMovilTest : public CGameTest
{
  protected:
    // Typed lookups by entity name, so each test gets the component without casting it itself.
    CComponentMovil* Movil(const char* name) { return ComponentOf<CComponentMovil>(name, COMPONENT_MOVIL); }
    CComponentRide* Ride(const char* name) { return ComponentOf<CComponentRide>(name, COMPONENT_RIDE); }
};

// Builds a target list for points on the x axis; for example, Targets({4, 0}) yields "*TARGETS { {
// *X 4.000000 *Y 0.0 } { *X 0.000000 *Y 0.0 } }", because std::to_string prints six decimals.
std::string Targets(std::initializer_list<float> xs)
{
    std::string text = "*TARGETS { ";
    for (float x : xs)
        text += "{ *X " + std::to_string(x) + " *Y 0.0 } ";
    return text + "}";
}
} // namespace

TEST_F(ComponentMovilTest, TwoTargetsAreVisitedInTurnOrTheFirstPassStopsWithoutAutoAdvance)
{
    ASSERT_GT(
        LoadLevel("*ENTITIES {\n" +
                  EntityBlock("DEFAULT", "Cycling", 0, 0, "*MOVIL { *SPEED 2.0 " + Targets({4, 0}) + " }") +
                  EntityBlock("DEFAULT", "Once", 0, 0,
                              "*MOVIL { *SPEED 2.0 *AUTO_ADVANCE 0 " + Targets({4, 0}) + " }") +
                  "}\n"),
        0);
    CComponentMovil* cycling = Movil("Cycling");
    ASSERT_NE(cycling, nullptr);
    EXPECT_EQ(cycling->GetBehaviour(), CComponentMovil::BEHAVIOUR_GOTO_TARGET);
    std::vector<int32_t> visits;
    float highest = 0, lowest = 0;
    // Runs 1200 steps, long enough for several round trips between x 4 and x 0 at speed 2.
    for (int i = 0; i < 60 * 20; ++i)
    {
        Step();
        // Records the target index only when it changes, so visits holds the order of targets
        // taken, which should alternate 0, 1, 0, 1.
        if (visits.empty() || visits.back() != cycling->GetTargetIndex())
            visits.push_back(cycling->GetTargetIndex());
        highest = std::max(highest, cycling->GetOwner()->GetPosition().x);
        lowest = std::min(lowest, cycling->GetOwner()->GetPosition().x);
    }
    // At least four changes show that it went back and forth twice, not just once.
    ASSERT_GE(visits.size(), 4u);
    for (size_t i = 0; i < visits.size(); ++i)
        EXPECT_EQ(visits[i], int32_t(i % 2)) << i;
    EXPECT_GE(highest, 4.0f);
    EXPECT_LT(highest, 6.0f); // turns back once past the far end
    // Reaching 0 or below shows that the return leg reached the first point again.
    EXPECT_LE(lowest, 0.0f);
    EXPECT_EQ(cycling->GetState(), CComponentMovil::MOVIL_MOVING);

    CComponentMovil* once = Movil("Once");
    // With auto advance off, arriving at the first target stops the entity and leaves the index at
    // 0 instead of moving on to the second target.
    EXPECT_EQ(once->GetState(), CComponentMovil::MOVIL_NONE);
    EXPECT_EQ(once->GetTargetIndex(), 0);
}

TEST_F(ComponentMovilTest, ASingleTargetStopsTheEntityThere)
{
    ASSERT_GT(
        LoadLevel("*ENTITIES {\n" +
                  EntityBlock("DEFAULT", "Lift", 0, 0, "*MOVIL { *SPEED 3.0 *TARGETS { { *Y 5.0 } } }") +
                  "}\n"),
        0);
    CComponentMovil* lift = Movil("Lift");
    // Five seconds' worth of steps is ample for 5 units at speed 3, so the lift has surely
    // arrived.
    Step(60 * 5);
    EXPECT_EQ(lift->GetState(), CComponentMovil::MOVIL_NONE);
    // Stopping clears the vertical velocity, not just the state, so nothing keeps drifting the
    // lift.
    EXPECT_EQ(lift->GetOwner()->GetVelocity().y, 0.0f);
    const float stopped = lift->GetOwner()->GetPosition().y;
    EXPECT_GE(stopped, 5.0f);
    // A small overshoot past 5 is allowed because it stops on the step that reaches or passes the
    // target.
    EXPECT_LT(stopped, 5.5f);
    Step(30);
    // Thirty more steps leave it exactly where it stopped.
    EXPECT_FLOAT_EQ(lift->GetOwner()->GetPosition().y, stopped);
    // A new single target starts it again.
    lift->SetSingleTarget(Math::V3(0, 0, 0));
    EXPECT_EQ(lift->GetState(), CComponentMovil::MOVIL_MOVING);
    Step(60 * 5);
    EXPECT_LE(lift->GetOwner()->GetPosition().y, 0.0f);
}

TEST_F(ComponentMovilTest, EmptyTargetsAndZeroDistancesMoveNothing)
{
    // Empty has a speed but no targets; Follower is given one below whose distance is zero.
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Empty", 1, 1, "*MOVIL { *SPEED 3.0 }") +
                        EntityBlock("DEFAULT", "Follower", 0, 0, "*MOVIL { *SPEED 3.0 }") + "}\n"),
              0);
    // Without a player character the follower's target is the origin, where it already is.
    Movil("Follower")->SetBehaviour(CComponentMovil::BEHAVIOUR_FOLLOW_PLAYER);
    Step(120);
    for (const char* name : {"Empty", "Follower"})
    {
        const SVector3 p = Movil(name)->GetOwner()->GetPosition();
        // A zero-length direction must not turn into NaN; isfinite catches that, and matching the
        // initial x shows that neither entity moved.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << name;
        EXPECT_EQ(p.x, m_world.FindEntity(name, false)->GetInitialPosition().x) << name;
    }
}

TEST_F(ComponentMovilTest, OscillationStaysAroundItsBase)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Float", 3, 2,
                                    "*MOVIL { *BEHAVIOUR \"OSCILLATE_IN_PLACE\" *OSC_AMOUNT_X 0.5 }") +
                        "}\n"),
              0);
    CEntity* e = m_world.FindEntity("Float", false);
    // Bounds start at the base x of 3, so a sway to either side widens them.
    float minX = 3, maxX = 3;
    for (int i = 0; i < 60 * 10; ++i)
    {
        Step();
        minX = std::min(minX, e->GetPosition().x);
        maxX = std::max(maxX, e->GetPosition().x);
        // Y must stay within 3 of its base of 2 on every step; the assert stops at the first step
        // that strays.
        ASSERT_LT(std::fabs(e->GetPosition().y - 2.0f), 3.0f);
    }
    // Fed as impulse the offset is integrated: the entity sways to one side
    // of its base and back, never drifting off.
    EXPECT_GT(maxX, 3.1f);
    EXPECT_LT(maxX - minX, 6.0f);
    // A minimum close to 3 shows that the sway is one-sided and returns to the base.
    EXPECT_NEAR(minX, 3.0f, 0.1f);
}

TEST_F(ComponentMovilTest, KinematicPlatformCarriesABoxAcrossAVolume)
{
    // A floor with a gap the platform crosses over; the box rides on top.
    const std::string level =
        "*VOLUMES { { *POS { *X -6.0 *Y -1.0 } *SCALE { *X 6.0 *Y 2.0 *Z 10.0 } } "
        "{ *POS { *X 16.0 *Y -1.0 } *SCALE { *X 6.0 *Y 2.0 *Z 10.0 } } }\n*ENTITIES {\n" +
        EntityBlock("DEFAULT", "Platform", 0, 0.5f,
                    "*RADIUS 2.0 *PHYSIC { *KINEMATIC 1 *FRICTION 1.0 } "
                    "*MOVIL { *SPEED 2.0 *TARGETS { { *X 10.0 *Y 0.5 } } }") +
        EntityBlock("DEFAULT", "Box", 0, 3.1f,
                    "*RADIUS 0.5 *PHYSIC { *MASS 1.0 *BLOCK_Z 1 *BLOCK_ROTATION 1 *FRICTION 1.0 }") +
        "}\n";
    ASSERT_GT(LoadLevel(level), 0);
    CEntity* platform = m_world.FindEntity("Platform", false);
    CEntity* box = m_world.FindEntity("Box", false);
    // The platform's physics body must be kinematic, so the mover drives it and gravity or the box
    // does not push it.
    auto* body = dynamic_cast<CComponentPhysic*>(platform->GetComponent(COMPONENT_PHYSIC));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->GetBody().IsKinematic());
    // Eight seconds at speed 2 covers the 10 units to the single target.
    Step(60 * 8);
    EXPECT_EQ(Movil("Platform")->GetState(), CComponentMovil::MOVIL_NONE);
    // Target x is 10; a 0.2 tolerance allows for the stopping overshoot.
    EXPECT_NEAR(platform->GetPosition().x, 10.0f, 0.2f);
    // The box went along on top instead of falling into the gap.
    EXPECT_GT(box->GetPosition().x, 6.0f);
    EXPECT_GT(box->GetPosition().y, platform->GetPosition().y);
}

TEST_F(ComponentMovilTest, RiderIsPlacedOnTheFloorAndCarried)
{
    UseProbes();
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Raft", 0, 1, "*RIDE { *FLOOR 0.5 *WIDTH 2.0 }") +
                        EntityBlock("DEFAULT", "Rider", 0.5f, 3) + "}\n"),
              0);
    CComponentRide* ride = Ride("Raft");
    ASSERT_NE(ride, nullptr);
    CEntity* raft = ride->GetOwner();
    CEntity* rider = m_world.FindEntity("Rider", false);
    // Mounting places the rider on the raft's floor: raft y 1 + floor 0.5 + kRiderLift, while its
    // x of 0.5 is kept.
    ride->Mount(rider);
    EXPECT_EQ(ride->GetRiderId(), rider->GetId());
    EXPECT_FLOAT_EQ(rider->GetPosition().y, 1.0f + 0.5f + CComponentRide::kRiderLift);
    EXPECT_FLOAT_EQ(rider->GetPosition().x, 0.5f);
    // Moving the raft to y 4 carries the mounted rider to 4 + 0.5 + kRiderLift.
    raft->SetPosition(Math::V3(0, 4, 0), false);
    EXPECT_FLOAT_EQ(rider->GetPosition().y, 4.0f + 0.5f + CComponentRide::kRiderLift);
    ride->Dismount();
    // After dismounting, moving the raft back down leaves the rider where it was.
    raft->SetPosition(Math::V3(0, 1, 0), false);
    EXPECT_FLOAT_EQ(rider->GetPosition().y, 4.0f + 0.5f + CComponentRide::kRiderLift);
    // A rider that is deleted is forgotten.
    ride->Mount(rider);
    // Removing the rider from the world clears the ride's rider id; the later steps run the ride
    // with no rider.
    m_world.RemoveEntity(rider);
    EXPECT_EQ(ride->GetRiderId(), 0);
    Step(2);
}

TEST_F(ComponentMovilTest, SinkingPlatformIsPushedDownThenBackUpOverOneSecond)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Raft", 0, 1, "*RIDE { }") +
                        EntityBlock("DEFAULT", "Rider", 0, 3) + "}\n"),
              0);
    CComponentRide* ride = Ride("Raft");
    CEntity* raft = ride->GetOwner();
    // Mounting (sign -1) pushes the raft down and dismounting (sign +1) pushes it back up;
    // multiplying by the sign makes both phases positive.
    for (float sign : {-1.0f, 1.0f})
    {
        SCOPED_TRACE(sign);
        if (sign < 0)
            ride->Mount(m_world.FindEntity("Rider", false));
        else
            ride->Dismount();
        std::vector<float> pushes;
        for (int i = 0; i < 70; ++i)
        {
            Step();
            pushes.push_back(raft->GetImpulse().y * sign);
        }
        // The first push after each change is 0.6 in size.
        EXPECT_NEAR(pushes.front(), 0.6f, 1e-5f);
        for (size_t i = 1; i < pushes.size(); ++i)
            EXPECT_LE(pushes[i], pushes[i - 1]) << i;
        EXPECT_GT(pushes[55], 0.0f);
        // Still pushing at step 55 and done by step 62, matching the one second the test name
        // gives.
        EXPECT_EQ(pushes[62], 0.0f);
        // Once the push is over, the dip state is back to 0.
        EXPECT_EQ(ride->GetDipState(), 0);
    }
}

TEST_F(ComponentMovilTest, IsWithinTestsTheEndsOfTheInterval)
{
    ASSERT_GT(
        LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Raft", 10, 0, "*RIDE { *WIDTH 1.0 }") + "}\n"),
        0);
    CComponentRide* ride = Ride("Raft");
    // With the raft at x 10 and width 1 the interval runs from 9 to 11, widened by the tolerance
    // at both ends, which count as inside: 11.5 with 0.5 lies on the end and is within, 11.6 is
    // not; 8.5 and 8.4 mirror that on the left.
    struct SCase
    {
        float x, tolerance;
        bool within;
    } cases[] = {{10, 0, true},      {11, 0, true},       {11.5f, 0.5f, true}, {11.6f, 0.5f, false},
                 {8.5f, 0.5f, true}, {8.4f, 0.5f, false}, {20, 0, false}};
    for (const SCase& c : cases)
        EXPECT_EQ(ride->IsWithin(Math::V3(c.x, 0, 0), c.tolerance), c.within) << c.x << " " << c.tolerance;
}
