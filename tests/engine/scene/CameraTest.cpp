// Camera maths without a device: projection elements, the aspect cap, the
// round trip between world, screen and the picking segment, framing.

#include "engine/scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace
{
TEST(Camera, AspectIsCappedAndFallsBackToOne)
{
    const struct
    {
        float w, h, aspect;
    } cases[] = {
        {1920, 1080, 1.77f}, {1024, 768, 1024.0f / 768}, {0, 768, 1}, {800, 0, 1}, {2560, 1080, 1.77f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CCamera::ComputeAspect(c.w, c.h), c.aspect) << c.w << "x" << c.h;
    CCamera camera(nullptr);
    camera.SetViewportSize(1920, 1080);
    float f = 1 / std::tan(0.63f / 2);
    EXPECT_FLOAT_EQ(camera.GetProjection()[0], f / 1.77f);
    // A new size rebuilds the cached projection.
    camera.SetViewportSize(1000, 1000);
    EXPECT_FLOAT_EQ(camera.GetProjection()[0], f);
}

TEST(Camera, ProjectionElements)
{
    SMatrix p = CCamera::BuildPerspective(1.0f, 1.5f, 0.5f, 100);
    float f = 1 / std::tan(0.5f);
    const float expected[16] = {f / 1.5f,        0, 0, 0, 0, f, 0, 0, 0, 0, -100.5f / 99.5f, -1, 0, 0,
                                -100.0f / 99.5f, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
    SMatrix o = CCamera::BuildOrthographic(1.0f, 4, 2, 1, 11);
    float height = std::tan(0.5f) * 4;
    const float ortho[16] = {2 / height / 2, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, -0.1f, 0, 0, 0, -0.1f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(o[i], ortho[i]) << i;
}

TEST(Camera, ViewDepthAndScreenProjection)
{
    CCamera camera(nullptr);
    camera.SetViewportSize(800, 600);
    camera.SetPosition(V3(0, 0, -10));
    EXPECT_FLOAT_EQ(camera.ViewDepth(V3(3, 4, 5)), 15);
    SVector3 s;
    // In front on the axis: centre of the screen, in the visible depth half.
    EXPECT_TRUE(camera.WorldToScreen(V3(0, 0, 2000), s));
    EXPECT_NEAR(s.x, 0, 1e-5);
    EXPECT_NEAR(s.y, 0, 1e-5);
    // Behind the camera: not visible.
    EXPECT_FALSE(camera.WorldToScreen(V3(0, 0, -20), s));
    // A point right of the axis lands right of centre, one above lands higher.
    int32_t x = 0, y = 0;
    camera.WorldToPixel(V3(100, 0, 2000), x, y);
    EXPECT_GT(x, 400);
    EXPECT_EQ(y, 300);
    camera.WorldToPixel(V3(0, 100, 2000), x, y);
    EXPECT_LT(y, 300);
}

TEST(Camera, ScreenToSegmentHitsThePlaneUnderTheCursor)
{
    CCamera camera(nullptr);
    camera.SetViewportSize(800, 600);
    camera.SetPosition(V3(0, 0, -10));
    CPlaneShape plane(V3(0, 0, 0), V3(0, 0, 1));
    SVector3 hit = V3(7, 7, 7);
    ASSERT_TRUE(camera.ScreenToSegment(400, 300, plane, hit));
    EXPECT_NEAR(hit.x, 0, 1e-3);
    EXPECT_NEAR(hit.y, 0, 1e-3);
    EXPECT_NEAR(hit.z, 0, 1e-3);
    // The top edge's middle looks up by half the vertical field of view.
    ASSERT_TRUE(camera.ScreenToSegment(400, 0, plane, hit));
    EXPECT_NEAR(hit.y, 10 * std::tan(0.315f), 1e-3);
    // The right edge uses aspect^0.8 times the vertical half-angle.
    ASSERT_TRUE(camera.ScreenToSegment(800, 300, plane, hit));
    EXPECT_NEAR(hit.x, 10 * std::tan(std::pow(800.0f / 600, 0.8f) * 0.315f), 1e-3);
    // Outside the viewport: false and the output untouched.
    hit = V3(7, 7, 7);
    EXPECT_FALSE(camera.ScreenToSegment(801, 300, plane, hit));
    EXPECT_FALSE(camera.ScreenToSegment(400, -1, plane, hit));
    EXPECT_EQ(hit.x, 7);
    // A plane behind the camera is not hit.
    CPlaneShape behind(V3(0, 0, -20), V3(0, 0, 1));
    EXPECT_FALSE(camera.ScreenToSegment(400, 300, behind, hit));
}

TEST(Camera, FrustumCullsBoxesOutsideAndFrameSphereAims)
{
    CCamera camera(nullptr);
    camera.SetViewportSize(800, 600);
    SAABox ahead{V3(-1, -1, 9), V3(1, 1, 11)}, behind{V3(-1, -1, -11), V3(1, 1, -9)},
        aside{V3(500, -1, 9), V3(502, 1, 11)};
    EXPECT_TRUE(camera.GetFrustum().TestBox(ahead));
    EXPECT_FALSE(camera.GetFrustum().TestBox(behind));
    EXPECT_FALSE(camera.GetFrustum().TestBox(aside));

    SSphere sphere{V3(10, 0, 0), 2};
    camera.FrameSphere(sphere, V3(0, 0, 0), CCamera::FRAME_NEAR | CCamera::FRAME_FAR);
    EXPECT_NEAR(camera.GetFov(), 2 * std::asin(0.2f), 1e-5);
    EXPECT_FLOAT_EQ(camera.GetNear(), 8);
    EXPECT_FLOAT_EQ(camera.GetFar(), 12);
    EXPECT_NEAR(camera.ViewDepth(V3(10, 0, 0)), 10, 1e-4);
    SVector3 s;
    EXPECT_TRUE(camera.WorldToScreen(V3(10, 0, 0), s));
    EXPECT_NEAR(s.x, 0, 1e-4);
    // Straight down stays defined.
    camera.FrameSphere(SSphere{V3(0, -10, 0), 1}, V3(0, 0, 0), 0);
    EXPECT_NEAR(camera.ViewDepth(V3(0, -10, 0)), 10, 1e-2);
    EXPECT_FALSE(std::isnan(camera.GetView()[0]));
}

TEST(Camera, DestroyingTheCurrentCameraClearsIt)
{
    CCamera* camera = new CCamera(nullptr);
    camera->Activate();
    EXPECT_EQ(CCamera::GetCurrent(), camera);
    camera->Release();
    EXPECT_EQ(CCamera::GetCurrent(), nullptr);
}
} // namespace

namespace
{
class CCountingNode : public CDrawableEngineNode
{
  public:
    using CDrawableEngineNode::CDrawableEngineNode;
    void Submit() override { ++submitted; }
    void Place(SAABox box) { m_cullBounds = box; }
    int submitted = 0;
};

TEST(Camera, SubmitIfVisibleCullsAgainstTheCurrentCamera)
{
    CCountingNode node(nullptr);
    node.Place(SAABox{V3(-1, -1, -11), V3(1, 1, -9)}); // behind the camera
    node.SubmitIfVisible();
    EXPECT_EQ(node.submitted, 0) << "no camera: nothing happens";
    CCamera camera(nullptr);
    camera.SetViewportSize(800, 600);
    camera.Activate();
    node.SubmitIfVisible();
    EXPECT_EQ(node.submitted, 0);
    node.SetDrawableFlags(CDrawableEngineNode::NEVER_CULLED);
    node.SubmitIfVisible();
    EXPECT_EQ(node.submitted, 1);
    node.SetDrawableFlags(0);
    camera.SetRotation(QuatFromDirection(V3(0, 0, -1))); // turn round
    node.SubmitIfVisible();
    EXPECT_EQ(node.submitted, 2);
}

// A node whose bounds are only known once it is asked for them, like a posed
// model: the box it had before must never decide.
class CLazyBoundsNode : public CCountingNode
{
  public:
    using CCountingNode::CCountingNode;
    void UpdateCullingBounds() override
    {
        ++updates;
        Place(where);
    }
    SAABox where;
    int updates = 0;
};

TEST(Camera, SubmitIfVisibleTestsTheBoundsTheNodeBringsUpToDate)
{
    CCamera camera(nullptr);
    camera.SetViewportSize(800, 600);
    camera.Activate();
    CLazyBoundsNode node(nullptr);
    const SAABox ahead{V3(-1, -1, 9), V3(1, 1, 11)}, behind{V3(-1, -1, -11), V3(1, 1, -9)};
    node.Place(behind); // what it was last asked for
    const struct
    {
        SAABox where;
        int submitted;
    } steps[] = {{ahead, 1}, {behind, 1}, {ahead, 2}, {ahead, 3}};
    int calls = 0;
    for (const auto& step : steps)
    {
        node.where = step.where;
        node.SubmitIfVisible();
        ++calls;
        EXPECT_EQ(node.submitted, step.submitted) << "call " << calls;
        EXPECT_EQ(node.updates, calls) << "once per submission";
    }
    // Never culled: nothing to test, nothing to bring up to date.
    node.SetDrawableFlags(CDrawableEngineNode::NEVER_CULLED);
    node.SubmitIfVisible();
    EXPECT_EQ(node.updates, calls);
    EXPECT_EQ(node.submitted, 4);
}
} // namespace
