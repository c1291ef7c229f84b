#pragma once
// Physics::CPhysicsWorld: the one Bullet dynamics world of a level.
//
// Contract:
// - Init builds the world once (false when it is already built); Shutdown (and
//   the destructor) releases bodies, shapes and constraints, then the world's
//   parts in the reverse order of their creation. Safe to call twice.
// - Body records are owned here and only here: RemoveBody deletes the body,
//   its motion state and its record; Shutdown deletes whatever is left.
// - The broadphase is sized from the counts given to Init (never below 400
//   handles). A body that would pass that size is refused (null record) rather
//   than overflowing the broadphase.
// - The anchor that plane constraints hold bodies to is a static body without
//   shape. It never enters the broadphase; constraints reach it directly.
// - Each Step also clamps, once per internal substep, the velocities of bodies
//   whose speed limits are on.
// - The Bullet types named below are for the rest of physics/; the game works
//   through CPhysicBody, CCollisionVolumeManager and the ray queries.

#include "physics/IPhysicsDebugSink.h"
#include "physics/PhysicsTypes.h"

#include <memory>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btTypedConstraint;

namespace Physics
{
class CBulletDbgDrawer;
class CPhysicBody;
class ICollisionVolume;
class IPhysicBodyOwner;
class MyCustomOverlappingPairCallback;

// What a level expects to put into the world; the broadphase is sized from it.
struct SPhysicsWorldCounts
{
    int bodies = 0;  // entity bodies
    int volumes = 0; // collision volumes
};

// One object the world knows: the Bullet object and what it stands for. The
// record is the object's user pointer, so contacts and ray hits lead back here.
struct SBodyRecord
{
    btCollisionObject* object = nullptr;
    ICollisionVolume* volume = nullptr; // set for volume bodies
    IPhysicBodyOwner* owner = nullptr;  // set for entity bodies
    CPhysicBody* body = nullptr;        // the body object of an entity body
    int ownerId = 0;                    // entity id (0: level volume or none)
    int volumeId = 0;
    int volumeKind = 0;
    int16_t group = 0;
    int16_t mask = 0;
    bool inWorld = false;
};

class CPhysicsWorld
{
public:
    static constexpr int kMinBroadphaseHandles = 400;

    CPhysicsWorld();
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    bool Init(const SPhysicsWorldCounts& counts = {});
    // Grows the broadphase to fit the counts (it never shrinks), for a world
    // built before its level was read. Objects in the world stay in it.
    bool Reserve(const SPhysicsWorldCounts& counts);
    void Shutdown();
    bool IsInitialised() const;
    // Changes with every Init and Shutdown: records handed out under another
    // generation are gone.
    uint32_t GetGeneration() const;

    // One step of dt, at most one substep of 1/60 s.
    void Step(float dt);

    // Debug drawing goes to the sink (none: nothing is drawn).
    void SetDebugSink(IPhysicsDebugSink* sink);
    void SetDebugDraw(bool on);
    bool GetDebugDraw() const;
    void DebugDraw();

    // Ray queries for the game. RayTestNotMeNotPlayer ignores two bodies (either
    // may be null); with a null "me" the ray stands for a body-less entity and
    // meets everything solid (group static|dynamic, mask all).
    SRayHit RayTestNotMeNotPlayer(const SVector3& from, const SVector3& to, const CPhysicBody* me,
                                  const CPhysicBody* player) const;
    // The player character's body (the last created body marked player), or null.
    const CPhysicBody* GetPlayerBody() const;

    // How many broadphase handles the world was sized for, and how many are used.
    int GetBroadphaseCapacity() const;
    int GetBroadphaseUsed() const;
    // How many times the object is in the Bullet world (0 or 1 unless broken).
    int CountInWorld(const SBodyRecord* record) const;
    int GetNumBodiesInWorld() const;
    int GetNumConstraintsInWorld() const;

    // --- For physics/ --------------------------------------------------------
    // Each Add keeps a record and puts the object into the world; null when the
    // world is not built or the broadphase is full (the object is then not
    // adopted: the caller still owns it).
    SBodyRecord* AddObject(btCollisionObject* object, int16_t group, int16_t mask);
    SBodyRecord* AddVolumeBody(btRigidBody* body, ICollisionVolume* volume, int16_t group, int16_t mask);
    SBodyRecord* AddEntityBody(btRigidBody* body, IPhysicBodyOwner* owner, CPhysicBody* physicBody, int16_t group,
                               int16_t mask);
    // Takes the object out of the world (keeping the record) and puts it back.
    bool RemoveFromWorld(SBodyRecord* record);
    bool AddToWorld(SBodyRecord* record);
    // Out of the world, motion state and body deleted, record dropped.
    void RemoveBody(SBodyRecord* record);

    void AddShape(btCollisionShape* shape);
    void RemoveShape(btCollisionShape* shape);
    // Collisions between the linked bodies stay enabled.
    void AddConstraint(btTypedConstraint* constraint);
    void RemoveConstraint(btTypedConstraint* constraint);
    // Constraints owned here but only taken out of (and put back into) the world.
    void DetachConstraint(btTypedConstraint* constraint);
    void AttachConstraint(btTypedConstraint* constraint);

    btRigidBody* GetAnchor() const;
    btDiscreteDynamicsWorld* GetDynamicsWorld() const;

    // Speed limits are clamped on the bodies registered here.
    void RegisterBody(CPhysicBody* body);
    void UnregisterBody(CPhysicBody* body);

    // Body records are looked up from an object's user pointer.
    static SBodyRecord* RecordOf(const btCollisionObject* object);
    static SHitObject DescribeObject(const btCollisionObject* object);

    // Clamps the velocities of registered bodies whose speed limits are on;
    // run by the world after every internal substep.
    void ClampSpeedLimits();

private:
    bool HasRoomForOneMore() const;
    static int CapacityFor(const SPhysicsWorldCounts& counts);
    std::unique_ptr<btBroadphaseInterface> MakeBroadphase(int capacity) const;

    std::unique_ptr<btCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::unique_ptr<MyCustomOverlappingPairCallback> m_pairCallback;
    std::unique_ptr<btConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::unique_ptr<CBulletDbgDrawer> m_debugDrawer;
    std::vector<std::unique_ptr<SBodyRecord>> m_records;
    std::vector<btCollisionShape*> m_shapes;
    std::vector<btTypedConstraint*> m_constraints;
    std::unique_ptr<btRigidBody> m_anchor;
    std::vector<CPhysicBody*> m_bodies;
    IPhysicsDebugSink* m_debugSink = nullptr;
    bool m_debugDraw = false;
    int m_broadphaseCapacity = 0;
    int m_broadphaseUsed = 0;
    uint32_t m_generation = 0;
};
} // namespace Physics
