#pragma once
// Level records the world keeps as read: the environment, the collision
// volumes (the level's VOLUMES boxes and the entities' boxes; their bodies
// live in the collision volume manager) and the camera volumes of CAMVOLS (kept for
// the level camera).

#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "engine/device/Color.h"
#include "physics/PhysicsTypes.h"

#include <cstdint>

enum EFogMode : uint32_t
{
    FOG_MODE_LINEAR = 1,
    FOG_MODE_EXP = 2,
    FOG_MODE_EXP2 = 3
};

struct SLevelEnvironment
{
    uint32_t fogMode = FOG_MODE_LINEAR;
    float fogStart = 1.0f;
    float fogEnd = 150.0f;
    Engine::SColor fogColour = Engine::MakeColor(0.9f, 0.9f, 1.0f, 1.0f);
    Engine::SColor ambientColour = Engine::MakeColor(0, 0, 0, 1);
    Engine::SColor shadowColour = Engine::MakeColor(0.24f, 0.15f, 0.05f, 1);
    Engine::SColor fresnelColour = Engine::MakeColor(0.5f, 0.3f, 0.1f, 1);
    Engine::SColor bloomColour = Engine::MakeColor(0.5f, 0.5f, 0.5f, 1);
    // The camera values are set only when the level gives them.
    bool hasFov = false, hasNearClip = false, hasFarClip = false;
    float fov = 0, nearClip = 0, farClip = 0;
};

struct SVolumeRecord
{
    int32_t id = 0;
    int32_t ownerId = 0; // 0 for level volumes
    int32_t kind = Physics::VOLUME_SOLID;
    bool ignoreDynamics = false;
    Physics::SCollisionBox box;
};

struct SCameraVolume
{
    Math::SVector3 centre;
    Math::SVector3 halfExtents;
    float minX = -20000.0f, minY = -20000.0f;
    float maxX = 20000.0f, maxY = 20000.0f;
    float distMult = 1.0f;
};
