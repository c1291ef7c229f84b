// The post-process manager on the device: its buffers and programs, the
// quality switches, the rebuild on resize (and a failed one), the screen
// copy, the focus range, and known pictures through each stage's programs.

#include "engine/device/Engine.h"
#include "engine/postprocess/PostProcessManager.h"
#include "engine/scene/Camera.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Engine;

namespace
{
class PostProcessGl : public CEngineFixture
{
  protected:
    CPostProcessManager& P() { return *E().GetPostProcessManager(); }

    void ExpectSize(int32_t handle, uint32_t width, uint32_t height)
    {
        uint32_t w = 0, h = 0;
        E().GetTextureManager()->GetTextureSize(handle, &w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }

    // A frame: the screen filled with one colour (left half) and another
    // (right half), as the queue's layers would have left it.
    void DrawHalves(const SColor& left, const SColor& right)
    {
        const float w = float(E().GetScreenWidth()), h = float(E().GetScreenHeight());
        E().DrawScreenQuadColor(V3(0, 0, 0), V3(w / 2, h, 0), left);
        E().DrawScreenQuadColor(V3(w / 2, 0, 0), V3(w, h, 0), right);
    }

    // A perspective camera made current, as during a frame.
    CCamera* CurrentCamera()
    {
        CCamera* camera = new CCamera(&E());
        camera->SetNear(1);
        camera->SetFar(100);
        camera->Activate();
        return camera;
    }
};
} // namespace

TEST_F(PostProcessGl, InitBuildsScreenSizedBuffersTheGradientAndThePrograms)
{
    ASSERT_NE(E().GetPostProcessManager(), nullptr);
    ASSERT_TRUE(P().IsInitialised());
    ASSERT_TRUE(E().Resize(1280, 720));
    ASSERT_TRUE(P().IsInitialised());
    ExpectSize(P().GetFrameBuffer(), 1280, 720);
    ExpectSize(P().GetHalfBuffer(0), 640, 360);
    ExpectSize(P().GetHalfBuffer(1), 640, 360);
    ExpectSize(P().GetQuarterBuffer(0), 320, 180);
    ExpectSize(P().GetQuarterBuffer(1), 320, 180);
    EXPECT_NE(P().GetGradientTexture(), -1);
    EXPECT_EQ(E().GetTextureManager()->Find("--- QUARTER  BUFFER 2 ---"), P().GetQuarterBuffer(1));
    STextureBinding frame;
    ASSERT_TRUE(E().GetTextureManager()->DescribeTexture(P().GetFrameBuffer(), frame));
    EXPECT_NE(frame.secondImage, 0u); // the depth image depth of field reads
    for (CShaderProgram* program : {P().GetBlurHProgram(), P().GetBlurVProgram(), P().GetDepthOfFieldProgram(),
                                    P().GetBloomProgram(), P().GetContrastProgram()})
        EXPECT_TRUE(program && program->IsLinked());
}

TEST_F(PostProcessGl, StagesFollowTheQualitySwitches)
{
    struct
    {
        int quality;
        bool bloom, depthOfField;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    CCamera* camera = CurrentCamera();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.quality);
        E().SetQuality(c.quality);
        ASSERT_EQ(E().GetQuality(), c.quality);
        EXPECT_EQ(P().GetBloomSwitch(), GetQualityRow(c.quality).postBloom);
        EXPECT_EQ(P().GetDepthOfFieldSwitch(), GetQualityRow(c.quality).postDepthOfField);
        P().ResetStats();
        E().BeginFrame();
        P().DrawDepthOfField();
        const uint32_t dofPasses = P().GetStats().passes;
        P().DrawBloom();
        E().EndFrame();
        // Downsample, two blur passes and the composite; bright pass, two
        // blur passes and the combine: one back-buffer copy each.
        EXPECT_EQ(dofPasses, c.depthOfField ? 4u : 0u);
        EXPECT_EQ(P().GetStats().passes - dofPasses, c.bloom ? 4u : 0u);
        EXPECT_EQ(P().GetStats().copies, uint32_t(c.bloom) + uint32_t(c.depthOfField));
    }
    // The master switch stops both; without a current camera depth of field is skipped.
    P().SetEnabled(false);
    EXPECT_FALSE(P().CanDrawBloom());
    EXPECT_FALSE(P().CanDrawDepthOfField());
    P().SetEnabled(true);
    EXPECT_TRUE(P().CanDrawDepthOfField());
    camera->Release();
    EXPECT_EQ(CCamera::GetCurrent(), nullptr);
    EXPECT_FALSE(P().CanDrawDepthOfField());
    EXPECT_TRUE(P().CanDrawBloom());
}

TEST_F(PostProcessGl, StagesPutBackTheStateTheyFound)
{
    CCamera* camera = CurrentCamera();
    E().BeginFrame();
    camera->Activate();
    E().SetWireframe(true);
    SMatrix world;
    world[12] = 3;
    E().SetWorld(world);
    const SMatrix view = E().GetView(), projection = E().GetProjection();
    const int32_t kind = E().GetProjectionKind();
    const float nearZ = E().GetNear(), farZ = E().GetFar();
    const size_t targets = E().GetRenderTargetDepth();
    P().DrawDepthOfField();
    P().DrawBloom();
    EXPECT_TRUE(E().GetWireframe());
    EXPECT_EQ(E().GetWorld()[12], 3.0f);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(E().GetView()[i], view[i]);
        EXPECT_EQ(E().GetProjection()[i], projection[i]);
    }
    EXPECT_EQ(E().GetProjectionKind(), kind);
    EXPECT_EQ(E().GetNear(), nearZ);
    EXPECT_EQ(E().GetFar(), farZ);
    EXPECT_EQ(E().GetShaderProgram(), nullptr);
    EXPECT_EQ(E().GetRenderTargetDepth(), targets);
    EXPECT_EQ(P().GetStats().passes, 8u);
    E().SetWireframe(false);
    E().EndFrame();
    camera->Release();
}

TEST_F(PostProcessGl, ResizeRebuildsAndAFailedRebuildTurnsTheStagesOff)
{
    CCamera* camera = CurrentCamera();
    const int32_t gradient = P().GetGradientTexture();
    // Without the gradient on disk only an unchanged size still succeeds:
    // nothing is rebuilt then.
    ASSERT_EQ(std::remove(m_env.DataPath("Textures/FX/GradientDOF.tex").c_str()), 0);
    EXPECT_TRUE(E().Resize(64, 64));
    EXPECT_TRUE(P().IsInitialised());
    EXPECT_EQ(P().GetGradientTexture(), gradient);

    EXPECT_FALSE(E().Resize(96, 48));
    EXPECT_FALSE(P().IsInitialised());
    EXPECT_EQ(P().GetFrameBuffer(), -1);
    EXPECT_EQ(P().GetDepthOfFieldProgram(), nullptr);
    // The switches are still on; the stages must not run on what is missing.
    EXPECT_TRUE(P().GetBloomSwitch());
    EXPECT_TRUE(P().GetDepthOfFieldSwitch());
    EXPECT_FALSE(P().CanDrawBloom());
    EXPECT_FALSE(P().CanDrawDepthOfField());
    P().ResetStats();
    E().BeginFrame();
    camera->Activate();
    P().DrawDepthOfField();
    P().DrawBloom();
    EXPECT_EQ(P().GetScreenCopy(), -1);
    EXPECT_EQ(E().GetScreenCopy(), -1);
    E().EndFrame();
    EXPECT_EQ(P().GetStats().passes, 0u);
    EXPECT_EQ(P().GetStats().copies, 0u);

    // The next resize with the file back brings everything back.
    m_env.WriteData("Textures/FX/GradientDOF.tex", MakeSolidTex(4, 1, 255, 255, 255, 255));
    EXPECT_TRUE(E().Resize(128, 80));
    EXPECT_TRUE(P().IsInitialised());
    ExpectSize(P().GetHalfBuffer(0), 64, 40);
    ExpectSize(P().GetQuarterBuffer(1), 32, 20);
    EXPECT_TRUE(P().CanDrawBloom());
    camera->Release();
}

TEST_F(PostProcessGl, InitFailsWithoutTheGradientOrAProgramButNotWithoutBlur)
{
    std::remove(m_env.DataPath("Textures/FX/GradientDOF.tex").c_str());
    EXPECT_FALSE(m_env.StartEngine(SEngineTestOptions()));
    EXPECT_EQ(E().GetInitFailure().file, "Textures/FX/GradientDOF.tex");
    m_env.WriteData("Textures/FX/GradientDOF.tex", MakeSolidTex(4, 1, 255, 255, 255, 255));

    // A bloom program that cannot be built fails start-up (a program keeps
    // whichever of its shaders compiles, so both are broken)...
    const std::string source = std::string(HALCYRA_SOURCE_DIR) + "/data-src/Shaders/";
    m_env.WriteData("Shaders/Bloom.vs", std::string("void main() { this is not GLSL }\n"));
    m_env.WriteData("Shaders/Bloom.fs", std::string("void main() { nor is this }\n"));
    testing::internal::CaptureStdout(); // the compile logs
    EXPECT_FALSE(m_env.StartEngine(SEngineTestOptions()));
    m_env.WriteData("Shaders/Bloom.vs", ReadTestFile(source + "Bloom.vs"));
    m_env.WriteData("Shaders/Bloom.fs", ReadTestFile(source + "Bloom.fs"));

    // ...a missing horizontal blur does not: depth of field is then skipped,
    // and bloom goes unblurred rather than blur one way only.
    m_env.WriteData("Shaders/BlurH.vs", std::string("void main() { broken }\n"));
    m_env.WriteData("Shaders/Blur.fs", std::string("void main() { broken too }\n"));
    const bool started = m_env.StartEngine(SEngineTestOptions());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    EXPECT_TRUE(P().IsInitialised());
    EXPECT_EQ(P().GetBlurHProgram(), nullptr);
    EXPECT_NE(P().GetBlurVProgram(), nullptr);
    CCamera* camera = CurrentCamera();
    EXPECT_FALSE(P().CanDrawDepthOfField());
    E().BeginFrame();
    P().DrawBloom();
    E().EndFrame();
    EXPECT_EQ(P().GetStats().passes, 2u);
    camera->Release();
}

TEST_F(PostProcessGl, WithoutRenderTargetsInitSucceedsAndTheStagesAreSkipped)
{
    SEngineTestOptions options;
    options.capabilityMask = CAP_MULTITEXTURE | CAP_SHADERS;
    ASSERT_TRUE(m_env.StartEngine(options));
    EXPECT_TRUE(P().IsInitialised());
    EXPECT_EQ(P().GetFrameBuffer(), -1);
    EXPECT_NE(P().GetGradientTexture(), -1);
    EXPECT_NE(P().GetBloomProgram(), nullptr);
    P().SetBloomSwitch(true);
    EXPECT_FALSE(P().CanDrawBloom());
    EXPECT_EQ(E().GetScreenCopy(), -1);
}

TEST_F(PostProcessGl, ScreenCopyIsTakenOncePerFrame)
{
    E().BeginFrame();
    P().ResetStats();
    const int32_t copy = E().GetScreenCopy();
    EXPECT_EQ(copy, P().GetFrameBuffer());
    EXPECT_EQ(E().GetScreenCopy(), copy);
    EXPECT_EQ(P().GetStats().copies, 1u);
    E().EndFrame();
    E().Update(1.0f / 60);
    E().BeginFrame();
    EXPECT_EQ(E().GetScreenCopy(), copy);
    EXPECT_EQ(P().GetStats().copies, 2u);
    E().EndFrame();
}

TEST(PostProcess, FocusRangeIsTheSlabAroundTheGameplayPlane)
{
    struct
    {
        float z;
        bool in;
    } cases[] = {{0, true}, {10, true}, {-10, true}, {10.001f, false}, {-10.5f, false}, {400, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CPostProcessManager::IsInFocusRange(SSphere{V3(50, -3, c.z), 2}), c.in) << c.z;
}

TEST_F(PostProcessGl, BloomAddsTheBlurredBrightPartsTintedByTheBloomColour)
{
    // Contrast keeps (c - 0.6) / 0.4; a uniform half stays uniform through
    // the blur (away from the edge), so the bright half gains that times the
    // bloom colour and the kernel's sum for each of the two passes.
    P().SetBloomColor(MakeColor(1, 0.5f, 0, 1));
    E().BeginFrame();
    DrawHalves(MakeColor(0.7f, 0.7f, 0.7f, 1), MakeColor(0.4f, 0.4f, 0.4f, 1));
    P().DrawBloom();
    const SPixel bright = ReadPixel(E(), 4, 32), dark = ReadPixel(E(), 60, 32);
    E().EndFrame();
    float kernel = CPostProcessManager::kCentreWeight;
    for (float w : CPostProcessManager::kSideWeights)
        kernel += 2 * w;
    const float glow = 0.25f * kernel * kernel;
    EXPECT_NEAR(bright.r, (0.7f + glow) * 255, 3);
    EXPECT_NEAR(bright.g, (0.7f + glow * 0.5f) * 255, 3);
    EXPECT_NEAR(bright.b, 0.7f * 255, 3);
    // Nothing above the threshold: the dark half is untouched.
    EXPECT_NEAR(dark.r, 102, 3);
    EXPECT_NEAR(dark.g, 102, 3);
    EXPECT_NEAR(dark.b, 102, 3);
}

TEST_F(PostProcessGl, DepthOfFieldBlursWhatLiesBeyondTheFocusAndKeepsFlatAreas)
{
    CCamera* camera = CurrentCamera();
    E().BeginFrame();
    camera->Activate();
    // The cleared depth is the far plane: everything is out of focus.
    DrawHalves(MakeColor(1, 1, 1, 1), MakeColor(0, 0, 0, 1));
    P().DrawDepthOfField();
    std::vector<SPixel> row;
    for (int x = 0; x < 64; ++x)
        row.push_back(ReadPixel(E(), x, 32));
    E().EndFrame();
    // Far from the edge the halves keep their colour...
    EXPECT_NEAR(row[2].r, 255, 4);
    EXPECT_NEAR(row[61].r, 0, 4);
    // ...next to it the blurred frame shows: a soft ramp across the edge.
    EXPECT_GT(row[31].r, 100);
    EXPECT_LT(row[31].r, 250);
    EXPECT_GT(row[32].r, 5);
    EXPECT_LT(row[32].r, 155);
    for (int x = 27; x < 37; ++x)
        EXPECT_GE(row[x].r, row[x + 1].r) << x;
    camera->Release();
}
