// The entity base: its kinematic step, smooth turns, hit tests, bounds,
// level keys, highlight, components and debug text.

#include "core/defblock/DefBlock.h"
#include "game/components/Component.h"
#include "tests/game/GameTestSupport.h"

#include <cmath>
#include <numbers>

namespace
{
// Tests the entity base class through a test world. Entities come either from SpawnEntity or from
// FromBlock, which parses a definition text and runs it through factory, Init, ReadKeys and
// AddEntity. The tests check the kinematic step, turning, hit tests and bounds without models,
// state names, common keys and Reset, highlighting, and how components are read, updated and
// refused. Component tests swap the kind makers for logging components that append to the shared
// g_componentLog. They then put back the makers they replaced, so later entities are built by the
// originals.
class EntityTest : public CGameTest
{
  protected:
    // EXPECT_NE only records a failure, so a null entity is still returned to the caller.
    CEntity* Spawn()
    {
        CEntity* e = m_world.SpawnEntity(ENTITY_DEFAULT);
        EXPECT_NE(e, nullptr);
        return e;
    }
    // Init runs before ReadKeys so the entity already has its world while reading keys. A parse
    // failure is only recorded, and ReadKeys still runs on whatever block was loaded.
    CEntity* FromBlock(const std::string& keys)
    {
        CDefBlock block;
        EXPECT_TRUE(block.LoadFromMemory("entity", keys.data(), keys.size()));
        CEntity* e = m_factory.CreateEntity(ENTITY_DEFAULT);
        e->Init(&m_world);
        e->ReadKeys(block);
        m_world.AddEntity(e, true);
        return e;
    }
};

// Records the order in which the entity reads and updates its components.
std::vector<std::string>* g_componentLog = nullptr;

// Each read and update appends "read KIND" or "update KIND" to g_componentLog, which must point at
// a live vector while such a component is read or updated. The STATE key, 0 when absent, becomes
// the component's state, which lets a test start ARRASTRABLE in state 3.
template <int32_t Kind> class CLoggingComponent : public IComponent
{
  public:
    using IComponent::IComponent;
    int32_t GetKind() const override { return Kind; }
    void ReadKeys(const CDefBlock& node) override
    {
        g_componentLog->push_back(std::string("read ") + GetComponentBlockName(Kind));
        SetState(node.GetInt("STATE", 0));
    }
    void Update(float) override { g_componentLog->push_back(std::string("update ") + GetComponentBlockName(Kind)); }
};

template <int32_t Kind> IComponent* MakeLogging(CEntity* owner)
{
    return new CLoggingComponent<Kind>(owner);
}
} // namespace

// Moving uses the velocity before snapping and friction: x moves by 0.005 * kStep, although the x
// velocity 0.005 is then snapped to 0. The y velocity 2.0 keeps 0.95 of itself, giving 1.9.
TEST_F(EntityTest, KinematicStepAppliesFrictionAfterSnappingSmallSpeeds)
{
    CEntity* e = Spawn();
    e->SetUseForces(true);
    e->SetVelocity(Math::V3(0.005f, 2.0f, 0.0f));
    e->Update(kStep);
    EXPECT_FLOAT_EQ(e->GetVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(e->GetVelocity().y, 1.9f);
    EXPECT_NEAR(e->GetPosition().y, 2.0f * kStep, 1e-6f);
    EXPECT_NEAR(e->GetPosition().x, 0.005f * kStep, 1e-7f);
    // A pending impulse joins the velocity at a tenth.
    e->AddImpulse(Math::V3(10, 0, 0));
    // An impulse of 10 adds a tenth (1) to velocity x, and friction then leaves 1 * 0.95 = 0.95.
    e->Update(kStep);
    EXPECT_NEAR(e->GetVelocity().x, 0.95f, 1e-5f);
}

TEST_F(EntityTest, SmoothTurnTakesTheShortWayThroughPi)
{
    CEntity* e = Spawn();
    // A rate of 0 turns at once.
    e->TurnTo(3.0f, 0.0f);
    e->Update(kStep);
    EXPECT_FLOAT_EQ(e->GetYaw(), 3.0f);
    // From 3 to -3 the short way crosses pi (about 0.28 rad), so yaw first grows past 3 before
    // wrapping to -3.
    e->TurnTo(-3.0f, 1.0f);
    e->Update(kStep);
    EXPECT_GT(e->GetYaw(), 3.0f);
    for (int i = 0; i < 70; ++i)
        e->Update(kStep);
    EXPECT_FLOAT_EQ(e->GetYaw(), -3.0f);
    // The rotation is about Y with half the yaw angle, so its y component is sin(-3 / 2).
    EXPECT_NEAR(e->GetRotation().y, std::sin(-1.5f), 1e-5f);
}

TEST_F(EntityTest, HitTestSizeAndBoundsWithoutModels)
{
    CEntity* e = Spawn();
    e->SetPosition(Math::V3(1, 2, 3), true);
    struct SCase
    {
        SVector3 point;
        float tolerance;
        bool hit;
    };
    // Without models the entity behaves as a box of half-size 1 with inclusive edges. The point
    // 2.5 lies 1.5 from x = 1, so it hits with tolerance 0.5, and 2.51 misses. y = 3 sits exactly
    // on the top face and hits with no tolerance.
    const SCase cases[] = {{Math::V3(2.5f, 2, 3), 0.5f, true},
                           {Math::V3(2.51f, 2, 3), 0.5f, false},
                           {Math::V3(1, 2, 3), 0.0f, true},
                           {Math::V3(1, 3.0f, 3), 0.0f, true}};
    for (const SCase& c : cases)
        EXPECT_EQ(e->HitTest(c.point, c.tolerance), c.hit) << c.point.x << " " << c.point.y;
    SVector3 half, centre, size;
    e->GetBounds(half, centre, false, true);
    EXPECT_FLOAT_EQ(centre.z, 3.0f);
    EXPECT_FLOAT_EQ(half.x, 1.0f);
    e->GetSize(size);
    EXPECT_FLOAT_EQ(size.y, 2.0f);
}

TEST_F(EntityTest, StateNames)
{
    // Any state past 3, or negative, gets the error name.
    const char* names[] = {"NULL", "READY", "DISABLED", "MARKED_FOR_DELETE", "xx ERROR xx", "xx ERROR xx"};
    const int32_t states[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(CEntity::GetStateName(states[i]), names[i]);
}

TEST_F(EntityTest, CommonKeysAndReset)
{
    // ROT with W 0 and Y 2 normalises to y 1. DAMAGE 3.9 is read as the integer 3. INIT_DISABLED
    // puts the entity in the disabled state, and UNDER_CURSOR_DETECT 0 gives CURSOR_NEVER.
    CEntity* e = FromBlock("*POS { *X 4.0 *Y 5.0 } *ROT { *W 0.0 *Y 2.0 } *RADIUS 0.5 *DAMAGE 3.9 *WORLD_GROUP 4"
                           " *ADD_STREAM_RADIUS 12.0 *INIT_DISABLED 1 *CAN_PLAYER_INTERACT 1 *UNDER_CURSOR_DETECT 0");
    EXPECT_FLOAT_EQ(e->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(e->GetPreviousPosition().y, 5.0f);
    EXPECT_NEAR(e->GetRotation().y, 1.0f, 1e-6f); // normalised
    EXPECT_EQ(e->GetDamage(), 3);
    EXPECT_EQ(e->GetWorldGroup(), 4);
    EXPECT_FLOAT_EQ(e->GetStreamRadius(), 12.0f);
    EXPECT_EQ(e->GetState(), ENTITY_STATE_DISABLED);
    EXPECT_TRUE(e->CanPlayerInteract());
    EXPECT_EQ(e->GetCursorMode(), CURSOR_NEVER);
    // Disabled entities are not updated.
    m_world.SetStreamingEnabled(false);
    e->SetUseForces(true);
    e->SetVelocity(Math::V3(1, 0, 0));
    Step(3);
    EXPECT_FLOAT_EQ(e->GetPosition().x, 4.0f);
    e->SetState(ENTITY_STATE_READY);
    Step(3);
    EXPECT_GT(e->GetPosition().x, 4.0f);
    // Reset returns the entity to its key-read position (x 4) and its initial disabled state.
    e->Reset();
    EXPECT_FLOAT_EQ(e->GetPosition().x, 4.0f);
    EXPECT_EQ(e->GetState(), ENTITY_STATE_DISABLED);

    // SCALE x 2.5 becomes the radius. DAMAGE_FUEGO makes the entity touchable and harmful with
    // damage 1, and leaves the cursor mode at never even without the cursor key.
    CEntity* fire = FromBlock("*SCALE { *X 2.5 *Y 1.0 *Z 1.0 } *DAMAGE_FUEGO 1");
    EXPECT_TRUE(fire->IsTouchable());
    EXPECT_TRUE(fire->IsHarmful());
    EXPECT_EQ(fire->GetDamage(), 1);
    EXPECT_FLOAT_EQ(fire->GetRadius(), 2.5f);
    EXPECT_EQ(fire->GetCursorMode(), CURSOR_NEVER);
}

TEST_F(EntityTest, HighlightFadesInHoldsAndFadesOut)
{
    CEntity* e = Spawn();
    // The flag has to be set again before each update to hold the highlight. It goes 1 while
    // rising, 3 when held, 2 while falling and 0 when off.
    e->SetHighlighted(true);
    e->Update(kStep);
    EXPECT_EQ(e->GetHighlightState(), 1);
    for (int i = 0; i < 15; ++i)
    {
        e->SetHighlighted(true);
        e->Update(kStep);
    }
    EXPECT_EQ(e->GetHighlightState(), 3);
    // The controller stops setting the flag: it fades back in 0.25 s.
    e->Update(kStep);
    EXPECT_EQ(e->GetHighlightState(), 2);
    for (int i = 0; i < 15; ++i)
        e->Update(kStep);
    EXPECT_EQ(e->GetHighlightState(), 0);
}

TEST_F(EntityTest, ComponentsAreReadAndUpdatedInTheirFixedOrders)
{
    std::vector<std::string> log;
    g_componentLog = &log;
    const ComponentMaker previous[] = {
        SetComponentMaker(COMPONENT_MOVIL, MakeLogging<COMPONENT_MOVIL>),
        SetComponentMaker(COMPONENT_ARRASTRABLE, MakeLogging<COMPONENT_ARRASTRABLE>),
        SetComponentMaker(COMPONENT_SHOOTER, MakeLogging<COMPONENT_SHOOTER>),
        SetComponentMaker(COMPONENT_RIDE, MakeLogging<COMPONENT_RIDE>),
        SetComponentMaker(COMPONENT_AIRE, MakeLogging<COMPONENT_AIRE>),
        SetComponentMaker(COMPONENT_ROMPIBLE, MakeLogging<COMPONENT_ROMPIBLE>)};
    // Block order is deliberately neither the read order nor the update order.
    CEntity* e = FromBlock("*AIRE { } *ROMPIBLE { } *RIDE { } *SHOOTER { } *MOVIL { } *ARRASTRABLE { *STATE 3 }");
    const int32_t kinds[] = {COMPONENT_MOVIL, COMPONENT_ARRASTRABLE, COMPONENT_SHOOTER,
                             COMPONENT_RIDE,  COMPONENT_AIRE,        COMPONENT_ROMPIBLE};
    // The makers are restored before updating, and components already built keep logging.
    for (int i = 0; i < 6; ++i)
        SetComponentMaker(kinds[i], previous[i]);
    EXPECT_EQ(log, (std::vector<std::string>{"read ARRASTRABLE", "read MOVIL", "read SHOOTER", "read RIDE",
                                             "read ROMPIBLE", "read AIRE"}));
    EXPECT_TRUE(e->UsesForces());
    log.clear();
    e->Update(kStep);
    // A dragged entity (draggable state 3) is not moved by its MOVIL.
    EXPECT_EQ(log, (std::vector<std::string>{"update ARRASTRABLE", "update SHOOTER", "update RIDE", "update AIRE",
                                             "update ROMPIBLE"}));
    // Once the draggable state leaves 3, MOVIL updates again, second in order, so all six entries
    // appear.
    e->GetComponent(COMPONENT_ARRASTRABLE)->SetState(1);
    log.clear();
    e->Update(kStep);
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1], "update MOVIL");
    std::string text;
    e->DebugPrint(text);
    EXPECT_NE(text.find("****   COMPONENT_AIRE   ****\n"), std::string::npos);
    EXPECT_NE(text.find("State: READY"), std::string::npos);
    // Second of a kind: refused, the first stays.
    IComponent* first = e->GetComponent(COMPONENT_AIRE);
    // AddComponent returns null for a kind the entity already has.
    EXPECT_EQ(e->AddComponent(COMPONENT_AIRE), nullptr);
    EXPECT_EQ(e->GetComponent(COMPONENT_AIRE), first);
    e->RemoveComponent(COMPONENT_AIRE);
    EXPECT_EQ(e->GetComponent(COMPONENT_AIRE), nullptr);
    g_componentLog = nullptr;
}

TEST_F(EntityTest, KindsWithoutAClassAreSkipped)
{
    // Every kind has its class now: take three makers out to stand for missing ones.
    const ComponentMaker movil = SetComponentMaker(COMPONENT_MOVIL, nullptr);
    const ComponentMaker aire = SetComponentMaker(COMPONENT_AIRE, nullptr);
    const ComponentMaker shooter = SetComponentMaker(COMPONENT_SHOOTER, nullptr);
    // Blocks whose maker is null, and the unknown block, produce no component.
    CEntity* e = FromBlock("*MOVIL { *SPEED 2.0 } *AIRE { *FORCE 1.0 } *UNKNOWN { }");
    EXPECT_TRUE(e->GetComponents().empty());
    EXPECT_EQ(e->AddComponent(COMPONENT_SHOOTER), nullptr);
    // Kinds outside the known range are refused like kinds without a maker.
    EXPECT_EQ(e->AddComponent(99), nullptr);
    EXPECT_EQ(e->AddComponent(-1), nullptr);
    SetComponentMaker(COMPONENT_MOVIL, movil);
    SetComponentMaker(COMPONENT_AIRE, aire);
    SetComponentMaker(COMPONENT_SHOOTER, shooter);
    // The world still steps with the component-less entity after the makers are restored.
    Step(2);
}

TEST_F(EntityTest, EveryKindIsBuiltFromItsBlock)
{
    CEntity* e = FromBlock("*MOVIL { } *ARRASTRABLE { } *SHOOTER { *SHOOTER_ENABLED 0 } *RIDE { } *AIRE { } "
                           "*ROMPIBLE { }");
    for (int32_t kind = COMPONENT_MOVIL; kind < COMPONENT_KIND_COUNT; ++kind)
    {
        // PHYSIC is skipped because the block gives no PHYSIC section.
        if (kind == COMPONENT_PHYSIC) continue;
        IComponent* component = e->GetComponent(kind);
        ASSERT_NE(component, nullptr) << kind;
        std::string text;
        component->DebugPrint(text);
        // rfind from position 0 returning 0 means the debug text begins with the kind's title
        // header.
        EXPECT_EQ(text.rfind(std::string("****   ") + GetComponentTitle(kind) + "   ****\n", 0), 0u) << text;
    }
    Step(2);
}
