// The scene against the device: the camera's matrices reach the engine and
// lights picked for an element load into GL slots and come back unbound.

#include "engine/scene/Camera.h"
#include "engine/scene/LightManager.h"
#include "tests/engine/EngineTestSupport.h"

using namespace Engine;

namespace
{
// Adds nothing to CEngineFixture; the tests use its E() engine, whose viewport is 64 x 64 here.
class SceneGl : public CEngineFixture
{
};

TEST_F(SceneGl, ActivateSendsTheCameraMatricesAndUsesTheViewport)
{
    CCamera* camera = new CCamera(&E());
    camera->SetPosition(V3(1, 2, 3));
    camera->SetFar(500);
    // Activate pushes the camera's projection, view and far plane into the engine.
    camera->Activate();
    EXPECT_TRUE(MatricesEqual(E().GetProjection(), camera->GetProjection()));
    EXPECT_TRUE(MatricesEqual(E().GetView(), camera->GetView()));
    EXPECT_EQ(E().GetFar(), 500);
    // View element 12 holds the x translation, the negation of the camera's x of 1.
    EXPECT_EQ(E().GetView()[12], -1);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1); // 64 x 64
    int32_t x = 0, y = 0;
    // The point has the camera's own x and y, so it projects to the middle of the 64 x 64
    // viewport, pixel (32, 32).
    EXPECT_TRUE(camera->WorldToPixel(V3(1, 2, 100), x, y));
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 32);
    camera->Release();
    // Releasing the active camera clears the current-camera pointer, so the engine is not left
    // holding a dead camera.
    EXPECT_EQ(CCamera::GetCurrent(), nullptr);
}

TEST_F(SceneGl, SelectedLightsLoadIntoSlotsAndAreReleased)
{
    CLightManager lights(&E());
    ASSERT_TRUE(lights.Init(true));
    CDirectionalLight* sun = lights.CreateDirectionalLight();
    sun->SetDirection(V3(0, -1, 0));
    CPointLight* lamp = lights.CreatePointLight();
    lamp->SetRadius(4);
    ILight* picked[kMaxElementLights] = {};
    uint32_t count = lights.SelectLights(SLightRequest(), picked);
    ASSERT_EQ(count, 2u);
    E().BeginFrame();
    for (uint32_t i = 0; i < count; ++i)
        E().AddLight(picked[i]);
    EXPECT_EQ(E().GetLightCount(), 2u);
    // While the frame is open the sun holds two bound references, one from SelectLights and one
    // from the device slot; EndFrame gives back the slot's.
    EXPECT_EQ(sun->GetBoundCount(), 2); // the element and the slot
    E().EndFrame();
    EXPECT_EQ(sun->GetBoundCount(), 1);
    for (uint32_t i = 0; i < count; ++i)
        picked[i]->ReleaseBoundReference();
    SDeviceLightParams params;
    sun->GetDeviceParams(params);
    EXPECT_NEAR(params.direction.y, -1, 1e-5);
    sun->Release();
    lamp->Release();
}
} // namespace
