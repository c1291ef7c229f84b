// The first demo level as shipped: it loads through every step of the
// loader, its bodies settle into the physics world once each, and the
// simulation replays the same from the same load.

#include "game/components/Component.h"
#include "game/components/ComponentPhysic.h"
#include "physics/PhysicsWorld.h"
#include "tests/support/TestSupport.h"
#include "tests/game/GameTestSupport.h"

#include <cmath>
#include <cstring>
#include <set>

namespace
{
std::string DemoLevel()
{
    return ReadTestFile(std::string(HALCYRA_SOURCE_DIR) + "/data-src/levels/E1/L1.txt");
}

// FNV-1a over the bytes of every entity's name, position, rotation and state.
uint64_t HashEntities(const CWorld& world)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const CEntity* entity : world.GetEntities())
    {
        mix(entity->GetName().data(), entity->GetName().size());
        const float values[] = {entity->GetPosition().x, entity->GetPosition().y, entity->GetPosition().z,
                                entity->GetRotation().w, entity->GetRotation().x, entity->GetRotation().y,
                                entity->GetRotation().z};
        mix(values, sizeof values);
        const int32_t state = entity->GetState();
        mix(&state, sizeof state);
    }
    return hash;
}

class DemoLevelTest : public CGameTest
{
  protected:
    void SetUp() override
    {
        m_text = DemoLevel();
        ASSERT_FALSE(m_text.empty());
    }
    std::string m_text;
};
} // namespace

TEST_F(DemoLevelTest, LoadsThroughEveryStep)
{
    ASSERT_TRUE(m_world.LoadFromMemory("Levels/E1/L1.txt", m_text));
    std::set<int32_t> seen;
    for (int guard = 0; m_world.IsLoading() && guard < 100; ++guard)
    {
        seen.insert(m_world.GetLoadStep());
        m_world.LoadStep();
    }
    EXPECT_FALSE(m_world.IsLoading());
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(m_world.GetPlayerCharacter(), nullptr);
    EXPECT_EQ(m_world.GetEntities().front(), m_world.GetPlayerCharacter());
    EXPECT_EQ(m_world.GetLevelName(), "L1");
    EXPECT_GE(m_world.GetCameraVolumes().size(), 1u);
    // Every volume kind of the level is in the world.
    std::set<int32_t> kinds;
    bool ignoresDynamics = false;
    for (const SVolumeRecord& v : m_world.GetVolumes())
        if (v.ownerId == 0)
        {
            kinds.insert(v.kind);
            ignoresDynamics |= v.ignoreDynamics;
        }
    EXPECT_EQ(kinds, (std::set<int32_t>{Physics::VOLUME_SOLID, Physics::VOLUME_DAMAGE, Physics::VOLUME_ARENAS,
                                        Physics::VOLUME_MUERTE}));
    EXPECT_TRUE(ignoresDynamics);
}

TEST_F(DemoLevelTest, NearBodiesAreInThePhysicsWorldOnceAtTheirEntity)
{
    ASSERT_GT(LoadLevel(m_text, "Levels/E1/L1.txt"), 0);
    Step(120);
    Physics::CPhysicsWorld* physics = m_world.GetPhysicsWorld();
    ASSERT_NE(physics, nullptr);
    int checked = 0;
    for (const CEntity* entity : m_world.GetEntities())
    {
        auto* physic = dynamic_cast<CComponentPhysic*>(entity->GetComponent(COMPONENT_PHYSIC));
        if (!physic || !m_world.IsActive(entity)) continue;
        SCOPED_TRACE(entity->GetName());
        ASSERT_NE(physic->GetBody().GetRecord(), nullptr);
        EXPECT_EQ(physics->CountInWorld(physic->GetBody().GetRecord()), 1);
        // The entity takes its body's place in its update; the physics step
        // after it moves the body on by one step of its speed.
        const Math::SVector3 body = physic->GetBody().GetPosition();
        // The heroine stands at her feet; her body is at her focus point.
        Math::SVector3 own = entity->GetPosition();
        if (entity->GetType() == ENTITY_CORVANE) entity->GetFocusPoint(own, nullptr);
        const Math::SVector3 v = physic->GetBody().GetLinearVelocity();
        EXPECT_NEAR(body.x, own.x, std::fabs(v.x) * kStep + 1e-3f);
        EXPECT_NEAR(body.y, own.y, std::fabs(v.y) * kStep + 1e-3f);
        EXPECT_NEAR(body.z, own.z, std::fabs(v.z) * kStep + 1e-3f);
        // Nothing has flung a body off the road.
        EXPECT_LT(std::fabs(own.z), 0.5f);
        ++checked;
    }
    // The heroine and the falling block start within reach of each other.
    EXPECT_GE(checked, 2);
}

TEST_F(DemoLevelTest, ReplaysTheSameFromTheSameLoad)
{
    uint64_t hashes[2] = {};
    for (uint64_t& hash : hashes)
    {
        CWorld world(&m_factory);
        world.Init(SWorldServices());
        ASSERT_TRUE(world.LoadFromMemory("Levels/E1/L1.txt", m_text));
        while (world.IsLoading())
            world.LoadStep();
        const uint64_t loaded = HashEntities(world);
        for (int i = 0; i < 1200; ++i)
            world.Update(kStep);
        hash = HashEntities(world);
        // The level is not still: the falling block at least has come down.
        EXPECT_NE(hash, loaded);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
