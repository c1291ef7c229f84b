#pragma once
// Plain data shared by the physics bridge and the game: collision groups, the
// kinds of collision volume, ray results and contact reports. Nothing here
// refers to Bullet; contacts and hits name entities and volumes by id, so a
// report stays safe to keep after the body it came from is gone.

#include "core/math/Quat.h"
#include "core/math/Vector.h"

#include <cstdint>

namespace Physics
{
using Math::SQuat;
using Math::SVector3;

// 16-bit collision filter groups and masks.
constexpr int16_t kGroupStatic = 1;  // the anchor and solid collision volumes
constexpr int16_t kGroupDynamic = 2; // entity bodies and volumes that ignore dynamics
constexpr int16_t kMaskAll = -1;
constexpr int16_t MaskAllBut(int16_t group)
{
    return static_cast<int16_t>(kMaskAll ^ group);
}

// The kinds of a collision volume.
enum EVolumeKind : int
{
    VOLUME_SOLID = 1,
    VOLUME_DAMAGE = 2,
    VOLUME_ARENAS = 3,
    VOLUME_MUERTE = 4,
};
// False for numbers outside 1..4; the level loader falls back to solid.
bool IsVolumeKind(int kind);

// An oriented box: centre, half extents along its own axes, and rotation.
struct SCollisionBox
{
    SVector3 center;
    SVector3 halfExtents;
    SQuat rotation;
};

// What a ray or a contact met. Ids are 0 when the object is not of that sort
// (a level volume has owner 0; an entity body has volume 0).
struct SHitObject
{
    int ownerId = 0;    // entity id behind the body or volume
    int volumeId = 0;   // collision volume id
    int volumeKind = 0; // EVolumeKind of that volume
    bool isDynamic = false;   // a body with mass that is not kinematic
    bool isKinematic = false;
    bool isPlayer = false;    // the player character's body
    SVector3 linearVelocity;  // of the body at the time of the report
};

struct SRayHit
{
    bool hit = false;
    float fraction = 1.0f; // 1 when nothing was hit
    SVector3 point;
    SVector3 normal;
    SHitObject object;
};

// The four sides a body may touch something on.
enum EContactSide : int
{
    SIDE_RIGHT = 0,
    SIDE_LEFT = 1,
    SIDE_ABOVE = 2,
    SIDE_BELOW = 3,
    SIDE_COUNT = 4,
};

// One side of a body: whether it touches and, when it does, what it touches.
struct SSideContact
{
    bool touching = false;
    SHitObject other;
};

// Shapes a body description may ask for.
enum class EPhysicShape
{
    Box,
    Capsule,
    Sphere,
};
// "BOX", "CAPSULE" or "SPHERE" (exact, upper case); false for anything else.
bool ParsePhysicShape(const char* name, EPhysicShape& out);
} // namespace Physics
