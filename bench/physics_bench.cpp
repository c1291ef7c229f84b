// One physics step of 300 dynamic boxes resting on a box floor: through the
// physics bridge (CPhysicsWorld with its pair callback, speed-limit tick and
// body records, then every CPhysicBody placing its owner) against the same
// bodies in a Bullet world stepped bare, whose loop reads each body's
// transform back. The ratio is what the bridge costs on top of Bullet.

#include "bench/BenchRatio.h"
#include "physics/CollisionVolumeManager.h"
#include "physics/IPhysicBodyOwner.h"
#include "physics/PhysicBody.h"
#include "physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

using namespace Physics;

namespace
{
// Both benchmarks build the same 300 boxes from these constants, so changing any of them changes
// both sides of the ratio alike.
constexpr int kColumns = 30, kRows = 10; // 300 bodies
// One step length serves the bridge's Update and Step and the bare world's fixed substep, so each
// iteration on either side advances exactly one sixtieth of a second.
constexpr float kStep = 1.0f / 60.0f;
// Also the height of each box centre, so every box starts with its bottom face at y = 0, on the
// floor's top face (floor centre -0.5, half height 0.5).
constexpr float kHalf = 0.4f;

Math::SVector3 BodyPosition(int i)
{
    // Column is i % 30 and row is i / 30, spaced 1.2 apart for boxes 0.8 wide; i = 31 gives x =
    // 1.2 - 18 = -16.8 and z = 1.2 - 6 = -4.8, and the grid spans x -18 to 16.8 and z -6 to 4.8,
    // inside the floor's 40 by 20 half extents.
    return Math::V3(float(i % kColumns) * 1.2f - 18.0f, kHalf, float(i / kColumns) * 1.2f - 6.0f);
}

// An owner with no behaviour beyond keeping the position the bridge writes back through
// OnPhysicMoveTo, so the measured bridge cost is not mixed with gameplay callbacks.
struct SOwner : IPhysicBodyOwner
{
    int id = 0;
    Math::SVector3 position;
    int GetPhysicOwnerId() const override { return id; }
    Math::SVector3 GetPhysicOwnerPosition() const override { return position; }
    Math::SVector3 GetPhysicOwnerFocusPoint() const override { return position; }
    int GetPhysicOwnerDamage() const override { return 0; }
    void OnPhysicMoveTo(const Math::SVector3& p) override { position = p; }
    void OnSandVolume(int) override {}
    void OnDeathVolume(int) override {}
    void OnDamageVolume(int) override {}
    void OnImpactTop(int, int) override {}
};

void BM_PhysicsWorldStep(benchmark::State& state)
{
    CPhysicsWorld world;
    world.Init({kColumns * kRows, 1});
    CCollisionVolumeManager volumes;
    volumes.Init(&world);
    SCollisionBox floor;
    floor.center = Math::V3(0, -0.5f, 0);
    floor.halfExtents = Math::V3(40, 0.5f, 20);
    volumes.AddVolume(floor, 0, VOLUME_SOLID, false);
    // Sized once and never resized, so the &owners[i] handed to each body stays valid for the
    // whole run.
    std::vector<SOwner> owners(kColumns * kRows);
    std::vector<std::unique_ptr<CPhysicBody>> bodies;
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        SPhysicBodyDesc desc;
        desc.boxHalfExtents = Math::V3(kHalf, kHalf, kHalf);
        desc.mass = 1.0f;
        desc.friction = 0.5f;
        // The counterpart of DISABLE_DEACTIVATION in the bare benchmark, so neither side lets
        // resting boxes skip work.
        desc.alwaysActive = true;
        desc.position = BodyPosition(i);
        owners[i].id = i + 1;
        bodies.push_back(std::make_unique<CPhysicBody>());
        bodies.back()->Create(world, desc, &owners[i]);
    }
    for (auto _ : state)
    {
        // Every body is updated before the world steps, once per iteration.
        for (auto& body : bodies)
            body->Update(kStep);
        world.Step(kStep);
    }
    // Reading one owner's position keeps the write-back through OnPhysicMoveTo from being
    // optimised away.
    benchmark::DoNotOptimize(owners[7].position);
    volumes.Clear();
}
BENCHMARK(BM_PhysicsWorldStep)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state)
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 50;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 50;
    btDefaultCollisionConfiguration configuration(info);
    btCollisionDispatcher dispatcher(&configuration);
    // The 400 handles cover the 301 bodies, floor included.
    btAxisSweep3 broadphase(btVector3(-1000, -1000, -1000), btVector3(1000, 1000, 1000), 400);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -10, 0));

    btBoxShape floorShape(btVector3(40, 0.5f, 20));
    btDefaultMotionState floorMotion(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    btRigidBody floorBody(btRigidBody::btRigidBodyConstructionInfo(0, &floorMotion, &floorShape));
    // With Bullet's group and mask test, the floor (group 1, mask -2) collides with the boxes
    // (group 2, mask -1) because 2 & -2 is nonzero, and the boxes collide with each other.
    world.addRigidBody(&floorBody, 1, -2);

    // One shape and one inertia for mass 1 are shared by all 300 bodies.
    btBoxShape shape(btVector3(kHalf, kHalf, kHalf));
    btVector3 inertia;
    shape.calculateLocalInertia(1.0f, inertia);
    // Held through unique_ptr so each motion state keeps its address while the vector grows, since
    // every body holds a pointer to its own.
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        const Math::SVector3 p = BodyPosition(i);
        motions.push_back(std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z))));
        btRigidBody::btRigidBodyConstructionInfo bodyInfo(1.0f, motions.back().get(), &shape, inertia);
        bodyInfo.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(bodyInfo));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get(), 2, -1);
    }
    std::vector<Math::SVector3> positions(bodies.size());
    for (auto _ : state)
    {
        // Reads every body's transform each iteration, as the bridge's bodies pass their positions
        // to their owners, so both sides do the same read-back.
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const btVector3& o = bodies[i]->getWorldTransform().getOrigin();
            positions[i] = Math::V3(o.x(), o.y(), o.z());
        }
        // A time step equal to the fixed step, with at most one substep, gives exactly one
        // internal step per call.
        world.stepSimulation(kStep, 1, kStep);
    }
    benchmark::DoNotOptimize(positions[7]);
    // The vectors and floorBody are declared after the world and so are destroyed before it;
    // removing them here leaves the world with no pointers to them.
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    world.removeRigidBody(&floorBody);
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

// The shared reporter gives CPU-time ratios; wall time is kept here as well.
class CWallRatioReporter : public CRatioReporter
{
public:
    // Keeps the wall time of each successful iteration run under its name cut at the first '/', so
    // "BM_BareBulletStep/min_time:1" is stored as "BM_BareBulletStep"; names without '/' stay
    // whole, and aggregate runs are skipped.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                std::string name = run.benchmark_name();
                m_wall[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        CRatioReporter::ReportRuns(runs);
    }
    // Prints nothing if either name is missing or the baseline time is not positive, which avoids
    // a division by zero.
    void PrintWallRatio(const std::string& subject, const std::string& baseline) const
    {
        auto s = m_wall.find(subject), b = m_wall.find(baseline);
        if (s != m_wall.end() && b != m_wall.end() && b->second > 0)
            std::printf("wall ratio %s / %s: %.3f\n", subject.c_str(), baseline.c_str(), s->second / b->second);
    }

private:
    std::map<std::string, double> m_wall;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CWallRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios({{"BM_PhysicsWorldStep", "BM_BareBulletStep"}});
    reporter.PrintWallRatio("BM_PhysicsWorldStep", "BM_BareBulletStep");
    benchmark::Shutdown();
    return 0;
}
