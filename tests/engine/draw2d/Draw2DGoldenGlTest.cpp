// Golden images of the engine's 2D and debug drawing: text in a font baked
// from the DejaVu faces by halcyra-tool, rectangles (plain, rotated, blended,
// textured), 2D lines, the debug line shapes and an electric ray drawn
// through the render queue. Each scene
// is drawn into a 128 x 96 frame and compared with tests/golden/<scene>.png
// (see GoldenImage.h for tolerances and the update flag).

#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/draw2d/Font.h"
#include "engine/scene/Camera.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/fx/FXManager.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"

#include <cmath>

using namespace Engine;

namespace
{
constexpr uint32_t kWidth = 128, kHeight = 96;
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Draw2DGoldenGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }

    void SetUp() override
    {
        CEngineFixture::SetUp();
        ASSERT_NE(m_env.GetEngine(), nullptr);
        E().SetClearColor(MakeColor(0.08f, 0.1f, 0.16f, 1));
        E().BeginFrame();
    }

    ::testing::AssertionResult Finish(const char* scene)
    {
        std::vector<uint8_t> pixels;
        if (!E().ReadBackBuffer(pixels)) return ::testing::AssertionFailure() << "no back buffer";
        E().EndFrame();
        return MatchesGolden(scene, kWidth, kHeight, pixels);
    }

    C2DRenderer& R() { return *E().Get2DRenderer(); }
};

SColor Rgba(float r, float g, float b, float a = 1)
{
    return MakeColor(r, g, b, a);
}

TEST_F(Draw2DGoldenGl, Text)
{
    SToolResult baked = RunTool({"font", "bake", kFace, "16", m_env.DataPath("Fonts/Golden16.fnt")});
    ASSERT_EQ(baked.status, 0) << baked.err;
    int32_t font = E().GetFontManager()->Acquire("Fonts/Golden16.fnt");
    ASSERT_NE(font, -1);
    // Alignments: 0 top-left, 4 centre, 3 bottom-right.
    R().AddText(0, {4, 4}, "Vael flies", font, Rgba(1, 1, 1));
    R().AddTextEx(4, {64, 40}, {1, 1}, 0, "centred\nlines", font, Rgba(1, 0.8f, 0.3f), true, Rgba(0, 0, 0),
                  {1, 1});
    // Letters of the Latin Extended-A set and a character the font lacks.
    const uint16_t wide[] = {0x141, 0xF3, 0x64, 0x17A, 0x20, 0x2603, 0};
    R().AddWideTextEx(3, {124, 76}, {1, 1}, 0, wide, font, Rgba(0.5f, 0.9f, 1), false, Rgba(0, 0, 0), {0, 0});
    R().AddTextEx(0, {12, 80}, {0.75f, 0.75f}, -8, "tilted", font, Rgba(0.7f, 1, 0.6f), false, Rgba(0, 0, 0),
                  {0, 0});
    R().Flush();
    EXPECT_TRUE(Finish("text"));
    E().GetFontManager()->Release(font);
}

TEST_F(Draw2DGoldenGl, Shapes)
{
    // A 4 x 4 checker texture, orange and blue.
    std::vector<uint8_t> checker;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            bool odd = (x + y) % 2;
            const uint8_t texel[4] = {uint8_t(odd ? 40 : 250), uint8_t(odd ? 90 : 140), uint8_t(odd ? 230 : 20),
                                      255};
            checker.insert(checker.end(), texel, texel + 4);
        }
    m_env.WriteData("Textures/Checker.tex", MakeTexFile(4, 4, 6, checker, 0, 1, 0, 0));
    int32_t texture = E().GetTextureManager()->Acquire("Textures/Checker.tex");
    ASSERT_NE(texture, -1);

    R().AddRect({4, 4}, {40, 28}, Rgba(0.9f, 0.2f, 0.2f));
    R().AddRectRotated({64, 18}, {20, 20}, 45, Rgba(0.2f, 0.9f, 0.3f));
    R().AddRectBlend({30, 10}, {70, 40}, Rgba(1, 1, 1, 0.4f), BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    R().AddTexturedRect({4, 40}, {36, 72}, texture, Rgba(1, 1, 1), false, BLEND_ONE, BLEND_ZERO);
    R().AddTexturedRectRotated({70, 58}, {28, 20}, 30, texture, Rgba(1, 1, 1), true, BLEND_ONE, BLEND_ZERO);
    R().AddLine({90, 4}, {124, 40}, Rgba(1, 1, 0));
    R().AddLine({90, 40}, {124, 4}, Rgba(0, 1, 1));
    // A clipped 2D viewport: the rectangle is cut to its lower-right area.
    SViewport inner;
    inner.x = 96;
    inner.y = 60;
    inner.width = 28;
    inner.height = 32;
    R().PushViewport2D(inner);
    R().AddRect({0, 0}, {200, 200}, Rgba(0.6f, 0.3f, 0.9f));
    R().PopViewport2D();
    R().Flush();
    EXPECT_TRUE(Finish("shapes-2d"));
    E().GetTextureManager()->Release(texture);
}

TEST_F(Draw2DGoldenGl, DebugLinesAndElectricRay)
{
    CCamera* camera = new CCamera(&E());
    camera->SetPosition(V3(0, 1.5f, -9));
    camera->Activate();

    CDbgLineRenderer& lines = *E().GetDbgLineRenderer();
    lines.AddAABox(V3(-4, -1, -1), V3(-2, 1, 1), Rgba(1, 0.3f, 0.3f));
    lines.AddSphere(V3(0, 2.5f, 0), 1, Rgba(0.3f, 1, 0.3f));
    lines.AddAxes(V3(2.5f, -1, 0), V3(1, 1, 1), SQuat());
    lines.AddEllipsoid(V3(2.5f, 2.5f, 0), V3(1.2f, 0.6f, 0.6f), Rgba(0.4f, 0.6f, 1));
    const SQuat tilt{0, 0, std::sin(0.25f), std::cos(0.25f)}; // 0.5 rad about z
    lines.AddOrientedBox(V3(-3, 2.5f, 0), V3(1, 1, 1), tilt, Rgba(1, 1, 0));
    lines.Flush();

    // A glowing strip texture: bright in the middle row, fading to the edges.
    std::vector<uint8_t> glow;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
        {
            float d = std::fabs((y + 0.5f) / 8.0f - 0.5f) * 2.0f;
            uint8_t a = uint8_t(255.0f * (1.0f - d));
            const uint8_t texel[4] = {255, 255, 255, a};
            glow.insert(glow.end(), texel, texel + 4);
        }
    m_env.WriteData("Textures/GoldenRay.tex", MakeTexFile(4, 8, 6, glow, 0, 1, 1, 1));
    CElectricRay* ray = E().GetFXManager()->CreateRay("Textures/GoldenRay.tex");
    ASSERT_NE(ray, nullptr);
    ray->SetStartPosition(V3(-3.5f, -1.5f, 0));
    ray->SetEndPosition(V3(3.5f, 0.5f, 0));
    ray->SetStartColor(Rgba(0.5f, 0.7f, 1));
    ray->SetEndColor(Rgba(1, 0.6f, 1));
    ray->SetWidth(0.6f);
    E().Update(0.25f); // the bend follows the engine's clock
    ray->Update(0.25f);
    // Through the render queue, as the frame draws it.
    ray->Submit();
    E().GetRenderQueue()->Prepare();
    E().GetRenderQueue()->DrawAfterDOF();
    EXPECT_TRUE(Finish("debug-lines-ray"));
    E().GetFXManager()->DestroyRay(ray);
    camera->Release();
}
} // namespace
