// halcyra-tool picture and the canvas it paints on: shapes land where the
// recipe puts them with soft edges, text is inked, the painterly layers of
// the cinematics' stills do what they say, bad recipes are refused with their
// place named.

#include "tests/support/TestSupport.h"
#include "tools/assetlib/PictureCanvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
using ModelKit::CPictureCanvas;
using ModelKit::SColor4;

// Top-row-first RGBA pixel.
const uint8_t* At(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    return &rgba[(size_t(y) * width + x) * 4];
}

// A .tex file's RGB(A) pixel at (x, y), y counted from the top of the picture.
struct SRgb
{
    int r, g, b;
};
SRgb TexPixel(const std::string& tex, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
              uint32_t channels = 3)
{
    const size_t pixels = 32 + 40; // resource header, then ten words before the pixels
    const size_t at = pixels + (size_t(height - 1 - y) * width + x) * channels;
    if (at + channels > tex.size()) return {-1, -1, -1};
    return {uint8_t(tex[at]), uint8_t(tex[at + 1]), uint8_t(tex[at + 2])};
}
bool Near(SRgb a, SRgb b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(PictureCanvas, ShapesCoverTheirInsideWithSoftEdges)
{
    CPictureCanvas canvas(32, 32, SColor4{0, 0, 0, 0});
    canvas.Disc({16.3f, 16}, 6, SColor4{1, 0, 0, 1});
    canvas.Rect({0, 0}, {8, 32}, 0, SColor4{0, 0, 1, 1}, SColor4{0, 1, 0, 1});
    canvas.Polygon({{20, 2}, {30, 2}, {30, 12}}, SColor4{1, 1, 1, 0.5f});
    canvas.Polygon({{1, 1}, {2, 2}}, SColor4{1, 1, 1, 1}); // too few points: nothing
    std::vector<uint8_t> rgba = canvas.GetRGBA();

    EXPECT_EQ(std::memcmp(At(rgba, 32, 16, 16), "\xff\x00\x00\xff", 4), 0);
    EXPECT_EQ(At(rgba, 32, 16, 26)[3], 0) << "outside the disc";
    uint8_t edge = At(rgba, 32, 22, 16)[3];
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255) << "the rim is anti-aliased";
    // The rectangle runs from its top colour to its bottom colour.
    EXPECT_GT(At(rgba, 32, 4, 0)[2], 240);
    EXPECT_GT(At(rgba, 32, 4, 31)[1], 240);
    EXPECT_EQ(At(rgba, 32, 28, 4)[3], 128) << "half-transparent triangle over nothing";
    EXPECT_EQ(At(rgba, 32, 22, 10)[3], 0) << "the triangle's other side";

    // .tex rows go bottom first.
    std::vector<uint8_t> tex = canvas.GetTexPixels(false);
    ASSERT_EQ(tex.size(), 32u * 32u * 3u);
    EXPECT_GT(tex[1], 240) << "first stored row is the bottom one (green end)";
}

TEST(PictureCanvas, OverlappingPolygonsPaintAsOneShape)
{
    // Two overlapping half-transparent squares as a union: the overlap is no
    // darker than the rest and no seam marks the inner outlines.
    CPictureCanvas canvas(32, 16, SColor4{0, 0, 0, 0});
    canvas.Polygons({{{2, 2}, {20, 2}, {20, 14}, {2, 14}}, {{12, 2}, {30, 2}, {30, 14}, {12, 14}}},
                    SColor4{1, 1, 1, 0.5f}, SColor4{1, 1, 1, 0.5f});
    std::vector<uint8_t> rgba = canvas.GetRGBA();
    for (uint32_t x : {5u, 12u, 16u, 20u, 25u})
        EXPECT_EQ(At(rgba, 32, x, 8)[3], 128) << "column " << x;
    EXPECT_EQ(At(rgba, 32, 16, 0)[3], 0) << "above the shape";

    // The ellipse reaches its horizontal radius but not its vertical one there.
    CPictureCanvas oval(32, 32, SColor4{0, 0, 0, 0});
    oval.Ellipse({16, 16}, 12, 4, SColor4{1, 0, 0, 1}, SColor4{0, 0, 1, 1});
    rgba = oval.GetRGBA();
    EXPECT_EQ(At(rgba, 32, 26, 15)[3], 255);
    EXPECT_EQ(At(rgba, 32, 16, 24)[3], 0);
    EXPECT_GT(At(rgba, 32, 16, 13)[0], At(rgba, 32, 16, 18)[0]) << "red at the top, blue at the bottom";
}

TEST(PictureCanvas, PainterlyLayersAreSeededAndBounded)
{
    const SColor4 black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // Stars only fall in the band asked for, and the same seed gives the same sky.
    auto starry = [&](uint32_t seed)
    {
        CPictureCanvas canvas(64, 64, black);
        canvas.Stars(200, seed, 20, white);
        return canvas.GetRGBA();
    };
    std::vector<uint8_t> stars = starry(7);
    size_t lit = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            if (At(stars, 64, x, y)[0] > 0)
            {
                ++lit;
                EXPECT_LE(y, 20u) << "a star (or its cross) below the band";
            }
    EXPECT_GT(lit, 100u);
    EXPECT_EQ(starry(7), stars);
    EXPECT_NE(starry(8), stars);

    // Grain moves pixels both ways by at most its amount.
    CPictureCanvas grain(64, 64, SColor4{0.5f, 0.5f, 0.5f, 1});
    grain.Grain(0.1f, 3);
    std::vector<uint8_t> noisy = grain.GetRGBA();
    int lowest = 255, highest = 0;
    for (size_t i = 0; i < noisy.size(); i += 4)
        lowest = std::min<int>(lowest, noisy[i]), highest = std::max<int>(highest, noisy[i]);
    EXPECT_LT(lowest, 128 - 10);
    EXPECT_GT(highest, 128 + 10);
    EXPECT_GE(lowest, 128 - 26);
    EXPECT_LE(highest, 128 + 26);

    // The vignette leaves the middle and darkens the corners.
    CPictureCanvas vignette(64, 64, white);
    vignette.Vignette(0.5f);
    std::vector<uint8_t> shaded = vignette.GetRGBA();
    EXPECT_GT(At(shaded, 64, 32, 32)[0], 250);
    EXPECT_LT(At(shaded, 64, 0, 0)[0], 140);

    // Hills reach the bottom edge all the way across and leave the top alone.
    CPictureCanvas hills(64, 64, black);
    hills.Ridge(40, 8, 2, 5, white, white);
    std::vector<uint8_t> ridge = hills.GetRGBA();
    for (uint32_t x = 0; x < 64; x += 7)
    {
        EXPECT_EQ(At(ridge, 64, x, 63)[0], 255) << "column " << x;
        EXPECT_EQ(At(ridge, 64, x, 20)[0], 0) << "column " << x;
    }
}

TEST(PictureCommand, StillsPaintInTheirDesignSpaceToTexOrPng)
{
    CTempDir dir;
    // Design space twice the pixel size: the disc at (64, 32) lands on pixel (32, 16).
    WriteTestFile(dir / "still.txt",
                  std::string("*WIDTH 64 *HEIGHT 32 *UNITS_X 128 *UNITS_Y 64 *ALPHA 0 *BACKGROUND \"#000000\"\n"
                              "*LAYERS {\n"
                              "  { *SHAPE \"sky\" *COLOR \"#000000\" *COLOR_B \"#0000FF\" }\n"
                              "  { *SHAPE \"disc\" *X 64 *Y 32 *RADIUS 16 *COLOR \"#FF0000\" }\n"
                              "  { *SHAPE \"rect\" *X 0 *Y 0 *W 16 *H 16 *COLOR \"#00FF0080\" }\n"
                              "  { *SHAPE \"cloud\" *X 100 *Y 50 *WIDTH 30 *PUFFS 4 *SEED 2 *COLOR { *R 1 *G 1 *B 1 } }\n"
                              "}\n"));
    SToolResult painted = RunTool({"picture", dir / "still.txt", dir / "still.tex"});
    ASSERT_EQ(painted.status, 0) << painted.err;
    const std::string tex = ReadTestFile(dir / "still.tex");
    EXPECT_TRUE(Near(TexPixel(tex, 64, 32, 32, 16), {255, 0, 0})) << "the disc covers its centre";
    // Row 2 of the sky is 2.5/32 of the way to blue; the rect lays green at
    // alpha 128/255 over it.
    const float alpha = 128.0f / 255.0f;
    const int skyBlue = int(255.0f * 2.5f / 32.0f + 0.5f);
    const SRgb expected{0, int(255.0f * alpha + 0.5f), int(float(skyBlue) * (1.0f - alpha) + 0.5f)};
    EXPECT_TRUE(Near(TexPixel(tex, 64, 32, 2, 2), expected)) << "half green over the dark top";
    const SRgb top = TexPixel(tex, 64, 32, 60, 0), bottom = TexPixel(tex, 64, 32, 60, 31);
    EXPECT_LT(top.b, 10);
    EXPECT_GT(bottom.b, 245) << "the sky runs from COLOR to COLOR_B";
    // An edge pixel of the disc is a blend: anti-aliased, not stair-stepped.
    const SRgb edge = TexPixel(tex, 64, 32, 37, 21);
    EXPECT_GT(edge.r, 0);
    EXPECT_LT(edge.r, 255);
    EXPECT_TRUE(Near(TexPixel(tex, 64, 32, 50, 24), {255, 255, 255})) << "the cloud's base at (100, 50)";

    SToolResult again = RunTool({"picture", dir / "still.txt", dir / "again.tex"});
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(ReadTestFile(dir / "again.tex"), tex) << "the same recipe gives the same bytes";

    // A .png name gives an RGB image of the same pixels.
    SToolResult png = RunTool({"picture", dir / "still.txt", dir / "still.png"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(ReadTestFile(dir / "still.png").substr(1, 3), "PNG");
    SToolResult back = RunTool({"tex", "from-image", dir / "still.png", dir / "back.tex", "--clamp"});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::string fromPng = ReadTestFile(dir / "back.tex");
    ASSERT_EQ(fromPng.size(), tex.size()) << "RGB, no alpha";
    for (uint32_t y = 0; y < 32; y += 5)
        for (uint32_t x = 0; x < 64; x += 5)
        {
            const SRgb a = TexPixel(tex, 64, 32, x, y), b = TexPixel(fromPng, 64, 32, x, y);
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
        }
}

TEST(PictureCommand, HexAndBlockColoursAgree)
{
    CTempDir dir;
    WriteTestFile(dir / "hex.txt", "*WIDTH 8 *HEIGHT 8 *BACKGROUND \"#336699CC\"\n");
    WriteTestFile(dir / "block.txt",
                  "*WIDTH 8 *HEIGHT 8 *BACKGROUND { *R 0.2 *G 0.4 *B 0.6 *A 0.8 }\n");
    ASSERT_EQ(RunTool({"picture", dir / "hex.txt", dir / "hex.tex"}).status, 0);
    ASSERT_EQ(RunTool({"picture", dir / "block.txt", dir / "block.tex"}).status, 0);
    EXPECT_EQ(ReadTestFile(dir / "hex.tex"), ReadTestFile(dir / "block.tex"));
}

TEST(PictureCommand, PaintsTextAndRefusesBadRecipes)
{
    CTempDir dir;
    WriteTestFile(dir / "word.txt", "*WIDTH 96 *HEIGHT 32\n*LAYERS { { *SHAPE \"text\" *X 48 *Y 16 *SIZE 20 "
                                    "*TEXT \"Día\" *COLOR { *R 1 *G 1 *B 1 } } }\n");
    SToolResult made = RunTool({"picture", dir / "word.txt", dir / "word.tex"});
    ASSERT_EQ(made.status, 0) << made.err;
    SToolResult info = RunTool({"tex", "info", dir / "word.tex"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"width\": 96"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"format\": \"rgba\""), std::string::npos) << info.out;
    // The pixels follow a 32-byte header and ten words of description.
    std::string tex = ReadTestFile(dir / "word.tex");
    ASSERT_GE(tex.size(), 72u + 96u * 32u * 4u);
    size_t inked = 0, inkedLeft = 0, inkedRight = 0;
    for (size_t i = 0; i < 96u * 32u; ++i)
        if (static_cast<uint8_t>(tex[72 + i * 4 + 3]) > 128)
        {
            ++inked;
            (i % 96 < 48 ? inkedLeft : inkedRight)++;
        }
    EXPECT_GT(inked, 60u);
    EXPECT_GT(inkedLeft, 10u);
    EXPECT_GT(inkedRight, 10u) << "the word is centred on X";

    struct SBad
    {
        const char* recipe;
        const char* message;
    };
    for (SBad bad : {SBad{"*WIDTH 0 *HEIGHT 4", "WIDTH"}, SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"star\" } }",
                                                                 "LAYERS 0: SHAPE"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"polygon\" *POINTS \"1,1 2\" } }", "POINTS"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"text\" *FACE \"../x.ttf\" } }", "FACE"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"text\" *FACE \"none.ttf\" } }", "none.ttf"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"disc\" *COLOR { *R 2 } } }", "COLOR"},
                     SBad{"*WIDTH 4096 *HEIGHT 4", "WIDTH"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *UNITS_X -1", "UNITS_X"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"sky\" } { *SHAPE \"star\" } }", "LAYERS 1: SHAPE"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"disc\" *COLOR \"red\" } }", "COLOR"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"disc\" *COLOR \"#12345\" } }", "COLOR"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"sky\" *COLOR_B \"#GG0000\" } }", "COLOR_B"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"grain\" *AMOUNT 2 } }", "AMOUNT"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"cloud\" *PUFFS 0 } }", "PUFFS"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"stars\" *COUNT 100000 } }", "COUNT"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"ridge\" *WAVES 0 } }", "WAVES"},
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"polygon\" *POINTS \"1,1 2,2 nan,3\" } }",
                          "POINTS"}})
    {
        WriteTestFile(dir / "bad.txt", bad.recipe);
        SToolResult r = RunTool({"picture", dir / "bad.txt", dir / "bad.tex"});
        EXPECT_EQ(r.status, 1) << bad.recipe;
        EXPECT_NE(r.err.find(bad.message), std::string::npos) << r.err;
    }
}
} // namespace
