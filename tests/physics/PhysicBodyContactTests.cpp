// Contacts of entity bodies: sides, ground, the squash report and volume touches.

#include "tests/physics/PhysicsTestScene.h"

#include <gtest/gtest.h>

using namespace PhysicsTest;

namespace
{
// A satyr-sized body standing on the floor, and a stone block dropped on it.
struct SSquashCase
{
    // Used as the suffix of each generated test name.
    const char* name;
    float dropSpeed; // downward speed of the block when it meets the body
    // Whether the lower body's owner must receive an OnImpactTop report.
    bool expectImpact;
};

class SquashTest : public ::testing::TestWithParam<SSquashCase>
{
};

// The lower body is a 1.8 m tall box on the floor with the squash flags set. A 30 kg block is
// placed on its top and either dropped at a fixed speed or left resting.
TEST_P(SquashTest, ReportsOnlyAFastFallFromAbove)
{
    const SSquashCase& c = GetParam();
    SScene scene;
    ASSERT_NE(scene.Floor(), 0);

    STestOwner lowerOwner(11, 1);
    // A centre at y 0.9 with a half height of 0.9 puts its bottom on the floor's top at y 0.
    SPhysicBodyDesc lowerDesc = BoxDesc(V3(0, 0.9f, 0), V3(0.5f, 0.9f, 0.5f), 1.0f);
    lowerDesc.blockZ = true;
    lowerDesc.blockRotation = true;
    lowerDesc.alwaysActive = true;
    lowerDesc.classifyContacts = true;
    lowerDesc.squashByDynamic = true;
    lowerDesc.squashByEntity = true;
    lowerOwner.position = lowerDesc.position;
    CPhysicBody lower;
    ASSERT_TRUE(lower.Create(scene.world, lowerDesc, &lowerOwner));
    // 30 steps of 1/60 s, which is half a second.
    scene.Step({&lower}, 30); // settle on the floor

    STestOwner blockOwner(12, 7);
    // The block starts just above the body (a resting block starts touching it).
    const float gap = c.dropSpeed > 0 ? 0.4f : 0.0f;
    // Centre = the body's top (its y + 0.9) + the block's half height of 0.5 + the gap.
    SPhysicBodyDesc blockDesc = BoxDesc(V3(0, lower.GetPosition().y + 0.9f + 0.5f + gap, 0), V3(0.5f, 0.5f, 0.5f), 30.0f);
    blockDesc.blockZ = true;
    blockDesc.blockRotation = true;
    blockDesc.alwaysActive = true;
    blockOwner.position = blockDesc.position;
    CPhysicBody block;
    ASSERT_TRUE(block.Create(scene.world, blockDesc, &blockOwner));
    if (c.dropSpeed > 0)
    {
        // A falling block keeps its speed: no gravity while it drops.
        block.SetGravity(V3(0, 0, 0));
        block.SetLinearVelocity(V3(0, -c.dropSpeed, 0), V3(0, 0, 0));
    }
    scene.Step({&lower, &block}, 40);
    // Gravity is restored in every case, so the block settles on the body for the final checks.
    block.SetGravity(V3(0, -10, 0));
    scene.Step({&lower, &block}, 60);
    // Whatever the case, the block ends up standing on the body.
    EXPECT_NEAR(block.GetPosition().y, lower.GetPosition().y + 1.4f, 0.1f);
    // The block's expected height of 1.4 m above the body's centre is 0.9 + 0.5, the two half
    // heights.
    EXPECT_TRUE(lower.Touches(SIDE_ABOVE));
    EXPECT_EQ(lower.GetSideContact(SIDE_ABOVE).other.ownerId, 12);

    if (c.expectImpact)
    {
        ASSERT_FALSE(lowerOwner.impacts.empty());
        // The report carries 11, the lower owner's own id, and 7, the block owner's damage.
        EXPECT_EQ(lowerOwner.impacts.front().first, 11);
        EXPECT_EQ(lowerOwner.impacts.front().second, 7);
    }
    else
    {
        EXPECT_TRUE(lowerOwner.impacts.empty()) << lowerOwner.impacts.size() << " impacts";
    }
    // The block's owner never gets a report, whatever the case.
    EXPECT_TRUE(blockOwner.impacts.empty());
}

// Only the 3 m/s fall reports, so the cut-off lies between 1 and 3 m/s.
INSTANTIATE_TEST_SUITE_P(Cases, SquashTest,
                         ::testing::Values(SSquashCase{"Falling3", 3.0f, true}, SSquashCase{"Falling1", 1.0f, false},
                                           SSquashCase{"Resting", 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// A sphere pressed against a box tilted by some angle about Z: on the floor
// (gravity down) or under a ceiling (gravity up).
struct STiltCase
{
    const char* name;
    // Tilt of the slab about Z, in degrees.
    float degrees;
    // When true, the slab is above the sphere and gravity points up.
    bool ceiling;
    bool expectBelow;
    bool expectAbove;
    bool expectRight;
};

class TiltTest : public ::testing::TestWithParam<STiltCase>
{
};

// The expectations follow from the y of the slab normal, cos(angle): ground needs at least 0.5 and
// ceiling at least 0.9. Floor30 (cos ≈ 0.87) is below and Floor70 (0.34) is a right-hand wall.
// Ceiling20 (0.94) is above, and Ceiling30 (0.87) is classed as no side at all.
TEST_P(TiltTest, GroundNeedsHalfAndCeilingNeedsNineTenths)
{
    const STiltCase& c = GetParam();
    SScene scene;
    const float angle = c.degrees * 3.14159265f / 180.0f;
    // The sign turns the floor's upward normal into a ceiling's downward one and reverses gravity
    // below.
    const float sign = c.ceiling ? -1.0f : 1.0f;
    // The slab's face passes through the origin, facing the sphere, which
    // starts touching it and is pressed against it by its gravity.
    const SVector3 normal = V3(-std::sin(angle), std::cos(angle), 0) * sign;
    // The slab's half height along its rotated y is 1, so a centre one unit behind the face along
    // the normal puts the face through the origin.
    const SVector3 slabCenter = normal * -1.0f;
    ASSERT_NE(scene.volumes.AddVolume(Box(slabCenter, V3(10, 1, 5), AxisAngle(V3(0, 0, 1), angle)), 0, VOLUME_SOLID,
                                      false),
              0);

    STestOwner owner(5);
    SPhysicBodyDesc desc;
    desc.shape = EPhysicShape::Sphere;
    desc.sphereRadius = 0.5f;
    desc.mass = 1.0f;
    desc.friction = 1.0f;
    desc.blockRotation = true;
    desc.blockZ = true;
    desc.alwaysActive = true;
    desc.classifyContacts = true;
    // The centre sits 0.5 along the normal from the face, which is the sphere's radius, so the
    // sphere starts touching.
    desc.position = normal * 0.5f;
    owner.position = desc.position;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    body.SetGravity(V3(0, -10 * sign, 0));
    // Three steps press the sphere in. The extra Update processes the last world step's contacts,
    // because Step updates bodies before stepping the world.
    scene.Step({&body}, 3);
    body.Update(kStep);

    ASSERT_FALSE(body.GetContactPoints().empty());
    EXPECT_EQ(body.Touches(SIDE_BELOW), c.expectBelow);
    EXPECT_EQ(body.Touches(SIDE_ABOVE), c.expectAbove);
    EXPECT_EQ(body.IsOnGround(), c.expectBelow);
    EXPECT_FALSE(body.Touches(SIDE_LEFT));
    EXPECT_EQ(body.Touches(SIDE_RIGHT), c.expectRight);
    if (c.expectBelow)
    {
        // The ground normal is the slab's face normal, (-sin, cos) of the tilt.
        EXPECT_NEAR(body.GetGroundNormal().y, std::cos(angle), 0.02f);
        EXPECT_NEAR(body.GetGroundNormal().x, -std::sin(angle), 0.02f);
        // The ground here is a volume, so there is a volume id but no ground entity.
        EXPECT_EQ(body.GetGroundEntity(), 0);
        EXPECT_NE(body.GetGroundObject().volumeId, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TiltTest,
                         ::testing::Values(STiltCase{"FlatFloor", 0, false, true, false, false},
                                           STiltCase{"Floor30", 30, false, true, false, false},
                                           STiltCase{"Floor70", 70, false, false, false, true},
                                           STiltCase{"FlatCeiling", 0, true, false, true, false},
                                           STiltCase{"Ceiling20", 20, true, false, true, false},
                                           STiltCase{"Ceiling30", 30, true, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wall's left face is at x 1.0, where the 1 m body centred at x 0.5 has its right face. The
// kinematic slab's top at y 0.5 meets the body's bottom.
TEST(PhysicBodyContacts, WallsAreSidesAndTheGroundEntityIsForgotten)
{
    SScene scene;
    scene.Floor();
    const int wall = scene.volumes.AddVolume(Box(V3(1.5f, 2, 0), V3(0.5f, 2, 5)), 0, VOLUME_SOLID, false);
    ASSERT_NE(wall, 0);

    STestOwner groundOwner(40);
    SPhysicBodyDesc groundDesc = BoxDesc(V3(0, 0.25f, 0), V3(0.9f, 0.25f, 0.5f), 0.0f);
    groundDesc.kinematic = true;
    CPhysicBody ground;
    ASSERT_TRUE(ground.Create(scene.world, groundDesc, &groundOwner));

    STestOwner owner(41);
    SPhysicBodyDesc desc = BoxDesc(V3(0.5f, 1.0f, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    desc.blockZ = desc.blockRotation = desc.alwaysActive = desc.classifyContacts = true;
    owner.position = desc.position;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    body.SetGravity(V3(10, -10, 0)); // pressed into the wall on its right
    scene.Step({&body, &ground}, 30);
    body.Update(kStep);

    EXPECT_TRUE(body.Touches(SIDE_RIGHT));
    EXPECT_EQ(body.GetSideContact(SIDE_RIGHT).other.volumeId, wall);
    EXPECT_FALSE(body.Touches(SIDE_LEFT));
    EXPECT_TRUE(body.Touches(SIDE_BELOW));
    EXPECT_EQ(body.GetGroundEntity(), 40);
    EXPECT_TRUE(body.GetGroundObject().isKinematic);

    // An unrelated id leaves the ground alone. Forgetting the ground's owner 40 clears both the
    // ground entity and the owner of the below contact.
    body.ForgetEntity(39);
    EXPECT_EQ(body.GetGroundEntity(), 40);
    body.ForgetEntity(40);
    EXPECT_EQ(body.GetGroundEntity(), 0);
    EXPECT_EQ(body.GetSideContact(SIDE_BELOW).other.ownerId, 0);
}

struct SVolumeTouchCase
{
    const char* name;
    // One of the VOLUME_ kinds, passed straight to AddVolume.
    int kind;
    // Non-zero when that handler must be called at least once.
    int sand, death, damage;
};

class VolumeTouchTest : public ::testing::TestWithParam<SVolumeTouchCase>
{
};

// The body rests on the volume's top face at y 0 for 10 steps. Only the handler matching the kind
// may fire, and only with this volume's id.
TEST_P(VolumeTouchTest, EachKindReachesItsHandler)
{
    const SVolumeTouchCase& c = GetParam();
    SScene scene;
    const int volume = scene.volumes.AddVolume(Box(V3(0, -0.5f, 0), V3(5, 0.5f, 5)), 0, c.kind, false);
    ASSERT_NE(volume, 0);
    STestOwner owner(3);
    SPhysicBodyDesc desc = BoxDesc(V3(0, 0.5f, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    desc.alwaysActive = desc.classifyContacts = desc.touchVolumes = true;
    owner.position = desc.position;
    CPhysicBody body;
    ASSERT_TRUE(body.Create(scene.world, desc, &owner));
    scene.Step({&body}, 10);

    EXPECT_EQ(static_cast<int>(owner.sand.size()) > 0, c.sand > 0);
    EXPECT_EQ(static_cast<int>(owner.death.size()) > 0, c.death > 0);
    EXPECT_EQ(static_cast<int>(owner.damageVolumes.size()) > 0, c.damage > 0);
    for (const std::vector<int>* ids : {&owner.sand, &owner.death, &owner.damageVolumes})
        for (int id : *ids)
            EXPECT_EQ(id, volume);
    // One report per volume and step at most, however many points touch it.
    EXPECT_LE(owner.sand.size() + owner.death.size() + owner.damageVolumes.size(), 10u);
}

// Solid fires no handler. Damage, Arenas and Muerte map to OnDamageVolume, OnSandVolume and
// OnDeathVolume.
INSTANTIATE_TEST_SUITE_P(Cases, VolumeTouchTest,
                         ::testing::Values(SVolumeTouchCase{"Solid", VOLUME_SOLID, 0, 0, 0},
                                           SVolumeTouchCase{"Damage", VOLUME_DAMAGE, 0, 0, 1},
                                           SVolumeTouchCase{"Arenas", VOLUME_ARENAS, 1, 0, 0},
                                           SVolumeTouchCase{"Muerte", VOLUME_MUERTE, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A damage handler that removes bodies and the volume itself runs after the
// contact walk: nothing it frees is read afterwards.
TEST(PhysicBodyContacts, HandlerMayRemoveBodiesAndTheVolume)
{
    SScene scene;
    const int volume = scene.volumes.AddVolume(Box(V3(0, -0.5f, 0), V3(5, 0.5f, 5)), 0, VOLUME_DAMAGE, false);
    // Held by unique_ptr so the handler can destroy it in the middle of an update.
    auto other = std::make_unique<CPhysicBody>();
    STestOwner otherOwner(8);
    SPhysicBodyDesc otherDesc = BoxDesc(V3(2, 0.5f, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    ASSERT_TRUE(other->Create(scene.world, otherDesc, &otherOwner));

    STestOwner owner(7);
    SPhysicBodyDesc desc = BoxDesc(V3(0, 0.5f, 0), V3(0.5f, 0.5f, 0.5f), 1.0f);
    desc.alwaysActive = desc.classifyContacts = desc.touchVolumes = desc.checkGround = true;
    owner.position = desc.position;
    auto body = std::make_unique<CPhysicBody>();
    ASSERT_TRUE(body->Create(scene.world, desc, &owner));
    // The handler frees the other body, removes the volume and destroys the very body whose Update
    // is calling it.
    owner.onDamageVolume = [&] {
        other.reset();
        scene.volumes.RemoveVolume(volume);
        body.reset();
    };
    // The body starts with its bottom on the volume's top at y 0, so one world step records the
    // contact.
    scene.world.Step(kStep); // the body lands on the volume
    const int movesBefore = owner.moves;
    body->Update(kStep);
    // The reset inside the handler has already nulled the pointer.
    ASSERT_EQ(body, nullptr);
    EXPECT_EQ(owner.damageVolumes.size(), 1u);
    // The body was gone before it could place its owner.
    EXPECT_EQ(owner.moves, movesBefore);
    // Both bodies have left the world.
    EXPECT_EQ(scene.world.GetNumBodiesInWorld(), 0);
    // A world step after the removals must still run.
    scene.world.Step(kStep);
}
} // namespace
