// Wind areas and shooters.

#include "GameTestSupport.h"

#include "game/components/ComponentAire.h"
#include "game/components/ComponentShooter.h"

#include <cmath>

namespace
{
// Shared game fixture with a helper that counts the world's entities of one type.
class ComponentAireShooterTest : public CGameTest
{
  protected:
    size_t CountType(int32_t type) const
    {
        size_t n = 0;
        for (CEntity* e : m_world.GetEntities())
            n += e->GetType() == type ? 1 : 0;
        return n;
    }
};

// A CORVANE entity block named Corvane at the given position, used as the player character.
std::string Player(float x, float y)
{
    return EntityBlock("CORVANE", "Corvane", x, y);
}
} // namespace

TEST_F(ComponentAireShooterTest, RadialWindPushesAtItsRadiusButNotBeyond)
{
    UseProbes();
    // The fan's radius is 3. A distance of exactly 3 still counts and 3.01 does not, and the push
    // points away from the fan, so x = -2.5 gets -1.
    struct SCase
    {
        float x;
        bool pushed;
    } cases[] = {{2.0f, true}, {3.0f, true}, {3.01f, false}, {-2.5f, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Each case builds its own factory and world, so the probe replaces the heroine and her
        // impulse is not consumed by her own update.
        CEntityFactory factory;
        // A passive stand-in for the heroine: the wind's push stays where it lands.
        factory.SetMaker(ENTITY_CORVANE, [](int32_t type) -> CEntity* { return new CProbeEntity(type); });
        CWorld world(&factory);
        world.Init(SWorldServices());
        ASSERT_GT(LoadWorld(world,
                            "*ENTITIES {\n" + Player(c.x, 0) +
                                EntityBlock("DEFAULT", "Fan", 0, 0,
                                            "*RADIUS 3.0 *AIRE { *FORCE 1.0 *AIRE_ALWAYS_ACTIVE 1 }") +
                                "}\n",
                            "Levels/E1/Wind.txt"),
                  0);
        CEntity* player = world.GetPlayerCharacter();
        ASSERT_NE(player, nullptr);
        // After one update, the impulse holds the fan's whole force of 1 along the line from fan
        // to player.
        world.Update(kStep);
        const float push = player->GetImpulse().x;
        if (c.pushed)
            EXPECT_NEAR(push, c.x > 0 ? 1.0f : -1.0f, 1e-5f);
        else
            EXPECT_EQ(push, 0.0f);
        // On the floor nothing pushes.
        player->SetOnFloor(true);
        // The impulse is cleared first, so any value read afterwards comes from the floor-standing
        // update alone.
        player->ClearImpulse();
        world.Update(kStep);
        EXPECT_EQ(player->GetImpulse().x, 0.0f);
    }
}

TEST_F(ComponentAireShooterTest, BoxWindBlowsAlongItsFirstAxisInsideTheBox)
{
    // A box wind of force 2 with a 4-unit scale, rotated a quarter turn about Z, with the player
    // placed at (1, 1).
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + Player(1, 1) +
                        EntityBlock("DEFAULT", "Box", 0, 0,
                                    "*AIRE { *AIRETYPE \"BOX\" *FORCE 2.0 *AIRE_ALWAYS_ACTIVE 1 "
                                    "*SCALE { *X 4.0 *Y 4.0 *Z 4.0 } *ROT { *W 0.7071068 *Z 0.7071068 } }") +
                        "}\n"),
              0);
    auto* aire = ComponentOf<CComponentAire>("Box", COMPONENT_AIRE);
    ASSERT_NE(aire, nullptr);
    CEntity* player = m_world.GetPlayerCharacter();
    Step();
    // Turned a quarter about Z: the first axis points up.
    EXPECT_NEAR(player->GetImpulse().y, 2.0f, 1e-4f);
    EXPECT_NEAR(player->GetImpulse().x, 0.0f, 1e-4f);
    // At (3, 0, 0) the player is outside the box, and velocity and impulse are zeroed before the
    // check.
    player->SetPosition(Math::V3(3, 0, 0), true);
    player->SetVelocity({});
    player->ClearImpulse();
    Step();
    EXPECT_FALSE(aire->IsInWind(*player));
}

TEST_F(ComponentAireShooterTest, GustsRiseBlowFallAndCalmWithTheForceFollowing)
{
    ASSERT_GT(
        LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Fan", 0, 0, "*AIRE { *FORCE 3.0 }") + "}\n"), 0);
    auto* aire = ComponentOf<CComponentAire>("Fan", COMPONENT_AIRE);
    // The sequence of distinct gust phases, starting with the phase present before the first step.
    std::vector<int32_t> gusts{aire->GetGust()};
    float previousForce = 0;
    // 3600 steps gives the gust cycle time to go round more than once.
    for (int i = 0; i < 60 * 60; ++i)
    {
        Step();
        const int32_t gust = aire->GetGust();
        if (gust != gusts.back()) gusts.push_back(gust);
        const float force = aire->GetForce();
        ASSERT_GE(force, 0.0f);
        ASSERT_LE(force, 3.0f);
        // In each phase the force must behave as named: non-decreasing while rising, exactly 3
        // while blowing, non-increasing while falling and 0 while calm. It always stays within [0,
        // 3].
        if (gust == CComponentAire::GUST_RISING)
        {
            ASSERT_GE(force, previousForce);
        }
        if (gust == CComponentAire::GUST_BLOWING)
        {
            ASSERT_EQ(force, 3.0f);
        }
        if (gust == CComponentAire::GUST_FALLING)
        {
            ASSERT_LE(force, previousForce);
        }
        if (gust == CComponentAire::GUST_CALM)
        {
            ASSERT_EQ(force, 0.0f);
        }
        previousForce = force;
    }
    // At least five phase changes must be seen, so the cycle has wrapped at least once.
    ASSERT_GE(gusts.size(), 5u);
    for (size_t i = 0; i < gusts.size(); ++i)
        EXPECT_EQ(gusts[i], int32_t(i % 4)) << i;
}

TEST_F(ComponentAireShooterTest, ShooterFiresEveryPeriodAndShotsUpdateFromTheNextStep)
{
    UseProbes();
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Cannon", 0, 0,
                                    "*SHOOTER { *AIMPLAYER 0 *WAIT_TIME_NEXT_SHOT 0.5 "
                                    "*SHOOT_FROM { *X 1.0 *Y 2.0 } *SHOOT_DIR { *X -1.0 } }") +
                        "}\n"),
              0);
    auto* shooter = ComponentOf<CComponentShooter>("Cannon", COMPONENT_SHOOTER);
    ASSERT_NE(shooter, nullptr);
    std::vector<int> shotSteps;
    for (int i = 1; i <= 120; ++i)
    {
        const int before = shooter->GetShotCount();
        Step();
        // Records the 1-based step on which the shot count rose.
        if (shooter->GetShotCount() != before) shotSteps.push_back(i);
    }
    ASSERT_GE(shotSteps.size(), 3u);
    for (size_t i = 1; i < shotSteps.size(); ++i)
        EXPECT_NEAR(shotSteps[i] - shotSteps[i - 1], 30, 1) << i;
    // Each shot adds exactly one projectile entity, and none has gone within these 120 steps.
    EXPECT_EQ(CountType(ENTITY_PROJECTILE), shotSteps.size());
    // The newest shot starts at the muzzle along the set direction and has
    // not been updated in the step that made it.
    const int before = shooter->GetShotCount();
    CProbeEntity* shot = nullptr;
    for (int i = 0; i < 40 && !shot; ++i)
    {
        Step();
        if (shooter->GetShotCount() != before)
            shot = dynamic_cast<CProbeEntity*>(m_world.GetEntities().back());
    }
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetType(), ENTITY_PROJECTILE);
    // A projectile created during a step is not updated in that same step; its first update comes
    // on the next Step.
    EXPECT_EQ(shot->updates, 0);
    EXPECT_FLOAT_EQ(shot->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(shot->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(shot->GetDirection().x, -1.0f);
    Step();
    EXPECT_EQ(shot->updates, 1);
}

TEST_F(ComponentAireShooterTest, ShootersWithTheSamePeriodFireInStepWhateverTheirActivation)
{
    ASSERT_GT(
        LoadLevel("*ENTITIES {\n" +
                  EntityBlock("DEFAULT", "A", 0, 0, "*SHOOTER { *AIMPLAYER 0 *WAIT_TIME_NEXT_SHOT 2.0 }") +
                  EntityBlock("DEFAULT", "B", 5, 0, "*SHOOTER { *AIMPLAYER 0 *WAIT_TIME_NEXT_SHOT 2.0 }") +
                  "}\n"),
        0);
    auto* a = ComponentOf<CComponentShooter>("A", COMPONENT_SHOOTER);
    auto* b = ComponentOf<CComponentShooter>("B", COMPONENT_SHOOTER);
    // A is activated 37 steps before B, so the two activations are out of step.
    a->Activate();
    Step(37);
    b->Activate();
    std::vector<int> firedA, firedB;
    for (int i = 0; i < 60 * 7; ++i)
    {
        const int countA = a->GetShotCount(), countB = b->GetShotCount();
        Step();
        if (a->GetShotCount() != countA) firedA.push_back(i);
        if (b->GetShotCount() != countB) firedB.push_back(i);
    }
    ASSERT_GE(firedA.size(), 3u);
    // Identical firing steps show that firing follows the shared period, not the moment each
    // shooter was activated.
    EXPECT_EQ(firedA, firedB);
}

TEST_F(ComponentAireShooterTest, BadPeriodsAreHeldToTheMinimumAndAimingAtTheMuzzleKeepsTheDirection)
{
    // A floor keeps the heroine (and the centre of play) at the muzzle.
    ASSERT_GT(LoadLevel("*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 100.0 *Y 2.0 *Z 10.0 } } }\n"
                        "*ENTITIES {\n" + Player(0, 0) +
                        EntityBlock("DEFAULT", "Zero", 0, 0, "*SHOOTER { *WAIT_TIME_NEXT_SHOT 0.0 }") +
                        EntityBlock("DEFAULT", "Negative", 0, 0, "*SHOOTER { *WAIT_TIME_NEXT_SHOT -3.0 }") +
                        EntityBlock("DEFAULT", "Off", 0, 0, "*SHOOTER { *SHOOTER_ENABLED 0 }") + "}\n"),
              0);
    for (const char* name : {"Zero", "Negative"})
    {
        auto* shooter = ComponentOf<CComponentShooter>(name, COMPONENT_SHOOTER);
        // Both a wait of 0 and a negative wait are raised to kMinWaitTime.
        EXPECT_FLOAT_EQ(shooter->GetWaitTime(), CComponentShooter::kMinWaitTime) << name;
    }
    auto* zero = ComponentOf<CComponentShooter>("Zero", COMPONENT_SHOOTER);
    // The player stands on the muzzle: the direction stays the default, never NaN.
    Step(10);
    EXPECT_GT(zero->GetShotCount(), 0);
    // At most one shot per step, even with the shortest wait.
    EXPECT_LE(zero->GetShotCount(), 10);
    // With the player exactly at the muzzle, the aim vector has zero length, so the default (0, 1)
    // direction is kept.
    EXPECT_FLOAT_EQ(zero->GetShootDirection().y, 1.0f);
    auto* off = ComponentOf<CComponentShooter>("Off", COMPONENT_SHOOTER);
    EXPECT_EQ(off->GetShotCount(), 0);
    SWorldEvent enable;
    enable.name = "ENABLE_SHOOTER";
    // ENABLE_SHOOTER is sent only to the entity named Off.
    m_world.SendEvent(enable, {"Off"});
    // One wait period in steps plus one gives exactly one shot after enabling.
    Step(int(off->GetWaitTime() * 60.0f) + 1);
    EXPECT_EQ(off->GetShotCount(), 1);
}

TEST_F(ComponentAireShooterTest, ProjectileNamesParse)
{
    struct SCase
    {
        const char* name;
        int32_t type;
    } cases[] = {{"FIREBALL", 1}, {"HYDRA", 2},  {"FIREBALL_HYDRA", 3}, {"HELIOS", 4}, {"HELIOS_FRAG", 5},
                 {"NUBE", 7},     {"SATIRO", 8}, {"fireball", 0},       {"", 0},       {"NUBES", 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(CComponentShooter::ParseProjectileType(c.name), c.type) << c.name;
}

TEST_F(ComponentAireShooterTest, CloudShotsMoveStraightAlongTheShot)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Cloudy", 0, 0,
                                    "*SHOOTER { *AIMPLAYER 0 *PROJECTILE_TYPE \"NUBE\" *PROJ_SPEED 3.0 "
                                    "*SHOOT_DIR { *X 1.0 *Y 0.0 } }") +
                        "}\n"),
              0);
    auto* shooter = ComponentOf<CComponentShooter>("Cloudy", COMPONENT_SHOOTER);
    // Shoot fires directly, without waiting for the period, and returns the new entity.
    CEntity* cloud = shooter->Shoot();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetType(), ENTITY_NUBE);
    // The cloud moves through a MOVIL component, not as a plain projectile.
    ASSERT_NE(cloud->GetComponent(COMPONENT_MOVIL), nullptr);
    Step(60);
    // At speed 3 for 60 steps (one second), the cloud travels about 3 units along +x and stays at
    // y = 0.
    EXPECT_NEAR(cloud->GetPosition().x, 3.0f, 0.2f);
    EXPECT_NEAR(cloud->GetPosition().y, 0.0f, 1e-4f);
}
