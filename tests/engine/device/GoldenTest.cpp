// Golden images of what the device draws: a few material types, the
// texture-coordinate generators, fog and the screen quads. Each scene is
// drawn into a 64 x 64 frame and compared with tests/golden/<scene>.png (see
// GoldenImage.h for tolerances and the update flag).

#include "engine/device/GLCalls.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/materials/State.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"

#include <cmath>
#include <cstring>

using namespace Engine;

namespace
{
#pragma pack(push, 1)
// Packed to 24 bytes: 12 of position, 4 of colour and 8 of one coordinate set. This is the layout
// for the VF_POSITION | VF_COLOR | VF_TEXCOORD0 format passed to DrawVertices.
struct SVertex
{
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)
static_assert(sizeof(SVertex) == 24, "position, colour, one coordinate set");

class GoldenGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        // A 4 x 4 checker of orange and translucent blue, and a 4 x 1 colour ramp.
        std::vector<uint8_t> checker;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Cells where x + y is odd take the translucent blue texel (alpha 96). The others
                // take opaque orange.
                bool odd = (x + y) % 2;
                uint8_t texel[4] = {uint8_t(odd ? 40 : 250), uint8_t(odd ? 90 : 140), uint8_t(odd ? 230 : 20),
                                    uint8_t(odd ? 96 : 255)};
                checker.insert(checker.end(), texel, texel + 4);
            }
        m_env.WriteData("Textures/Checker.tex", MakeTexFile(4, 4, 6, checker, 0, 1, 0, 0));
        m_env.WriteData("Textures/Ramp.tex",
                        MakeTexFile(4, 1, 6,
                                    {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}, 0,
                                    0, 0, 0));
        m_checker = E().GetTextureManager()->Acquire("Textures/Checker.tex");
        m_ramp = E().GetTextureManager()->Acquire("Textures/Ramp.tex");
        // Acquire returns -1 when a file cannot be loaded, and every scene needs both textures.
        ASSERT_NE(m_checker, -1);
        ASSERT_NE(m_ramp, -1);
    }

    void TearDown() override
    {
        // Runs only if an engine exists. EndFrame first drops the bindings' references, then the
        // fixture's own references are released.
        if (m_env.GetEngine())
        {
            E().EndFrame();
            E().GetTextureManager()->Release(m_checker);
            E().GetTextureManager()->Release(m_ramp);
        }
        CEngineFixture::TearDown();
    }

    // Identity world and view with the pixel projection let quads be given in screen pixels. Depth
    // always passes and is not written, so later draws cover earlier ones.
    void Begin2D(const SColor& clear)
    {
        E().SetClearColor(clear);
        E().BeginFrame();
        E().SetLighting(false);
        E().SetWorld(SMatrix::Identity());
        E().SetView(SMatrix::Identity());
        E().SetProjection(E().Get2DProjectionReal(), 1, 0.0f, 10.0f);
        E().SetDepth(false, false, DEPTH_ALWAYS);
    }

    // A quad in pixels with per-corner colours (top-left, bottom-left,
    // bottom-right, top-right) and texture coordinates 0..repeat.
    void Quad(float x0, float y0, float x1, float y1, const uint8_t (*colors)[4], float repeat = 1.0f,
              float z = 0.0f)
    {
        // The coordinates run from 0 at the top-left corner to repeat at the bottom-right, so
        // repeat 2 would tile the texture twice each way.
        SVertex v[4] = {{x0, y0, z, {}, 0, 0},
                        {x0, y1, z, {}, 0, repeat},
                        {x1, y1, z, {}, repeat, repeat},
                        {x1, y0, z, {}, repeat, 0}};
        for (int i = 0; i < 4; ++i)
            std::memcpy(v[i].rgba, colors[i], 4);
        E().SetVertexFormat(VF_POSITION | VF_COLOR | VF_TEXCOORD0);
        E().DrawVertices(PRIM_QUADS, v, 4);
    }

    ::testing::AssertionResult Matches(const std::string& name)
    {
        std::vector<uint8_t> frame;
        // A frame that cannot be read back fails the match rather than being compared.
        if (!E().ReadBackBuffer(frame)) return ::testing::AssertionFailure() << "cannot read the frame";
        return MatchesGolden(name, E().GetScreenWidth(), E().GetScreenHeight(), frame);
    }

    CMaterialTypesManager& M() { return *E().GetMaterialTypesManager(); }

    int32_t m_checker = -1, m_ramp = -1;
};

// All white, so modulating types show their textures unchanged.
const uint8_t kWhite[4][4] = {
    {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
// Red, green, blue and half-transparent yellow corners. The blend of colours, and alpha where a
// type uses it, shows in each cell.
const uint8_t kCorners[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 128}};
} // namespace

TEST_F(GoldenGl, MaterialTypes)
{
    Begin2D(MakeColor(0.1f, 0.1f, 0.15f, 1));
    // A 3 x 3 grid of 18-pixel cells at 2, 23 and 44. The last cell ends at 62, inside the
    // 64-pixel frame.
    const struct
    {
        uint32_t type, materialFlags;
        float x, y;
        const uint8_t (*colors)[4];
        SColor constant;
    } cells[] = {
        {0, 0, 2, 2, kCorners, MakeColor(1, 1, 1, 1)},                // vertex colour
        {1, 0, 23, 2, kCorners, MakeColor(1, 1, 1, 1)},               // texture x vertex colour
        {31, 0, 44, 2, kWhite, MakeColor(0.25f, 0.5f, 0.1f, 1)},      // (texture - constant) x 2
        {35, 0, 2, 23, kWhite, MakeColor(0.0f, 0.0f, 0.4f, 1)},       // constant + texture
        {28, 0x04, 23, 23, kCorners, MakeColor(1, 1, 1, 1)},          // text: vertex colour, texture alpha
        {1, 0x01, 44, 23, kWhite, MakeColor(0.2f, 1.0f, 0.2f, 1)},    // tinted by the constant colour
        {34, 0, 2, 44, kCorners, MakeColor(1, 1, 1, 1)},              // two stages: modulate, add previous
        {32, 0x04, 23, 44, kCorners, MakeColor(0.9f, 0.2f, 0.6f, 1)}, // subtract x4, then interpolate
        {3, 0x04, 44, 44, kCorners,
         MakeColor(1, 1, 1, 1)}, // alpha over: the checker's blue cells show through
    };
    for (const auto& cell : cells)
    {
        E().SetConstantColor(cell.constant);
        // Both textures are bound again after each type is applied, since a type may reset stage
        // state. Each cell is restored before the next is set.
        M().ApplyMaterialType(cell.type, cell.materialFlags, 0, 1, 0);
        E().SetTexture(0, m_checker);
        E().SetTexture(1, m_ramp);
        Quad(cell.x, cell.y, cell.x + 18, cell.y + 18, cell.colors);
        M().RestoreMaterialType();
    }
    EXPECT_TRUE(Matches("material-types"));
}

TEST_F(GoldenGl, Generators)
{
    E().Update(0.5f);
    Begin2D(MakeColor(0, 0, 0, 1));
    // Rotate's rate is a quarter turn per unit of time, so at t = 0.5 it has turned an eighth of a
    // turn.
    const float kQuarterTurn = 3.14159265f / 2;
    const STexGen generators[] = {
        STexGen::Make(0, TEXGEN_IDENTITY),
        STexGen::Make(0, TEXGEN_FIXED, 0.25f, 0.125f, 2.0f, 0.5f),
        STexGen::Make(0, TEXGEN_SCROLL, 0.5f, 0.25f),
        STexGen::Make(0, TEXGEN_ROTATE, kQuarterTurn), // an eighth of a turn at t = 0.5
        STexGen::Make(0, TEXGEN_PULSE, 0.5f, 0.5f, 1.0f),
        STexGen::Make(0, TEXGEN_ROTATE_PULSE, kQuarterTurn, 0.25f, 0.5f, 0.5f),
    };
    for (size_t i = 0; i < 6; ++i)
    {
        M().ApplyMaterialType(1, 0, 0, 1, 0);
        E().SetTexGen(0, generators[i]);
        E().SetTexture(0, m_checker);
        // Three columns 21 pixels apart and two rows 31 apart. The 18 x 28 quads of the second row
        // end at y 61.
        float x = 2.0f + float(i % 3) * 21.0f, y = 2.0f + float(i / 3) * 31.0f;
        Quad(x, y, x + 18, y + 28, kWhite, 1.0f);
        M().RestoreMaterialType();
    }
    EXPECT_TRUE(Matches("generators"));
}

TEST_F(GoldenGl, Fog)
{
    E().SetClearColor(MakeColor(0.5f, 0.1f, 0.1f, 1));
    E().BeginFrame();
    E().SetLighting(false);
    // Perspective with a 90 degree field of view, near 1, far 20.
    const float n = 1.0f, f = 20.0f;
    SMatrix projection;
    // A GL-style perspective: elements 10, 11, 14 and 15 give depth mapping and the divide by -z.
    // Elements 0 and 5 stay 1, which is a 90-degree field of view with a square frame.
    projection[10] = -(f + n) / (f - n);
    projection[11] = -1.0f;
    projection[14] = -2.0f * f * n / (f - n);
    projection[15] = 0.0f;
    E().SetProjection(projection, 0, n, f);
    E().SetView(SMatrix::Identity());
    E().SetWorld(SMatrix::Identity());
    SFogParams fog;
    fog.type = FOG_LINEAR;
    fog.start = 2.0f;
    fog.end = 12.0f;
    // The fog colour equals the clear colour, so a fully fogged strip fades into the background.
    fog.color = MakeColor(0.5f, 0.1f, 0.1f, 1);
    E().SetFog(fog);
    M().ApplyMaterialType(30, 0, 0, 1, 0);
    // Three white strips at depths 2, 7 and 11.5, each filling a third of the view.
    const float depths[3] = {2.0f, 7.0f, 11.5f};
    for (int i = 0; i < 3; ++i)
    {
        // With a 90-degree view, x / d runs from -1 to 1 at depth d, so each strip covers a third
        // of it. Its height of ±0.8 d fills 80 percent of the frame.
        float d = depths[i], left = (-1.0f + i * 2.0f / 3.0f) * d, right = left + d * 2.0f / 3.0f;
        SVertex v[4] = {{left, d * 0.8f, d, {255, 255, 255, 255}, 0, 0},
                        {left, -d * 0.8f, d, {255, 255, 255, 255}, 0, 0},
                        {right, -d * 0.8f, d, {255, 255, 255, 255}, 0, 0},
                        {right, d * 0.8f, d, {255, 255, 255, 255}, 0, 0}};
        E().SetVertexFormat(VF_POSITION | VF_COLOR | VF_TEXCOORD0);
        // Culling is off, so the strips draw whatever their winding.
        E().SetCull(CULL_NONE);
        E().DrawVertices(PRIM_QUADS, v, 4);
    }
    M().RestoreMaterialType();
    // Under linear fog from 2 to 12, the strips keep about (12 - d) / 10 of their white: 1, 0.5
    // and 0.05.
    EXPECT_TRUE(Matches("fog"));
    // Switching fog off through the state class leaves the strips white.
    CFogState noFog(&E(), false);
    noFog.Apply();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    // Restore puts back the fog state found before Apply, which was on.
    noFog.Restore();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
}

TEST_F(GoldenGl, ScreenQuads)
{
    Begin2D(MakeColor(0.05f, 0.05f, 0.3f, 1));
    // The plain colour quad needs no material type, so it draws before one is applied.
    E().DrawScreenQuadColor(SVector3{4, 4, 0}, SVector3{28, 28, 0}, MakeColor(0.9f, 0.3f, 0.1f, 1));
    M().ApplyMaterialType(29, 0, 0, 1, 0);
    E().SetTexture(0, m_ramp);
    E().DrawScreenQuadTextured(SVector3{36, 4, 0}, SVector3{60, 28, 0}, SVector3{0, 0, 0}, SVector3{1, 1, 0},
                               MakeColor(1, 1, 1, 1), false);
    E().SetTexture(0, m_checker);
    // The v range 0 to 0.5 shows only the top half of the checker, two of its four rows, stretched
    // over the quad.
    E().DrawScreenQuadTextured(SVector3{4, 36, 0}, SVector3{28, 60, 0}, SVector3{0, 0, 0},
                               SVector3{1, 0.5f, 0}, MakeColor(1, 1, 1, 1), true);
    M().RestoreMaterialType();
    // Two coordinate sets: the checker on set 0, the ramp across set 1 through the lightmap stage.
    M().ApplyMaterialType(1, 0x10, 0, 1, 0);
    E().SetTexture(0, m_checker);
    E().SetTexture(1, m_ramp);
    // Coordinate set 0 runs from 0 to 2, tiling the checker twice each way. Set 1 spreads the ramp
    // once across the quad.
    E().DrawScreenQuadTextured2(SVector3{36, 36, 0}, SVector3{60, 60, 0}, SVector3{0, 0, 0},
                                SVector3{2, 2, 0}, SVector3{0, 0, 0}, SVector3{1, 1, 0},
                                MakeColor(1, 1, 1, 1), false, true);
    M().RestoreMaterialType();
    EXPECT_FALSE(E().GetDepthTest()) << "the quads restore the depth state they found";
    // Lighting was switched off by Begin2D, and the quad draws must leave it that way.
    EXPECT_FALSE(E().GetLighting());
    EXPECT_TRUE(Matches("screen-quads"));
}
