// The heroine's health and what she touches: protection, death while the
// world stands still, restarting at the checkpoint, treasures and the
// mines that hold her.

#include "tests/game/CorvaneTestSupport.h"

#include "game/components/ComponentPhysic.h"
#include "physics/CollisionVolume.h"
#include "physics/CollisionVolumeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Tests the heroine's health and contacts: hits and the protection that follows them, damage that
// is ignored, dying while other entities are frozen, restarting at a checkpoint, treasures counted
// in a bit mask, mines that hold her in grab slots, sand burns and a weight landing on her. Most
// tests call Stand, which loads her at x 0 with extra entity blocks, waits for her to land and
// settles her for five steps; Hazard builds a damaging block at her focus height. Test doubles
// such as CTestHazard, CTestPowerUp, CTestMine, CTestAltar and CProbeEntity count touches,
// updates, activations and explosions, so the tests can check what she did to them.
class CorvaneLifeTest : public CorvaneTestBase
{
  protected:
    // Loads her standing at x = 0 with the extra blocks, and settles her.
    void Stand(const std::string& extra = "")
    {
        ASSERT_TRUE(LoadHeroine(0, 0.2f, extra));
        // Fails the test if she has not landed within 120 steps.
        ASSERT_GT(StepUntil([&] { return m_heroine->IsOnFloor(); }, 120), 0);
        Step(5);
    }
    // A hazard block at her focus height, x units away.
    static std::string Hazard(const std::string& name, float x, int damage)
    {
        // DAMAGE sets how many points a single touch takes away.
        return EntityBlock("PINCHO", name, x, 1.1f, "*RADIUS 0.5 *DAMAGE " + std::to_string(damage));
    }
};
} // namespace

TEST_F(CorvaneLifeTest, ATouchHurtsOnceThenProtectionHoldsForTwoSeconds)
{
    Stand(Hazard("Spike", 0.0f, 1));
    auto* spike = Find<CTestHazard>("Spike");
    ASSERT_NE(spike, nullptr);
    // The spike sits where she stands, so it already hit her during Stand, taking her from 4 to 3
    // and starting her protection.
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    EXPECT_TRUE(m_heroine->IsProtected());
    EXPECT_GE(spike->touches, 1);
    // Touching it on every step costs nothing more while protected.
    Step(4);
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    Step(100);
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    // The spike is touched on each step even though the touches cost nothing.
    EXPECT_GE(spike->touches, 100);
    // Two seconds after the hit the next touch counts.
    Step(30);
    // By now about two seconds have passed since the hit made during Stand, so the next touch
    // takes a point.
    EXPECT_EQ(m_heroine->GetHealth(), 2);
}

TEST_F(CorvaneLifeTest, KillDamageAppliesEvenWhileProtected)
{
    Stand();
    // The first hit takes a point and starts her protection.
    m_heroine->TakeDamage(1, false, nullptr);
    ASSERT_TRUE(m_heroine->IsProtected());
    // Ordinary damage while she is protected is ignored, even with the second argument true.
    m_heroine->TakeDamage(2, true, nullptr);
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    // A death volume takes all her health despite her protection and starts the dying state.
    m_heroine->OnDeathVolume();
    EXPECT_EQ(m_heroine->GetHealth(), 0);
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DYING);
}

TEST_F(CorvaneLifeTest, DamageUnderSceneControlOrWhileDyingIsIgnored)
{
    Stand();
    m_heroine->BeginSequenceControl();
    // While a scene controls her, even 100 points of damage are ignored.
    m_heroine->TakeDamage(100, true, nullptr);
    EXPECT_EQ(m_heroine->GetHealth(), 4);
    m_heroine->EndSequenceControl();
    // Zero damage changes nothing and does not start protection either.
    m_heroine->TakeDamage(0, true, nullptr);
    EXPECT_EQ(m_heroine->GetHealth(), 4);
    EXPECT_FALSE(m_heroine->IsProtected());
    m_heroine->TakeDamage(1, true, nullptr);
    // A real hit puts her in the impact state and takes control away from the player for a short
    // time.
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_IMPACTO_DAMAGE);
    EXPECT_FALSE(m_heroine->IsInControl());
    Step(30);
    // After 30 steps the impact is over and she is back in the default state.
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEFAULT);
}

TEST_F(CorvaneLifeTest, DyingRunsWhileTheWorldIsFrozenAndAnnouncesDeathOnce)
{
    // Entities of the default type become probes that count their updates, to show whether the
    // frozen world still updates them.
    m_factory.SetMaker(ENTITY_DEFAULT, [](int32_t type) -> CEntity* { return new CProbeEntity(type); });
    // The hazard's damage of 5 exceeds her 4 points, so one touch kills her.
    Stand(EntityBlock("DEFAULT", "Bystander", 3, 0.5f) + Hazard("Big", 30.0f, 5));
    auto* bystander = Find<CProbeEntity>("Bystander");
    ASSERT_NE(bystander, nullptr);
    // Walk into the hazard of DAMAGE 5 at health 4.
    m_heroine->SetDesiredMovement(1.0f);
    ASSERT_GT(StepUntil([&] { return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DYING; }, 600), 0);
    EXPECT_EQ(m_heroine->GetHealth(), 0);
    // Dying freezes the other entities at once.
    EXPECT_TRUE(m_world.AreEntitiesFrozen());
    const double diedAt = m_world.GetTime();
    const int bystanderUpdates = bystander->updates;
    const SVector3 where = m_heroine->GetPosition();
    // A scene may step her too while frozen: her clock still runs once per step.
    const int steps = StepUntil(
        [&]
        {
            m_heroine->Update(kStep);
            return m_events.Count("CORVANE_DEATH") > 0;
        },
        200);
    ASSERT_GT(steps, 0);
    const SEventLog::SEntry* death = m_events.Find("CORVANE_DEATH");
    EXPECT_EQ(death->sender, m_heroine->GetId());
    // The death event comes 1.5 seconds after dying began, within two steps, although each step
    // also called her Update directly; her clock counts steps, not calls.
    EXPECT_NEAR(death->time - diedAt, 1.5, 2 * kStep);
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEATH);
    Step(120);
    // The death event is sent once, however long the world keeps stepping.
    EXPECT_EQ(m_events.Count("CORVANE_DEATH"), 1);
    EXPECT_TRUE(m_world.AreEntitiesFrozen());
    // The bystander got no updates during the whole time the world was frozen.
    EXPECT_EQ(bystander->updates, bystanderUpdates);
    // Dead, she does not move; the frozen world does not take her body anywhere.
    EXPECT_NEAR(m_heroine->GetPosition().x, where.x, 0.05f);
    EXPECT_NEAR(m_heroine->GetPosition().y, where.y, 0.05f);
    // Orders do not reach a dead heroine.
    m_heroine->Jump();
    // A jump order is ignored; she stays in the death state.
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEATH);
}

TEST_F(CorvaneLifeTest, RestartPutsBodyAndEntityAtTheCheckpointStill)
{
    Stand(EntityBlock("ALTARFAVOR", "Altar", 6.0f, 0.0f, "*RADIUS 0.5") + Hazard("Big", 20.0f, 5));
    m_heroine->SetDesiredMovement(1.0f);
    ASSERT_GT(StepUntil([&] { return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DYING; }, 600), 0);
    auto* altar = Find<CTestAltar>("Altar");
    ASSERT_NE(altar, nullptr);
    // She walked past the altar on her way to the hazard, which activated it once and made it her
    // checkpoint.
    EXPECT_TRUE(altar->active);
    EXPECT_EQ(altar->activations, 1);
    ASSERT_GT(StepUntil([&] { return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DEATH; }, 200), 0);
    // A scene had taken her over when she died.
    m_heroine->BeginSequenceControl();
    m_heroine->Restart();
    // Restart unfreezes the world and sends one restart event.
    EXPECT_FALSE(m_world.AreEntitiesFrozen());
    EXPECT_EQ(m_events.Count("CORVANE_RESTART"), 1);
    const SVector3 checkpoint = altar->GetPosition();
    EXPECT_NEAR(m_heroine->GetPosition().x, checkpoint.x, 1e-4f);
    EXPECT_NEAR(m_heroine->GetPosition().y, checkpoint.y, 1e-4f);
    EXPECT_NEAR(BodyPosition().x, checkpoint.x, 1e-4f);
    // Her body sits kFocusHeight above the entity position, which Restart sets to the altar's
    // position.
    EXPECT_NEAR(BodyPosition().y, checkpoint.y + CCorvane::kFocusHeight, 1e-4f);
    EXPECT_FLOAT_EQ(Math::Length(BodyVelocity()), 0.0f);
    // Both body and entity come back at rest, so no speed from before her death carries over.
    EXPECT_FLOAT_EQ(Math::Length(m_heroine->GetVelocity()), 0.0f);
    // Health, state, scene control and desired movement are all reset to their starting values.
    EXPECT_EQ(m_heroine->GetHealth(), CCorvane::kMaxHealth);
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEFAULT);
    EXPECT_FALSE(m_heroine->IsUnderSequenceControl());
    EXPECT_FLOAT_EQ(m_heroine->GetDesiredMovement(), 0.0f);
    // She stays there (no speed carried over from where she died) and obeys.
    Step(30);
    EXPECT_NEAR(m_heroine->GetPosition().x, checkpoint.x, 0.05f);
    EXPECT_TRUE(m_heroine->IsOnFloor());
    m_heroine->SetGlide(true);
    EXPECT_TRUE(m_heroine->IsGlideRequested());
    m_heroine->Jump();
    // A jump with glide requested goes straight to flapping, which shows that she obeys input
    // again.
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_FLAPPING);
}

TEST_F(CorvaneLifeTest, PlacingHerMovesTheBodyAndAJumpToANewPlaceStopsHer)
{
    Stand();
    m_heroine->SetDesiredMovement(1.0f);
    Step(60);
    // After a second of running she moves faster than 3 to the right.
    ASSERT_GT(m_heroine->GetVelocity().x, 3.0f);
    m_heroine->SetDesiredMovement(0);
    // A platform carrying her moves her and her body, keeping her speed.
    m_heroine->SetPosition(m_heroine->GetPosition() + Math::V3(0, 0.5f, 0), false);
    EXPECT_NEAR(BodyPosition().y, m_heroine->GetPosition().y + CCorvane::kFocusHeight, 1e-4f);
    EXPECT_GT(m_heroine->GetVelocity().x, 3.0f);
    // A scene placing her elsewhere leaves nothing of her speed.
    m_heroine->SetPosition(Math::V3(50, 3, 0), true);
    EXPECT_NEAR(BodyPosition().x, 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Math::Length(BodyVelocity()), 0.0f);
    EXPECT_FLOAT_EQ(Math::Length(m_heroine->GetVelocity()), 0.0f);
    Step(120);
    // Two seconds later she has not moved from x 50.
    EXPECT_NEAR(m_heroine->GetPosition().x, 50.0f, 0.05f);
}

TEST_F(CorvaneLifeTest, ATreasureIsCountedOnceAndAnnouncedWithItsNumber)
{
    Stand(EntityBlock("POWERUP", "Treasure7", 3.0f, 1.1f, "*RADIUS 0.5"));
    auto* treasure = Find<CTestPowerUp>("Treasure7");
    ASSERT_NE(treasure, nullptr);
    // This double spawns a new entity when touched, to check that spawning during the touch works.
    treasure->spawnOnTouch = true;
    const size_t entitiesBefore = m_world.GetEntities().size();
    m_heroine->SetDesiredMovement(1.0f);
    ASSERT_GT(StepUntil([&] { return treasure->touches > 0; }, 300), 0);
    m_heroine->SetDesiredMovement(0);
    EXPECT_EQ(m_heroine->GetTreasures(), 1);
    // Treasure number 7 sets bit 6 of the mask: number n sets bit n minus 1; the event carries the
    // number itself.
    EXPECT_EQ(m_heroine->GetTreasureMask(), 1u << 6);
    ASSERT_EQ(m_events.Count("TESORO_TAKEN"), 1);
    EXPECT_EQ(m_events.Find("TESORO_TAKEN")->intParam, 7);
    EXPECT_EQ(m_events.Find("TESORO_TAKEN")->sender, m_heroine->GetId());
    // While it rises she goes on touching it: still one treasure, one message;
    // what it spawned joined the world and it left through the removal pass.
    Step(treasure->riseSteps / 2);
    // Her later touches while it rises do not count as new ones.
    EXPECT_EQ(treasure->touches, 1);
    Step(60);
    EXPECT_EQ(m_heroine->GetTreasures(), 1);
    EXPECT_EQ(m_events.Count("TESORO_TAKEN"), 1);
    treasure = nullptr; // deleted by the removal pass
    EXPECT_EQ(m_world.FindEntity("Treasure7", false), nullptr);
    EXPECT_EQ(m_events.Count(kEventRemEntity), 1);
    // One entity spawned and one removed, so the total is back to what it was before.
    EXPECT_EQ(m_world.GetEntities().size(), entitiesBefore);
}

TEST_F(CorvaneLifeTest, AgainAfterRestartTheSameTreasureNumberDoesNotCountTwice)
{
    Stand(EntityBlock("POWERUP", "First", 2.0f, 1.1f, "*RADIUS 0.5") +
          EntityBlock("POWERUP", "Again", -2.0f, 1.1f, "*RADIUS 0.5") +
          EntityBlock("POWERUP", "Silent", 4.0f, 1.1f, "*RADIUS 0.5") +
          EntityBlock("POWERUP", "Heart", -4.0f, 1.1f, "*RADIUS 0.5"));
    for (const char* name : {"First", "Again", "Silent", "Heart"})
        Find<CTestPowerUp>(name)->riseSteps = 1 << 20; // they stay to be looked at
    Find<CTestPowerUp>("Silent")->silent = true;
    Find<CTestPowerUp>("Silent")->number = 8;
    Find<CTestPowerUp>("Heart")->kind = IPickUp::KIND_HEALTH;
    m_heroine->SetDesiredMovement(1.0f);
    // Walking right she takes First at x 2 and Silent (number 8) at x 4, making two treasures.
    ASSERT_GT(StepUntil([&] { return m_heroine->GetTreasures() == 2; }, 300), 0);
    EXPECT_EQ(m_events.Count("TESORO_TAKEN"), 1); // the silent one sends nothing
    // The death volume kills her so that Restart can put her back with her treasures kept.
    m_heroine->OnDeathVolume();
    ASSERT_GT(StepUntil([&] { return m_heroine->GetCorvaneState() == CCorvane::CORVANE_DEATH; }, 200), 0);
    m_heroine->Restart();
    // Walking left she passes Again at x -2 and reaches Heart at x -4.
    m_heroine->SetDesiredMovement(-1.0f);
    ASSERT_GT(StepUntil([&] { return Find<CTestPowerUp>("Heart")->touches > 0; }, 300), 0);
    EXPECT_GT(Find<CTestPowerUp>("Again")->touches, 0);
    // Again has the same number as First, so the count stays at 2 and the mask keeps just bits 6
    // and 7.
    EXPECT_EQ(m_heroine->GetTreasures(), 2);
    EXPECT_EQ(m_heroine->GetTreasureMask(), (1u << 6) | (1u << 7));
    // The heart is a health pick-up, not a treasure: it changes her health but not the count or
    // the mask.
    EXPECT_EQ(m_heroine->GetHealth(), 5);
}

TEST_F(CorvaneLifeTest, GrabSlotsFillInOrderAndReleaseMakesHoldersExplode)
{
    Stand(EntityBlock("MENA", "Mine1", 20, 1) + EntityBlock("MENA", "Mine2", 22, 1) + EntityBlock("MENA", "Mine3", 24, 1));
    CTestMine* mines[] = {Find<CTestMine>("Mine1"), Find<CTestMine>("Mine2"), Find<CTestMine>("Mine3")};
    const float offsets[] = {0.4f, 0.7f, 0.2f};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(mines[i], nullptr);
        // Slots are handed out in order 0, 1, 2, each with its own height offset.
        EXPECT_EQ(m_heroine->ReserveGrabSlot(mines[i]->GetId()), i);
        EXPECT_FLOAT_EQ(m_heroine->GetGrabSlotOffset(i).y, offsets[i]);
    }
    // With all three slots reserved, a fourth request gets -1.
    EXPECT_EQ(m_heroine->ReserveGrabSlot(99), -1);
    EXPECT_EQ(m_heroine->GetFreeGrabSlotCount(), 0);
    // Reserving a slot does not make a holder; only HoldGrabSlot does.
    EXPECT_EQ(m_heroine->GetHolderCount(), 0);
    EXPECT_TRUE(m_heroine->HoldGrabSlot(0, mines[0]->GetId()));
    EXPECT_TRUE(m_heroine->HoldGrabSlot(2, mines[2]->GetId()));
    // Holding a slot that is already held fails.
    EXPECT_FALSE(m_heroine->HoldGrabSlot(2, mines[2]->GetId()));
    EXPECT_EQ(m_heroine->GetHolderCount(), 2);
    // Freeing the reserved but unheld slot 1 leaves one slot free.
    m_heroine->FreeGrabSlot(1);
    EXPECT_EQ(m_heroine->GetFreeGrabSlotCount(), 1);
    // Shaking free: an evasion dash, and the holders go off.
    m_heroine->Evade();
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_EVASION);
    EXPECT_EQ(m_heroine->GetHolderCount(), 0);
    EXPECT_EQ(mines[0]->explosions, 1);
    EXPECT_EQ(mines[1]->explosions, 0);
    // The evasion makes the two actual holders explode and releases them; the mine that only
    // reserved a slot and then freed it does not explode.
    EXPECT_EQ(mines[2]->explosions, 1);
    Step(60);
    // The evasion lasts less than 60 steps.
    EXPECT_NE(m_heroine->GetCorvaneState(), CCorvane::CORVANE_EVASION);
}

TEST_F(CorvaneLifeTest, HeldForThreeSecondsCostsAPointAndFreesHer)
{
    Stand(EntityBlock("MENA", "Mine", 20, 1));
    CTestMine* mine = Find<CTestMine>("Mine");
    ASSERT_TRUE(m_heroine->HoldGrabSlot(m_heroine->ReserveGrabSlot(mine->GetId()), mine->GetId()));
    Step(170);
    // At step 170, just short of three seconds, she still has her 4 points and is shaking.
    EXPECT_EQ(m_heroine->GetHealth(), 4);
    EXPECT_EQ(m_heroine->GetAnimation(), "Sacudir");
    Step(20);
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    EXPECT_EQ(m_heroine->GetHolderCount(), 0);
    // By step 190, past three seconds, she has lost a point, the holder is gone and it exploded
    // once.
    EXPECT_EQ(mine->explosions, 1);
}

TEST_F(CorvaneLifeTest, HeldByThreeHerFlapsRiseAtMostTwoPointEight)
{
    Stand(EntityBlock("MENA", "Mine1", 20, 1) + EntityBlock("MENA", "Mine2", 22, 1) + EntityBlock("MENA", "Mine3", 24, 1));
    for (const char* name : {"Mine1", "Mine2", "Mine3"})
    {
        const int32_t id = m_world.FindEntity(name, false)->GetId();
        // Reserves a slot and holds it for each of the three mines.
        ASSERT_TRUE(m_heroine->HoldGrabSlot(m_heroine->ReserveGrabSlot(id), id));
    }
    float top = -100;
    // Six jumps, 20 steps apart, record her highest upward speed.
    for (int jump = 0; jump < 6; ++jump)
    {
        m_heroine->Jump();
        for (int i = 0; i < 20; ++i)
        {
            Step();
            top = std::max(top, m_heroine->GetVelocity().y);
        }
    }
    EXPECT_GT(top, 2.0f);
    // The cap is 0.4 × 7.0 = 2.8; the extra 1e-3 allows for float rounding.
    EXPECT_LE(top, 0.4f * 7.0f + 1e-3f);
    // Flapping does not free her from the three holders.
    EXPECT_EQ(m_heroine->GetHolderCount(), 3);
}

TEST_F(CorvaneLifeTest, RestartFarAwayBringsTheGroundThereIntoTheWorldAtOnce)
{
    const std::string ledge = "*VOLUMES { { *POS { *X 1500.0 *Y -1.0 } *SCALE { *X 10.0 *Y 2.0 *Z 10.0 } } }\n";
    ASSERT_GT(LoadLevel(ledge + "*ENTITIES {\n" + EntityBlock("CORVANE", "Corvane", 0, 0.2f) + "}\n"), 0);
    // This level is loaded directly rather than through Stand, so the heroine is fetched from the
    // world's player character.
    m_heroine = dynamic_cast<CCorvane*>(m_world.GetPlayerCharacter());
    ASSERT_NE(m_heroine, nullptr);
    Step(60);
    Physics::CCollisionVolumeManager* volumes = m_world.GetCollisionVolumes();
    ASSERT_EQ(m_world.GetVolumes().size(), 1u);
    auto* far = dynamic_cast<Physics::CCollisionVolumeBox*>(volumes->GetVolume(m_world.GetVolumes()[0].id));
    ASSERT_NE(far, nullptr);
    // The ledge at x 1500 is far from where she stands and has not been added to the world after
    // 60 steps.
    EXPECT_FALSE(far->IsInWorld());
    m_heroine->SetCheckpoint(Math::V3(1500, 0.2f, 0));
    m_heroine->Restart();
    // Restart adds the ground near the checkpoint to the world at once, so she lands on it instead
    // of falling through.
    EXPECT_TRUE(far->IsInWorld());
    Step(30);
    EXPECT_TRUE(m_heroine->IsOnFloor());
    EXPECT_NEAR(m_heroine->GetPosition().y, 0.0f, 0.2f);
}

TEST_F(CorvaneLifeTest, SandBurnsThrowHerUpOnceAndHurtOnce)
{
    Stand();
    m_heroine->OnSandVolume();
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_HERIDO_ARENAS);
    // The burn takes a point, from 4 to 3, and takes control away from the player.
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    EXPECT_FALSE(m_heroine->IsInControl());
    // Burnt already: the sand does nothing more.
    m_heroine->OnSandVolume();
    EXPECT_EQ(m_heroine->GetHealth(), 3);
    const float ground = m_heroine->GetPosition().y;
    Step(30);
    // Thirty steps later she has been thrown more than 2 units above the ground.
    EXPECT_GT(m_heroine->GetPosition().y, ground + 2.0f);
    Step(20);
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_FLY);
    // After the throw she is flying with no flaps used.
    EXPECT_EQ(m_heroine->GetFlaps(), 0);
    // Burnt again while protected: thrown up, no point lost.
    m_heroine->OnSandVolume();
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_HERIDO_ARENAS);
    // While protected, a new burn still throws her up but takes no point.
    EXPECT_EQ(m_heroine->GetHealth(), 3);
}

TEST_F(CorvaneLifeTest, AWeightOnHerWhileSheStandsCrushesHer)
{
    Stand();
    SWorldEvent top;
    top.name = "IMPACT_TOP";
    top.senderId = 0;
    top.intParam = 1;
    // In the air it does not count.
    m_heroine->SetOnFloor(false);
    m_heroine->OnWorldEvent(top);
    EXPECT_EQ(m_heroine->GetHealth(), 4);
    m_heroine->SetOnFloor(true);
    m_heroine->OnWorldEvent(top);
    // On the floor, the weight kills her outright.
    EXPECT_EQ(m_heroine->GetHealth(), 0);
    EXPECT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DYING);
}

TEST_F(CorvaneLifeTest, StateNamesAndTheDebugText)
{
    // State 12 has an empty name, and 15 and -1 fall outside the table, so they get the error
    // text.
    const std::pair<int32_t, const char*> names[] = {{0, "CORVANE_NONE"},   {1, "CORVANE_DEFAULT"},
                                                     {12, ""},              {13, "CORVANE_DYING"},
                                                     {14, "CORVANE_DEATH"}, {15, "xx ERROR xx"},
                                                     {-1, "xx ERROR xx"}};
    for (auto [state, name] : names)
        EXPECT_STREQ(CCorvane::GetCorvaneStateName(state), name) << state;
    Stand();
    std::string text;
    m_heroine->DebugPrint(text);
    // The debug text shows fatigue, flap count and treasures on one line, followed by her state
    // and an object count.
    EXPECT_NE(text.find("FATIGA: 100.00 - Aleteos: 0 - TESOROS: 0 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("CorvaneState: CORVANE_DEFAULT"), std::string::npos) << text;
    EXPECT_NE(text.find("NUM OBJ: "), std::string::npos) << text;
}
