// The light manager's dynamic shadow projectors and lightmaps on the device:
// projectors made at Init and fed by the render queue (at most four, empty
// casters skipped), the projector camera's framing, and the lightmap step as
// the level loader drives it (item order, atlas layout, file names, the
// offsets from the atlas's bottom, a missing lightmap file).

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/models/Model.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/postprocess/ShadowsAndLightmaps.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/LightManager.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/renderqueue/FakeRenderable.h"
#include "tools/assetlib/ModelWriter.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
class ShadowsAndLightmapsGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        if (HasFailure()) return;
        // Every receiver in these tests is an instance of this one model.
        m_env.WriteData("Models/Test.mdl", BuildModelFromSource(MakeTestModelSource()));
    }

    void TearDown() override
    {
        // The test holds the one reference of every light it made.
        for (CDirectionalLight* light : m_lights)
            light->Release();
        m_lights.clear();
        // Without an engine, neither the light manager nor the instances can be reached.
        if (m_env.GetEngine())
        {
            L().Shutdown(); // lets go of the items before the instances go
            m_instances.clear();
        }
        CEngineFixture::TearDown();
    }

    CLightManager& L() { return *E().GetLightManager(); }
    CDirectionalLight* NewSun()
    {
        CDirectionalLight* light = L().CreateDirectionalLight();
        m_lights.push_back(light);
        return light;
    }
    std::vector<CDirectionalLight*> m_lights;
    // The light manager's extension is taken as the shadows-and-lightmaps object; the first test
    // checks that it is set.
    CShadowsAndLightmaps& S() { return *static_cast<CShadowsAndLightmaps*>(L().GetExtension()); }

    // A shadow-receiving instance whose packing size is `size` at z.
    CModelInstance* Receiver(float size, float z = 0)
    {
        CModelInstance* instance = E().GetModelManager()->CreateInstance("Models/Test.mdl");
        if (!instance) return nullptr;
        m_instances.push_back(TRefPtr<CModelInstance>::Adopt(instance));
        const float area = instance->GetModel()->GetSurfaceArea();
        // Surface area grows with the square of a uniform scale, so sqrt(size / area) makes the
        // scaled area equal size: area 4 and size 100 give scale 5. At z 0 that area is the
        // packing size, since LightmapItemSize squares the scale.
        const float scale = std::sqrt(size / area);
        instance->SetScale(V3(scale, scale, scale));
        instance->SetPosition(V3(0, 0, z));
        instance->SetReceiveShadows(true);
        return instance;
    }

    void ShadowLight() { NewSun()->SetUseShadows(true); }

    void WriteLightmap(const char* level, uint32_t n)
    {
        // Atlas n is a solid 8 x 8 texture with green 200 and blue 90; the debug-view test reads
        // those values back.
        m_env.WriteData(LightmapFileName(level, n), MakeSolidTex(8, 8, uint8_t(40 * n), 200, 90, 255));
    }

    // The loader's step: the results of every call until it ends.
    std::vector<int32_t> RunLightmapStep(const char* level)
    {
        std::vector<int32_t> results;
        // The loader's own lighting factor and per-call item count are used.
        L().SetStaticLightingFactor(CLightManager::kLightmapLightingFactor);
        L().BeginLightmaps();
        uint32_t progress = 0;
        // The guard caps the loop at 100 calls.
        for (int guard = 0; guard < 100; ++guard)
        {
            const int32_t n = L().ProcessLightmaps(progress, CLightManager::kLightmapItemsPerCall, level);
            results.push_back(n);
            if (n > 0) progress += uint32_t(n);
            // 0 means finished and -1 means failed; each result is recorded before the break, so
            // the list ends with it.
            if (n == 0 || n == -1) break;
        }
        L().EndLightmaps();
        return results;
    }

    static void ExpectLightmap(CModelInstance& instance, float u, float v, float w, float h)
    {
        // Four floats for the first mesh: the u and v offsets, then the width and height, all as
        // fractions of the atlas.
        const float* lm = instance.GetMeshInstance(0).lightmap;
        EXPECT_FLOAT_EQ(lm[0], u);
        EXPECT_FLOAT_EQ(lm[1], v);
        EXPECT_FLOAT_EQ(lm[2], w);
        EXPECT_FLOAT_EQ(lm[3], h);
    }

    std::vector<TRefPtr<CModelInstance>> m_instances;
};
} // namespace

TEST_F(ShadowsAndLightmapsGl, InitMakesFourProjectorsWithTheirTargetsAndTheExpandProgram)
{
    ASSERT_TRUE(L().IsInitialised());
    ASSERT_NE(L().GetExtension(), nullptr);
    EXPECT_EQ(E().GetRenderQueue()->GetShadowProjectorSource(), &S());
    EXPECT_NE(S().GetExpandProgram(), nullptr);
    // Each projector has its own index, its own camera, and a 256 x 256 target registered as
    // DynamicShadow followed by its index.
    for (uint32_t i = 0; i < CShadowsAndLightmaps::kProjectorCount; ++i)
    {
        CShadowProjector* p = S().GetProjector(i);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsOk());
        EXPECT_EQ(p->GetIndex(), i);
        EXPECT_NE(p->GetCamera(), nullptr);
        EXPECT_EQ(E().GetTextureManager()->Find("DynamicShadow" + std::to_string(i)), p->GetTexture());
        uint32_t w = 0, h = 0;
        E().GetTextureManager()->GetTextureSize(p->GetTexture(), &w, &h);
        EXPECT_EQ(w, 256u);
        EXPECT_EQ(h, 256u);
    }
    // Shutdown frees the projectors and unregisters their targets.
    L().Shutdown();
    EXPECT_EQ(S().GetProjector(0), nullptr);
    EXPECT_EQ(E().GetTextureManager()->Find("DynamicShadow0"), -1);
}

TEST_F(ShadowsAndLightmapsGl, TheQueueHandsOverCastersAndAFifthGetsNoShadow)
{
    CFakeRenderable::Log log;
    std::vector<std::unique_ptr<CFakeRenderable>> casters;
    // Five casters compete for four projectors.
    for (int i = 0; i < 5; ++i)
    {
        casters.push_back(std::make_unique<CFakeRenderable>("C" + std::to_string(i), &log));
        E().GetRenderQueue()->AddShadowCaster(casters.back().get());
    }
    E().BeginFrame();
    E().GetRenderQueue()->Prepare();
    // Prepare hands the casters over, and the fifth finds no free projector.
    ASSERT_EQ(S().GetActiveProjectorCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Projectors take the casters in queue order.
        EXPECT_EQ(S().GetProjector(i)->GetCaster(), casters[i].get());
        SShadowProjectorView view;
        ASSERT_TRUE(S().GetActiveProjector(i, view));
        EXPECT_EQ(view.camera, S().GetProjector(i)->GetCamera());
        EXPECT_EQ(view.texture, S().GetProjector(i)->GetTexture());
    }
    SShadowProjectorView none;
    EXPECT_FALSE(S().GetActiveProjector(4, none));
    // Each of the first four is drawn once into its target; the fifth is never drawn.
    const std::vector<std::string> drawn = {"C0.DrawAllGeometry", "C1.DrawAllGeometry", "C2.DrawAllGeometry",
                                            "C3.DrawAllGeometry"};
    EXPECT_EQ(log, drawn);
    // The fifth is only held by the queue; projectors keep theirs until replaced.
    EXPECT_EQ(casters[4]->references, 1);
    E().GetRenderQueue()->Reset();
    E().EndFrame();
    // After the queue resets, the projector still holds the first caster.
    EXPECT_EQ(casters[0]->references, 1);
    // ResetProjectors frees the slots but keeps the reference; only Shutdown drops it.
    S().ResetProjectors();
    EXPECT_EQ(S().GetActiveProjectorCount(), 0u);
    L().Shutdown();
    EXPECT_EQ(casters[0]->references, 0);
}

TEST_F(ShadowsAndLightmapsGl, ProjectorFramesTheCasterAlongTheShadowDirection)
{
    CFakeRenderable caster("C", nullptr);
    // A caster sphere of radius 1 centred at (3, 4, 0).
    caster.sphere = SSphere{V3(3, 4, 0), 1};
    const SColor clear = MakeColor(0.2f, 0.3f, 0.4f, 1), constant = MakeColor(0.5f, 0.6f, 0.7f, 0.8f);
    E().BeginFrame();
    E().SetClearColor(clear);
    E().SetConstantColor(constant);
    TRefPtr<CCamera> scene = TRefPtr<CCamera>::Adopt(new CCamera(&E()));
    scene->Activate();

    // Without a shadow-casting light shadows fall straight down.
    L().ProjectShadowCaster(&caster);
    ASSERT_EQ(S().GetActiveProjectorCount(), 1u);
    CCamera& camera = *S().GetProjector(0)->GetCamera();
    EXPECT_EQ(camera.GetProjectionMode(), CCamera::ORTHOGRAPHIC);
    EXPECT_FLOAT_EQ(camera.GetNear(), 2);
    EXPECT_FLOAT_EQ(camera.GetFar(), 7);
    EXPECT_FLOAT_EQ(camera.GetOrthoSize(), 4);
    // The eye sits 2 back along the shadow direction from the centre: straight down gives (3, 4 +
    // 2, 0) = (3, 6, 0).
    const SVector3 eye = camera.GetWorldTransform().position;
    EXPECT_NEAR(eye.x, 3, 1e-4);
    EXPECT_NEAR(eye.y, 6, 1e-4);
    EXPECT_NEAR(eye.z, 0, 1e-4);
    // The device and the current camera are as they were.
    EXPECT_EQ(CCamera::GetCurrent(), scene.Get());
    EXPECT_FLOAT_EQ(E().GetClearColor().b, clear.b);
    EXPECT_FLOAT_EQ(E().GetConstantColor().a, constant.a);
    EXPECT_EQ(E().GetRenderTargetDepth(), 0u);

    // A shadow-casting sun turns the direction.
    CDirectionalLight* sun = NewSun();
    sun->SetUseShadows(true);
    sun->SetDirection(Normalize(V3(1, -1, 0)));
    const SVector3 d = S().GetShadowDirection();
    EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(d.y, -std::sqrt(0.5f), 1e-4);
    S().ResetProjectors();
    L().ProjectShadowCaster(&caster);
    const SVector3 turned = S().GetProjector(0)->GetCamera()->GetWorldTransform().position;
    // With direction (sqrt 0.5, -sqrt 0.5, 0) the eye is the centre minus 2 x direction: (3 - 2
    // sqrt 0.5, 4 + 2 sqrt 0.5).
    EXPECT_NEAR(turned.x, 3 - 2 * std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(turned.y, 4 + 2 * std::sqrt(0.5f), 1e-4);
    E().EndFrame();
    L().Shutdown(); // the projector lets go of the caster before it goes
}

TEST_F(ShadowsAndLightmapsGl, CastersWithNothingToDrawTakeNoProjector)
{
    CFakeRenderable::Log log;
    CFakeRenderable empty("Empty", &log), broken("Broken", &log), solid("Solid", &log);
    // A radius of 0, a NaN radius and a null caster are all skipped; only the solid caster takes a
    // projector.
    empty.sphere.radius = 0;
    broken.sphere.radius = std::nanf("");
    E().BeginFrame();
    L().ProjectShadowCaster(&empty);
    L().ProjectShadowCaster(nullptr);
    L().ProjectShadowCaster(&broken);
    L().ProjectShadowCaster(&solid);
    EXPECT_EQ(S().GetActiveProjectorCount(), 1u);
    EXPECT_EQ(S().GetProjector(0)->GetCaster(), &solid);
    EXPECT_EQ(log, std::vector<std::string>{"Solid.DrawAllGeometry"});
    // A skipped caster gains no reference.
    EXPECT_EQ(empty.references, 0);
    E().EndFrame();
    L().Shutdown();
}

TEST_F(ShadowsAndLightmapsGl, WithoutRenderTargetsThereAreNoShadows)
{
    SEngineTestOptions options;
    options.capabilityMask = CAP_MULTITEXTURE | CAP_SHADERS;
    ASSERT_TRUE(m_env.StartEngine(options));
    ASSERT_TRUE(L().IsInitialised());
    // Without render targets the projectors have no texture, so casters are not projected.
    EXPECT_EQ(S().GetProjector(0)->GetTexture(), -1);
    CFakeRenderable caster("C", nullptr);
    L().ProjectShadowCaster(&caster);
    EXPECT_EQ(S().GetActiveProjectorCount(), 0u);
    L().Shutdown();
}

TEST_F(ShadowsAndLightmapsGl, WithoutAShadowLightTheStepEndsAtOnceAndTheLevelLoadsOn)
{
    ASSERT_NE(Receiver(1), nullptr);
    NewSun(); // no shadows
    // With no shadow-casting light, the first call returns -1 and nothing is set up.
    EXPECT_EQ(RunLightmapStep("L"), std::vector<int32_t>{-1});
    EXPECT_FALSE(L().BeginLightmaps());
    EXPECT_EQ(S().GetWorkingTexture(0), -1);
    EXPECT_TRUE(S().GetItems().empty());
    // The receiver keeps no lightmap.
    EXPECT_EQ(m_instances[0]->GetMeshInstance(0).lightmapTexture, -1);
}

TEST_F(ShadowsAndLightmapsGl, TwentyThreeReceiversTakeThreeCallsAndShareOneAtlas)
{
    ShadowLight();
    for (int i = 0; i < 23; ++i)
        ASSERT_NE(Receiver(1.0f + float(i % 3)), nullptr);
    CModelInstance* other = E().GetModelManager()->CreateInstance("Models/Test.mdl"); // receives nothing
    ASSERT_NE(other, nullptr);
    m_instances.push_back(TRefPtr<CModelInstance>::Adopt(other));
    WriteLightmap("E1_L1", 0);

    L().SetStaticLightingFactor(0.15f);
    ASSERT_TRUE(L().BeginLightmaps());
    for (uint32_t i = 0; i < CShadowsAndLightmaps::kWorkingTextureCount; ++i)
        EXPECT_NE(S().GetWorkingTexture(i), -1) << i;
    // Only receivers become items, so there are 23, not 24.
    ASSERT_EQ(S().GetItems().size(), 23u);
    for (size_t i = 1; i < S().GetItems().size(); ++i)
        EXPECT_GE(S().GetItems()[i - 1].size, S().GetItems()[i].size - 1e-4f);
    // Each call handles at most 10 items: 10, 10, then the last 3.
    EXPECT_EQ(L().ProcessLightmaps(0, 10, "E1_L1"), 10);
    EXPECT_EQ(L().ProcessLightmaps(10, 10, "E1_L1"), 10);
    EXPECT_TRUE(S().GetLightmaps().empty()); // the atlas is flushed with its last item
    EXPECT_EQ(L().ProcessLightmaps(20, 10, "E1_L1"), 3);
    // At or beyond the item count a call returns 0.
    EXPECT_EQ(L().ProcessLightmaps(23, 10, "E1_L1"), 0);
    EXPECT_EQ(L().ProcessLightmaps(400, 10, "E1_L1"), 0);
    L().EndLightmaps();
    // EndLightmaps frees the working textures and the item list.
    EXPECT_EQ(S().GetWorkingTexture(0), -1);
    EXPECT_TRUE(S().GetItems().empty());

    ASSERT_EQ(S().GetLightmaps().size(), 1u);
    const int32_t atlas = S().GetLightmaps()[0];
    // The atlas is registered under its file name.
    EXPECT_EQ(E().GetTextureManager()->Find("Textures/Lightmaps/Lightmap_E1_L1_0.tex"), atlas);
    for (size_t i = 0; i < 23; ++i)
        EXPECT_EQ(m_instances[i]->GetMeshInstance(0).lightmapTexture, atlas) << i;
    // The instance that receives no shadows gets no atlas.
    EXPECT_EQ(other->GetMeshInstance(0).lightmapTexture, -1);
    // After EndLightmaps a further call has no working set.
    EXPECT_EQ(L().ProcessLightmaps(0, 10, "E1_L1"), -1);

    L().ReleaseAllLightmaps();
    // Releasing drops every atlas, clears the instances' lightmap textures and unregisters the
    // file.
    EXPECT_TRUE(S().GetLightmaps().empty());
    EXPECT_EQ(m_instances[0]->GetMeshInstance(0).lightmapTexture, -1);
    EXPECT_EQ(E().GetTextureManager()->Find("Textures/Lightmaps/Lightmap_E1_L1_0.tex"), -1);
}

TEST_F(ShadowsAndLightmapsGl, OffsetsAreMeasuredFromTheAtlasBottom)
{
    ShadowLight();
    // Sides 128, 128 and 64: placed at (0, 0), (128, 0) and (0, 128).
    CModelInstance* a = Receiver(100.5f);
    // 100.5 sorts ahead of 100, so a takes (0, 0) and b takes (128, 0).
    CModelInstance* b = Receiver(100);
    CModelInstance* c = Receiver(30);
    ASSERT_TRUE(a && b && c);
    WriteLightmap("L", 0);
    EXPECT_EQ(RunLightmapStep("L"), (std::vector<int32_t>{3, 0}));
    // The numbers fit a 512 atlas, not the 256 the packer grew to: a has u 0, w 128/512 = 0.25,
    // and v from the bottom (512 - 0 - 128) / 512 = 0.75.
    ExpectLightmap(*a, 0, 0.75f, 0.25f, 0.25f);
    ExpectLightmap(*b, 0.25f, 0.75f, 0.25f, 0.25f);
    // c sits at (0, 128) with side 64: w is 64/512 = 0.125 and v is (512 - 128 - 64) / 512 =
    // 0.625.
    ExpectLightmap(*c, 0, 0.625f, 0.125f, 0.125f);
}

TEST_F(ShadowsAndLightmapsGl, InstancesFarFromThePlaneGetSmallerIslands)
{
    ShadowLight();
    Receiver(8, 0);
    Receiver(8, 25);
    Receiver(8, -45);
    ASSERT_TRUE(L().BeginLightmaps());
    ASSERT_EQ(S().GetItems().size(), 3u);
    // Size 8 at z 0, halved at z 25 and quartered at z -45, as LightmapItemSize gives; the sort
    // keeps them in that order.
    EXPECT_NEAR(S().GetItems()[0].size, 8, 1e-3);
    EXPECT_NEAR(S().GetItems()[1].size, 4, 1e-3);
    EXPECT_NEAR(S().GetItems()[2].size, 2, 1e-3);
    // Each item holds a reference to its instance.
    EXPECT_EQ(S().GetItems()[1].instance.Get(), m_instances[1].Get());
    L().EndLightmaps();
}

TEST_F(ShadowsAndLightmapsGl, AMissingLightmapFileEndsTheStepAndEarlierAtlasesKeepTheirs)
{
    ShadowLight();
    // Seventeen 128-texel islands: sixteen fill atlas 0, the last needs atlas 1.
    for (int i = 0; i < 17; ++i)
        ASSERT_NE(Receiver(100), nullptr);
    WriteLightmap("Cave", 0);
    // The first call handles items 0 to 9. The second fills atlas 0 with item 15; item 16 then
    // needs Cave_1, which is missing, so the call returns -1.
    EXPECT_EQ(RunLightmapStep("Cave"), (std::vector<int32_t>{10, -1}));
    ASSERT_EQ(S().GetLightmaps().size(), 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_instances[size_t(i)]->GetMeshInstance(0).lightmapTexture, S().GetLightmaps()[0]) << i;
    // The seventeenth instance gets no lightmap, while the sixteen in atlas 0 keep theirs.
    EXPECT_EQ(m_instances[16]->GetMeshInstance(0).lightmapTexture, -1);

    // The debug view cycles through what was loaded.
    L().NextDebugLightmap();
    // With one atlas loaded, the debug index stays 0.
    EXPECT_EQ(S().GetDebugLightmapIndex(), 0u);
    WriteLightmap("Cave", 1);
    // With Cave_1 written, the rerun finishes: 10, then 7, then 0.
    EXPECT_EQ(RunLightmapStep("Cave"), (std::vector<int32_t>{10, 7, 0}));
    ASSERT_EQ(S().GetLightmaps().size(), 2u);
    EXPECT_EQ(m_instances[16]->GetMeshInstance(0).lightmapTexture, S().GetLightmaps()[1]);
    L().NextDebugLightmap();
    EXPECT_EQ(S().GetDebugLightmapIndex(), 1u);
    L().NextDebugLightmap();
    // The index wraps from the last atlas back to 0.
    EXPECT_EQ(S().GetDebugLightmapIndex(), 0u);
}

TEST_F(ShadowsAndLightmapsGl, TheDebugViewShowsTheCurrentLightmap)
{
    ShadowLight();
    ASSERT_NE(Receiver(1), nullptr);
    WriteLightmap("Debug", 0);
    // With one receiver, the step ends after one item.
    ASSERT_EQ(RunLightmapStep("Debug"), (std::vector<int32_t>{1, 0}));
    auto centre = [this](bool show)
    {
        L().SetShowLightmaps(show);
        E().SetClearColor(MakeColor(0, 0, 0, 1));
        E().BeginFrame();
        // PrintLights draws the debug view, which the 2D renderer's flush puts on the screen.
        L().PrintLights();
        E().Get2DRenderer()->Flush();
        const SPixel p = ReadPixel(E(), 32, 32);
        E().EndFrame();
        return p;
    };
    const SPixel shown = centre(true), hidden = centre(false);
    // The centre shows atlas 0's colour, green 200 and blue 90, written by WriteLightmap with n 0.
    EXPECT_NEAR(shown.g, 200, 4);
    EXPECT_NEAR(shown.b, 90, 4);
    // When hidden, the centre keeps the black clear colour.
    EXPECT_EQ(hidden.g, 0);
}
