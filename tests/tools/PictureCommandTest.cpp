// halcyra-tool picture and the canvas it paints on: shapes land where the
// recipe puts them with soft edges, text is inked, bad recipes are refused
// with their place named.

#include "tests/support/TestSupport.h"
#include "tools/assetlib/PictureCanvas.h"

#include <gtest/gtest.h>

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
                     SBad{"*WIDTH 4 *HEIGHT 4 *LAYERS { { *SHAPE \"disc\" *COLOR { *R 2 } } }", "COLOR"}})
    {
        WriteTestFile(dir / "bad.txt", bad.recipe);
        SToolResult r = RunTool({"picture", dir / "bad.txt", dir / "bad.tex"});
        EXPECT_EQ(r.status, 1) << bad.recipe;
        EXPECT_NE(r.err.find(bad.message), std::string::npos) << r.err;
    }
}
} // namespace
