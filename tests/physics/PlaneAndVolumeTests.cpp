// Bodies held to the play plane, kinematic platforms, and collision volumes:
// containment, entity volumes that follow, and the far-volume cull.

#include "tests/physics/PhysicsTestScene.h"

#include "physics/CollisionVolume.h"

#include <gtest/gtest.h>

using namespace PhysicsTest;

namespace
{
class BlockZTest : public ::testing::TestWithParam<bool>
{
};

// A box dropped on a slab tilted across the play plane (down towards +Z)
// slides off it sideways unless it is held to its Z.
TEST_P(BlockZTest, KeepsZOnASlantedBox)
{
    // The suite runs this body once with blockZ set and once without, from the two values
    // instantiated below.
    const bool blockZ = GetParam();
    SScene scene;
    scene.Floor(-3.0f);
    // The 0.6 radian turn about X tilts the slab across the play plane. A volume id of zero means
    // the add failed.
    ASSERT_NE(scene.volumes.AddVolume(Box(V3(0, 0, 0), V3(3, 0.3f, 3), AxisAngle(V3(1, 0, 0), 0.6f)), 0,
                                      VOLUME_SOLID, false),
              0);
    STestOwner owner(1);
    SPhysicBodyDesc desc = BoxDesc(V3(0.3f, 2.0f, 0.2f), V3(0.4f, 0.4f, 0.4f), 2.0f);
    desc.blockZ = blockZ;
    desc.rotation = AxisAngle(V3(0, 1, 0), 0.3f);
    desc.alwaysActive = true;
    // The owner starts at the body's position so that its z can be checked after the steps,
    // alongside the body's.
    owner.position = desc.position;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    scene.Step({&body}, 180);
    if (blockZ)
    {
        // Held to its Z, the body ends within 0.01 of its starting 0.2 after 180 steps, and its
        // owner's position is kept in step with it.
        EXPECT_NEAR(body.GetPosition().z, 0.2f, 0.01f);
        EXPECT_NEAR(owner.position.z, 0.2f, 0.01f);
    }
    else
    {
        // Free, the box leaves the slab's surface with more than 0.5 of drift along Z.
        EXPECT_GT(std::fabs(body.GetPosition().z - 0.2f), 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockZTest, ::testing::Values(true, false));

TEST(PlaneLock, LockAxisHoldsTheCurrentCoordinate)
{
    SScene scene;
    scene.Floor();
    STestOwner owner(1);
    SPhysicBodyDesc desc = BoxDesc(V3(0, 0.5f, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    desc.alwaysActive = true;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    // Creating a body adds no constraint; LockAxis(0, true) adds the one counted below.
    EXPECT_EQ(scene.world.GetNumConstraintsInWorld(), 0);
    body.SetLinearVelocity(V3(3, 0, 0), V3(0, 0, 0));
    scene.Step({&body}, 20);
    const float x = body.GetPosition().x;
    EXPECT_GT(x, 0.3f);
    body.LockAxis(0, true);
    EXPECT_EQ(scene.world.GetNumConstraintsInWorld(), 1);
    // The 20 along X keeps pushing on the locked axis, yet x stays within 0.02 of where it was
    // when locked.
    body.SetGravity(V3(20, -10, 0));
    scene.Step({&body}, 60);
    EXPECT_NEAR(body.GetPosition().x, x, 0.02f);
    body.LockAxis(0, false);
    scene.Step({&body}, 30);
    // Once unlocked, the same X gravity carries the box more than one unit in 30 steps.
    EXPECT_GT(body.GetPosition().x, x + 1.0f);
    body.LockAxis(5, true); // no such axis
    body.Destroy();
    // Destroy takes the lock's constraint out of the world along with the body.
    EXPECT_EQ(scene.world.GetNumConstraintsInWorld(), 0);
    EXPECT_EQ(scene.world.GetNumBodiesInWorld(), 1);
}

// A kinematic platform slides through a wall volume lower than its top, while
// the box standing on it rides along over the wall.
TEST(KinematicPlatform, PassesThroughVolumesAndCarriesABox)
{
    SScene scene;
    ASSERT_NE(scene.volumes.AddVolume(Box(V3(3, -0.1f, 0), V3(0.3f, 0.15f, 2)), 0, VOLUME_SOLID, false), 0);
    STestOwner platformOwner(1), boxOwner(2);
    SPhysicBodyDesc platformDesc = BoxDesc(V3(0, 0, 0), V3(1.5f, 0.25f, 1), 7.0f);
    platformDesc.kinematic = true;
    platformDesc.friction = 1.0f;
    // Contacts are classified on both bodies because the checks below read Touches, GetSideContact
    // and GetGroundEntity.
    platformDesc.classifyContacts = true;
    CPhysicBody platform;
    ASSERT_TRUE(platform.Create(scene.world, platformDesc, &platformOwner));
    EXPECT_TRUE(platform.IsKinematic());
    EXPECT_FALSE(platform.IsDynamic());

    // A y of 0.65 is the platform's 0.25 plus the box's 0.4, so the box starts resting on the
    // platform's top.
    SPhysicBodyDesc boxDesc = BoxDesc(V3(0, 0.65f, 0), V3(0.4f, 0.4f, 0.4f), 1.0f);
    boxDesc.friction = 1.0f;
    boxDesc.blockZ = boxDesc.blockRotation = boxDesc.alwaysActive = boxDesc.classifyContacts = true;
    boxOwner.position = boxDesc.position;
    CPhysicBody box;
    ASSERT_TRUE(box.Create(scene.world, boxDesc, &boxOwner));
    // The box settles for 30 steps before its starting x is taken.
    scene.Step({&platform, &box}, 30);
    const float startX = box.GetPosition().x;

    SVector3 target = platform.GetPosition();
    int volumeContacts = 0;
    for (int i = 0; i < 300; ++i)
    {
        // Each of the 300 steps moves the target by 1.5 * kStep, and the checks below expect the
        // sum to come to x = 7.5.
        target.x += 1.5f * kStep;
        platform.SetKinematicTarget(target);
        scene.Step({&platform, &box}, 1);
        // A contact point below y = 0.2 lies under the platform's top at 0.25, where only the wall
        // could meet it.
        for (const SVector3& point : platform.GetContactPoints())
            volumeContacts += point.y < 0.2f ? 1 : 0;
    }
    // The platform met the wall inside it nowhere; only the box touched it.
    EXPECT_EQ(volumeContacts, 0);
    EXPECT_TRUE(platform.Touches(SIDE_ABOVE));
    // Owner id 2 is the box's owner; the ground entity 1 checked below is the platform's owner.
    EXPECT_EQ(platform.GetSideContact(SIDE_ABOVE).other.ownerId, 2);
    EXPECT_NEAR(platform.GetPosition().x, 7.5f, 1e-3f);
    EXPECT_NEAR(platformOwner.position.x, 7.5f, 1e-3f);
    // The box rides more than 6 of the platform's 7.5 units.
    EXPECT_GT(box.GetPosition().x - startX, 6.0f);
    EXPECT_GT(box.GetPosition().y, 0.5f);
    EXPECT_TRUE(box.Touches(SIDE_BELOW));
    EXPECT_EQ(box.GetGroundEntity(), 1);
}

TEST(CollisionVolumes, ContainsFollowsTheRotatedBox)
{
    SScene scene;
    // A 4 x 1 bar turned by 90 degrees about Z stands upright.
    const int bar = scene.volumes.AddVolume(Box(V3(10, 0, 0), V3(2, 0.5f, 0.5f), AxisAngle(V3(0, 0, 1), 1.5707963f)),
                                            7, VOLUME_DAMAGE, false);
    const int small = scene.volumes.AddVolume(Box(V3(10, 1, 0), V3(0.2f, 0.2f, 0.2f)), 0, VOLUME_SOLID, false);
    // Volume ids are handed out from 1, in the order the volumes are added.
    ASSERT_EQ(bar, 1);
    ASSERT_EQ(small, 2);
    ICollisionVolume* volume = scene.volumes.GetVolume(bar);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetShapeType(), ICollisionVolume::kShapeBox);
    // After the quarter turn the bar's long half extent of 2 lies along Y. A point 1.8 up is
    // inside it, and one 1.8 along X is outside.
    EXPECT_TRUE(volume->Contains(V3(10, 1.8f, 0)));
    EXPECT_FALSE(volume->Contains(V3(11.8f, 0, 0)));

    std::vector<int> found;
    EXPECT_TRUE(scene.volumes.FindVolumesContaining(V3(10, 1, 0), &found));
    // The point (10, 1, 0) lies in both volumes, which are listed in the order they were added.
    EXPECT_EQ(found, (std::vector<int>{bar, small}));
    EXPECT_TRUE(scene.volumes.FindVolumesContaining(V3(10, -1.5f, 0)));
    EXPECT_FALSE(scene.volumes.FindVolumesContaining(V3(0, 0, 0)));

    // An entity volume follows its entity.
    volume->SetPosition(V3(20, 0, 0));
    EXPECT_TRUE(volume->Contains(V3(20, 1.8f, 0)));
    // The transformed box's centre moves with SetPosition, so the ray at x = 20 below finds the
    // volume there.
    EXPECT_EQ(volume->GetTransformedBox().center.x, 20.0f);
    const SRayHit hit = scene.world.RayTestNotMeNotPlayer(V3(20, 5, 0), V3(20, -5, 0), nullptr, nullptr);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.volumeId, bar);
    // The hit carries the owner id 7 and the kind given to AddVolume.
    EXPECT_EQ(hit.object.ownerId, 7);
    EXPECT_EQ(hit.object.volumeKind, VOLUME_DAMAGE);

    scene.volumes.RemoveVolume(bar);
    // A second removal of the same id leaves the one remaining volume in place.
    scene.volumes.RemoveVolume(bar);
    EXPECT_EQ(scene.volumes.GetVolume(bar), nullptr);
    // The kind of a removed id reads as 0.
    EXPECT_EQ(scene.volumes.GetVolumeKind(bar), 0);
    EXPECT_EQ(scene.volumes.GetNumVolumes(), 1);
    EXPECT_FALSE(scene.world.RayTestNotMeNotPlayer(V3(20, 5, 0), V3(20, -5, 0), nullptr, nullptr).hit);
}

TEST(CollisionVolumes, NothingIsMadeWithoutAWorld)
{
    CCollisionVolumeManager volumes;
    EXPECT_EQ(volumes.AddVolume(Box(V3(0, 0, 0), V3(1, 1, 1)), 0, VOLUME_SOLID, false), 0);
    CPhysicsWorld world;
    volumes.Init(&world);
    // A CPhysicsWorld that is only constructed still yields no volume.
    EXPECT_EQ(volumes.AddVolume(Box(V3(0, 0, 0), V3(1, 1, 1)), 0, VOLUME_SOLID, false), 0);
    // Advance on an empty manager adds nothing.
    volumes.Advance(1.0f);
    EXPECT_EQ(volumes.GetNumVolumes(), 0);
}

// A DAMAGE volume far from the player leaves the Bullet world and comes back
// within half a second once the player is near.
TEST(CollisionVolumes, FarVolumesLeaveAndReturnAroundThePlayer)
{
    SScene scene;
    const int farVolume = scene.volumes.AddVolume(Box(V3(300, 0, 0), V3(1, 1, 1)), 0, VOLUME_DAMAGE, false);
    const int nearVolume = scene.volumes.AddVolume(Box(V3(50, 0, 0), V3(1, 1, 1)), 0, VOLUME_SOLID, false);
    ICollisionVolume* far = scene.volumes.GetVolume(farVolume);
    const SVector3 downFrom = V3(300, 5, 0), downTo = V3(300, -5, 0);

    // Without a player nothing leaves.
    scene.Step({}, 40);
    EXPECT_EQ(scene.volumes.GetNumVolumesInWorld(), 2);

    STestOwner owner(1);
    SPhysicBodyDesc desc = BoxDesc(V3(0, 50, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    desc.kinematic = true;
    desc.player = true;
    CPhysicBody player;
    ASSERT_TRUE(player.Create(scene.world, desc, &owner));
    // The player starts at (0, 50, 0); after 31 steps the volume 300 away is out of the world
    // while the one at x = 50 stays.
    scene.Step({&player}, 31);
    EXPECT_EQ(scene.volumes.GetNumVolumesInWorld(), 1);
    EXPECT_FALSE(static_cast<CCollisionVolumeBox*>(far)->IsInWorld());
    EXPECT_FALSE(scene.world.RayTestNotMeNotPlayer(downFrom, downTo, nullptr, nullptr).hit);
    // It stays a volume: points are still found in it.
    EXPECT_TRUE(scene.volumes.FindVolumesContaining(V3(300, 0, 0)));

    // At (220, 50, 0) the player is about 94 from the far volume and about 170 from the near one,
    // so the two swap places.
    player.SetKinematicTarget(V3(220, 50, 0));
    int steps = 0;
    // The loop stops after 120 steps, so a volume that never comes back fails the check below
    // instead of hanging the test.
    while (!scene.world.RayTestNotMeNotPlayer(downFrom, downTo, nullptr, nullptr).hit && steps < 120)
    {
        scene.Step({&player}, 1);
        ++steps;
    }
    EXPECT_LE(steps, 30);
    // The volume the player left behind is now the far one.
    EXPECT_EQ(scene.volumes.GetNumVolumesInWorld(), 1);
    EXPECT_FALSE(static_cast<CCollisionVolumeBox*>(scene.volumes.GetVolume(nearVolume))->IsInWorld());
    // The downward ray at x = 300 now hits the far volume again.
    EXPECT_EQ(scene.world.RayTestNotMeNotPlayer(downFrom, downTo, nullptr, nullptr).object.volumeId, farVolume);
}
} // namespace
