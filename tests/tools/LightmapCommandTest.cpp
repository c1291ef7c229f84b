// halcyra-tool lightmap bake: a level's receivers land in the atlas where the
// game's packer puts them, the bytes do not depend on the thread count, and a
// level the game would load without lightmaps gets none.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Plane recipe, 10 by 10; the fixture builds it into Ground.mdl, which the level's *FILE "Ground"
// names.
const char kGround[] = R"(*MATERIALS { { *NAME "m" *TEXTURES { { *NAME "Textures/Models/A.tex" } } } }
*MESHES { { *NAME "ground" *MATERIAL "m" *PRIMITIVES { { *SHAPE "plane" *SIZE { *X 10 *Y 1 *Z 10 } } } } })";
// Box recipe, 2 units on each side; it becomes Block.mdl, which sits on the ground with its centre
// at height 1 in the level.
const char kBlock[] = R"(*MATERIALS { { *NAME "m" *TEXTURES { { *NAME "Textures/Models/A.tex" } } } }
*MESHES { { *NAME "block" *MATERIAL "m" *PRIMITIVES { { *SHAPE "box" *SIZE { *X 2 *Y 2 *Z 2 } } } } })";

// Puts the given light blocks inside *LIGHTS and adds three mesh entries: the block, which
// receives and casts shadows, the ground, which only receives them, and an entry with a position
// but no *FILE.
std::string Level(const char* sun)
{
    return std::string("*LIGHTS { ") + sun + R"( }
*MESHES
{
  { *FILE "Block" *POS { *Y 1 } *RCV_SHADOWS 1 *CAST_SHADOWS 1 }
  { *FILE "Ground" *RCV_SHADOWS 1 }
  { *POS { *X 4 } }
})";
}

// Each test gets a fresh temporary directory with both models already built under
// root/DataPC/Models, the folder that --data root is read from.
struct SFixture
{
    CTempDir dir;
    SFixture()
    {
        WriteTestFile(dir / "ground.txt", std::string(kGround));
        WriteTestFile(dir / "block.txt", std::string(kBlock));
        EXPECT_EQ(RunTool({"model", "build", dir / "ground.txt", dir / "root/DataPC/Models/Ground.mdl"}).status, 0);
        EXPECT_EQ(RunTool({"model", "build", dir / "block.txt", dir / "root/DataPC/Models/Block.mdl"}).status, 0);
    }
};

// RGB texel (column, row from the top) of a 512 x 512 lightmap file; rows are stored bottom first.
const uint8_t* Texel(const std::string& tex, int column, int rowFromTop)
{
    // Texel(tex, 20, 20) reads stored row 511 - 20 = 491, at byte 72 + (491 * 512 + 20) * 3 =
    // 754308.
    const size_t start = 32 + 40; // resource header, then ten words of texture fields
    const size_t offset = start + (size_t(511 - rowFromTop) * 512 + size_t(column)) * 3;
    return reinterpret_cast<const uint8_t*>(tex.data()) + offset;
}

TEST(LightmapCommand, BakesTheAtlasInTheGamesLayout)
{
    SFixture f;
    // The sun has *SHADOWS 1; the last test shows that without such a sun no atlas is baked.
    WriteTestFile(f.dir / "levels/L3.txt", Level("{ *DIR { *X 0.2 *Y -1 *Z 0.1 } *SHADOWS 1 }"));
    const SToolResult bake =
        RunTool({"lightmap", "bake", f.dir / "levels/L3.txt", "--data", f.dir / "root", "--quality", "draft"});
    ASSERT_EQ(bake.status, 0) << bake.err;
    const std::string path = f.dir / "root/DataPC/Textures/Lightmaps/Lightmap_L3_0.tex";
    ASSERT_TRUE(TestFileExists(path)) << bake.out;
    // Both receivers fit in a single atlas, so a second file must not appear.
    EXPECT_FALSE(TestFileExists(f.dir / "root/DataPC/Textures/Lightmaps/Lightmap_L3_1.tex"));
    const SToolResult info = RunTool({"tex", "info", path});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"width\": 512"), std::string::npos) << info.out;

    // The ground (area 100: a 128-texel island) is the larger item and goes
    // first, at the corner; the block (area 24: 64 texels) goes right of it.
    const std::string tex = ReadTestFile(path);
    // This size covers every offset Texel can return for columns and rows 0 to 511, so the reads
    // below stay inside the string.
    ASSERT_GE(tex.size(), size_t(32 + 40 + 512 * 512 * 3));
    EXPECT_GT(Texel(tex, 20, 20)[0], 0);    // inside the ground's island, away from the block
    EXPECT_GT(Texel(tex, 160, 32)[0], 0);   // inside the block's island
    EXPECT_EQ(Texel(tex, 300, 300)[0], 0);  // nobody's texel
    EXPECT_EQ(Texel(tex, 64, 200)[0], 0);   // below the ground's island
}

TEST(LightmapCommand, ThreadCountDoesNotChangeTheBytes)
{
    SFixture f;
    // A second light block with a position and a radius joins the sun, so both kinds of light are
    // covered by the comparison.
    WriteTestFile(f.dir / "L4.txt", Level("{ *DIR { *X 0.2 *Y -1 *Z 0.1 } *SHADOWS 1 } { *POS { *Y 3 } *RADIUS 5 }"));
    std::string baked[2];
    for (int threads = 1; threads <= 2; ++threads)
    {
        // Each thread count writes to its own --out directory, so the second run cannot overwrite
        // the first file. The atlas is then read from out/Textures, without the DataPC folder used
        // when only --data is given.
        const std::string out = f.dir / ("out" + std::to_string(threads));
        const SToolResult bake = RunTool({"lightmap", "bake", f.dir / "L4.txt", "--data", f.dir / "root", "--out", out,
                                          "--quality", "draft", "--threads", std::to_string(threads)});
        ASSERT_EQ(bake.status, 0) << bake.err;
        baked[threads - 1] = ReadTestFile(out + "/Textures/Lightmaps/Lightmap_L4_0.tex");
    }
    // Two empty results would also compare equal, so the file must hold something.
    EXPECT_FALSE(baked[0].empty());
    EXPECT_EQ(baked[0], baked[1]);
}

TEST(LightmapCommand, ALevelWithoutAShadowSunGetsNoLightmaps)
{
    SFixture f;
    // The sun has no *SHADOWS, so the tool still succeeds but writes no atlas and says so on
    // standard output.
    WriteTestFile(f.dir / "L5.txt", Level("{ *DIR { *Y -1 } } { *POS { *Y 3 } }"));
    const SToolResult bake = RunTool({"lightmap", "bake", f.dir / "L5.txt", "--data", f.dir / "root"});
    EXPECT_EQ(bake.status, 0) << bake.err;
    EXPECT_FALSE(TestFileExists(f.dir / "root/DataPC/Textures/Lightmaps/Lightmap_L5_0.tex"));
    EXPECT_NE(bake.out.find("without lightmaps"), std::string::npos) << bake.out;
}

TEST(LightmapCommand, ModelInfoReportsTheLightmapCoordinates)
{
    SFixture f;
    WriteTestFile(f.dir / "skinned.txt", std::string(R"(*BONES { { *NAME "Root" } }
*MATERIALS { { *NAME "m" } }
*MESHES { { *NAME "body" *SKINNED 1 *MATERIAL "m" *PRIMITIVES { { *SHAPE "box" } } } })"));
    // Built outside root because it is only read back through model info.
    ASSERT_EQ(RunTool({"model", "build", f.dir / "skinned.txt", f.dir / "Skinned.mdl"}).status, 0);
    // The plane unwraps into one chart and the box into six. The skinned mesh carries no lightmap
    // set at all.
    const struct
    {
        std::string model, expected;
    } cases[] = {
        {f.dir / "root/DataPC/Models/Ground.mdl", "\"lightmap\": {\"present\": true, \"charts\": 1, \"overlap_free\": true}"},
        {f.dir / "root/DataPC/Models/Block.mdl", "\"lightmap\": {\"present\": true, \"charts\": 6, \"overlap_free\": true}"},
        {f.dir / "Skinned.mdl", "\"lightmap\": {\"present\": false}"},
    };
    for (const auto& c : cases)
    {
        const SToolResult info = RunTool({"model", "info", c.model});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(c.expected), std::string::npos) << info.out;
    }
}

TEST(LightmapCommand, BadArgumentsAreRefused)
{
    SFixture f;
    // Cases: a missing level, no --data, an unknown quality, zero threads and an unknown
    // subcommand. The second names an existing file, so only the absent --data can make it fail.
    // Each must exit with status 1 and write to the error stream, and the last argument labels a
    // failing case.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"lightmap", "bake", f.dir / "none.txt", "--data", f.dir / "root"},
          std::vector<std::string>{"lightmap", "bake", f.dir / "ground.txt"},
          std::vector<std::string>{"lightmap", "bake", f.dir / "ground.txt", "--data", f.dir / "root", "--quality", "best"},
          std::vector<std::string>{"lightmap", "bake", f.dir / "ground.txt", "--data", f.dir / "root", "--threads", "0"},
          std::vector<std::string>{"lightmap", "cook"}})
    {
        const SToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_FALSE(r.err.empty()) << args.back();
    }
}
} // namespace
