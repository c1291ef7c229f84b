#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A .tex file's RGB pixel at (x, y), y counted from the top of the picture.
struct SRgb
{
    int r, g, b;
};
SRgb PixelOf(const std::string& tex, uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    const size_t pixels = 32 + 40; // resource header, then ten words before the pixels
    const size_t at = pixels + (size_t(height - 1 - y) * width + x) * 3;
    if (at + 3 > tex.size()) return {-1, -1, -1};
    return {uint8_t(tex[at]), uint8_t(tex[at + 1]), uint8_t(tex[at + 2])};
}
bool Near(SRgb a, SRgb b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
} // namespace

TEST(PaintCommand, LayersPaintInOrderInTheDesignSpace)
{
    CTempDir dir;
    // Design space twice the pixel size: the disc at (64, 32) lands on pixel (32, 16).
    WriteTestFile(dir / "still.txt",
                  std::string("*WIDTH 64 *HEIGHT 32 *UNITS_X 128 *UNITS_Y 64\n"
                              "*LAYERS {\n"
                              "  { *SHAPE \"sky\" *TOP \"#000000\" *BOTTOM \"#0000FF\" }\n"
                              "  { *SHAPE \"disc\" *X 64 *Y 32 *RADIUS 16 *COLOR \"#FF0000\" }\n"
                              "  { *SHAPE \"rect\" *X0 0 *Y0 0 *X1 16 *Y1 16 *COLOR \"#00FF0080\" }\n"
                              "}\n"));
    SToolResult painted = RunTool({"paint", dir / "still.txt", dir / "still.tex"});
    ASSERT_EQ(painted.status, 0) << painted.err;
    const std::string tex = ReadTestFile(dir / "still.tex");
    EXPECT_TRUE(Near(PixelOf(tex, 64, 32, 32, 16), {255, 0, 0})) << "the disc covers its centre";
    // Row 2 of the sky is 2.5/32 of the way to blue; the rect lays green at
    // alpha 128/255 over it.
    const float alpha = 128.0f / 255.0f;
    const int skyBlue = int(255.0f * 2.5f / 32.0f + 0.5f);
    const SRgb expected{0, int(255.0f * alpha + 0.5f), int(float(skyBlue) * (1.0f - alpha) + 0.5f)};
    EXPECT_TRUE(Near(PixelOf(tex, 64, 32, 2, 2), expected)) << "half green over the dark top";
    const SRgb top = PixelOf(tex, 64, 32, 60, 0), bottom = PixelOf(tex, 64, 32, 60, 31);
    EXPECT_LT(top.b, 10);
    EXPECT_GT(bottom.b, 245) << "the sky runs from TOP to BOTTOM";
    // An edge pixel of the disc is a blend: anti-aliased, not stair-stepped.
    const SRgb edge = PixelOf(tex, 64, 32, 37, 21);
    EXPECT_GT(edge.r, 0);
    EXPECT_LT(edge.r, 255);

    SToolResult again = RunTool({"paint", dir / "still.txt", dir / "again.tex"});
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(ReadTestFile(dir / "again.tex"), tex) << "the same recipe gives the same bytes";
}

TEST(PaintCommand, BadRecipesAreRefusedWithTheirLayer)
{
    CTempDir dir;
    struct SCase
    {
        const char* recipe;
        const char* message;
    };
    const SCase cases[] = {
        {"*WIDTH 0", "WIDTH"},
        {"*WIDTH 4096", "WIDTH"},
        {"*LAYERS { { *SHAPE \"sky\" } { *SHAPE \"star\" } }", "layer 2: unknown SHAPE"},
        {"*LAYERS { { *SHAPE \"disc\" *COLOR \"red\" } }", "COLOR"},
        {"*LAYERS { { *SHAPE \"poly\" *POINTS \"1,2 3,4\" } }", "POINTS"},
        {"*UNITS_X -1", "UNITS_X"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        WriteTestFile(dir / "bad.txt", std::string(c.recipe));
        SToolResult result = RunTool({"paint", dir / "bad.txt", dir / "bad.png"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}
