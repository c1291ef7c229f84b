// The level camera: its goal, limits and volumes, per-axis smoothing, the
// look-ahead (into a wall too), shake, snap, and its life beside a world.

#include "engine/scene/Camera.h"
#include "engine/scene/IDbgDraw.h"
#include "game/components/ComponentPhysic.h"
#include "game/player/GameCamera.h"
#include "tests/game/GameTestSupport.h"

#include <cmath>
#include <limits>

using Math::SVector3;
using Math::V3;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool Finite(const SVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where the camera stands for a followed point at a distance, with no
// look-ahead and no limits: in front of the plane, raised by the tilt.
SVector3 Expected(SVector3 base, float distance)
{
    return V3(base.x, base.y + distance * std::sin(CGameCamera::kTilt),
              base.z - distance * std::cos(CGameCamera::kTilt));
}

void ExpectNear(SVector3 a, SVector3 b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class GameCameraTest : public CGameTest
{
  protected:
    // A level with one entity to follow, "Hero", at the origin, and the
    // given extra sections.
    CEntity* LoadHero(const std::string& sections = "")
    {
        EXPECT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Hero", 0, 0) + "}\n" + sections), 0);
        CEntity* hero = m_world.FindEntity("Hero", false);
        EXPECT_NE(hero, nullptr);
        return hero;
    }
    void Follow(CEntity* hero)
    {
        m_camera.Attach(&m_world);
        m_camera.SetTarget(hero);
        m_camera.SetFollowMode();
    }

    CGameCamera m_camera;
};
} // namespace

TEST_F(GameCameraTest, GoalStandsInFrontOfTheFollowedPointAtTheDistance)
{
    CEntity* hero = LoadHero();
    Follow(hero);
    const SVector3 at = V3(12.5f, -3.0f, 0.0f);
    hero->SetPosition(at, true);
    ExpectNear(m_camera.GetGoal(0), Expected(at, CGameCamera::kDefaultDistance));
    m_camera.SetBaseDistance(35.0f);
    ExpectNear(m_camera.GetGoal(0), Expected(at, 35.0f));
    EXPECT_NEAR(Math::Length(m_camera.GetGoal(0) - at), 35.0f, 1e-3f);

    // Without a target the origin is looked at; fixed mode looks at its point.
    m_camera.SetTarget(nullptr);
    ExpectNear(m_camera.GetGoal(0), Expected(SVector3(), 35.0f));
    m_camera.SetFixedMode(V3(4, 5, 0));
    ExpectNear(m_camera.GetGoal(0), Expected(V3(4, 5, 0), 35.0f));
    // The blend pulls the look point (not the base) 30 % of the way.
    m_camera.SetBlend(true, V3(14, 5, 0));
    EXPECT_NEAR(m_camera.GetGoal(0).x, 4.0f + 0.3f * 10.0f, 1e-4f);
}

TEST_F(GameCameraTest, LimitsClampTheGoal)
{
    CEntity* hero = LoadHero();
    Follow(hero);
    struct SCase
    {
        float minX, minY, maxX, maxY;
        SVector3 at;
    } cases[] = {
        {-10, -10, 10, 10, V3(30, 0, 0)},   // right of the largest X
        {-10, -10, 10, 10, V3(-30, 0, 0)},  // left of the smallest X
        {-10, 5, 10, 10, V3(0, -20, 0)},    // below the smallest Y
        {-10, -10, 10, -1, V3(0, 20, 0)},   // above the largest Y
        {-10, -10, 10, 10, V3(3, 2, 0)},    // inside: untouched
        {4, -10, 4, 10, V3(-8, 0, 0)},      // smallest = largest pins X
        {6, -10, -6, 10, V3(0, 0, 0)},      // reversed limits never flip
    };
    for (const SCase& c : cases)
    {
        m_camera.SetMinX(c.minX);
        m_camera.SetMinY(c.minY);
        m_camera.SetMaxX(c.maxX);
        m_camera.SetMaxY(c.maxY);
        hero->SetPosition(c.at, true);
        const SVector3 free = Expected(c.at, CGameCamera::kDefaultDistance);
        const SVector3 goal = m_camera.GetGoal(0);
        EXPECT_NEAR(goal.x, std::fmax(c.minX, std::fmin(c.maxX, free.x)), 1e-4f) << c.at.x;
        EXPECT_NEAR(goal.y, std::fmax(c.minY, std::fmin(c.maxY, free.y)), 1e-4f) << c.at.y;
        EXPECT_NEAR(goal.z, free.z, 1e-4f);
    }
    m_camera.SetXLock(true, -7.0f);
    EXPECT_FLOAT_EQ(m_camera.GetGoal(0).x, -7.0f);
    m_camera.ResetLimits();
    m_camera.SetXLock(false);
    hero->SetPosition(V3(15000, -15000, 0), true);
    ExpectNear(m_camera.GetGoal(0), Expected(V3(15000, -15000, 0), CGameCamera::kDefaultDistance), 1e-2f);
}

TEST_F(GameCameraTest, EachAxisClosesOnItsGoalAtItsOwnRate)
{
    CEntity* hero = LoadHero();
    Follow(hero);
    m_camera.Snap(true);
    const SVector3 start = m_camera.GetPosition();
    hero->SetPosition(V3(0, 6, 0), true); // the look-ahead stays 0: no velocity
    const SVector3 goal = m_camera.GetGoal(0);
    const SVector3 smoothing = m_camera.GetSmoothing();
    const int steps = 30;
    for (int i = 0; i < steps; ++i)
        m_camera.Update(kStep);
    const SVector3 p = m_camera.GetPosition();
    // Each axis keeps (1 - dt / s) of its distance every step.
    const float remainY = std::pow(1.0f - kStep / smoothing.y, float(steps));
    const float remainZ = std::pow(1.0f - kStep / smoothing.z, float(steps));
    EXPECT_NEAR(p.y - goal.y, (start.y - goal.y) * remainY, 1e-3f);
    EXPECT_NEAR(p.z - goal.z, (start.z - goal.z) * remainZ, 1e-3f);
    EXPECT_NEAR(p.x, goal.x, 1e-6f);
    // The axes differ: Z (0.35 s) has come closer than Y (0.5 s).
    EXPECT_LT(remainZ, remainY);

    hero->SetPosition(V3(9, 6, 0), true);
    m_camera.Update(kStep);
    EXPECT_NEAR(m_camera.GetPosition().x, goal.x + 9.0f * kStep / smoothing.x, 1e-4f);
    // The rotation is the tilt alone.
    const Math::SQuat q = m_camera.GetRotation(), tilt = CGameCamera::TiltRotation();
    EXPECT_NEAR(std::fabs(q.x * tilt.x + q.y * tilt.y + q.z * tilt.z + q.w * tilt.w), 1.0f, 1e-6f);
}

TEST_F(GameCameraTest, DegenerateSmoothingAndStepsNeverOvershootOrMakeNaN)
{
    CEntity* hero = LoadHero();
    Follow(hero);
    m_camera.Snap(true);
    hero->SetPosition(V3(5, 5, 0), true);
    const SVector3 goal = m_camera.GetGoal(0);
    for (float s : {0.0f, -1.0f, kNaN, kStep / 2})
    {
        m_camera.Snap(true);
        hero->SetPosition(V3(0, 0, 0), true);
        m_camera.Snap(true);
        hero->SetPosition(V3(5, 5, 0), true);
        m_camera.SetSmoothing(V3(s, s, s));
        m_camera.Update(kStep);
        ExpectNear(m_camera.GetPosition(), goal);
    }
    // A step of 0 (or a bad one) moves nothing.
    m_camera.SetSmoothing(V3(0.15f, 0.5f, 0.35f));
    hero->SetPosition(V3(0, 0, 0), true);
    const SVector3 before = m_camera.GetPosition();
    for (float dt : {0.0f, -0.1f, kNaN})
    {
        m_camera.Update(dt);
        ExpectNear(m_camera.GetPosition(), before, 0.0f);
    }
    EXPECT_TRUE(Finite(m_camera.GetPosition()));
}

TEST_F(GameCameraTest, LookAheadGrowsWithTheVelocityAndStopsAtThree)
{
    CEntity* hero = LoadHero();
    Follow(hero);
    // Without a rigid body the entity's own velocity counts.
    hero->SetVelocity(V3(7, 0, 0));
    const float dt = 0.1f;
    float expected = 0;
    for (int i = 0; i < 12; ++i)
    {
        m_camera.GetLookPoint(dt);
        expected = std::fmin(expected + CGameCamera::kLookAheadRate * dt, CGameCamera::kLookAheadMax);
        EXPECT_NEAR(m_camera.GetLookAhead(), expected, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(m_camera.GetLookAhead(), CGameCamera::kLookAheadMax);
    EXPECT_NEAR(m_camera.GetLookPoint(dt).x, hero->GetPosition().x + 3.0f, 1e-5f);

    // Standing still keeps it; a slow run does not grow it past the speed.
    hero->SetVelocity(V3(0, 0, 0));
    m_camera.GetLookPoint(dt);
    EXPECT_FLOAT_EQ(m_camera.GetLookAhead(), 3.0f);
    m_camera.Snap(false);
    EXPECT_FLOAT_EQ(m_camera.GetLookAhead(), 0.0f);
    hero->SetVelocity(V3(1, 0, 0));
    for (int i = 0; i < 10; ++i)
        m_camera.GetLookPoint(dt);
    EXPECT_NEAR(m_camera.GetLookAhead(), 1.2f, 1e-5f);
    // Turning round it falls to -3.
    hero->SetVelocity(V3(-5, 0, 0));
    for (int i = 0; i < 40; ++i)
        m_camera.GetLookPoint(dt);
    EXPECT_FLOAT_EQ(m_camera.GetLookAhead(), -3.0f);
    // dt 0 changes nothing.
    hero->SetVelocity(V3(5, 0, 0));
    m_camera.GetLookPoint(0);
    EXPECT_FLOAT_EQ(m_camera.GetLookAhead(), -3.0f);
}

TEST_F(GameCameraTest, LookAheadDropsWhenPressedAgainstAWall)
{
    // A floor and a wall on the right; a body that classifies its contacts
    // pushed into the wall.
    ASSERT_GT(LoadLevel("*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 100.0 *Y 2.0 *Z 10.0 } }"
                        " { *POS { *X 3.0 *Y 5.0 } *SCALE { *X 2.0 *Y 10.0 *Z 10.0 } } }\n"),
              0);
    CEntity* hero = m_world.SpawnEntity(ENTITY_DEFAULT);
    ASSERT_NE(hero, nullptr);
    hero->SetRadius(0.5f);
    hero->SetPosition(V3(0, 0.6f, 0), true);
    auto* physic = dynamic_cast<CComponentPhysic*>(hero->AddComponent(COMPONENT_PHYSIC));
    ASSERT_NE(physic, nullptr);
    physic->GetDesc().mass = 1.0f;
    physic->GetDesc().blockZ = true;
    physic->GetDesc().blockRotation = true;
    physic->GetDesc().classifyContacts = true;
    ASSERT_TRUE(physic->CreateBody());
    Follow(hero);

    float beforeTheWall = 0;
    int stepsAtTheWall = 0;
    for (int i = 0; i < 180; ++i)
    {
        physic->SetLinearVelocity(V3(4, 0, 0), V3(0, 0, 0));
        Step();
        m_camera.Update(kStep);
        if (!physic->GetBody().Touches(Physics::SIDE_RIGHT))
        {
            beforeTheWall = m_camera.GetLookAhead();
            continue;
        }
        // Pressed against it, the view never reaches into the wall.
        ++stepsAtTheWall;
        EXPECT_LE(m_camera.GetLookAhead(), 0.0f) << i;
    }
    EXPECT_GT(beforeTheWall, 0.5f) << "running right builds the look-ahead before the wall";
    EXPECT_GT(stepsAtTheWall, 60);

    // Turning away the look-ahead builds again, to the left.
    for (int i = 0; i < 30; ++i)
    {
        physic->SetLinearVelocity(V3(-4, 0, 0), V3(0, 0, 0));
        Step();
        m_camera.Update(kStep);
    }
    EXPECT_LT(m_camera.GetLookAhead(), -0.5f);
}

TEST_F(GameCameraTest, CameraVolumesSetDistanceAndLimits)
{
    // A: a room with limits and twice the distance. B: flat (size 0 in Z)
    // with MINX = MAXX, pinning X.
    CEntity* hero = LoadHero("*CAMVOLS {"
                             " { *POS { *X 0.0 *Y 0.0 } *SCALE { *X 20.0 *Y 20.0 *Z 4.0 }"
                             "   *MINX -4.0 *MAXX 4.0 *MINY -2.0 *MAXY 3.0 *DIST_MULT 2.0 }"
                             " { *POS { *X 30.0 *Y 0.0 } *SCALE { *X 20.0 *Y 20.0 *Z 0.0 } *MINX 31.0 *MAXX 31.0 }"
                             " { *POS { *X 60.0 *Y 0.0 } *SCALE { *X 20.0 *Y 20.0 *Z 4.0 } *DIST_MULT -3.0 } }\n");
    Follow(hero);
    ASSERT_EQ(m_camera.GetCameraVolumes().size(), 3u);
    const float d = CGameCamera::kDefaultDistance;

    hero->SetPosition(V3(1, 1, 0), true);
    const SVector3 inA = m_camera.GetGoal(0);
    EXPECT_FLOAT_EQ(m_camera.GetDistanceMultiplier(), 2.0f);
    EXPECT_NEAR(inA.z, Expected(V3(1, 1, 0), 2 * d).z, 1e-4f);
    EXPECT_FLOAT_EQ(inA.y, 3.0f); // raised by the tilt above MAXY
    hero->SetPosition(V3(9, 1, 0), true);
    EXPECT_FLOAT_EQ(m_camera.GetGoal(0).x, 4.0f);

    // Into B: the flat box holds points on its plane; X is pinned.
    for (float x : {22.0f, 30.0f, 38.0f})
    {
        hero->SetPosition(V3(x, 0, 0), true);
        const SVector3 goal = m_camera.GetGoal(0);
        EXPECT_FLOAT_EQ(goal.x, 31.0f);
        EXPECT_FLOAT_EQ(m_camera.GetDistanceMultiplier(), 1.0f);
        EXPECT_TRUE(Finite(goal));
    }
    // A distance factor at or below zero is taken as 1.
    hero->SetPosition(V3(60, 0, 0), true);
    EXPECT_NEAR(m_camera.GetGoal(0).z, Expected(V3(60, 0, 0), d).z, 1e-4f);
    EXPECT_FLOAT_EQ(m_camera.GetMaxLimits().x, CGameCamera::kLimit);

    // Outside every volume the last one's values stay.
    hero->SetPosition(V3(1, 1, 0), true);
    m_camera.GetGoal(0);
    hero->SetPosition(V3(-40, 1, 0), true);
    EXPECT_FLOAT_EQ(m_camera.GetGoal(0).x, -4.0f);
    EXPECT_FLOAT_EQ(m_camera.GetDistanceMultiplier(), 2.0f);

    // With volumes off they are not consulted.
    m_camera.ResetLimits();
    m_camera.SetVolumesEnabled(false);
    hero->SetPosition(V3(1, 1, 0), true);
    ExpectNear(m_camera.GetGoal(0), Expected(V3(1, 1, 0), d));
    EXPECT_FLOAT_EQ(m_camera.GetDistanceMultiplier(), 1.0f);

    // A volume added by hand joins the world's.
    m_camera.SetVolumesEnabled(true);
    SCameraVolume extra;
    extra.centre = V3(-40, 0, 0);
    extra.halfExtents = V3(5, 5, 5);
    extra.distMult = 0.5f;
    m_camera.AddCameraVolume(extra);
    hero->SetPosition(V3(-40, 0, 0), true);
    EXPECT_NEAR(m_camera.GetGoal(0).z, Expected(V3(-40, 0, 0), d / 2).z, 1e-4f);
}

TEST_F(GameCameraTest, VolumesOfALevelLoadedAfterAttachingAreTaken)
{
    m_camera.Attach(&m_world);
    m_camera.SetMinX(100);
    EXPECT_TRUE(m_camera.GetCameraVolumes().empty());
    CEntity* hero = LoadHero("*CAMVOLS { { *SCALE { *X 10.0 *Y 10.0 *Z 10.0 } *MAXX 2.0 } }\n");
    m_camera.SetTarget(hero);
    m_camera.SetFollowMode();
    m_camera.Update(kStep);
    ASSERT_EQ(m_camera.GetCameraVolumes().size(), 1u);
    // The limits of the level before were reset, the volume's apply.
    hero->SetPosition(V3(4, 0, 0), true);
    EXPECT_FLOAT_EQ(m_camera.GetGoal(0).x, 2.0f);
    EXPECT_FLOAT_EQ(m_camera.GetMinLimits().x, -CGameCamera::kLimit);
}

TEST_F(GameCameraTest, SnapPlacesCameraAndFollowNodeAtOnce)
{
    CEntity* hero = LoadHero("*CAMVOLS { { *SCALE { *X 10.0 *Y 10.0 *Z 10.0 } *MAXX 1.0 } }\n");
    ASSERT_TRUE(m_camera.Init(nullptr));
    Follow(hero);
    hero->SetPosition(V3(3, 2, 0), true);
    hero->SetVelocity(V3(6, 0, 0));
    m_camera.Update(0.5f); // builds some look-ahead
    ASSERT_GT(m_camera.GetLookAhead(), 0.0f);
    m_camera.Snap(true);
    EXPECT_FLOAT_EQ(m_camera.GetLookAhead(), 0.0f);
    const SVector3 expected = Expected(V3(1, 2, 0), CGameCamera::kDefaultDistance);
    ExpectNear(m_camera.GetPosition(), expected);
    ASSERT_NE(m_camera.GetFollowNode(), nullptr);
    ExpectNear(m_camera.GetFollowNode()->GetLocalTransform().position, expected + V3(0, 15, -27));
    // The engine camera stands there, looking along the tilt.
    Engine::CCamera* camera = m_camera.GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetFov(), CGameCamera::kFovDegrees * 3.14159265f / 180.0f, 1e-6f);
    ExpectNear(camera->GetWorldTransform().position, expected);
    const SVector3 forward = Math::Rotate(camera->GetWorldTransform().rotation, V3(0, 0, 1));
    EXPECT_LT(forward.y, 0.0f) << "the view looks slightly down";
    EXPECT_NEAR(std::asin(-forward.y), CGameCamera::kTilt, 1e-5f);
    EXPECT_EQ(m_world.GetCamera(), camera);
    m_camera.Activate();
    EXPECT_EQ(Engine::CCamera::GetCurrent(), camera);
    // The follow node trails: a fifteenth of the way per update.
    hero->SetVelocity(V3(0, 0, 0));
    m_camera.ResetLimits();
    m_camera.SetVolumesEnabled(false);
    hero->SetPosition(V3(30, 2, 0), true);
    const SVector3 nodeBefore = m_camera.GetFollowNode()->GetLocalTransform().position;
    const SVector3 goal = m_camera.GetGoal(0);
    m_camera.Update(kStep);
    ExpectNear(m_camera.GetFollowNode()->GetLocalTransform().position,
               nodeBefore + (goal + V3(0, 15, -27) - nodeBefore) * (1.0f / 15.0f));
    m_camera.SetFollowNodesEnabled(false);
    const SVector3 held = m_camera.GetFollowNode()->GetLocalTransform().position;
    m_camera.Update(kStep);
    ExpectNear(m_camera.GetFollowNode()->GetLocalTransform().position, held, 0.0f);
    m_camera.Release();
    EXPECT_EQ(m_world.GetCamera(), nullptr);
}

TEST_F(GameCameraTest, ShakeRollsWithinADecayingEnvelopeAndEnds)
{
    CEntity* hero = LoadHero();
    Follow(hero);
    m_camera.Snap(true);
    const float length = 1.0f, amount = 2.0f, frequency = 8.0f;
    const float distance = Math::Length(m_camera.GetPosition() - hero->GetPosition());
    m_camera.Shake(length, amount, frequency, nullptr, false);
    ASSERT_TRUE(m_camera.IsShaking());
    const float amplitude = amount / (distance + 0.001f);
    float clock = 0, largestEarly = 0, largestLate = 0;
    while (m_camera.IsShaking())
    {
        m_camera.Update(kStep);
        clock += kStep;
        const float angle = m_camera.GetShakeAngle();
        EXPECT_LE(std::fabs(angle), amplitude * std::fmax(0.0f, 1.0f - clock / length) + 1e-5f) << clock;
        if (clock < 0.3f) largestEarly = std::fmax(largestEarly, std::fabs(angle));
        if (clock > 0.7f) largestLate = std::fmax(largestLate, std::fabs(angle));
        ASSERT_LT(clock, 2.0f) << "the shake ends";
        // The roll is about the viewing axis: the view direction stays.
        const SVector3 forward = Math::Rotate(m_camera.GetRotation(), V3(0, 0, 1));
        ExpectNear(forward, Math::Rotate(CGameCamera::TiltRotation(), V3(0, 0, 1)), 1e-5f);
    }
    EXPECT_NEAR(clock, length, kStep + 1e-4f);
    EXPECT_GT(largestEarly, largestLate) << "the shake fades";
    EXPECT_FLOAT_EQ(m_camera.GetShakeAngle(), 0.0f);

    // Farther from the centre it is weaker; bad values start nothing.
    m_camera.SetIdleMode();
    const SVector3 far = m_camera.GetPosition() + V3(0, 0, 100);
    m_camera.Shake(length, amount, frequency, &far, false);
    m_camera.Update(kStep);
    EXPECT_LE(std::fabs(m_camera.GetShakeAngle()), amount / 100.0f);
    m_camera.Update(10.0f);
    EXPECT_FALSE(m_camera.IsShaking());
    // In idle mode the view before the shake comes back.
    const Math::SQuat q = m_camera.GetRotation(), tilt = CGameCamera::TiltRotation();
    EXPECT_NEAR(std::fabs(q.x * tilt.x + q.y * tilt.y + q.z * tilt.z + q.w * tilt.w), 1.0f, 1e-6f);
    for (float bad : {kNaN, std::numeric_limits<float>::infinity()})
    {
        m_camera.Shake(bad, amount, frequency, nullptr, false);
        m_camera.Shake(length, amount, bad, nullptr, false);
        EXPECT_FALSE(m_camera.IsShaking());
    }
    SVector3 onTheCamera = m_camera.GetPosition();
    m_camera.Shake(length, amount, frequency, &onTheCamera, false);
    m_camera.Update(kStep);
    EXPECT_TRUE(std::isfinite(m_camera.GetShakeAngle()));
}

TEST_F(GameCameraTest, DetachLeavesNothingOfTheWorldBehind)
{
    auto world = std::make_unique<CWorld>(&m_factory);
    world->Init(SWorldServices());
    ASSERT_GT(LoadWorld(*world, "*ENTITIES {\n" + EntityBlock("DEFAULT", "Hero", 2, 0) + "}\n"), 0);
    ASSERT_TRUE(m_camera.Init(nullptr));
    m_camera.Attach(world.get());
    m_camera.SetTarget(world->FindEntity("Hero", false));
    m_camera.SetFollowMode();
    EXPECT_EQ(world->GetCamera(), m_camera.GetCamera());
    ASSERT_NE(m_camera.GetTarget(), nullptr);

    world->Shutdown();
    // Its entities are gone: the camera follows nothing rather than a
    // deleted entity.
    EXPECT_EQ(m_camera.GetTarget(), nullptr);
    m_camera.Update(kStep);
    m_camera.Detach();
    m_camera.Detach();
    EXPECT_EQ(m_camera.GetWorld(), nullptr);
    EXPECT_EQ(world->GetCamera(), nullptr);
    world.reset();
    m_camera.Update(kStep);
    m_camera.Snap(true);
    m_camera.Shake(0.5f, 1, 5, nullptr, false);
    m_camera.Update(kStep);
    EXPECT_TRUE(Finite(m_camera.GetPosition()));

    // A new world: the camera works on it, and deleting the camera first
    // leaves the world without a dangling camera.
    m_camera.Attach(&m_world);
    EXPECT_EQ(m_world.GetCamera(), m_camera.GetCamera());
    {
        CGameCamera other(&m_world);
        ASSERT_TRUE(other.Init(nullptr));
        EXPECT_EQ(m_world.GetCamera(), other.GetCamera());
    }
    EXPECT_EQ(m_world.GetCamera(), nullptr);
}

namespace
{
// Records what the camera draws.
class CDrawRecorder : public Engine::IDbgDraw
{
  public:
    void DrawLine2D(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawLine3D(SVector3, SVector3, const Engine::SColor&) override { ++lines; }
    void DrawRect(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawRectAlpha(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawText(SVector3 position, float size, const Engine::SColor&, bool, const char* t) override
    {
        text = t;
        textAt = position;
        textSize = size;
    }
    void DrawSphere(SVector3, float radius, const Engine::SColor&) override { radii.push_back(radius); }
    float GetVirtualViewportWidth() override { return 1024; }
    float GetViewportWidth() override { return 1024; }
    float GetViewportHeight() override { return 768; }

    int lines = 0;
    std::vector<float> radii;
    std::string text;
    SVector3 textAt;
    float textSize = 0;
};
} // namespace

TEST_F(GameCameraTest, DebugDrawShowsCameraGoalVolumesAndPosition)
{
    CEntity* hero = LoadHero("*CAMVOLS { { *SCALE { *X 10.0 *Y 10.0 *Z 10.0 } } { *POS { *X 20.0 } } }\n");
    Follow(hero);
    m_camera.SetPosition(V3(1.5f, -2.25f, -20));
    CDrawRecorder draw;
    m_camera.DebugDraw(&draw);
    EXPECT_EQ(draw.radii, (std::vector<float>{0.5f, 0.6f, 0.6f}));
    EXPECT_EQ(draw.lines, 1 + 2 * 12); // goal to look point, two boxes
    EXPECT_EQ(draw.text, "CAM X: 1.50 Y: -2.25 Z: -20.00");
    EXPECT_FLOAT_EQ(draw.textAt.x, 20.0f);
    EXPECT_FLOAT_EQ(draw.textAt.y, 50.0f);
    EXPECT_FLOAT_EQ(draw.textSize, 1.2f);
}

TEST_F(GameCameraTest, TheLevelLendsTheEngineCameraItsLens)
{
    ASSERT_TRUE(m_camera.Init(nullptr));
    Engine::CCamera* camera = m_camera.GetCamera();
    const float ownNear = camera->GetNear(), ownFar = camera->GetFar();
    const float degree = 3.14159265f / 180.0f;
    struct SCase
    {
        const char* environment;
        float fovDegrees, nearClip, farClip;
    } cases[] = {
        {"*CAMERA_FOV 50 *CAMERA_NEAR_CLIP 0.5 *CAMERA_FAR_CLIP 300", 50, 0.5f, 300},
        {"*FOG_START 2.0", CGameCamera::kFovDegrees, ownNear, ownFar}, // none given: the camera's own
        {"*CAMERA_FOV 500 *CAMERA_NEAR_CLIP -1", CGameCamera::kFovDegrees, ownNear, ownFar},
        {"*CAMERA_FOV 0 *CAMERA_NEAR_CLIP 10 *CAMERA_FAR_CLIP 5", CGameCamera::kFovDegrees, ownNear, ownFar},
    };
    for (const SCase& c : cases)
    {
        // Each level in a world of its own, as the game makes them; the
        // camera attaches before the load.
        CWorld world(&m_factory);
        world.Init(SWorldServices());
        m_camera.Attach(&world);
        ASSERT_GT(LoadWorld(world, std::string("*ENVIRONMENT { ") + c.environment + " }\n"), 0);
        m_camera.Update(kStep);
        m_camera.Detach();
        EXPECT_NEAR(camera->GetFov(), c.fovDegrees * degree, 1e-5f) << c.environment;
        EXPECT_FLOAT_EQ(camera->GetNear(), c.nearClip) << c.environment;
        EXPECT_FLOAT_EQ(camera->GetFar(), c.farClip) << c.environment;
    }
}

namespace
{
// Records the shakes asked of the level camera.
class CShakeRecorder : public ILevelCamera
{
  public:
    struct SShake
    {
        float length, amount, frequency;
        bool centred, sound;
    };
    void Shake(float length, float amount, float frequency, const SVector3* centre, bool sound) override
    {
        shakes.push_back({length, amount, frequency, centre != nullptr, sound});
    }
    void SetFixedMode(const SVector3&) override {}
    void SetFollowMode() override {}
    void SetBaseDistance(float) override {}
    float GetBaseDistance() const override { return 20; }
    void SetSmoothing(const SVector3&) override {}
    const SVector3& GetSmoothing() const override { return smoothing; }
    void SetVolumesEnabled(bool) override {}
    void SetMinX(float) override {}
    void SetMinY(float) override {}
    void SetMaxX(float) override {}

    std::vector<SShake> shakes;
    SVector3 smoothing;
};
} // namespace

TEST_F(GameCameraTest, AttachingOffersTheCameraToEntitiesThroughTheWorld)
{
    m_camera.Attach(&m_world);
    EXPECT_EQ(m_world.GetGameHooks().camera, &m_camera);
    m_camera.Detach();
    EXPECT_EQ(m_world.GetGameHooks().camera, nullptr);
    // A camera the owner set already is kept, and not taken back.
    CShakeRecorder other;
    SGameHooks hooks;
    hooks.camera = &other;
    m_world.SetGameHooks(hooks);
    m_camera.Attach(&m_world);
    EXPECT_EQ(m_world.GetGameHooks().camera, &other);
    m_camera.Detach();
    EXPECT_EQ(m_world.GetGameHooks().camera, &other);
    // Deleting an attached camera takes it back as well.
    m_world.SetGameHooks(SGameHooks());
    {
        CGameCamera shortLived(&m_world);
        EXPECT_EQ(m_world.GetGameHooks().camera, &shortLived);
    }
    EXPECT_EQ(m_world.GetGameHooks().camera, nullptr);
}

TEST_F(GameCameraTest, ABlockLandingBackShakesTheCameraByHowFarItFell)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "Block", 0, 0,
                                    "*ARRASTRABLE { *RETURN_TO_ORIGIN 1 *RETURN_SPEED 8 *SHAKE_ON_RETURN 1 }") +
                        EntityBlock("DEFAULT", "Quiet", 50, 0, "*ARRASTRABLE { *RETURN_TO_ORIGIN 1 *RETURN_SPEED 8 }") +
                        "}\n"),
              0);
    CShakeRecorder recorder;
    SGameHooks hooks;
    hooks.camera = &recorder;
    m_world.SetGameHooks(hooks);
    CEntity* block = m_world.FindEntity("Block", false);
    CEntity* quiet = m_world.FindEntity("Quiet", false);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(quiet, nullptr);
    quiet->SetPosition(V3(56, 0, 0), true);
    Step(300);
    EXPECT_TRUE(recorder.shakes.empty()) << "only a block that asks for it shakes the view";
    for (float distance : {5.0f, 15.0f})
    {
        recorder.shakes.clear();
        block->SetPosition(V3(distance, 0, 0), true);
        Step(300);
        ASSERT_EQ(recorder.shakes.size(), 1u) << distance;
        const float s = std::fmin(distance, 10.0f) / 10.0f;
        EXPECT_NEAR(recorder.shakes[0].length, 1.6f * s, 1e-4f);
        EXPECT_NEAR(recorder.shakes[0].amount, 0.3f * s, 1e-4f);
        EXPECT_FLOAT_EQ(recorder.shakes[0].frequency, 2.0f);
        EXPECT_FALSE(recorder.shakes[0].centred);
        EXPECT_FALSE(recorder.shakes[0].sound);
    }
    // With the real camera attached the view shakes.
    m_world.SetGameHooks(SGameHooks());
    Follow(block);
    m_camera.Snap(true);
    block->SetPosition(V3(8, 0, 0), true);
    bool shook = false;
    for (int i = 0; i < 300 && !shook; ++i)
    {
        Step();
        m_camera.Update(kStep);
        shook = m_camera.IsShaking();
    }
    EXPECT_TRUE(shook);
}
