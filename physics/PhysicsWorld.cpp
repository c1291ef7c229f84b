/*
 * Owns one Bullet discrete dynamics world and every object, shape and constraint put into it. Each
 * object carries an SBodyRecord as its user pointer, which lets ray hits and contacts be turned
 * back into entity and volume ids. Init builds the configuration, dispatcher, a fixed-size
 * axis-sweep broadphase, the solver and the world in that order. Shutdown frees bodies,
 * constraints, records and shapes, then those parts in reverse. AddToWorld and RemoveFromWorld
 * count broadphase handles against a capacity taken from the level counts, and Reserve rebuilds
 * the broadphase when that capacity must grow. After every internal substep, a tick callback
 * clamps the velocities of registered bodies.
 */
#include "physics/PhysicsWorld.h"

#include "physics/BulletConvert.h"
#include "physics/BulletDbgDrawer.h"
#include "physics/OverlappingPairCallback.h"
#include "physics/PhysicBody.h"
#include "physics/RayCallbacks.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace Physics
{
namespace
{
// Length of one internal substep; Step passes it to Bullet as the fixed time step.
constexpr float kFixedStep = 1.0f / 60.0f;
// Half-size of the cube, on each axis, within which the axis sweep places objects.
constexpr float kWorldExtent = 1000.0f;
// Starting size of both the persistent-manifold pool and the collision-algorithm pool.
constexpr int kPoolSize = 50;
// The axis sweep counts handles in 16 bits, with one kept as its sentinel.
constexpr int kMaxBroadphaseHandles = 32000;
// Added on top of the expected count plus a quarter; see CapacityFor.
constexpr int kBroadphaseSlack = 64;
constexpr float kJointDamping = 1.0f;

// Bullet calls this after each internal substep. The world user info is the CPhysicsWorld pointer
// registered in Init.
void TickCallback(btDynamicsWorld* world, btScalar)
{
    if (auto* owner = static_cast<CPhysicsWorld*>(world->getWorldUserInfo()))
        owner->ClampSpeedLimits();
}
} // namespace

CPhysicsWorld::CPhysicsWorld() = default;

CPhysicsWorld::~CPhysicsWorld()
{
    // On a world that was never built, the loops find nothing and each reset acts on null.
    Shutdown();
}

bool CPhysicsWorld::Init(const SPhysicsWorldCounts& counts)
{
    // A second Init is refused while a world exists. The generation bump marks records handed out
    // earlier as belonging to another generation.
    if (m_world)
        return false;
    ++m_generation;

    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());

    // The capacity is fixed before the broadphase is made, because btAxisSweep3 is sized once at
    // construction.
    m_broadphaseCapacity = CapacityFor(counts);
    m_broadphaseUsed = 0;
    // Created before the broadphase because MakeBroadphase installs it.
    m_pairCallback = std::make_unique<MyCustomOverlappingPairCallback>();
    m_broadphase = MakeBroadphase(m_broadphaseCapacity);

    m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps raw pointers to the dispatcher, broadphase, solver and configuration. These
    // must therefore outlive it, which the order of resets in Shutdown keeps.
    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                        m_configuration.get());
    m_world->setGravity(btVector3(0, -10, 0));
    // Static boxes move only when told to; they refresh their bounds then.
    m_world->setForceUpdateAllAabbs(false);
    m_debugDrawer = std::make_unique<CBulletDbgDrawer>();
    m_debugDrawer->SetSink(m_debugSink);
    m_world->setDebugDrawer(m_debugDrawer.get());
    // Passing this as the world user info is what lets TickCallback reach ClampSpeedLimits.
    m_world->setInternalTickCallback(TickCallback, this);
    // Joint damping above 1 over-corrects: a body held to its plane by a
    // constraint gains energy every step until it flies off.
    m_world->getSolverInfo().m_damping = kJointDamping;

    // The anchor only ever serves as the fixed side of plane constraints, which
    // Bullet solves without the body being in the world; having no shape, it
    // must stay out of the broadphase.
    btRigidBody::btRigidBodyConstructionInfo anchorInfo(0.0f, nullptr, nullptr);
    // Mass 0 and no shape or motion state: a static body placed at the identity transform.
    m_anchor = std::make_unique<btRigidBody>(anchorInfo);
    m_anchor->setWorldTransform(btTransform::getIdentity());
    return true;
}

// Worked example: 300 bodies and 100 volumes give expected 400, then wanted = 400 + 100 + 64 =
// 564. With both counts zero, wanted is 64, which is raised to 400. Negative counts count as zero.
int CPhysicsWorld::CapacityFor(const SPhysicsWorldCounts& counts)
{
    // A level with more bodies than the smallest pool gets a pool of its own
    // size plus a quarter, so spawned objects still fit.
    const long expected = static_cast<long>(std::max(0, counts.bodies)) + std::max(0, counts.volumes);
    const long wanted = expected + expected / 4 + kBroadphaseSlack;
    // The upper clamp also keeps the value within the unsigned short that MakeBroadphase casts it
    // to.
    return static_cast<int>(std::clamp<long>(wanted, kMinBroadphaseHandles, kMaxBroadphaseHandles));
}

std::unique_ptr<btBroadphaseInterface> CPhysicsWorld::MakeBroadphase(int capacity) const
{
    auto broadphase = std::make_unique<btAxisSweep3>(btVector3(-kWorldExtent, -kWorldExtent, -kWorldExtent),
                                                     btVector3(kWorldExtent, kWorldExtent, kWorldExtent),
                                                     static_cast<unsigned short>(capacity));
    // Every broadphase made gets the pair callback, including the larger ones built by Reserve.
    broadphase->setOverlappingPairUserCallback(m_pairCallback.get());
    return broadphase;
}

bool CPhysicsWorld::Reserve(const SPhysicsWorldCounts& counts)
{
    if (!m_world)
        return false;
    const int capacity = CapacityFor(counts);
    // Equal or smaller needs leave the world untouched and still succeed.
    if (capacity <= m_broadphaseCapacity)
        return true;
    // The axis sweep cannot grow: everything leaves the old one and enters a
    // larger one, in the same order.
    std::vector<SBodyRecord*> inWorld;
    // Only objects currently in the world are moved. Each removal lowers m_broadphaseUsed and each
    // re-add raises it, so the count ends where it started.
    for (auto& record : m_records)
        if (record->inWorld)
        {
            inWorld.push_back(record.get());
            RemoveFromWorld(record.get());
        }
    std::unique_ptr<btBroadphaseInterface> broadphase = MakeBroadphase(capacity);
    // The world is switched to the new broadphase before the old one is freed by the move. The old
    // one is already empty at that point.
    m_world->setBroadphase(broadphase.get());
    m_broadphase = std::move(broadphase);
    m_broadphaseCapacity = capacity;
    for (SBodyRecord* record : inWorld)
        AddToWorld(record);
    return true;
}

void CPhysicsWorld::Shutdown()
{
    // Bodies still alive forget the world, so their own clean-up frees nothing twice.
    for (CPhysicBody* body : std::vector<CPhysicBody*>(m_bodies))
        body->Destroy();
    m_bodies.clear();

    // Constraints go before the records and the anchor, so no constraint outlives the bodies it
    // links.
    for (btTypedConstraint* constraint : m_constraints)
    {
        if (m_world)
            m_world->removeConstraint(constraint);
        delete constraint;
    }
    m_constraints.clear();
    for (auto& record : m_records)
    {
        // Only objects still in the world are removed from it. A rigid body's motion state is
        // deleted before the body itself.
        if (record->inWorld && m_world)
            m_world->removeCollisionObject(record->object);
        if (auto* rigid = btRigidBody::upcast(record->object))
            delete rigid->getMotionState();
        delete record->object;
    }
    m_records.clear();
    for (btCollisionShape* shape : m_shapes)
        delete shape;
    m_shapes.clear();
    m_anchor.reset();
    // The drawer is detached from the world before it is freed.
    if (m_world)
        m_world->setDebugDrawer(nullptr);
    m_debugDrawer.reset();
    // The world goes first; the pair callback goes after the broadphase that points to it.
    m_world.reset();
    m_solver.reset();
    m_broadphase.reset();
    m_pairCallback.reset();
    m_dispatcher.reset();
    m_configuration.reset();
    m_broadphaseUsed = 0;
    m_broadphaseCapacity = 0;
    // The generation changes on every Shutdown, so calling it twice moves the generation twice.
    ++m_generation;
}

bool CPhysicsWorld::IsInitialised() const
{
    return m_world != nullptr;
}

uint32_t CPhysicsWorld::GetGeneration() const
{
    return m_generation;
}

void CPhysicsWorld::Step(float dt)
{
    // Without a world, or with a non-finite, zero or negative dt, the call does nothing.
    if (!m_world || !std::isfinite(dt) || dt <= 0.0f)
        return;
    // With at most one substep, a dt above 1/60 s still advances the simulation by only 1/60 s. A
    // shorter dt accumulates until a full substep is due.
    m_world->stepSimulation(dt, 1, kFixedStep);
}

void CPhysicsWorld::SetDebugSink(IPhysicsDebugSink* sink)
{
    m_debugSink = sink;
    if (m_debugDrawer)
        m_debugDrawer->SetSink(sink);
}

void CPhysicsWorld::SetDebugDraw(bool on)
{
    m_debugDraw = on;
}

bool CPhysicsWorld::GetDebugDraw() const
{
    return m_debugDraw;
}

void CPhysicsWorld::DebugDraw()
{
    // All three are needed: turning debug drawing on without a sink draws nothing.
    if (m_world && m_debugDraw && m_debugSink)
        m_world->debugDrawWorld();
}

SRayHit CPhysicsWorld::RayTestNotMeNotPlayer(const SVector3& from, const SVector3& to, const CPhysicBody* me,
                                             const CPhysicBody* player) const
{
    SRayHit hit;
    // Non-finite endpoints return the default miss, with fraction 1.
    if (!m_world || !IsFinite(from) || !IsFinite(to))
        return hit;
    const SBodyRecord* mine = me ? me->GetRecord() : nullptr;
    const SBodyRecord* theirs = player ? player->GetRecord() : nullptr;
    // With a body, the ray uses that body's group and mask, so it meets what the body itself would
    // collide with.
    const int group = mine ? mine->group : (kGroupStatic | kGroupDynamic);
    const int mask = mine ? mine->mask : kMaskAll;
    ClosestNotMeNotPlayer callback(mine ? mine->object : nullptr, theirs ? theirs->object : nullptr, ToBt(from),
                                   ToBt(to), group, mask);
    m_world->rayTest(ToBt(from), ToBt(to), callback);
    if (callback.hasHit())
    {
        hit.hit = true;
        // The fraction runs along from→to: 0 at from and 1 at to.
        hit.fraction = callback.m_closestHitFraction;
        hit.point = FromBt(callback.m_hitPointWorld);
        hit.normal = FromBt(callback.m_hitNormalWorld);
        hit.object = DescribeObject(callback.m_collisionObject);
    }
    return hit;
}

const CPhysicBody* CPhysicsWorld::GetPlayerBody() const
{
    // Searching from the back makes the most recently registered player body win.
    for (auto it = m_bodies.rbegin(); it != m_bodies.rend(); ++it)
        if ((*it)->IsPlayer())
            return *it;
    return nullptr;
}

int CPhysicsWorld::GetBroadphaseCapacity() const
{
    return m_broadphaseCapacity;
}

int CPhysicsWorld::GetBroadphaseUsed() const
{
    return m_broadphaseUsed;
}

int CPhysicsWorld::CountInWorld(const SBodyRecord* record) const
{
    if (!m_world || !record)
        return 0;
    const btCollisionObjectArray& objects = m_world->getCollisionObjectArray();
    int count = 0;
    // This is a linear scan of every collision object in the world.
    for (int i = 0; i < objects.size(); ++i)
        count += objects[i] == record->object ? 1 : 0;
    return count;
}

int CPhysicsWorld::GetNumBodiesInWorld() const
{
    return m_world ? m_world->getNumCollisionObjects() : 0;
}

int CPhysicsWorld::GetNumConstraintsInWorld() const
{
    return m_world ? m_world->getNumConstraints() : 0;
}

bool CPhysicsWorld::HasRoomForOneMore() const
{
    // The test is strict: with a capacity of 400 and 400 handles in use, there is no room.
    return m_broadphaseUsed < m_broadphaseCapacity;
}

SBodyRecord* CPhysicsWorld::AddObject(btCollisionObject* object, int16_t group, int16_t mask)
{
    // Refused objects are not recorded, so the caller still has to free them.
    if (!m_world || !object || !object->getCollisionShape() || !HasRoomForOneMore())
        return nullptr;
    auto record = std::make_unique<SBodyRecord>();
    record->object = object;
    record->group = group;
    record->mask = mask;
    // The record becomes the object's user pointer, which RecordOf reads back. The unique_ptr
    // keeps the record's address stable as m_records grows.
    object->setUserPointer(record.get());
    SBodyRecord* result = record.get();
    m_records.push_back(std::move(record));
    AddToWorld(result);
    return result;
}

SBodyRecord* CPhysicsWorld::AddVolumeBody(btRigidBody* body, ICollisionVolume* volume, int16_t group, int16_t mask)
{
    SBodyRecord* record = AddObject(body, group, mask);
    // A null record means the body was refused, so no volume is attached.
    if (record)
        record->volume = volume;
    return record;
}

SBodyRecord* CPhysicsWorld::AddEntityBody(btRigidBody* body, IPhysicBodyOwner* owner, CPhysicBody* physicBody,
                                          int16_t group, int16_t mask)
{
    SBodyRecord* record = AddObject(body, group, mask);
    if (record)
    {
        record->owner = owner;
        record->body = physicBody;
    }
    return record;
}

bool CPhysicsWorld::RemoveFromWorld(SBodyRecord* record)
{
    if (!m_world || !record || !record->inWorld)
        return false;
    // removeCollisionObject takes rigid bodies out of the dynamics lists too.
    m_world->removeCollisionObject(record->object);
    record->inWorld = false;
    // Only objects that were in the world lower the count; the inWorld guard above prevents a
    // double decrement.
    --m_broadphaseUsed;
    return true;
}

bool CPhysicsWorld::AddToWorld(SBodyRecord* record)
{
    if (!m_world || !record || record->inWorld || !HasRoomForOneMore())
        return false;
    // Rigid bodies go through addRigidBody so they take part in dynamics. Other objects are added
    // for collision only.
    if (auto* rigid = btRigidBody::upcast(record->object))
        m_world->addRigidBody(rigid, record->group, record->mask);
    else
        m_world->addCollisionObject(record->object, record->group, record->mask);
    record->inWorld = true;
    ++m_broadphaseUsed;
    return true;
}

void CPhysicsWorld::RemoveBody(SBodyRecord* record)
{
    // Unknown records are ignored, so removing the same record twice is harmless. After this call,
    // the record pointer is freed.
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r.get() == record; });
    if (it == m_records.end())
        return;
    RemoveFromWorld(record);
    btCollisionObject* object = record->object;
    if (auto* rigid = btRigidBody::upcast(object))
        delete rigid->getMotionState();
    delete object;
    m_records.erase(it);
}

void CPhysicsWorld::AddShape(btCollisionShape* shape)
{
    // Duplicates are ignored; shapes listed here are deleted by RemoveShape or Shutdown.
    if (shape && std::find(m_shapes.begin(), m_shapes.end(), shape) == m_shapes.end())
        m_shapes.push_back(shape);
}

void CPhysicsWorld::RemoveShape(btCollisionShape* shape)
{
    auto it = std::find(m_shapes.begin(), m_shapes.end(), shape);
    if (it == m_shapes.end())
        return;
    m_shapes.erase(it);
    delete shape;
}

void CPhysicsWorld::AddConstraint(btTypedConstraint* constraint)
{
    if (!m_world || !constraint || std::find(m_constraints.begin(), m_constraints.end(), constraint) != m_constraints.end())
        return;
    m_constraints.push_back(constraint);
    // The false argument keeps collisions enabled between the linked bodies.
    m_world->addConstraint(constraint, false);
}

void CPhysicsWorld::RemoveConstraint(btTypedConstraint* constraint)
{
    auto it = std::find(m_constraints.begin(), m_constraints.end(), constraint);
    if (it == m_constraints.end())
        return;
    m_world->removeConstraint(constraint);
    m_constraints.erase(it);
    delete constraint;
}

void CPhysicsWorld::DetachConstraint(btTypedConstraint* constraint)
{
    // The constraint stays in m_constraints, so Shutdown still deletes it.
    if (m_world && constraint)
        m_world->removeConstraint(constraint);
}

void CPhysicsWorld::AttachConstraint(btTypedConstraint* constraint)
{
    // Only constraints owned here are put back.
    if (!m_world || !constraint || std::find(m_constraints.begin(), m_constraints.end(), constraint) == m_constraints.end())
        return;
    // Removing first keeps the constraint in the world's list at most once.
    m_world->removeConstraint(constraint);
    m_world->addConstraint(constraint, false);
}

btRigidBody* CPhysicsWorld::GetAnchor() const
{
    return m_anchor.get();
}

btDiscreteDynamicsWorld* CPhysicsWorld::GetDynamicsWorld() const
{
    return m_world.get();
}

void CPhysicsWorld::RegisterBody(CPhysicBody* body)
{
    if (body && std::find(m_bodies.begin(), m_bodies.end(), body) == m_bodies.end())
        m_bodies.push_back(body);
}

void CPhysicsWorld::UnregisterBody(CPhysicBody* body)
{
    // The erase-remove drops every occurrence of the body; a body that is not listed changes
    // nothing.
    m_bodies.erase(std::remove(m_bodies.begin(), m_bodies.end(), body), m_bodies.end());
}

void CPhysicsWorld::ClampSpeedLimits()
{
    // Runs from TickCallback once per substep, on each registered body.
    for (CPhysicBody* body : m_bodies)
        body->ClampVelocity();
}

SBodyRecord* CPhysicsWorld::RecordOf(const btCollisionObject* object)
{
    // User pointers are set only by AddObject, so a non-null one is an SBodyRecord.
    return object ? static_cast<SBodyRecord*>(object->getUserPointer()) : nullptr;
}

SHitObject CPhysicsWorld::DescribeObject(const btCollisionObject* object)
{
    SHitObject out;
    if (!object)
        return out;
    if (const SBodyRecord* record = RecordOf(object))
    {
        out.ownerId = record->ownerId;
        out.volumeId = record->volumeId;
        out.volumeKind = record->volumeKind;
        // isPlayer comes from the record's body object; volume records have none, so it stays
        // false for them.
        out.isPlayer = record->body && record->body->IsPlayer();
    }
    out.isKinematic = object->isKinematicObject();
    // isDynamic is true only for objects that are neither static nor kinematic.
    out.isDynamic = !object->isStaticOrKinematicObject();
    // Only rigid bodies report a velocity; other objects keep the default.
    if (const btRigidBody* rigid = btRigidBody::upcast(object))
        out.linearVelocity = FromBt(rigid->getLinearVelocity());
    return out;
}
} // namespace Physics
