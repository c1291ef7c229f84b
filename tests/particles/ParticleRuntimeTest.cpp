// Emitter instances: sub-steps, emission, delays and lives, death emitters,
// pools, attachment and determinism, without an engine.
#include "tests/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Engine;
using namespace ParticleTest;

namespace
{
// Each test gets a fresh manager and keeps every definition it builds in m_definitions until the
// test ends, because instances are created from the raw pointer of a definition that the vector
// owns.
class ParticleRuntime : public ::testing::Test
{
  protected:
    // A failed Init is fatal here, so gtest skips the test body instead of running emitters
    // against a manager that is not ready.
    void SetUp() override { ASSERT_TRUE(m_manager.Init()); }

    // Instance of a definition kept alive by the fixture.
    CBaseEmitterInst* Make(const std::string& text)
    {
        // The result is stored even when Build returns null, which ties each definition's lifetime
        // to the fixture.
        m_definitions.push_back(Build(text, &m_manager));
        // This check is not fatal: the failing text is printed and Make goes on to return null
        // instead of an instance.
        EXPECT_NE(m_definitions.back(), nullptr) << text;
        return m_definitions.back() ? CBaseEmitterInst::Create(m_definitions.back().get(), &m_manager) : nullptr;
    }

    CParticleSystemManager m_manager{nullptr};
    // Declared after the manager, so the definitions are destroyed before it. The tests' SInstance
    // locals are released earlier still, at the end of each test body.
    std::vector<std::unique_ptr<CBaseEmitter>> m_definitions;
};

TEST_F(ParticleRuntime, AFrameOfAQuarterSecondRunsThreeSubSteps)
{
    // A particle life of 10 s outlives the frame, so nothing dies and the live count equals every
    // particle emitted: 100 per second for 0.25 s gives 25.
    SInstance e(Make(OneEmitter("*EMIT_RATE 100 *MAX_PARTICLES 1000 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 10 } } }")));
    e->Update(0.25f, STransform());
    // Elapsed grows by the whole frame, not just by the first sub-step.
    EXPECT_FLOAT_EQ(e->GetElapsed(), 0.25f);
    // 100 per second over 0.1 + 0.1 + 0.05 s; each step's newest particle is
    // born at the step's end, so the ages tell the steps apart.
    const SParticle* ps = e.Single()->GetParticles();
    ASSERT_EQ(e.Single()->GetLiveCount(), 25u);
    std::vector<float> ages;
    for (uint32_t i = 0; i < 25; ++i)
        ages.push_back(ps[i].age);
    // First step's first particle: age 0.1 at birth, plus the two later steps.
    EXPECT_NEAR(*std::max_element(ages.begin(), ages.end()), 0.1f + 0.1f + 0.05f, 1e-5f);
}

// At 10 per second one particle is due every 0.1 s, which is every second 0.05 s frame.
TEST_F(ParticleRuntime, RateTenAtTwentiethsEmitsEveryOtherFrame)
{
    SInstance e(Make(OneEmitter("*EMIT_RATE 10")));
    std::vector<uint32_t> counts;
    for (int frame = 0; frame < 6; ++frame)
    {
        e->Update(0.05f, STransform());
        counts.push_back(e.Single()->GetLiveCount());
    }
    // Traced by elapsed time: 0.05 gives 0, 0.10 gives 1, 0.15 still 1, 0.20 gives 2, 0.25 still
    // 2, 0.30 gives 3.
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3}));
}

// Going by the expectation below, a rate of -5 is a 5 percent chance of one particle per step. The
// fixed seed makes the run repeatable.
TEST_F(ParticleRuntime, NegativeRateIsAChancePerStep)
{
    SetParticleSeed(1234);
    // A life of 10000 s is far beyond the 2000 s simulated (20000 steps of 0.1 s), and the pool
    // holds 10000, so every particle emitted is still alive at the end.
    SInstance e(Make(OneEmitter("*EMIT_RATE -5 *MAX_PARTICLES 10000 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 10000 } } }")));
    const int steps = 20000;
    for (int i = 0; i < steps; ++i)
        e->Update(0.1f, STransform());
    double share = double(e.Single()->GetLiveCount()) / steps;
    // About 1000 particles are expected. The standard deviation is sqrt(20000 × 0.05 × 0.95) ≈ 31,
    // so the allowed 0.006 (120 particles) is close to four deviations.
    EXPECT_NEAR(share, 0.05, 0.006);
}

// At 0.1 s per update, nothing has been emitted after 1.0 s, the emitter is active at 1.9 s, and
// it is stopped at 2.1 s. So the 2 s life counts from the start, delay included, not from the end
// of the delay.
TEST_F(ParticleRuntime, DelayLifeAndDeathEmitter)
{
    SInstance e(Make(OneEmitter(
        "*EMIT_RATE 10 *DELAY 1 *LIFE 2 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 0.25 } } } "
        "*ON_DEATH_EMITTER { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *EMIT_RATE 20 "
        "*INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 5 } } } } } }")));
    // The same transform goes to every update, so the death emitter starts where the parent was on
    // its last step.
    STransform at;
    at.position = V3(3, 4, 0);
    auto* single = e.Single();
    for (int i = 0; i < 10; ++i)
        e->Update(0.1f, at);
    EXPECT_EQ(single->GetLiveCount(), 0u); // nothing before the delay
    EXPECT_FALSE(single->IsDeathRunning());
    for (int i = 0; i < 9; ++i)
        e->Update(0.1f, at);
    EXPECT_GT(single->GetLiveCount(), 0u); // emitting in the second second
    EXPECT_EQ(e->GetState(), EMITTER_ACTIVE);
    for (int i = 0; i < 2; ++i)
        e->Update(0.1f, at);
    EXPECT_EQ(e->GetState(), EMITTER_STOPPED); // life over
    ASSERT_TRUE(single->IsDeathRunning());
    for (int i = 0; i < 5; ++i)
        e->Update(0.1f, at);
    // The cast holds because the ON_DEATH_EMITTER block declares one PARTICLES emitter.
    auto* death = static_cast<CSingleEmitterInst*>(single->GetDeathEmitter());
    // 0.5 s after the death at rate 20, the death emitter has emitted, and its 5 s particle life
    // keeps those particles alive.
    ASSERT_GT(death->GetLiveCount(), 0u);
    EXPECT_EQ(death->GetParticles()[0].position.x, 3.0f); // where the emitter died
    EXPECT_EQ(death->GetParticles()[0].position.y, 4.0f);
    // The parent is stopped, but the death emitter's live particles still count.
    EXPECT_TRUE(e->HasAnything());
}

// Rate 1000 over the first 0.1 s asks for exactly the 100 the pool holds. Each later 0.05 s frame
// asks for 50 more, which can only take slots freed by particles whose jittered life has ended.
TEST_F(ParticleRuntime, AFullPoolSpawnsNothingUntilOneDies)
{
    SInstance e(Make(OneEmitter("*EMIT_RATE 1000 *MAX_PARTICLES 100 "
                                "*INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 0.5 *LIFE_JITTER 0.4 } } }")));
    e->Update(0.1f, STransform());
    ASSERT_EQ(e.Single()->GetLiveCount(), 100u);
    const void* block = e.Single()->GetParticles();
    for (int i = 0; i < 30; ++i)
    {
        e->Update(0.05f, STransform());
        EXPECT_LE(e.Single()->GetLiveCount(), 100u);
        EXPECT_TRUE(e.Single()->GetPool().Validate());
    }
    // Spawning into a full pool neither grows nor moves the particle block.
    EXPECT_EQ(e.Single()->GetParticles(), block); // never reallocated
    EXPECT_EQ(e.Single()->GetPool().GetCapacity(), 100u);
}

// Both emitters hold at most one particle: the first 0.1 s update emits it and the second finds
// the pool full.
TEST_F(ParticleRuntime, AttachedParticlesFollowTheEmitter)
{
    const char* keys = "*EMIT_RATE 10 *MAX_PARTICLES 1 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 10 } } }";
    SInstance attached(Make(OneEmitter(std::string(keys) + " *ATTACHED_PARTICLES 1")));
    SInstance loose(Make(OneEmitter(keys)));
    STransform t;
    for (int i = 0; i < 2; ++i)
    {
        attached->Update(0.1f, t);
        loose->Update(0.1f, t);
    }
    ASSERT_EQ(attached.Single()->GetLiveCount(), 1u);
    ASSERT_EQ(loose.Single()->GetLiveCount(), 1u);
    // Only the transform changes. The attached particle's world position follows to x 5, and the
    // loose one stays where it was born.
    t.position = V3(5, 0, 0);
    attached->Update(0.1f, t);
    loose->Update(0.1f, t);
    EXPECT_FLOAT_EQ(attached.Single()->GetParticles()[0].worldPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(loose.Single()->GetParticles()[0].worldPosition.x, 0.0f);
}

// The values are extreme on purpose: a friction of 1e30, a start speed of 1e30 and a particle life
// of 0.
TEST_F(ParticleRuntime, PausedAndZeroStepsChangeNothingAndBadStepsAreHarmless)
{
    SInstance e(Make(OneEmitter("*EMIT_RATE 10 *MODIFIERS { { *NAME \"UPDATE_POS\" *PARAMS { *FRICTION 1.0e30 } } "
                                "{ *NAME \"FADE_OFF\" } } *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { "
                                "*START_VELOCITY_X 1.0e30 *LIFE 0 } } }")));
    for (int i = 0; i < 10; ++i)
        e->Update(0.1f, STransform());
    // A paused instance must leave its particles byte for byte as they were.
    e->SetState(EMITTER_PAUSED);
    std::vector<SParticle> before(e.Single()->GetParticles(), e.Single()->GetParticles() + e.Single()->GetLiveCount());
    e->Update(0.1f, STransform());
    ASSERT_EQ(e.Single()->GetLiveCount(), before.size());
    EXPECT_EQ(std::memcmp(before.data(), e.Single()->GetParticles(), before.size() * sizeof(SParticle)), 0);
    e->SetState(EMITTER_ACTIVE);
    // Then come a zero, a NaN, a negative and a huge step in turn. Afterwards every live
    // particle's checked fields must still be finite.
    e->Update(0.0f, STransform());
    e->Update(std::nanf(""), STransform());
    e->Update(-1.0f, STransform());
    e->Update(1e30f, STransform()); // cut short: returns promptly
    for (uint32_t i = 0; i < e.Single()->GetLiveCount(); ++i)
    {
        const SParticle& p = e.Single()->GetParticles()[i];
        for (float v : {p.position.x, p.position.y, p.position.z, p.size.x, p.worldPosition.x, p.velocity.x})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(ParticleRuntime, ASeededRunGivesTheSameParticlesTwice)
{
    const std::string text = OneEmitter(
        "*EMIT_RATE 40 *MAX_PARTICLES 200 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *START_VELOCITY_Y 2 "
        "*VELOCITY_JITTER_X 1 *LIFE 1 *LIFE_JITTER 0.5 } } { *NAME \"SPHERE\" *PARAMS { *SMALL_RADIUS 0.5 "
        "*BIG_RADIUS 1 } } { *NAME \"RANDOM_COLOR\" } } *MODIFIERS { { *NAME \"UPDATE_POS\" *PARAMS { "
        "*GLOBAL_ACCELERATION_Y -3 } } { *NAME \"ROTATION\" *PARAMS { *ANGULAR_VEL_JITTER_Z 2 } } "
        "{ *NAME \"SNOW\" } { *NAME \"FADE_OFF\" } }");
    // Each call reseeds, builds a new definition through Make and runs 90 steps of 1/60 s (1.5 s
    // in all), with the emitter swaying along x by sin(0.1 i).
    auto run = [&]
    {
        SetParticleSeed(99);
        SInstance e(Make(text));
        STransform t;
        for (int i = 0; i < 90; ++i)
        {
            t.position = V3(std::sin(i * 0.1f), 0, 0);
            e->Update(1.0f / 60, t);
        }
        // The copy is made before the SInstance is released at the end of the lambda.
        return std::vector<SParticle>(e.Single()->GetParticles(),
                                      e.Single()->GetParticles() + e.Single()->GetLiveCount());
    };
    std::vector<SParticle> a = run(), b = run();
    // Requiring more than 20 live particles keeps the byte comparison from passing on near-empty
    // vectors.
    ASSERT_GT(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(SParticle)), 0);
}

// The outer EMITTERS emitter holds up to 3 particles with a 0.3 s life. Each of them carries a
// PARTICLES sub-emitter at rate 20 whose particles live 1 s.
TEST_F(ParticleRuntime, EmittersEmitSubEmittersThatWaitForTheirParticles)
{
    SInstance e(Make("*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"EMITTERS\" *EMIT_RATE 10 *MAX_PARTICLES 3 "
                     "*INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 0.3 } } } "
                     "*EMITTER_ARQUETYPE { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" "
                     "*EMIT_RATE 20 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 1 } } } } } } } } }"));
    for (int i = 0; i < 4; ++i)
        e->Update(0.1f, STransform());
    auto* outer = e.Single();
    ASSERT_GT(outer->GetLiveCount(), 0u);
    // After 0.4 s the total counts the outer particles plus the sub-emitters' own particles.
    EXPECT_GT(e->GetParticleCount(), outer->GetLiveCount()); // the sub-emitters' particles count too
    // Stop emitting: the outer particles outlive their 0.3 s while their
    // sub-emitters still have particles, then everything runs out.
    e->SetState(EMITTER_STOPPED);
    // 0.5 s is past the outer particles' 0.3 s life.
    e->Update(0.5f, STransform());
    EXPECT_GT(outer->GetLiveCount(), 0u);
    // The loop is bounded at 3 s, so a leak fails the test instead of looping forever. The
    // sub-particles' 1 s life ends well within that bound.
    for (int i = 0; i < 30 && e->HasAnything(); ++i)
        e->Update(0.1f, STransform());
    EXPECT_FALSE(e->HasAnything());
    EXPECT_EQ(e->GetParticleCount(), 0u);
}

// RELATIVE_POS_X sits in the group's EMITTERS block, so it offsets both children. The second child
// adds its own RELATIVE_POS_Y.
TEST_F(ParticleRuntime, GroupsRunTheirChildrenSideBySide)
{
    SInstance e(Make("*PARTICLE_SYSTEM { *EMITTERS { *RELATIVE_POS_X 1 "
                     "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *EMIT_RATE 10 *LIFE 0.5 } "
                     "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"TRAIL\" *EMIT_RATE 20 *LIFE 0.5 *RELATIVE_POS_Y 2 } } }"));
    ASSERT_EQ(e->GetKind(), EMITTER_GROUP);
    e->Update(0.1f, STransform());
    // The cast is guarded by the kind check above.
    auto* group = static_cast<CEmittersGroupInst*>(e.inst);
    ASSERT_EQ(group->GetChildren().size(), 2u);
    // After one 0.1 s update the rate-10 child has 1 particle and the rate-20 child has 2.
    EXPECT_EQ(group->GetChildren()[0]->GetParticleCount(), 1u);
    EXPECT_EQ(group->GetChildren()[1]->GetParticleCount(), 2u);
    // The x of 1 comes from the group and the y of 2 from the child itself.
    EXPECT_FLOAT_EQ(group->GetChildren()[1]->GetCurrentTransform().position.x, 1.0f);
    EXPECT_FLOAT_EQ(group->GetChildren()[1]->GetCurrentTransform().position.y, 2.0f);
    // 2.1 s in all is well past both children's 0.5 s emitter life, after which the group must be
    // stopped and hold nothing.
    for (int i = 0; i < 20; ++i)
        e->Update(0.1f, STransform());
    EXPECT_EQ(e->GetState(), EMITTER_STOPPED);
    EXPECT_FALSE(e->HasAnything());
}
} // namespace
