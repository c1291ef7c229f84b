// Movable blocks and the lock stones that take them.

#include "game/components/ComponentArrastrable.h"
#include "game/components/ComponentPhysic.h"
#include "game/props/Bloque.h"
#include "game/props/PiedraCerradura.h"
#include "game/props/Puerta.h"
#include "tests/game/props/PropsTestSupport.h"

namespace
{
// Floor volume for the tests that let blocks settle or land; the others are loaded without one.
const char* kFloor = "*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 1000.0 *Y 2.0 *Z 10.0 } } }\n";

class BloqueTest : public CPropsTest
{
  protected:
    // Returned by reference, so the tests read and move the live body of the named block.
    Physics::CPhysicBody& Body(const char* name)
    {
        auto* physic = ComponentOf<CComponentPhysic>(name, COMPONENT_PHYSIC);
        EXPECT_NE(physic, nullptr);
        return physic->GetBody();
    }
    // A block and its body must agree: the body sits at the entity position within 1e-4 on each
    // axis and has no linear velocity at all.
    void ExpectBodyAtBlock(const char* name)
    {
        const SVector3 body = Body(name).GetPosition();
        const SVector3 entity = Get<CBloque>(name)->GetPosition();
        EXPECT_NEAR(body.x, entity.x, 1e-4f) << name;
        EXPECT_NEAR(body.y, entity.y, 1e-4f) << name;
        EXPECT_NEAR(body.z, entity.z, 1e-4f) << name;
        EXPECT_EQ(Math::Length(Body(name).GetLinearVelocity()), 0.0f) << name;
    }
    // Broadcast to every entity, the same way a level restart reaches blocks, lock stones and
    // gates.
    void Restart()
    {
        SWorldEvent restart;
        restart.name = "CORVANE_RESTART";
        m_world.BroadcastEvent(restart);
    }
};
} // namespace

TEST_F(BloqueTest, LockStoneTakesOnlyTheBlockWithItsId)
{
    // Lock wants id 2 and opens Gate, Lock3 also wants 2, Lock0 has no id. Match (id 2) sits 0.5
    // above Lock, Far (id 2) is 4 above it, Other (id 3) sits on Lock3, None on Lock0. Only Match
    // is taken, so a block needs both the matching id and to be close.
    LoadProps(EntityBlock("PIEDRA_CERRADURA", "Lock", 0, 20, "*BLOCKID 2 " + TargetsBlock({"Gate"})) +
              EntityBlock("PIEDRA_CERRADURA", "Lock3", 10, 20, "*BLOCKID 2") +
              EntityBlock("PIEDRA_CERRADURA", "Lock0", 20, 20, "") +
              EntityBlock("BLOQUE", "Match", 0, 20.5f, "*BLOCKID 2") +
              EntityBlock("BLOQUE", "Far", 0, 24, "*BLOCKID 2") +
              EntityBlock("BLOQUE", "Other", 10, 20.5f, "*BLOCKID 3") +
              EntityBlock("BLOQUE", "None", 20, 20.5f, "") + EntityBlock("PUERTA", "Gate", -10, 0, "*LOCKS 1"));
    Step();
    struct SCase
    {
        const char* block;
        bool locked;
    } const cases[] = {{"Match", true}, {"Far", false}, {"Other", false}, {"None", false}};
    for (const SCase& c : cases)
        EXPECT_EQ(Get<CBloque>(c.block)->IsLocked(), c.locked) << c.block;
    // 1 once the stone has taken a block that is still moving in, 0 with no block; the seated
    // value 2 shows up in the next test.
    EXPECT_EQ(Get<CPiedraCerradura>("Lock")->GetLockState(), 1);
    EXPECT_EQ(Get<CPiedraCerradura>("Lock3")->GetLockState(), 0);
    EXPECT_EQ(Get<CPiedraCerradura>("Lock0")->GetLockState(), 0);
    // The taken block leaves the physics world and can no longer be grabbed; an untaken block
    // stays usable.
    EXPECT_TRUE(Body("Match").IsRemovedFromWorld());
    EXPECT_FALSE(Get<CBloque>("Match")->CanPlayerInteract());
    EXPECT_TRUE(Get<CBloque>("Other")->CanPlayerInteract());
}

TEST_F(BloqueTest, LockedBlockIsPulledInWithItsBodyAndSeated)
{
    // The targets also name an entity that does not exist, which must not stop the unlock from
    // reaching Gate.
    LoadProps(EntityBlock("PIEDRA_CERRADURA", "Lock", 0, 20, "*BLOCKID 7 " + TargetsBlock({"Gate", "Nobody"})) +
              EntityBlock("BLOQUE", "Block", 0.8f, 20.5f, "*BLOCKID 7") +
              EntityBlock("PUERTA", "Gate", -10, 0, "*LOCKS 1"));
    Step();
    ASSERT_TRUE(Get<CBloque>("Block")->IsLocked());
    // Each step closes a quarter of the remaining distance to the stone at (0,20,0): a gap of 0.4
    // becomes 0.3, then 0.225.
    float gap = Math::Length(Get<CBloque>("Block")->GetPosition() - Math::V3(0, 20, 0));
    for (int i = 0; i < 20; ++i)
    {
        Step();
        const float now = Math::Length(Get<CBloque>("Block")->GetPosition() - Math::V3(0, 20, 0));
        EXPECT_NEAR(now, gap * 0.75f, 1e-3f);
        gap = now;
        // The body is carried along with the entity every step, not left where the block was when
        // it locked.
        ExpectBodyAtBlock("Block");
    }
    // Gate keeps its lock while the block travels; it is only unlocked once the stone seats the
    // block.
    EXPECT_EQ(Get<CPuerta>("Gate")->GetLocks(), 1);
    // After 62 steps in all the stone reports 2 and the block rests at its seat, 0.9 above the
    // stone and moved in depth; these exact coordinates are what is pinned.
    Step(41);
    EXPECT_EQ(Get<CPiedraCerradura>("Lock")->GetLockState(), 2);
    const SVector3 seat = Get<CBloque>("Block")->GetPosition();
    EXPECT_NEAR(seat.x, 0.0f, 1e-4f);
    EXPECT_NEAR(seat.y, 20.9f, 1e-4f);
    EXPECT_NEAR(seat.z, 6.263f, 1e-4f);
    ExpectBodyAtBlock("Block");
    EXPECT_EQ(Get<CPuerta>("Gate")->GetLocks(), 0);
    // It stays there: out of the physics world even when woken again, and
    // a restart does not pull it out.
    Get<CBloque>("Block")->Activate();
    // A restart right after a wake-up; 120 more steps check that neither brings the body back nor
    // lets the block drop.
    Restart();
    Step(120);
    EXPECT_TRUE(Body("Block").IsRemovedFromWorld());
    EXPECT_NEAR(Get<CBloque>("Block")->GetPosition().y, 20.9f, 1e-4f);
    EXPECT_EQ(Get<CPuerta>("Gate")->GetLocks(), 0);
}

TEST_F(BloqueTest, LockStoneWhoseBlockIsDeletedLooksAgain)
{
    LoadProps(EntityBlock("PIEDRA_CERRADURA", "Lock", 0, 20, "*BLOCKID 7") +
              EntityBlock("BLOQUE", "Block", 0, 20.5f, "*BLOCKID 7"));
    Step();
    ASSERT_EQ(Get<CPiedraCerradura>("Lock")->GetLockState(), 1);
    // Marking only queues the removal; two steps let the world drop the entity and the stone
    // notice, going back to 0 so it could take another block.
    Get<CBloque>("Block")->SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    Step(2);
    EXPECT_EQ(m_world.FindEntity("Block", false), nullptr);
    EXPECT_EQ(Get<CPiedraCerradura>("Lock")->GetLockState(), 0);
}

TEST_F(BloqueTest, RestartBringsItBackOnlyWithRestoreOnDeath)
{
    // Back keeps the default restore-on-death, Stays turns it off. Both settle on the floor, then
    // are moved 3 right and 4 up with a velocity given.
    LoadProps(EntityBlock("BLOQUE", "Back", 0, 5, "") + EntityBlock("BLOQUE", "Stays", 6, 5, "*RESTORE_ON_DEATH 0"),
              0, 0, kFloor);
    Step(90);
    for (const char* name : {"Back", "Stays"})
    {
        Get<CBloque>(name)->Teleport(Get<CBloque>(name)->GetPosition() + Math::V3(3, 4, 0));
        Body(name).SetLinearVelocity(Math::V3(2, 1, 0), {});
    }
    // Restart puts Back exactly at its load point (0,5), stopped and still in the world; Stays
    // keeps its x of about 6 + 3 = 9.
    Restart();
    const SVector3 back = Get<CBloque>("Back")->GetPosition();
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 5.0f);
    ExpectBodyAtBlock("Back");
    EXPECT_FALSE(Body("Back").IsRemovedFromWorld());
    EXPECT_NEAR(Get<CBloque>("Stays")->GetPosition().x, 9.0f, 1e-3f);
}

TEST_F(BloqueTest, ShootableStoneBreaksAndComesBackToItsPlace)
{
    // Both can be shot; Hard turns breaking off, so a hit of 2 leaves it whole.
    LoadProps(EntityBlock("BLOQUE", "Target", 0, 1, "*CAN_SHOT 1") +
              EntityBlock("BLOQUE", "Hard", 4, 1, "*CAN_SHOT 1 *CAN_BREAK 0"),
              0, 0, kFloor);
    CBloque* target = Get<CBloque>("Target");
    EXPECT_FALSE(target->CanPlayerInteract());
    EXPECT_TRUE(target->IsShootTarget());
    Step(30);
    // Moved away before the hit so that coming back to its load point (0,1) can be seen after the
    // break.
    target->Teleport(Math::V3(2, 3, 0));
    target->OnHit(2);
    EXPECT_TRUE(target->IsBroken());
    EXPECT_TRUE(Body("Target").IsRemovedFromWorld());
    target->Activate(); // woken while broken: its body stays out
    EXPECT_TRUE(Body("Target").IsRemovedFromWorld());
    Step(2); // without a model the explosion is over at once
    EXPECT_FALSE(target->IsBroken());
    EXPECT_FALSE(Body("Target").IsRemovedFromWorld());
    EXPECT_NEAR(target->GetPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(target->GetPosition().y, 1.0f, 0.05f);
    Get<CBloque>("Hard")->OnHit(2);
    EXPECT_FALSE(Get<CBloque>("Hard")->IsBroken());
}

TEST_F(BloqueTest, BlockYSlidesOnlySidewaysAndItsSpeedDiesAway)
{
    // The *BLOCK_Y drag key sets lockY on the body, which keeps y at 10 with no floor below.
    LoadProps(EntityBlock("BLOQUE", "Slider", 0, 10, "*ARRASTRABLE { *BLOCK_Y 1 }"));
    EXPECT_TRUE(Body("Slider").GetDesc().lockY);
    Body("Slider").SetLinearVelocity(Math::V3(5, 0, 0), {});
    Step(6);
    // A speed of 5 drops to about 3 after 6 steps and to near 0 after 18, while y does not move.
    EXPECT_NEAR(Body("Slider").GetLinearVelocity().x, 3.0f, 0.2f);
    Step(12);
    EXPECT_NEAR(Body("Slider").GetLinearVelocity().x, 0.0f, 0.05f);
    EXPECT_NEAR(Get<CBloque>("Slider")->GetPosition().y, 10.0f, 1e-3f);
}

TEST_F(BloqueTest, OnlyARealFallIsHeardLanding)
{
    // High falls 5 onto the floor, Low starts 0.3 above where it rests, Resting starts at rest;
    // only High counts a landing, so a short settle is not heard.
    LoadProps(EntityBlock("BLOQUE", "High", 0, 6, "*WOODBOX 1") + EntityBlock("BLOQUE", "Low", 6, 1.3f, "*WOODBOX 1") +
              EntityBlock("BLOQUE", "Resting", 12, 1, ""),
              0, 0, kFloor);
    Step(150);
    EXPECT_NEAR(Get<CBloque>("High")->GetPosition().y, 1.0f, 0.1f);
    EXPECT_EQ(Get<CBloque>("High")->GetLandingCount(), 1);
    EXPECT_EQ(Get<CBloque>("Low")->GetLandingCount(), 0);
    EXPECT_EQ(Get<CBloque>("Resting")->GetLandingCount(), 0);
    // WOODBOX makes a crate of mass 10, where a plain block has mass 30.
    EXPECT_TRUE(Get<CBloque>("High")->IsCrate());
    EXPECT_EQ(Body("High").GetDesc().mass, 10.0f);
    EXPECT_EQ(Body("Resting").GetDesc().mass, 30.0f);
}

TEST_F(BloqueTest, ResetUnlocksALockedBlock)
{
    LoadProps(EntityBlock("BLOQUE", "Block", 0, 5, "*BLOCKID 1"));
    CBloque* block = Get<CBloque>("Block");
    // Locked by hand without a stone and then moved, so Reset must undo both: physics back on,
    // body back in the world, block at x 0.
    block->LockIntoPlace();
    block->Teleport(Math::V3(4, 4, 0));
    block->Reset();
    EXPECT_FALSE(block->IsLocked());
    EXPECT_TRUE(ComponentOf<CComponentPhysic>("Block", COMPONENT_PHYSIC)->IsEnabled());
    EXPECT_FALSE(Body("Block").IsRemovedFromWorld());
    EXPECT_EQ(block->GetPosition().x, 0.0f);
    ExpectBodyAtBlock("Block");
}

TEST_F(BloqueTest, LockedBlockIsNeitherDraggedNorSentBackToItsOrigin)
{
    LoadProps(EntityBlock("PIEDRA_CERRADURA", "Lock", 0, 20, "*BLOCKID 4") +
              EntityBlock("BLOQUE", "Block", 3, 20, "*BLOCKID 4 *ARRASTRABLE { *RETURN_TO_ORIGIN 1 *RETURN_SPEED 5 }"));
    auto* drag = ComponentOf<CComponentArrastrable>("Block", COMPONENT_ARRASTRABLE);
    ASSERT_NE(drag, nullptr);
    // The player pulls it into the lock and is still holding it.
    Get<CBloque>("Block")->Teleport(Math::V3(0.3f, 20, 0));
    // The drag starts where the block now sits, 0.3 beside the stone at (0,20).
    drag->StartDrag(Math::V3(0.3f, 20, 0));
    Step(90);
    EXPECT_TRUE(Get<CBloque>("Block")->IsLocked());
    // Locking turns the drag component off and forces it idle though the drag was never ended, and
    // the return-to-origin setting does not pull the block off its 0.9-high seat.
    EXPECT_FALSE(drag->IsEnabled());
    EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_IDLE);
    EXPECT_NEAR(Get<CBloque>("Block")->GetPosition().y, 20.9f, 1e-4f);
    EXPECT_NEAR(Get<CBloque>("Block")->GetPosition().x, 0.0f, 1e-4f);
    // Reset turns the drag component back on.
    Get<CBloque>("Block")->Reset();
    EXPECT_TRUE(drag->IsEnabled());
}

TEST_F(BloqueTest, EnemyTouchingAWatchfulBlockBreaksIt)
{
    // Watch checks enemy collisions and Blind does not; each has a spike 0.5 above it, and one
    // step is enough for Watch to break.
    LoadProps(EntityBlock("BLOQUE", "Watch", 0, 20, "*CHECK_COLLISIONS_ENEMY 1") +
              EntityBlock("BLOQUE", "Blind", 10, 20, "") + EntityBlock("PINCHO", "Hazard", 0, 20.5f, "") +
              EntityBlock("PINCHO", "Hazard2", 10, 20.5f, ""));
    Step();
    EXPECT_TRUE(Get<CBloque>("Watch")->IsBroken());
    EXPECT_FALSE(Get<CBloque>("Blind")->IsBroken());
}

TEST_F(BloqueTest, DragEnergyDependsOnHowTheBlockMoves)
{
    // A plain block and a strong crate, left 60 steps to settle on the floor first.
    LoadProps(EntityBlock("BLOQUE", "Stone", 0, 1, "") + EntityBlock("BLOQUE", "Strong", 6, 1, "*WOODBOXSTRONG 1"), 0,
              0, kFloor);
    Step(60); // both resting
    // Resting on the floor the rate is the flat 0.05.
    EXPECT_EQ(Get<CBloque>("Stone")->GetDragEnergyRate(), 0.05f);
    // In the air: falling costs a fixed rate, rising costs by the speed, a
    // strong crate ten times as much. (rate per unit of upward speed, or the
    // fixed rate for a fall)
    struct SCase
    {
        const char* name;
        float vy, perSpeed, fixed;
    } const cases[] = {{"Stone", -3, 0, 0.1f}, {"Stone", 4, 0.1f, 0}, {"Strong", 4, 1.0f, 0}};
    for (const SCase& c : cases)
    {
        CBloque* block = Get<CBloque>(c.name);
        // Lifted 6 above the floor so the block is in the air for the step that is checked.
        block->Teleport(block->GetPosition() + Math::V3(0, 6, 0));
        Body(c.name).SetLinearVelocity(Math::V3(0, c.vy, 0), {});
        Step();
        // One step of gravity has acted on the speed since.
        const float vy = Body(c.name).GetLinearVelocity().y;
        ASSERT_NEAR(vy, c.vy, 1.0f);
        // Expected rate is fixed + perSpeed * vy: Stone rising near 4 gives about 0.1 * 4 = 0.4,
        // Strong about 1.0 * 4 = 4, and Stone falling gives 0.1 whatever its speed.
        EXPECT_NEAR(block->GetDragEnergyRate(), c.fixed + c.perSpeed * vy, 1e-4f) << c.name << " " << c.vy;
        // In the air every case drains energy and drags by the centre.
        EXPECT_TRUE(block->DrainsDragEnergy());
        EXPECT_TRUE(block->DragsByCentre());
    }
}
