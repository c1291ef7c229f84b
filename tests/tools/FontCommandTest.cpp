// halcyra-tool font: baking a DejaVu face gives a font the game's parser
// accepts, with "#" and the Polish and Czech letters; info reports it and
// refuses damaged files.

#include "core/filesystem/ResourceHeader.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/FontWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An independent reading of the glyph table (the tests of the game's own
// parser live with the engine).
struct SBakedFont
{
    float lineHeight = 0;
    std::map<uint16_t, SFontGlyph> glyphs;
};

bool ParseFile(const std::string& bytes, SBakedFont& font)
{
    SResourceHeader header;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < kResourceHeaderSize ||
        !CheckResourceHeader(data, uint32_t(bytes.size()), 2, &header) ||
        header.bodySize + kResourceHeaderSize > bytes.size() || header.bodySize < 8)
        return false;
    const uint8_t* body = data + kResourceHeaderSize;
    uint32_t count;
    std::memcpy(&font.lineHeight, body, 4);
    std::memcpy(&count, body + 4, 4);
    if (8 + uint64_t(count) * 44 + 4 > header.bodySize) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        SFontGlyph g;
        const uint8_t* r = body + 8 + size_t(i) * 44;
        std::memcpy(&g.code, r, 4);
        std::memcpy(&g.page, r + 4, 4);
        float* fields[] = {&g.width, &g.height,  &g.u0,      &g.v0,     &g.u1,
                           &g.v1,    &g.xOffset, &g.yOffset, &g.advance};
        for (int f = 0; f < 9; ++f)
            std::memcpy(fields[f], r + 8 + 4 * f, 4);
        font.glyphs.emplace(uint16_t(g.code), g);
    }
    return true;
}

TEST(FontCommand, BakesTheDefaultSetAndReportsIt)
{
    if (!TestFileExists(kFace)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CTempDir dir;
    std::string out = dir / "Fonts/Arial16.fnt";
    SToolResult bake = RunTool({"font", "bake", kFace, "16", out});
    ASSERT_EQ(bake.status, 0) << bake.err;
    SBakedFont font;
    ASSERT_TRUE(ParseFile(ReadTestFile(out), font));
    EXPECT_GT(font.lineHeight, 16);
    for (uint32_t code : {uint32_t('#'), uint32_t('A'), 0xE9u /* e acute */, 0x141u /* L stroke */,
                          0x159u /* r caron */, 0x16Fu /* u ring */})
    {
        auto it = font.glyphs.find(uint16_t(code));
        ASSERT_NE(it, font.glyphs.end()) << code;
        EXPECT_GT(it->second.advance, 0) << code;
    }
    const SFontGlyph& a = font.glyphs.at('A');
    EXPECT_GT(a.width, 5);
    EXPECT_GT(a.yOffset, 8); // the cap height above the baseline
    EXPECT_GT(a.v0, a.v1);   // top above bottom in texture space

    SToolResult info = RunTool({"font", "info", out});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"glyphs\": " + std::to_string(font.glyphs.size())), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"width\": 256"), std::string::npos) << info.out;

    // A chosen range, RGBA pages, "#" added regardless.
    SToolResult digits =
        RunTool({"font", "bake", kFace, "12", dir / "d.fnt", "--chars", "0x30-57", "--rgba"});
    ASSERT_EQ(digits.status, 0) << digits.err;
    SBakedFont small;
    ASSERT_TRUE(ParseFile(ReadTestFile(dir / "d.fnt"), small));
    EXPECT_EQ(small.glyphs.size(), 11u);
    EXPECT_NE(RunTool({"font", "info", dir / "d.fnt"}).out.find("\"format\": 6"), std::string::npos);
}

TEST(FontCommand, RefusesBadInput)
{
    CTempDir dir;
    SFontLayout damaged = MakeTestFontLayout("A");
    damaged.glyphs[0].page = 3;
    WriteTestFile(dir / "bad-page.fnt", BuildFnt(damaged));
    WriteTestFile(dir / "text.fnt", std::string("not a font at all, just words"));
    for (const char* name : {"bad-page.fnt", "text.fnt", "missing.fnt"})
    {
        SToolResult r = RunTool({"font", "info", dir / name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_FALSE(r.err.empty()) << name;
    }
    WriteTestFile(dir / "good.fnt", BuildFnt(MakeTestFontLayout("AB", 2)));
    SToolResult good = RunTool({"font", "info", dir / "good.fnt"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find("\"pageCount\": 2"), std::string::npos) << good.out;
    EXPECT_EQ(RunTool({"font", "bake", dir / "text.fnt", "16", dir / "o.fnt"}).status, 1);
    EXPECT_EQ(RunTool({"font", "bake", kFace, "16", dir / "o.fnt", "--chars", "90-80"}).status, 1);
}
} // namespace
