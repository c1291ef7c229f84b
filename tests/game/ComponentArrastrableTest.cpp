// Draggable and breakable components, and a replay of every component.

#include "GameTestSupport.h"

#include "game/components/ComponentArrastrable.h"
#include "game/components/ComponentPhysic.h"
#include "game/components/ComponentRide.h"
#include "game/components/ComponentRompible.h"

#include <cmath>
#include <cstring>

namespace
{
class ComponentArrastrableTest : public CGameTest
{
  protected:
    // Helpers that fetch a named entity's draggable or breakable component, or the physic body
    // beside a draggable.
    CComponentArrastrable* Drag(const char* name)
    {
        return ComponentOf<CComponentArrastrable>(name, COMPONENT_ARRASTRABLE);
    }
    CComponentRompible* Breakable(const char* name)
    {
        return ComponentOf<CComponentRompible>(name, COMPONENT_ROMPIBLE);
    }
    Physics::CPhysicBody& Body(CComponentArrastrable* drag)
    {
        // The owner must have a physic component, since the cast result is dereferenced without a
        // check.
        return dynamic_cast<CComponentPhysic*>(drag->GetOwner()->GetComponent(COMPONENT_PHYSIC))->GetBody();
    }
};

// A wide floor volume centred at y = -1 with a Y scale of 2; in the tests below, crates of radius
// 0.5 settle with their centre near y = 0.5.
const char* kFloor = "*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 1000.0 *Y 2.0 *Z 10.0 } } }\n";
} // namespace

TEST_F(ComponentArrastrableTest, ReleasedBlockWaitsReturnsAndAnnouncesLongEnoughReturns)
{
    struct SCase
    {
        float minLength;
        bool announced;
    } cases[] = {{0.0f, true}, {5.0f, true}, {5.5f, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.minLength);
        CEntityFactory factory;
        // Every entity type is made as a probe, so Ear records the world events it hears.
        for (int32_t type = 1; type < ENTITY_TYPE_LIMIT; ++type)
            factory.SetMaker(type, [](int32_t t) -> CEntity* { return new CProbeEntity(t); });
        CWorld world(&factory);
        world.Init(SWorldServices());
        ASSERT_GT(LoadWorld(world,
                            "*ENTITIES {\n" +
                                EntityBlock("DEFAULT", "Block", 0, 0,
                                            "*ARRASTRABLE { *RETURN_TO_ORIGIN 1 *WAIT_TIME_BEFORE_RETURN 2.0 "
                                            "*RETURN_SPEED 2.0 *RETURN_END_EVENT \"BACK\" "
                                            "*RETURN_EVENT_MIN_LENGTH " +
                                                std::to_string(c.minLength) + " }") +
                                EntityBlock("DEFAULT", "Ear", 50, 0) + "}\n",
                            "Levels/E1/Drag.txt"),
                  0);
        auto* ear = dynamic_cast<CProbeEntity*>(world.FindEntity("Ear", false));
        ear->ListenToWorldEvents();
        CEntity* block = world.FindEntity("Block", false);
        auto* drag = dynamic_cast<CComponentArrastrable*>(block->GetComponent(COMPONENT_ARRASTRABLE));
        ASSERT_NE(drag, nullptr);
        drag->StartDrag(Math::V3(5, 0, 0));
        world.Update(kStep);
        // The block has no physic body, so a single update moves it onto the drag target.
        EXPECT_FLOAT_EQ(block->GetPosition().x, 5.0f);
        drag->StopDrag();
        EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_WAITING_TO_RETURN);
        int waited = 0;
        while (drag->GetState() == CComponentArrastrable::ARRASTRABLE_WAITING_TO_RETURN && waited < 1000)
        {
            world.Update(kStep);
            ++waited;
        }
        // A 2 s wait at 60 steps per second is 120 steps, within one.
        EXPECT_NEAR(waited, 120, 1);
        // The return starts from where the block was let go.
        EXPECT_FLOAT_EQ(drag->GetReturnStart().x, 5.0f);
        int travelled = 0;
        // The step cap ends the loop even if the block never arrives.
        while (drag->GetState() == CComponentArrastrable::ARRASTRABLE_RETURNING_TO_ORIGIN && travelled < 6000)
        {
            world.Update(kStep);
            ++travelled;
        }
        EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_IDLE);
        EXPECT_GT(travelled, 30);
        // On arrival the position is set exactly to the origin and the velocity to zero.
        EXPECT_EQ(block->GetPosition().x, 0.0f);
        EXPECT_EQ(block->GetVelocity().x, 0.0f);
        // The probe records an event as its name, a colon and the sender's id; the end event must
        // be heard exactly once or not at all.
        const std::string back = "BACK:" + std::to_string(block->GetId());
        const size_t heard = size_t(std::count(ear->events.begin(), ear->events.end(), back));
        EXPECT_EQ(heard, c.announced ? 1u : 0u);
    }
}

TEST_F(ComponentArrastrableTest, DisplacedIdleBlockReturnsFromWhereItWasPushed)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Block", 0, 0,
                                    "*ARRASTRABLE { *RETURN_TO_ORIGIN 1 *RETURN_SPEED 4 }") +
                        "}\n"),
              0);
    CComponentArrastrable* drag = Drag("Block");
    CEntity* block = drag->GetOwner();
    // A first return from 3 units away, then a second from 1.5: each starts where it began.
    for (float x : {3.0f, 1.5f})
    {
        // Moving an idle block away from its origin is enough to start a return, without any drag.
        block->SetPosition(Math::V3(x, 0, 0), true);
        Step();
        EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_RETURNING_TO_ORIGIN);
        EXPECT_FLOAT_EQ(drag->GetReturnStart().x, x);
        // 600 steps is far more than needed: 3 units at speed 4 takes 0.75 s, about 45 steps.
        Step(600);
        EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_IDLE);
        // The recorded return length is the distance from the return start to the origin.
        EXPECT_FLOAT_EQ(drag->GetLastReturnLength(), x);
    }
    // Within the tolerance nothing happens.
    block->SetPosition(Math::V3(0.05f, 0, 0), true);
    // An offset of 0.05 lies within the tolerance, so no return starts.
    Step();
    EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_IDLE);
}

TEST_F(ComponentArrastrableTest, LevelValuesAreHeldToSafeMinimums)
{
    struct SCase
    {
        const char* keys;
        float weight, returnSpeed;
        bool limits;
    } cases[] = {
        {"", 0.0f, 1.0f, false},
        {"*WEIGHT 2.0 *RETURN_SPEED 3.0", 2.0f, 3.0f, false},
        {"*WEIGHT 0.05 *RETURN_SPEED 0.0", CComponentArrastrable::kMinWeight,
         CComponentArrastrable::kMinReturnSpeed, false},
        {"*WEIGHT -1.0 *RETURN_SPEED -2.0", CComponentArrastrable::kMinWeight,
         CComponentArrastrable::kMinReturnSpeed, false},
        {"*USE_LIMITS 0", 0.0f, 1.0f, true},
        {"*DRAG_MAX_Y 4.0", 0.0f, 1.0f, true},
        {"*DRAG_MIN_Z -1.0 *DRAG_MAX_Z 1.0", 0.0f, 1.0f, false},
    };
    std::string entities = "*ENTITIES {\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        entities += EntityBlock("DEFAULT", "E" + std::to_string(i), float(i) * 3, 0,
                                std::string("*ARRASTRABLE { ") + cases[i].keys + " }");
    ASSERT_GT(LoadLevel(entities + "}\n"), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].keys);
        CComponentArrastrable* drag = Drag(("E" + std::to_string(i)).c_str());
        ASSERT_NE(drag, nullptr);
        EXPECT_FLOAT_EQ(drag->GetWeight(), cases[i].weight);
        EXPECT_FLOAT_EQ(drag->GetReturnSpeed(), cases[i].returnSpeed);
        EXPECT_EQ(drag->UsesLimits(), cases[i].limits);
    }
}

TEST_F(ComponentArrastrableTest, LimitsAndBlockedAxesHoldTheDragTarget)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Limited", 0, 0,
                                    "*ARRASTRABLE { *DRAG_MIN_X -1.0 *DRAG_MAX_X 2.0 *DRAG_MAX_Y 1.0 }") +
                        EntityBlock("DEFAULT", "Reversed", 10, 0,
                                    "*ARRASTRABLE { *DRAG_MIN_X 12.0 *DRAG_MAX_X 11.0 *DRAG_MAX_Y 1.0 }") +
                        EntityBlock("DEFAULT", "NoLift", 20, 0, "*ARRASTRABLE { *BLOCK_Y 1 }") + "}\n"),
              0);
    struct SCase
    {
        const char* name;
        SVector3 target, expected;
    } cases[] = {
        {"Limited", Math::V3(10, 5, 0), Math::V3(2, 1, 0)},
        {"Limited", Math::V3(-10, -5, 0), Math::V3(-1, 0, 0)},
        {"Reversed", Math::V3(0, 0, 0), Math::V3(12, 0, 0)},
        {"NoLift", Math::V3(25, 8, 0), Math::V3(25, 0, 0)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CComponentArrastrable* drag = Drag(c.name);
        drag->StartDrag(c.target);
        Step();
        EXPECT_FLOAT_EQ(drag->GetOwner()->GetPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(drag->GetOwner()->GetPosition().y, c.expected.y);
        // Each drag is released so the next case starts without a drag in progress.
        drag->StopDrag();
    }
}

TEST_F(ComponentArrastrableTest, DragOfABodyPullsByWeightUnderSpeedLimitsGivenBackOnlyAfterADrag)
{
    ASSERT_GT(
        LoadLevel(std::string(kFloor) + "*ENTITIES {\n" +
                  EntityBlock("DEFAULT", "Crate", 0, 0.5f,
                              "*RADIUS 0.5 *PHYSIC { *MASS 1.0 *BLOCK_Z 1 } *ARRASTRABLE { *WEIGHT 5.0 }") +
                  "}\n"),
        0);
    // Lets the crate settle onto the floor before the drag.
    Step(30);
    CComponentArrastrable* drag = Drag("Crate");
    Physics::CPhysicBody& body = Body(drag);
    // Custom limits are set so the test can see them put back after a drag.
    body.SetSpeedLimitX(true, 3.0f);
    body.SetSpeedLimitY(false, 7.0f);
    // A release that ends no drag leaves the body as it is.
    drag->StopDrag();
    // StopDrag with no drag in progress leaves the body's limits as they were.
    EXPECT_TRUE(body.GetSpeedLimitXOn());
    EXPECT_FLOAT_EQ(body.GetSpeedLimitX(), 3.0f);
    EXPECT_FALSE(body.GetSpeedLimitYOn());

    CEntity* crate = drag->GetOwner();
    const SVector3 start = crate->GetPosition();
    drag->StartDrag(start + Math::V3(0.5f, 1.0f, 0));
    // Starting a drag puts kDragSpeedLimit on both axes.
    EXPECT_TRUE(body.GetSpeedLimitXOn());
    EXPECT_FLOAT_EQ(body.GetSpeedLimitX(), CComponentArrastrable::kDragSpeedLimit);
    EXPECT_TRUE(body.GetSpeedLimitYOn());
    EXPECT_FLOAT_EQ(body.GetSpeedLimitY(), CComponentArrastrable::kDragSpeedLimit);
    Step();
    // v = gap * 10 / weight.
    const SVector3 v = body.GetLinearVelocity();
    // With weight 5, a gap of 0.5 gives 0.5 * 10 / 5 = 1 and a gap of 1 gives 2, within 0.15.
    EXPECT_NEAR(v.x, 0.5f * 10.0f / 5.0f, 0.15f);
    EXPECT_NEAR(v.y, 1.0f * 10.0f / 5.0f, 0.15f);
    // Far away the pull is held to the drag limit.
    for (int i = 0; i < 30; ++i)
    {
        // A target 40 units away would ask for 80 units per second; the limit caps it.
        drag->StartDrag(start + Math::V3(40, 0.5f, 0));
        Step();
        ASSERT_LE(std::fabs(body.GetLinearVelocity().x), CComponentArrastrable::kDragSpeedLimit + 1e-3f);
    }
    drag->StopDrag();
    // Ending the drag restores the saved limits: X on at 3, Y off with its value 7.
    EXPECT_TRUE(body.GetSpeedLimitXOn());
    EXPECT_FLOAT_EQ(body.GetSpeedLimitX(), 3.0f);
    EXPECT_FALSE(body.GetSpeedLimitYOn());
    EXPECT_FLOAT_EQ(body.GetSpeedLimitY(), 7.0f);
    // Gravity is back: the crate falls to the floor.
    Step(120);
    // With the drag over, the crate comes back down to rest on the floor.
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.1f);
}

TEST_F(ComponentArrastrableTest, RestoreOnDeathPutsABodyBackAtRest)
{
    ASSERT_GT(LoadLevel(std::string(kFloor) + "*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Crate", 0, 0.5f,
                                    "*RADIUS 0.5 *PHYSIC { *MASS 1.0 *BLOCK_Z 1 } "
                                    "*ARRASTRABLE { *RESTORE_ON_DEATH 1 *ARRASTRABLE_ENABLED 0 }") +
                        "}\n"),
              0);
    CComponentArrastrable* drag = Drag("Crate");
    CEntity* crate = drag->GetOwner();
    // *ARRASTRABLE_ENABLED 0 makes the component start disabled until ENABLE_ARRASTRABLE reaches
    // it.
    EXPECT_FALSE(drag->IsEnabled());
    SWorldEvent enable;
    enable.name = "ENABLE_ARRASTRABLE";
    m_world.SendEvent(enable, {"Crate"});
    EXPECT_TRUE(drag->IsEnabled());
    for (int i = 0; i < 40; ++i)
    {
        drag->StartDrag(Math::V3(4, 4, 0));
        Step();
    }
    // Forty steps of pulling toward (4, 4) have lifted the crate above y = 1.5.
    EXPECT_GT(crate->GetPosition().y, 1.5f);
    SWorldEvent restart;
    restart.name = "CORVANE_RESTART";
    m_world.BroadcastEvent(restart);
    // CORVANE_RESTART resets the draggable with *RESTORE_ON_DEATH: disabled again, idle, back at x
    // = 0, with no velocity and the default speed limit.
    EXPECT_FALSE(drag->IsEnabled());
    EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_IDLE);
    EXPECT_FLOAT_EQ(crate->GetPosition().x, 0.0f);
    const SVector3 v = Body(drag).GetLinearVelocity();
    EXPECT_EQ(Math::Length(v), 0.0f);
    EXPECT_FLOAT_EQ(Body(drag).GetSpeedLimitX(), Physics::CPhysicBody::kDefaultSpeedLimit);
    Step(60);
    // After the restore, the crate stays at rest on the floor.
    EXPECT_NEAR(crate->GetPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.1f);
}

TEST_F(ComponentArrastrableTest, BreakableGoesThroughItsPhasesThenExplodesOnceAndGoes)
{
    UseProbes();
    ASSERT_GT(
        LoadLevel(
            "*ENTITIES {\n" +
            EntityBlock("DEFAULT", "Pot", 0, 0,
                        "*ROMPIBLE { *MAX_FASES 2 *ROMPER_ON_EVENT \"HIT_POT\" *EXPLOTA_ANIM \"Boom\" }") +
            EntityBlock("DEFAULT", "Plain", 5, 0, "*ROMPIBLE { *MAX_FASES 1 }") + "}\n"),
        0);
    CComponentRompible* pot = Breakable("Pot");
    ASSERT_NE(pot, nullptr);
    const int32_t id = pot->GetOwner()->GetId();
    SWorldEvent hit;
    hit.name = "HIT_POT";
    // Each HIT_POT raises the phase by one up to MAX_FASES 2; the third hit leaves it at 2 and
    // starts the explosion.
    const int32_t phases[] = {1, 2, 2};
    for (int32_t phase : phases)
    {
        m_world.BroadcastEvent(hit);
        EXPECT_EQ(pot->GetPhase(), phase);
    }
    EXPECT_EQ(pot->GetExplosion(), CComponentRompible::EXPLOSION_RUNNING);
    // Without a model there is no explosion node to wait for: it is over at once.
    Step();
    // The broken pot's entity is removed after one step.
    EXPECT_EQ(m_world.FindEntityById(id), nullptr);

    CComponentRompible* plain = Breakable("Plain");
    // With one phase, the first Break returns false and the second returns true.
    EXPECT_FALSE(plain->Break());
    EXPECT_TRUE(plain->Break());
    // No explosion animation: broken, but it stays.
    EXPECT_EQ(plain->GetExplosion(), CComponentRompible::EXPLOSION_NONE);
    Step(2);
    // Without *EXPLOTA_ANIM there is no explosion state, so the entity stays in the world.
    EXPECT_NE(m_world.FindEntity("Plain", false), nullptr);
    plain->ResetBreak();
    EXPECT_EQ(plain->GetPhase(), 0);
}

namespace
{
// Positions, rotations and states of every entity after a replay.
uint64_t ReplayHash(const std::string& level)
{
    CEntityFactory factory;
    CWorld world(&factory);
    world.Init(SWorldServices());
    // A level that fails to load gives a hash of 0.
    if (LoadWorld(world, level, "Levels/E1/Replay.txt") <= 0) return 0;
    // mix folds each byte into the hash by xor and then multiply, so the result depends on both
    // the values and their order.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    CEntity* player = world.GetPlayerCharacter();
    for (int step = 0; step < 1200; ++step)
    {
        // The player drags the crate about for a while, then lets go.
        CEntity* crate = world.FindEntity("Crate", false);
        // The crate is looked up on every step rather than once.
        auto* drag = crate ? dynamic_cast<CComponentArrastrable*>(crate->GetComponent(COMPONENT_ARRASTRABLE))
                           : nullptr;
        // For the first 300 steps the drag target's x cycles from 4 to 5.98 every 100 steps; it is
        // released at step 300.
        if (drag && step < 300) drag->StartDrag(Math::V3(4.0f + float(step % 100) * 0.02f, 3.0f, 0));
        if (drag && step == 300) drag->StopDrag();
        // At step 400 the player mounts the raft, if both exist.
        if (step == 400 && player)
        {
            CEntity* raft = world.FindEntity("Raft", false);
            if (auto* ride =
                    raft ? dynamic_cast<CComponentRide*>(raft->GetComponent(COMPONENT_RIDE)) : nullptr)
                ride->Mount(player);
        }
        // HIT_POT is broadcast on steps 0, 250, 500, 750 and 1000, reaching the pot's breakable as
        // well as anything listening.
        if (step % 250 == 0)
        {
            SWorldEvent hit;
            hit.name = "HIT_POT";
            world.BroadcastEvent(hit);
        }
        world.Update(kStep);
    }
    for (CEntity* e : world.GetEntities())
    {
        const int32_t id = e->GetId(), state = e->GetState();
        mix(&id, sizeof id);
        // Positions and rotations are hashed as raw bytes, so the two runs must match bit for bit,
        // not merely closely.
        mix(&e->GetPosition(), sizeof(SVector3));
        mix(&e->GetRotation(), sizeof(SQuat));
        mix(&state, sizeof state);
        for (IComponent* component : e->GetComponents())
        {
            const int32_t componentState = component->GetState();
            mix(&componentState, sizeof componentState);
        }
    }
    // The entity count is hashed last, so entities that were added or removed change the result.
    const size_t count = world.GetEntities().size();
    mix(&count, sizeof count);
    return hash;
}
} // namespace

TEST(ComponentReplay, EveryComponentReplaysTheSame)
{
    // The level combines a lift, an oscillator, a raft, a fan, two shooters, a returning crate and
    // a breakable pot. The crate's return end event is HIT_POT, which ties its return to the pot's
    // phases.
    const std::string level =
        std::string(kFloor) + "*ENTITIES {\n" + EntityBlock("CORVANE", "Corvane", 2, 2) +
        EntityBlock(
            "DEFAULT", "Lift", 0, 1,
            "*RADIUS 0.5 *PHYSIC { *KINEMATIC 1 } *MOVIL { *SPEED 2.0 *TARGETS { { *X 0.0 *Y 6.0 } { *X 0.0 "
            "*Y 1.0 } } }") +
        EntityBlock("DEFAULT", "Bob", 6, 3, "*MOVIL { *BEHAVIOUR \"OSCILLATE_IN_PLACE\" }") +
        EntityBlock("DEFAULT", "Raft", 10, 1,
                    "*RIDE { *FLOOR 0.5 } *MOVIL { *SPEED 1.0 *TARGETS { { *X 14.0 *Y 1.0 } "
                    "{ *X 10.0 *Y 1.0 } } }") +
        EntityBlock("DEFAULT", "Fan", 2, 2, "*RADIUS 4.0 *AIRE { *FORCE 0.5 *EFECTO_ARENAS 1 }") +
        EntityBlock("DEFAULT", "Cannon", -6, 4,
                    "*SHOOTER { *WAIT_TIME_NEXT_SHOT 1.5 *PROJECTILE_TYPE \"NUBE\" *PROJ_SPEED 2.0 }") +
        EntityBlock("DEFAULT", "Gun", -8, 4, "*SHOOTER { *WAIT_TIME_NEXT_SHOT 2.5 }") +
        EntityBlock(
            "DEFAULT", "Crate", 4, 0.5f,
            "*RADIUS 0.5 *PHYSIC { *MASS 1.0 *BLOCK_Z 1 } *ARRASTRABLE { *WEIGHT 2.0 *RETURN_TO_ORIGIN 1 "
            "*WAIT_TIME_BEFORE_RETURN 1.0 *RETURN_SPEED 3.0 *RETURN_END_EVENT \"HIT_POT\" }") +
        EntityBlock("DEFAULT", "Pot", -3, 0.5f,
                    "*ROMPIBLE { *MAX_FASES 2 *ROMPER_ON_EVENT \"HIT_POT\" "
                    "*EXPLOTA_ANIM \"Boom\" }") +
        "}\n";
    const uint64_t first = ReplayHash(level);
    // A second run of the same level must give the same hash.
    EXPECT_EQ(ReplayHash(level), first);
}
