// The heroine on flat ground and in the air: standing, walking, the eight
// flaps of a flight, gliding on her fatigue, hard landings.

#include "tests/game/CorvaneTestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
// Adds Stand to the shared fixture, so that each test starts from the same settled standing pose.
class CorvaneMoveTest : public CorvaneTestBase
{
  protected:
    // Loads her standing and lets her settle on the floor.
    void Stand(float x = 0)
    {
        // She is dropped from 0.2 above the floor's top. An ASSERT failing in this helper only
        // returns from Stand, not from the calling test.
        ASSERT_TRUE(LoadHeroine(x, 0.2f));
        ASSERT_GT(StepUntil([&] { return m_heroine->IsOnFloor(); }, 120), 0);
        // Twenty more steps after touching the floor let her settle, so the state check below sees
        // her at rest.
        Step(20);
        ASSERT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEFAULT);
    }
};
} // namespace

TEST_F(CorvaneMoveTest, StandsOnTheFloorWithHerFeetAtItsTop)
{
    Stand();
    Step(60);
    EXPECT_TRUE(m_heroine->IsOnFloor());
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEFAULT);
    // The floor's top is y = 0, so her feet, where the entity stands, rest there.
    EXPECT_NEAR(m_heroine->GetPosition().y, 0.0f, 0.2f);
    EXPECT_NEAR(m_heroine->GetPosition().x, 0.0f, 1e-3f);
    // The entity stands at her feet, the body at her focus point.
    SVector3 focus;
    m_heroine->GetFocusPoint(focus, nullptr);
    EXPECT_NEAR(BodyPosition().y, focus.y, 1e-3f);
    EXPECT_EQ(m_heroine->GetFlaps(), 0);
    EXPECT_FLOAT_EQ(m_heroine->GetFatigue(), 100.0f);
    EXPECT_EQ(m_heroine->GetAnimation(), "Parado");
}

TEST_F(CorvaneMoveTest, WalksAtHerRunSpeedAndStopsWhenTheInputEnds)
{
    Stand();
    m_heroine->SetDesiredMovement(1.0f);
    Step(180);
    // After 180 steps her speed has levelled off at the run speed, within 0.1.
    EXPECT_NEAR(m_heroine->GetVelocity().x, CCorvane::kRunSpeed, 0.1f);
    const float x = m_heroine->GetPosition().x;
    EXPECT_GT(x, 10.0f);
    EXPECT_TRUE(m_heroine->IsFacingRight());
    EXPECT_EQ(m_heroine->GetAnimation(), "Sprint");
    m_heroine->SetDesiredMovement(0);
    Step(30);
    EXPECT_NEAR(m_heroine->GetVelocity().x, 0.0f, 1e-3f);
    const float stopped = m_heroine->GetPosition().x;
    // Once the input ends she slides less than one unit before she stops.
    EXPECT_LT(stopped - x, 1.0f);
    Step(30);
    EXPECT_NEAR(m_heroine->GetPosition().x, stopped, 0.02f);
    // Turning round faces her left.
    m_heroine->SetDesiredMovement(-1.0f);
    Step(30);
    EXPECT_FALSE(m_heroine->IsFacingRight());
    EXPECT_LT(m_heroine->GetVelocity().x, 0.0f);
    EXPECT_TRUE(m_heroine->IsOnFloor());
}

TEST_F(CorvaneMoveTest, NineJumpsGiveEightFlapsTheLastThreeWeakAndTheNinthNothing)
{
    Stand();
    // One record per jump: the flap count and state read just after Jump, and the fastest upward
    // speed over the following 18 steps.
    struct SFlap
    {
        int flaps;
        bool flapping;
        float topSpeed;
    };
    std::vector<SFlap> flaps;
    for (int jump = 1; jump <= 9; ++jump)
    {
        m_heroine->Jump();
        // Starting topSpeed at -100 lets any real speed replace it on the first step.
        SFlap record{m_heroine->GetFlaps(), m_heroine->GetCorvaneState() == CCorvane::CORVANE_FLAPPING, -100.0f};
        for (int i = 0; i < 18; ++i)
        {
            Step();
            record.topSpeed = std::max(record.topSpeed, m_heroine->GetVelocity().y);
        }
        flaps.push_back(record);
        // Every jump must come while she is airborne, or the flap counts below would restart.
        ASSERT_FALSE(m_heroine->IsOnFloor()) << "landed after jump " << jump;
    }
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i + 1);
        // Record i holds the count after jump i + 1, so the counts run 1 to 8.
        EXPECT_EQ(flaps[size_t(i)].flaps, i + 1);
        EXPECT_TRUE(flaps[size_t(i)].flapping);
        // Full flaps rise at 7 to 8, weak ones at most 2.
        if (i < 5)
            EXPECT_GT(flaps[size_t(i)].topSpeed, 6.0f);
        else
            EXPECT_LE(flaps[size_t(i)].topSpeed, 2.0f + 1e-3f);
    }
    // The ninth jump leaves the count at 8 and her state is not flapping.
    EXPECT_EQ(flaps[8].flaps, 8);
    EXPECT_FALSE(flaps[8].flapping);
    // Until she lands, jumping does nothing; on the ground she jumps again.
    m_heroine->Jump();
    EXPECT_EQ(m_heroine->GetFlaps(), 8);
    EXPECT_NE(m_heroine->GetCorvaneState(), CCorvane::CORVANE_FLAPPING);
    // She waits up to 600 steps to land. One more step after that, her flaps read 0 again.
    ASSERT_GT(StepUntil([&] { return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DEFAULT; }, 600), 0);
    Step();
    EXPECT_EQ(m_heroine->GetFlaps(), 0);
    m_heroine->Jump();
    EXPECT_EQ(m_heroine->GetFlaps(), 1);
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_FLAPPING);
}

TEST_F(CorvaneMoveTest, AJumpLiftsHerAndSheComesBackDown)
{
    Stand();
    const float ground = m_heroine->GetPosition().y;
    m_heroine->Jump();
    EXPECT_EQ(m_heroine->GetAnimation(), "Saltar");
    float top = ground;
    const int steps = StepUntil(
        [&]
        {
            // The peak is tracked inside the predicate, so every step until landing is sampled.
            top = std::max(top, m_heroine->GetPosition().y);
            return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DEFAULT;
        },
        300);
    ASSERT_GT(steps, 0);
    // A plain jump: 0.1 s of rise to 7, then a pull of 18 down.
    EXPECT_GT(top - ground, 1.2f);
    EXPECT_LT(top - ground, 2.5f);
    Step(10);
    EXPECT_NEAR(m_heroine->GetPosition().y, ground, 0.1f);
}

TEST_F(CorvaneMoveTest, GlideFromFullFatigueLastsAboutThreeSecondsAndLandingRefillsIt)
{
    // Starting 60 units up gives her more than the whole glide before she reaches the floor.
    ASSERT_TRUE(LoadHeroine(0, 60.0f));
    Step();
    m_heroine->SetGlide(true);
    int glidingSteps = 0;
    const int end = StepUntil(
        [&]
        {
            // The bool adds 1 for each step she glides.
            glidingSteps += m_heroine->IsGliding();
            return m_heroine->GetCorvaneState() == CCorvane::CORVANE_FALLING && m_heroine->GetFatigue() <= 0;
        },
        600);
    ASSERT_GT(end, 0);
    const float seconds = float(glidingSteps) * kStep;
    // Full fatigue of 100 spent at 32 per second lasts 3.125 s, allowed to be two steps off.
    EXPECT_NEAR(seconds, 100.0f / 32.0f, 2 * kStep);
    // Gliding holds her fall near -0.75.
    EXPECT_GT(m_heroine->GetPosition().y, 40.0f);
    ASSERT_GT(StepUntil([&] { return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DEFAULT; }, 900), 0);
    Step();
    EXPECT_FLOAT_EQ(m_heroine->GetFatigue(), 100.0f);
}

TEST_F(CorvaneMoveTest, GlideFallSpeedSettlesAtThreeQuartersOfAUnit)
{
    ASSERT_TRUE(LoadHeroine(0, 40.0f));
    Step(30); // falling fast first
    m_heroine->SetGlide(true);
    Step(90);
    ASSERT_TRUE(m_heroine->IsGliding());
    EXPECT_NEAR(m_heroine->GetVelocity().y, -0.75f, 0.1f);
    // The 90 steps of gliding must have drained more than 1.4 s at 32 per second, that is 44.8
    // points.
    EXPECT_LT(m_heroine->GetFatigue(), 100.0f - 1.4f * 32.0f);
    m_heroine->SetGlide(false);
    Step(30);
    EXPECT_FALSE(m_heroine->IsGliding());
    // Without the glide she speeds back up, past -3 within 30 steps.
    EXPECT_LT(m_heroine->GetVelocity().y, -3.0f);
}

TEST_F(CorvaneMoveTest, HardLandingsCostAPointOnlyFromHighEnough)
{
    struct SCase
    {
        float height;
        bool protectedBefore;
        int health;
        bool impact;
    };
    // Height, whether she was hit just before landing, and the health and impact expected after
    // landing. Her health starts at 4.
    const SCase cases[] = {
        {14.2f, false, 3, true},  // 14 units at -12: one point and "Impacto"
        {10.0f, false, 4, false}, // not high enough
        {14.2f, true, 4, false},  // protected from the previous hit
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.height);
        // Each case gets a fresh world, so no heroine or protection carries over from the case
        // before.
        m_world.Shutdown();
        m_world.Init(SWorldServices());
        ASSERT_TRUE(LoadHeroine(0, c.height));
        if (c.protectedBefore)
        {
            // A hit on landing's eve leaves her protected for 2 s.
            Step(60);
            // The hit makes her protected. Setting health back to 4 leaves that protection as the
            // only difference from the first case.
            m_heroine->TakeDamage(1, false, nullptr);
            m_heroine->SetHealth(4);
        }
        ASSERT_GT(StepUntil([&] { return m_heroine->IsOnFloor(); }, 600), 0);
        EXPECT_EQ(m_heroine->GetHealth(), c.health);
        // The impact state and the "Impacto" animation come only with the landing that costs a
        // point.
        EXPECT_EQ(m_heroine->GetCorvaneState() == CCorvane::CORVANE_IMPACTO_SUELO, c.impact);
        EXPECT_EQ(m_heroine->GetAnimation() == "Impacto", c.impact);
        Step(5);
        // Five steps later the impact is over.
        EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEFAULT);
    }
}

TEST_F(CorvaneMoveTest, ABlowersWindGivesHerWingsBackAndKeepsHerFresh)
{
    ASSERT_TRUE(LoadHeroine(0, 80.0f));
    Step();
    // Eight jumps 12 steps apart spend every flap.
    for (int i = 0; i < 8; ++i)
    {
        m_heroine->Jump();
        Step(12);
    }
    ASSERT_EQ(m_heroine->GetFlaps(), 8);
    m_heroine->SetGlide(true);
    // Sixty steps of gliding spend some fatigue, so the wind's refill can be seen.
    Step(60);
    ASSERT_LT(m_heroine->GetFatigue(), 100.0f);
    // Carried by a blower: one flap back every 0.2 s, fatigue full.
    m_heroine->OnWind(true);
    // Stepping just past 0.2 s gives back one flap, so the count goes from 8 to 7.
    Step(int(0.2f / kStep) + 1);
    EXPECT_EQ(m_heroine->GetFlaps(), 7);
    EXPECT_FLOAT_EQ(m_heroine->GetFatigue(), 100.0f);
    // Another 0.6 s returns three more flaps, so the count goes from 7 to 4.
    Step(int(0.6f / kStep));
    EXPECT_EQ(m_heroine->GetFlaps(), 4);
    m_heroine->OnWind(false);
    Step(12);
    // Out of the wind, no flap returns and fatigue drains again.
    EXPECT_EQ(m_heroine->GetFlaps(), 4);
    EXPECT_LT(m_heroine->GetFatigue(), 100.0f);
}

TEST_F(CorvaneMoveTest, AWindAreaCarriesHerInTheAirOnly)
{
    // A box of wind blowing to the right, from the floor up to 30.
    ASSERT_TRUE(LoadHeroine(0, 0.2f, EntityBlock("DEFAULT", "Wind", 0, 15,
                                                 "*AIRE { *AIRETYPE \"BOX\" *FORCE 20.0 *AIRE_ALWAYS_ACTIVE 1 "
                                                 "*SCALE { *X 40.0 *Y 30.0 *Z 10.0 } }")));
    ASSERT_GT(StepUntil([&] { return m_heroine->IsOnFloor(); }, 120), 0);
    Step(10);
    // On the ground nothing pushes her.
    const float x = m_heroine->GetPosition().x;
    Step(60);
    // Standing inside the box for 60 steps moves her less than 0.01.
    EXPECT_NEAR(m_heroine->GetPosition().x, x, 0.01f);
    m_heroine->Jump();
    Step(20);
    // Twenty steps after the jump, the wind has pushed her right.
    EXPECT_GT(m_heroine->GetVelocity().x, 0.5f);
    EXPECT_GT(m_heroine->GetPosition().x, x + 0.1f);
}
