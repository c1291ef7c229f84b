// The world with its physics: bodies of level entities, entity and level
// volumes, streaming bodies in and out, and the removal of an entity that
// others stand on.

#include "game/components/ComponentPhysic.h"
#include "physics/CollisionVolumeManager.h"
#include "physics/PhysicsWorld.h"
#include "tests/game/GameTestSupport.h"

#include <cmath>

namespace
{
class WorldPhysicsTest : public CGameTest
{
  protected:
    // Gives null for a null entity or for one without a physic component.
    CComponentPhysic* Physic(CEntity* entity)
    {
        return entity ? dynamic_cast<CComponentPhysic*>(entity->GetComponent(COMPONENT_PHYSIC)) : nullptr;
    }
    // Counts how many times the entity's body record is in the physics world; the entity must have
    // a physic component, as its result is used without a check.
    int InWorld(CEntity* entity)
    {
        return m_world.GetPhysicsWorld()->CountInWorld(Physic(entity)->GetBody().GetRecord());
    }
};

// By default a box is dynamic with mass 1 and *BLOCK_Z set, and its radius is 0.5.
std::string Box(const std::string& name, float x, float y, const std::string& physic = "*MASS 1.0 *BLOCK_Z 1")
{
    return EntityBlock("DEFAULT", name, x, y, "*RADIUS 0.5 *PHYSIC { " + physic + " }");
}

// One level volume, 1000 wide and 10 deep, lying under the play plane.
const char* kFloor = "*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 1000.0 *Y 2.0 *Z 10.0 } } }\n";
} // namespace

TEST_F(WorldPhysicsTest, AfterLoadEveryNearBodyIsInTheWorldOnceAtItsEntity)
{
    std::string entities = "*ENTITIES {\n";
    for (int i = 0; i < 6; ++i)
        entities += Box("Near" + std::to_string(i), float(i) * 3.0f, 1.0f + float(i));
    for (int i = 0; i < 3; ++i)
        entities += Box("Far" + std::to_string(i), 300.0f + float(i) * 3.0f, 2.0f);
    entities += Box("Static", 5.0f, 8.0f, "*MASS 0.0");
    ASSERT_GT(LoadLevel(std::string(kFloor) + entities + "}\n"), 0);
    // 120 steps give every near box time to fall and come to rest.
    Step(120);
    ASSERT_NE(m_world.GetPhysicsWorld(), nullptr);
    // Only the floor counts here; the boxes are physics bodies, not collision volumes.
    EXPECT_EQ(m_world.GetCollisionVolumes()->GetNumVolumes(), 1);
    for (int i = 0; i < 6; ++i)
    {
        CEntity* e = m_world.FindEntity("Near" + std::to_string(i), false);
        SCOPED_TRACE(e->GetName());
        ASSERT_NE(Physic(e), nullptr);
        EXPECT_TRUE(m_world.IsActive(e));
        EXPECT_EQ(InWorld(e), 1);
        EXPECT_FALSE(Physic(e)->IsRemovedFromWorld());
        const SVector3 body = Physic(e)->GetBody().GetPosition();
        // The entity's position follows its body.
        EXPECT_NEAR(e->GetPosition().x, body.x, 1e-4f);
        EXPECT_NEAR(e->GetPosition().y, body.y, 1e-4f);
        // Resting on the floor (its top is at 0), not fallen through it.
        EXPECT_NEAR(body.y, 0.5f, 0.1f);
        EXPECT_NEAR(body.z, 0.0f, 1e-3f);
    }
    for (int i = 0; i < 3; ++i)
    {
        CEntity* e = m_world.FindEntity("Far" + std::to_string(i), false);
        EXPECT_FALSE(m_world.IsActive(e));
        EXPECT_EQ(InWorld(e), 0);
        EXPECT_TRUE(Physic(e)->IsRemovedFromWorld());
        // A body out of the world is not simulated, so the far entity keeps its load height.
        EXPECT_FLOAT_EQ(e->GetPosition().y, 2.0f);
    }
    // Static bodies stay in the world and where they are.
    CEntity* fixed = m_world.FindEntity("Static", false);
    EXPECT_EQ(InWorld(fixed), 1);
    EXPECT_FLOAT_EQ(fixed->GetPosition().y, 8.0f);
}

TEST_F(WorldPhysicsTest, BodiesStreamOutAndBackInOnce)
{
    ASSERT_GT(LoadLevel(std::string(kFloor) + "*ENTITIES {\n" + Box("A", 0, 1) + Box("B", 100, 1) + "}\n"), 0);
    CEntity* a = m_world.FindEntity("A", false);
    CEntity* b = m_world.FindEntity("B", false);
    Step(30);
    // Moves the streaming centre onto B, which takes A out of range.
    m_world.SetFixedStreamingCentre(true, Math::V3(100, 0, 0));
    Step(90);
    EXPECT_EQ(InWorld(a), 0);
    EXPECT_EQ(InWorld(b), 1);
    // A's height when it left the world; on its return it must go on from close to this point.
    const float keptY = a->GetPosition().y;
    m_world.SetFixedStreamingCentre(true, Math::V3(0, 0, 0));
    Step(90);
    EXPECT_EQ(InWorld(a), 1);
    EXPECT_EQ(InWorld(b), 0);
    EXPECT_NEAR(a->GetPosition().y, keptY, 0.05f);
    // Refreshing again with nothing moved adds nobody twice.
    m_world.RefreshActiveSet();
    m_world.RefreshActiveSet();
    EXPECT_EQ(InWorld(a), 1);
    EXPECT_EQ(InWorld(b), 0);
}

TEST_F(WorldPhysicsTest, EntityVolumesFollowTheirEntityAndGoWithIt)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Door", 2, 3, "*VOLUME { *X 2.0 *Y 4.0 *Z 1.0 }") +
                        EntityBlock("DEFAULT", "Trap", 6, 0, "*DEATH_VOLUME 1 *RADIUS 2.0") + "}\n"),
              0);
    Physics::CCollisionVolumeManager* volumes = m_world.GetCollisionVolumes();
    ASSERT_NE(volumes, nullptr);
    CEntity* door = m_world.FindEntity("Door", false);
    CEntity* trap = m_world.FindEntity("Trap", false);
    // *VOLUME gives a solid volume and *DEATH_VOLUME gives VOLUME_MUERTE, each keyed by the
    // entity's volume id.
    EXPECT_EQ(volumes->GetVolumeKind(door->GetVolumeId()), Physics::VOLUME_SOLID);
    EXPECT_EQ(volumes->GetVolumeKind(trap->GetVolumeId()), Physics::VOLUME_MUERTE);
    std::vector<int> found;
    // The point lies inside the door's volume and no other, so exactly one id is found.
    EXPECT_TRUE(volumes->FindVolumesContaining(Math::V3(2, 4.5f, 0), &found));
    EXPECT_EQ(found, std::vector<int>{door->GetVolumeId()});
    door->MoveTo(Math::V3(20, 3, 0));
    // After a step the volume has moved with the door, so the old point is empty and the new one
    // is filled.
    Step();
    EXPECT_FALSE(volumes->FindVolumesContaining(Math::V3(2, 4.5f, 0)));
    EXPECT_TRUE(volumes->FindVolumesContaining(Math::V3(20, 4.5f, 0)));
    m_world.RemoveEntity(door);
    // Removing the door removes its volume as well, leaving only the trap's.
    EXPECT_EQ(volumes->GetNumVolumes(), 1);
    EXPECT_EQ(m_world.GetVolumes().size(), 1u);
}

TEST_F(WorldPhysicsTest, RemovingTheGroundUnderABodyClearsIt)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + Box("Base", 0, 0.5f, "*MASS 0.0") + "}\n"), 0);
    CEntity* base = m_world.FindEntity("Base", false);
    // A body made by code, with its contacts sorted (as the heroine's are).
    CEntity* top = m_world.SpawnEntity(ENTITY_DEFAULT);
    ASSERT_NE(top, nullptr);
    top->SetRadius(0.5f);
    top->SetPosition(Math::V3(0, 1.6f, 0), true);
    // AddComponent gives a base pointer; the description below must be filled before CreateBody.
    auto* physic = dynamic_cast<CComponentPhysic*>(top->AddComponent(COMPONENT_PHYSIC));
    ASSERT_NE(physic, nullptr);
    physic->GetDesc().mass = 1.0f;
    physic->GetDesc().blockZ = true;
    physic->GetDesc().classifyContacts = true;
    ASSERT_TRUE(physic->CreateBody());
    // A second CreateBody fails, and a second physic component cannot be added.
    EXPECT_FALSE(physic->CreateBody()); // once only
    EXPECT_EQ(top->AddComponent(COMPONENT_PHYSIC), nullptr);
    Step(60);
    const int32_t baseId = base->GetId();
    // After settling, top rests on base, so its ground is base's id.
    ASSERT_EQ(physic->GetGroundEntity(), baseId);
    base->SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    Step();
    EXPECT_EQ(m_world.FindEntityById(baseId), nullptr);
    // The ground id falls back to 0 in the same step that removes base.
    EXPECT_EQ(physic->GetGroundEntity(), 0);
    Step(60);
    // With its support gone the box falls.
    EXPECT_LT(top->GetPosition().y, 0.0f);
}

TEST_F(WorldPhysicsTest, ContactRaysReportWhatTheEntityTouches)
{
    UseProbes();
    // A thin level volume stands just beside NearWall, the static Body just beside NearBody, and
    // Alone has nothing near it.
    ASSERT_GT(LoadLevel("*VOLUMES { { *POS { *X 10.5 } *SCALE { *X 0.4 *Y 0.4 *Z 4.0 } } }\n*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "NearWall", 10, 0) + EntityBlock("DEFAULT", "Alone", -10, 0) +
                        EntityBlock("DEFAULT", "NearBody", 20, 0) + Box("Body", 20.5f, 0, "*MASS 0.0") + "}\n"),
              0);
    for (const char* name : {"NearWall", "Alone", "NearBody"})
        Probe(name)->SetCheckCollisions(true, false);
    Step();
    // A contact with a level volume is reported as id 0; a contact with a body is reported as that
    // entity's id.
    EXPECT_EQ(Probe("NearWall")->contacts, std::vector<int32_t>{0});
    EXPECT_TRUE(Probe("Alone")->contacts.empty());
    EXPECT_EQ(Probe("NearBody")->contacts, std::vector<int32_t>{Probe("Body")->GetId()});
    CEntity* alone = Probe("Alone");
    // A true result means nothing was hit: this ray meets nothing, while the next one crosses the
    // thin volume near x 10.5.
    EXPECT_TRUE(alone->RayTestNotMeNotPlayer(Math::V3(-10, 0, 0), Math::V3(0, 0, 0)));
    EXPECT_FALSE(alone->RayTestNotMeNotPlayer(Math::V3(0, 0, 0), Math::V3(15, 0, 0)));
    // A body's own rays never meet itself.
    EXPECT_TRUE(Probe("Body")->RayTestNotMeNotPlayer(Math::V3(20, 0, 0), Math::V3(21, 0, 0)));
}
