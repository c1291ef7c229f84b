/*
 * Builds small physics scenes for the tests. SScene owns a world and a volume manager: it
 * initialises the world first and hands it to the manager, and on destruction clears the volumes
 * before shutting the world down. Step runs one game step in a fixed order: each listed body
 * updates, then the volumes advance, then the world steps, all by kStep. STestOwner answers a
 * body's owner queries from its own fields and records each callback, counting moves and keeping
 * volume ids and impact pairs in lists. Its onDamageVolume hook runs inside the damage handler, so
 * a test can change the scene while a body is still reporting.
 */
#pragma once
// A small scene for the physics tests: a world, its volumes, and owners that
// record what their bodies tell them.

#include "physics/CollisionVolumeManager.h"
#include "physics/IPhysicBodyOwner.h"
#include "physics/PhysicBody.h"
#include "physics/PhysicsWorld.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace PhysicsTest
{
using namespace Physics;
using Math::V3;

// The fixed step that Step uses for bodies, volumes and the world.
constexpr float kStep = 1.0f / 60.0f;

struct STestOwner : IPhysicBodyOwner
{
    int id = 0;
    int damage = 0;
    SVector3 position;
    SVector3 focusOffset;
    int moves = 0;
    std::vector<int> sand, death, damageVolumes;
    std::vector<std::pair<int, int>> impacts; // sender, damage
    std::function<void()> onDamageVolume;      // runs inside the handler

    explicit STestOwner(int id_ = 0, int damage_ = 0) : id(id_), damage(damage_) {}
    int GetPhysicOwnerId() const override { return id; }
    SVector3 GetPhysicOwnerPosition() const override { return position; }
    SVector3 GetPhysicOwnerFocusPoint() const override { return position + focusOffset; }
    int GetPhysicOwnerDamage() const override { return damage; }
    void OnPhysicMoveTo(const SVector3& p) override
    {
        position = p;
        ++moves;
    }
    void OnSandVolume(int volumeId) override { sand.push_back(volumeId); }
    void OnDeathVolume(int volumeId) override { death.push_back(volumeId); }
    void OnDamageVolume(int volumeId) override
    {
        damageVolumes.push_back(volumeId);
        if (onDamageVolume)
            onDamageVolume();
    }
    void OnImpactTop(int senderId, int d) override { impacts.emplace_back(senderId, d); }
};

inline SCollisionBox Box(SVector3 center, SVector3 half, Math::SQuat rotation = {})
{
    SCollisionBox box;
    box.center = center;
    box.halfExtents = half;
    box.rotation = rotation;
    return box;
}

// A rotation of angle radians about a unit axis.
inline Math::SQuat AxisAngle(SVector3 axis, float angle)
{
    // Half-angle form: 90° about Z gives (0, 0, 0.707, 0.707). The axis is not normalised, so it
    // must already be unit length.
    Math::SQuat q;
    const float s = std::sin(angle * 0.5f);
    q.x = axis.x * s;
    q.y = axis.y * s;
    q.z = axis.z * s;
    q.w = std::cos(angle * 0.5f);
    return q;
}

inline SPhysicBodyDesc BoxDesc(SVector3 position, SVector3 half, float mass)
{
    SPhysicBodyDesc desc;
    desc.shape = EPhysicShape::Box;
    desc.boxHalfExtents = half;
    desc.mass = mass;
    desc.position = position;
    return desc;
}

struct SScene
{
    CPhysicsWorld world;
    CCollisionVolumeManager volumes;

    explicit SScene(const SPhysicsWorldCounts& counts = {})
    {
        world.Init(counts);
        volumes.Init(&world);
    }
    ~SScene()
    {
        // The game's order: volumes first, then the world.
        volumes.Clear();
        world.Shutdown();
    }
    int Floor(float topY = 0.0f)
    {
        // A slab 100 wide, 1 thick and 10 deep with its top face at topY. Returns the volume id,
        // which is 0 when refused.
        return volumes.AddVolume(Box(V3(0, topY - 0.5f, 0), V3(50, 0.5f, 5)), 0, VOLUME_SOLID, false);
    }
    // One game step: bodies update first, then the world steps.
    void Step(const std::vector<CPhysicBody*>& bodies, int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
        {
            for (CPhysicBody* body : bodies)
                body->Update(kStep);
            // The volumes advance between the body updates and the world step, using the same
            // kStep.
            volumes.Advance(kStep);
            world.Step(kStep);
        }
    }
};
} // namespace PhysicsTest
