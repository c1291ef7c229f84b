// The PHYSIC block read into a body description.

#include "physics/PhysicKeys.h"

#include "core/defblock/DefBlock.h"

#include <gtest/gtest.h>

#include <string>

using namespace Physics;

namespace
{
// Loads text into a block and applies its keys over a copy of start. Load and read failures are
// reported without stopping, and the description is returned either way.
SPhysicBodyDesc Read(const std::string& text, const SPhysicBodyDesc& start = {})
{
    CDefBlock block;
    EXPECT_TRUE(block.LoadFromMemory("physic.txt", text.data(), text.size()));
    SPhysicBodyDesc desc = start;
    EXPECT_TRUE(ReadPhysicKeys(block.GetNode(), desc));
    return desc;
}

TEST(PhysicKeys, PresentKeysOverrideTheCallersDefaults)
{
    SPhysicBodyDesc start;
    start.capsuleRadius = 0.7f; // the entity's radius
    start.capsuleHeight = 2.0f; // the entity's size
    start.sphereRadius = 0.9f;  // set by code
    start.lockX = true;
    // BLOCK_Z 2 reads as true.
    const SPhysicBodyDesc desc = Read("*SHAPE CAPSULE *CAPSULE_HEIGHT 1.5 *MASS 30 *KINEMATIC 0 *PLAYER 1 "
                                      "*BLOCK_ROTATION 1 *BLOCK_Z 2 *FRICTION 0.8 *CHECK_GROUND 1 *ALWAYS_ACTIVE 1",
                                      start);
    EXPECT_EQ(desc.shape, EPhysicShape::Capsule);
    // There is no CAPSULE_RADIUS, SPHERE_RADIUS or LOCK_X key, so those fields keep the caller's
    // values.
    EXPECT_EQ(desc.capsuleRadius, 0.7f);
    EXPECT_EQ(desc.capsuleHeight, 1.5f);
    EXPECT_EQ(desc.sphereRadius, 0.9f);
    EXPECT_EQ(desc.mass, 30.0f);
    EXPECT_FALSE(desc.kinematic);
    EXPECT_TRUE(desc.player);
    EXPECT_TRUE(desc.blockRotation);
    EXPECT_TRUE(desc.blockZ);
    EXPECT_TRUE(desc.lockX);
    EXPECT_FLOAT_EQ(desc.friction, 0.8f);
    EXPECT_TRUE(desc.checkGround);
    EXPECT_TRUE(desc.alwaysActive);
}

TEST(PhysicKeys, DefaultsAndUnknownShapes)
{
    SPhysicBodyDesc start;
    start.shape = EPhysicShape::Sphere;
    // Only MASS is given: the shape the caller set stays, and the other fields keep their
    // defaults.
    SPhysicBodyDesc desc = Read("*MASS 2", start);
    EXPECT_EQ(desc.shape, EPhysicShape::Sphere);
    EXPECT_EQ(desc.mass, 2.0f);
    EXPECT_FALSE(desc.kinematic);
    EXPECT_EQ(desc.friction, 0.0f);
    desc = Read("*SHAPE CYLINDER", start);
    // An unknown shape name falls back to Box instead of keeping the caller's Sphere.
    EXPECT_EQ(desc.shape, EPhysicShape::Box);
    // A null node reads nothing and returns false.
    EXPECT_FALSE(ReadPhysicKeys(nullptr, desc));
}
} // namespace
