// The physics world: set-up, the broadphase size, bodies entering and leaving
// the world, shutdown order, rays and determinism.

#include "tests/physics/PhysicsTestScene.h"

#include "physics/CollisionVolume.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace PhysicsTest;

namespace
{
// Init succeeds only once until Shutdown, Shutdown may be called twice, and stepping an unbuilt
// world is allowed.
TEST(PhysicsWorld, InitOnceAndTheAnchorStaysOutOfTheBroadphase)
{
    CPhysicsWorld world;
    EXPECT_FALSE(world.IsInitialised());
    world.Step(kStep); // nothing built: nothing happens
    ASSERT_TRUE(world.Init());
    EXPECT_FALSE(world.Init());
    // The anchor exists after Init but takes no broadphase slot, so used stays 0.
    EXPECT_NE(world.GetAnchor(), nullptr);
    EXPECT_EQ(world.GetNumBodiesInWorld(), 0);
    EXPECT_EQ(world.GetBroadphaseUsed(), 0);
    world.Shutdown();
    world.Shutdown();
    EXPECT_FALSE(world.IsInitialised());
    ASSERT_TRUE(world.Init()); // a world can be built again after shutdown
}

struct SCapacityCase
{
    int bodies, volumes, capacity;
};

class BroadphaseCapacityTest : public ::testing::TestWithParam<SCapacityCase>
{
};

// The capacity comes from the level's counts of bodies and volumes.
TEST_P(BroadphaseCapacityTest, SizedFromTheLevel)
{
    const SCapacityCase& c = GetParam();
    CPhysicsWorld world;
    ASSERT_TRUE(world.Init({c.bodies, c.volumes}));
    EXPECT_EQ(world.GetBroadphaseCapacity(), c.capacity);
}

// Small or negative counts get the floor of 400, and a million of each is capped at 32000.
INSTANTIATE_TEST_SUITE_P(Cases, BroadphaseCapacityTest,
                         ::testing::Values(SCapacityCase{0, 0, 400}, SCapacityCase{-5, -100, 400},
                                           SCapacityCase{100, 150, 400}, SCapacityCase{300, 200, 689},
                                           SCapacityCase{1000000, 1000000, 32000}));

// Fills the broadphase with non-overlapping 2 m boxes on a grid 40 wide and 3 m apart. Then both a
// volume and a body must be refused instead of overflowing.
TEST(PhysicsWorld, AFullBroadphaseRefusesInsteadOfOverflowing)
{
    SScene scene;
    const int capacity = scene.world.GetBroadphaseCapacity();
    std::vector<int> ids;
    for (int i = 0; i < capacity; ++i)
    {
        const int id = scene.volumes.AddVolume(Box(V3(float(i % 40) * 3, float(i / 40) * 3, 0), V3(1, 1, 1)), 0,
                                               VOLUME_SOLID, false);
        ASSERT_NE(id, 0) << i;
        ids.push_back(id);
    }
    EXPECT_EQ(scene.world.GetBroadphaseUsed(), capacity);
    EXPECT_EQ(scene.volumes.AddVolume(Box(V3(0, -50, 0), V3(1, 1, 1)), 0, VOLUME_SOLID, false), 0);
    STestOwner owner(1);
    CPhysicBody body;
    // A refused body stays uncreated.
    EXPECT_FALSE(body.Create(scene.world, BoxDesc(V3(0, -60, 0), V3(1, 1, 1), 1.0f), &owner));
    EXPECT_FALSE(body.IsCreated());

    // Room again once one leaves; the next id is new.
    scene.volumes.RemoveVolume(ids[7]);
    const int next = scene.volumes.AddVolume(Box(V3(0, -50, 0), V3(1, 1, 1)), 0, VOLUME_SOLID, false);
    // Removing a volume frees its slot but not its id: the new volume takes the id after the last
    // one issued.
    EXPECT_EQ(next, ids.back() + 1);
    EXPECT_EQ(scene.world.GetBroadphaseUsed(), capacity);
    // A full world must still step.
    scene.Step({}, 2);
}

TEST(PhysicsWorld, DeactivateTwiceActivateOnceKeepsTheBodyInTheWorldOnce)
{
    SScene scene;
    scene.Floor();
    STestOwner owner(2);
    SPhysicBodyDesc desc = BoxDesc(V3(0, 0.5f, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    desc.blockZ = true;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    const SBodyRecord* record = body.GetRecord();
    EXPECT_EQ(scene.world.CountInWorld(record), 1);
    // With blockZ set, the world also holds one constraint for the body.
    EXPECT_EQ(scene.world.GetNumConstraintsInWorld(), 1);

    body.Activate(); // never removed: it only wakes
    EXPECT_EQ(scene.world.CountInWorld(record), 1);

    scene.Step({&body}, 10);
    const SVector3 kept = body.GetPosition();
    // A second Deactivate must not remove the body again.
    body.Deactivate();
    body.Deactivate();
    EXPECT_TRUE(body.IsRemovedFromWorld());
    EXPECT_EQ(scene.world.CountInWorld(record), 0);
    EXPECT_EQ(scene.world.GetNumConstraintsInWorld(), 0);
    // While the body is out of the world, steps leave the owner where the body was taken out.
    scene.Step({&body}, 10);
    // Out of the world the owner stays at the kept position.
    EXPECT_EQ(owner.position.y, kept.y);

    body.Activate();
    // A second Activate must not add it twice. The world then holds one body, its constraint and
    // two broadphase slots, the floor's and the body's.
    body.Activate();
    EXPECT_FALSE(body.IsRemovedFromWorld());
    EXPECT_EQ(scene.world.CountInWorld(record), 1);
    EXPECT_EQ(scene.world.GetNumConstraintsInWorld(), 1);
    EXPECT_EQ(scene.world.GetBroadphaseUsed(), 2);
    // The body comes back at the position it left and keeps resting there.
    EXPECT_NEAR(body.GetPosition().y, kept.y, 1e-4f);
    scene.Step({&body}, 10);
    EXPECT_NEAR(body.GetPosition().y, kept.y, 0.02f);
}

// Moving a kinematic body while it is out of the world updates its owner at once, and the body
// reappears at that target.
TEST(PhysicsWorld, AKinematicBodyMovedWhileOutReturnsWhereItWasSent)
{
    SScene scene;
    STestOwner owner(3);
    SPhysicBodyDesc desc = BoxDesc(V3(0, 2, 0), V3(1, 0.25f, 1), 5.0f);
    desc.kinematic = true;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    body.Deactivate();
    body.SetKinematicTarget(V3(4, 3, 0));
    EXPECT_EQ(owner.position.x, 4.0f);
    body.Activate();
    scene.Step({&body}, 2);
    EXPECT_NEAR(body.GetPosition().x, 4.0f, 1e-5f);
    EXPECT_NEAR(body.GetPosition().y, 3.0f, 1e-5f);
}

// Bodies, constraints and volumes still alive when the world shuts down are
// freed once; their own clean-up afterwards does nothing.
TEST(PhysicsWorld, ShutdownBeforeItsBodiesFreesEverythingOnce)
{
    // The world is on the heap so it can be destroyed explicitly, after the manager is cleared.
    auto world = std::make_unique<CPhysicsWorld>();
    ASSERT_TRUE(world->Init());
    CCollisionVolumeManager volumes;
    volumes.Init(world.get());
    ASSERT_NE(volumes.AddVolume(Box(V3(0, -0.5f, 0), V3(5, 0.5f, 5)), 0, VOLUME_SOLID, false), 0);
    std::vector<std::unique_ptr<CPhysicBody>> bodies;
    std::vector<std::unique_ptr<STestOwner>> owners;
    for (int i = 0; i < 6; ++i)
    {
        owners.push_back(std::make_unique<STestOwner>(i + 1));
        SPhysicBodyDesc desc = BoxDesc(V3(float(i), 0.5f + float(i), 0), V3(0.4f, 0.4f, 0.4f), 1.0f);
        // Every other body blocks Z and body 3 locks X, so some bodies still carry constraints
        // when the world goes.
        desc.blockZ = i % 2 == 0;
        desc.lockX = i == 3;
        bodies.push_back(std::make_unique<CPhysicBody>());
        ASSERT_TRUE(bodies.back()->Create(*world, desc, owners.back().get()));
    }
    // Two bodies are out of the world at shutdown.
    bodies[1]->Deactivate();
    bodies[2]->Deactivate();
    world->Step(kStep);
    // Removed in creation order, half of them before the world.
    bodies[0].reset();
    bodies[2].reset();
    world->Shutdown();
    for (auto& body : bodies)
        if (body)
        {
            EXPECT_FALSE(body->IsCreated());
            // Update and Activate on a body whose world is gone are called here to show they are
            // tolerated.
            body->Update(kStep);
            body->Activate();
        }
    bodies.clear();
    // Volumes outlived by the shutdown keep their boxes and touch nothing freed.
    ICollisionVolume* floor = volumes.GetVolume(1);
    ASSERT_NE(floor, nullptr);
    floor->SetPosition(V3(1, 1, 1));
    EXPECT_TRUE(floor->Contains(V3(1, 1, 1)));
    // After shutdown the volume's own ray test reports no hit, even straight through its box.
    EXPECT_FALSE(floor->RayTest(V3(1, 5, 1), V3(1, -5, 1)));
    volumes.Advance(1.0f);
    // After shutdown no volume is counted as in the world.
    EXPECT_EQ(volumes.GetNumVolumesInWorld(), 0);
    volumes.Clear();
    world.reset();
}

TEST(PhysicsWorld, RaysOfBodilessEntitiesHitWallsAndSkipMeAndThePlayer)
{
    SScene scene;
    const int wall = scene.volumes.AddVolume(Box(V3(10, 0, 0), V3(0.5f, 5, 5)), 0, VOLUME_SOLID, false);
    // The last argument true marks the volume at x 5 as one that ignores dynamics.
    const int ghost = scene.volumes.AddVolume(Box(V3(5, 0, 0), V3(0.5f, 5, 5)), 0, VOLUME_SOLID, true);
    STestOwner playerOwner(1), meOwner(2);
    SPhysicBodyDesc playerDesc = BoxDesc(V3(3, 0, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    playerDesc.player = true;
    CPhysicBody player, me;
    ASSERT_TRUE(player.Create(scene.world, playerDesc, &playerOwner));
    ASSERT_TRUE(me.Create(scene.world, BoxDesc(V3(0, 0, 0), V3(0.5f, 0.5f, 0.5f), 1.0f), &meOwner));
    EXPECT_EQ(scene.world.GetPlayerBody(), &player);

    const SVector3 from = V3(0, 0, 0), to = V3(20, 0, 0);
    // A body-less entity meets everything solid, the first thing on the way.
    SRayHit hit = scene.world.RayTestNotMeNotPlayer(V3(-5, 0, 0), to, nullptr, nullptr);
    // From x -5, the first thing on the way is me, the box at the origin with owner 2.
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.ownerId, 2);
    // At y 2 the ray passes over both 1 m boxes and first meets the volume at x 5.
    hit = scene.world.RayTestNotMeNotPlayer(V3(0, 2, 0), V3(20, 2, 0), nullptr, nullptr);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.volumeId, ghost);
    // An entity body skips itself and the player, and, like the body itself,
    // passes volumes that ignore dynamics.
    hit = scene.world.RayTestNotMeNotPlayer(from, to, &me, &player);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.volumeId, wall);
    EXPECT_EQ(hit.object.volumeKind, VOLUME_SOLID);
    // The wall's near face: its centre of 10 minus its half width of 0.5.
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    // With only me skipped, the player at x 3 is met first.
    hit = scene.world.RayTestNotMeNotPlayer(from, to, &me, nullptr);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.ownerId, 1);
    EXPECT_TRUE(hit.object.isPlayer);
    // Backwards from the origin, nothing lies in the way.
    EXPECT_FALSE(scene.world.RayTestNotMeNotPlayer(from, V3(-20, 0, 0), &me, &player).hit);

    // A vertical ray through x 3 crosses the player's box, one at x 5 misses, and a zero-length
    // ray misses.
    EXPECT_TRUE(player.RayHitsMe(V3(3, 5, 0), V3(3, -5, 0)));
    EXPECT_FALSE(player.RayHitsMe(V3(5, 5, 0), V3(5, -5, 0)));
    EXPECT_FALSE(player.RayHitsMe(V3(3, 5, 0), V3(3, 5, 0)));
    ICollisionVolume* volume = scene.volumes.GetVolume(wall);
    ASSERT_NE(volume, nullptr);
    // The wall's own test: along x it crosses the wall, and straight up it does not.
    EXPECT_TRUE(volume->RayTest(V3(0, 0, 0), V3(20, 0, 0)));
    EXPECT_FALSE(volume->RayTest(V3(0, 0, 0), V3(0, 20, 0)));
}

TEST(PhysicsWorld, SpeedLimitsClampEveryStep)
{
    SScene scene;
    STestOwner owner(1);
    CPhysicBody limited, free;
    ASSERT_TRUE(limited.Create(scene.world, BoxDesc(V3(0, 0, 0), V3(0.5f, 0.5f, 0.5f), 1.0f), &owner));
    // The two bodies start 10 apart in z, so they do not meet.
    ASSERT_TRUE(free.Create(scene.world, BoxDesc(V3(0, 0, 10), V3(0.5f, 0.5f, 0.5f), 1.0f), &owner));
    EXPECT_FALSE(limited.GetSpeedLimitXOn());
    // Limits start off, at kDefaultSpeedLimit.
    EXPECT_EQ(limited.GetSpeedLimitX(), CPhysicBody::kDefaultSpeedLimit);
    limited.SetSpeedLimitX(true, 6.0f);
    limited.SetSpeedLimitY(true, -3.0f); // the size of a limit counts
    for (CPhysicBody* body : {&limited, &free})
        body->SetLinearVelocity(V3(-20, 20, 0), V3(0, 0, 0));
    scene.Step({&limited, &free}, 1);
    // -20 along x is clamped to -6, keeping its sign.
    EXPECT_FLOAT_EQ(limited.GetLinearVelocity().x, -6.0f);
    // This is only an upper bound, because the step may also change the y speed.
    EXPECT_LE(limited.GetLinearVelocity().y, 3.0f);
    // After one step the unlimited body keeps nearly its full 20 in each direction.
    EXPECT_LT(free.GetLinearVelocity().x, -19.0f);
    EXPECT_GT(free.GetLinearVelocity().y, 19.0f);
}

// A capsule with a negative radius, zero height, NaN mass and an all-zero rotation must still be
// created.
TEST(PhysicsWorld, SizesAndRotationsAreMadeSane)
{
    SScene scene;
    STestOwner owner(1);
    SPhysicBodyDesc desc;
    desc.shape = EPhysicShape::Capsule;
    desc.capsuleRadius = -1.0f;
    desc.capsuleHeight = 0.0f;
    desc.mass = std::nanf("");
    desc.rotation = Math::SQuat{0, 0, 0, 0};
    CPhysicBody capsule;
    ASSERT_TRUE(capsule.Create(scene.world, desc, &owner));
    // The NaN mass makes the body static.
    EXPECT_TRUE(capsule.IsStatic());
    EXPECT_EQ(capsule.GetDesc().capsuleRadius, CPhysicBody::kMinSize);
    // The all-zero rotation is replaced by identity, w 1.
    EXPECT_EQ(capsule.GetRotation().w, 1.0f);
    SVector3 min, max;
    capsule.GetAabb(min, max);
    EXPECT_GT(max.y - min.y, 0.0f);
    EXPECT_FALSE(capsule.Create(scene.world, desc, &owner)); // once only

    // A box with zero and negative half extents and unknown kind 99. The kind becomes VOLUME_SOLID
    // and each bad half extent is raised to kMinHalfExtent, while the valid z of 1 stays.
    const int flat = scene.volumes.AddVolume(Box(V3(0, 0, 0), V3(0, -2, 1)), 0, 99, false);
    ASSERT_NE(flat, 0);
    EXPECT_EQ(scene.volumes.GetVolumeKind(flat), VOLUME_SOLID);
    const SCollisionBox box = scene.volumes.GetVolume(flat)->GetTransformedBox();
    EXPECT_EQ(box.halfExtents.x, CCollisionVolumeBox::kMinHalfExtent);
    EXPECT_EQ(box.halfExtents.y, CCollisionVolumeBox::kMinHalfExtent);
    EXPECT_EQ(box.halfExtents.z, 1.0f);

    CPhysicBody sphere;
    // Copies the bad rotation as well, with a radius of 0 and a valid mass.
    SPhysicBodyDesc sphereDesc = desc;
    sphereDesc.shape = EPhysicShape::Sphere;
    sphereDesc.sphereRadius = 0.0f;
    sphereDesc.mass = 1.0f;
    ASSERT_TRUE(sphere.Create(scene.world, sphereDesc, &owner));
    sphere.SetLinearVelocity(V3(0, 0, 0), V3(0, 0, 0));
    scene.Step({&sphere, &capsule}, 3);
    // Stepping a zero-radius sphere leaves its position finite.
    EXPECT_TRUE(std::isfinite(sphere.GetPosition().y));
}

// Names match only exact upper case. Lower case, empty and null strings fail, and the shape still
// holds Sphere from the last successful parse.
TEST(PhysicsWorld, ShapeNames)
{
    EPhysicShape shape = EPhysicShape::Sphere;
    EXPECT_TRUE(ParsePhysicShape("BOX", shape));
    EXPECT_EQ(shape, EPhysicShape::Box);
    EXPECT_TRUE(ParsePhysicShape("CAPSULE", shape));
    EXPECT_EQ(shape, EPhysicShape::Capsule);
    EXPECT_TRUE(ParsePhysicShape("SPHERE", shape));
    EXPECT_EQ(shape, EPhysicShape::Sphere);
    EXPECT_FALSE(ParsePhysicShape("box", shape));
    EXPECT_FALSE(ParsePhysicShape("", shape));
    EXPECT_FALSE(ParsePhysicShape(nullptr, shape));
    EXPECT_EQ(shape, EPhysicShape::Sphere);
}

// A small level: a floor, a slope, a row of boxes, spheres and a capsule.
std::vector<SVector3> RunScene(int steps)
{
    SScene scene;
    scene.Floor();
    scene.volumes.AddVolume(Box(V3(6, 1, 0), V3(3, 0.3f, 2), AxisAngle(V3(0, 0, 1), 0.4f)), 0, VOLUME_SOLID, false);
    std::vector<std::unique_ptr<STestOwner>> owners;
    std::vector<std::unique_ptr<CPhysicBody>> bodies;
    // 24 bodies in three rows of 8, 1.1 m apart in x and 1.3 m in y, cycling sphere, box and
    // capsule by i mod 3. Every other body blocks Z, every fourth checks ground, each is tilted by
    // 0.1 i rad, and starting x speeds run from -2 to 2.
    for (int i = 0; i < 24; ++i)
    {
        owners.push_back(std::make_unique<STestOwner>(i + 1));
        SPhysicBodyDesc desc = BoxDesc(V3(float(i % 8) * 1.1f, 2.0f + float(i / 8) * 1.3f, 0), V3(0.4f, 0.4f, 0.4f), 1.0f);
        desc.shape = i % 3 == 0 ? EPhysicShape::Sphere : (i % 3 == 1 ? EPhysicShape::Box : EPhysicShape::Capsule);
        desc.sphereRadius = 0.45f;
        desc.capsuleRadius = 0.3f;
        desc.capsuleHeight = 0.5f;
        desc.friction = 0.5f;
        desc.blockZ = i % 2 == 0;
        desc.classifyContacts = true;
        desc.checkGround = i % 4 == 0;
        desc.rotation = AxisAngle(V3(0, 0, 1), 0.1f * float(i));
        bodies.push_back(std::make_unique<CPhysicBody>());
        bodies.back()->Create(scene.world, desc, owners.back().get());
        bodies.back()->SetLinearVelocity(V3(float(i % 5) - 2.0f, 0, 0.1f * float(i % 3)), V3(0, 0, 0));
    }
    std::vector<CPhysicBody*> raw;
    for (auto& body : bodies)
        raw.push_back(body.get());
    scene.Step(raw, steps);
    // Position and then velocity for each body, 48 vectors in all.
    std::vector<SVector3> positions;
    for (auto& body : bodies)
    {
        positions.push_back(body->GetPosition());
        positions.push_back(body->GetLinearVelocity());
    }
    return positions;
}

TEST(PhysicsWorld, TheSameSceneStepsToBitIdenticalPositions)
{
    // 1200 steps of 1/60 s, or 20 s of simulated time, in each of two fresh scenes.
    const std::vector<SVector3> first = RunScene(1200);
    const std::vector<SVector3> second = RunScene(1200);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(SVector3)), 0);
    // The scene did move.
    const std::vector<SVector3> start = RunScene(0);
    // RunScene(0) returns the starting positions and velocities, so any difference shows the scene
    // moved.
    EXPECT_NE(std::memcmp(first.data(), start.data(), first.size() * sizeof(SVector3)), 0);
}
} // namespace

namespace
{
struct SLineCounter : IPhysicsDebugSink
{
    // Counts the line calls the sink receives.
    int lines = 0;
    int texts = 0;
    void DrawLine(const SVector3&, const SVector3&, const SVector3&) override { ++lines; }
    void Draw3DText(const SVector3&, const char*) override { ++texts; }
};

TEST(PhysicsWorld, DebugDrawingGoesToTheSinkOnlyWhenAskedFor)
{
    SScene scene;
    scene.Floor();
    scene.volumes.AddVolume(Box(V3(5, 5, 0), V3(1, 1, 1)), 0, VOLUME_DAMAGE, false);
    SLineCounter sink;
    scene.world.DebugDraw(); // no sink: nothing to draw into
    scene.world.SetDebugSink(&sink);
    scene.world.DebugDraw();
    // A sink alone draws nothing until debug drawing is switched on.
    EXPECT_EQ(sink.lines, 0);
    scene.world.SetDebugDraw(true);
    EXPECT_TRUE(scene.world.GetDebugDraw());
    scene.world.DebugDraw();
    // A wireframe box has 12 edges, so the floor and the damage volume make at least 24 lines.
    EXPECT_GE(sink.lines, 24); // two boxes in wireframe
    sink.lines = 0;
    scene.volumes.DebugDraw(sink);
    // Drawn by the manager alone, the count is exactly the 24 edges of the two volumes.
    EXPECT_EQ(sink.lines, 24);
}
} // namespace

namespace
{
// A world built before its level was read grows to the level's size; what is
// already in it stays, with its own gravity.
TEST(PhysicsWorld, ReserveGrowsTheBroadphaseKeepingItsObjects)
{
    SScene scene;
    EXPECT_TRUE(scene.world.Reserve({10, 10})); // fits already: nothing changes
    EXPECT_EQ(scene.world.GetBroadphaseCapacity(), 400);
    STestOwner owner(1);
    CPhysicBody floating;
    // The body has zero gravity and stays at y 20, so gravity lost in a rebuild would show as a
    // fall.
    ASSERT_TRUE(floating.Create(scene.world, BoxDesc(V3(0, 20, 0), V3(0.5f, 0.5f, 0.5f), 1.0f), &owner));
    floating.SetGravity(V3(0, 0, 0));
    // The body already takes one slot, so counting starts at 1. The loop ends when AddVolume
    // refuses, after 399 volumes.
    int added = 1;
    while (scene.volumes.AddVolume(Box(V3(float(added % 40) * 3, float(added / 40) * 3 - 100, 0), V3(1, 1, 1)), 0,
                                   VOLUME_SOLID, false) != 0)
        ++added;
    EXPECT_EQ(added, 400);

    // Room for 600 bodies raises the capacity to 814, while the 400 objects stay and the body is
    // still in the world exactly once.
    ASSERT_TRUE(scene.world.Reserve({600, 0}));
    EXPECT_EQ(scene.world.GetBroadphaseCapacity(), 814);
    EXPECT_EQ(scene.world.GetBroadphaseUsed(), 400);
    EXPECT_EQ(scene.world.CountInWorld(floating.GetRecord()), 1);
    EXPECT_NE(scene.volumes.AddVolume(Box(V3(0, -200, 0), V3(1, 1, 1)), 0, VOLUME_SOLID, false), 0);
    // The ray passes through (3, -100), where the first grid volume sits, so it still hits after
    // the rebuild.
    EXPECT_TRUE(scene.world.RayTestNotMeNotPlayer(V3(3, -90, 0), V3(3, -110, 0), nullptr, nullptr).hit);
    scene.Step({&floating}, 30);
    EXPECT_NEAR(floating.GetPosition().y, 20.0f, 1e-4f);
    // Leaving and re-entering the world keeps the zero gravity as well.
    floating.Deactivate();
    floating.Activate();
    scene.Step({&floating}, 30);
    EXPECT_NEAR(floating.GetPosition().y, 20.0f, 1e-4f);

    CPhysicsWorld unbuilt;
    // A world that was never built cannot reserve.
    EXPECT_FALSE(unbuilt.Reserve({600, 0}));
}
} // namespace
