// halcyra-tool font: baking a DejaVu face gives a font the game's parser
// accepts, with "#" and the Polish and Czech letters; info reports it and
// refuses damaged files.

#include "core/filesystem/ResourceHeader.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/FontWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Every test that bakes needs this system face and is skipped when it is absent.
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An independent reading of the glyph table (the tests of the game's own
// parser live with the engine).
struct SBakedFont
{
    float lineHeight = 0;
    std::map<uint16_t, SFontGlyph> glyphs;
};

// Reads a .fnt on its own terms. After the resource header, the body holds a 4-byte float line
// height, a 4-byte glyph count and that many 44-byte records; each record is a 4-byte code, a
// 4-byte page and nine 4-byte floats, copied in host byte order. Returns false on a short file, a
// rejected header, a body running past the file or a body under 8 bytes.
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
    // Counted in 64 bits so a huge count cannot wrap. For example, 3 glyphs need a body of at
    // least 8 + 132 + 4 = 144 bytes, trailing 4 included.
    if (8 + uint64_t(count) * 44 + 4 > header.bodySize) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        SFontGlyph g;
        const uint8_t* r = body + 8 + size_t(i) * 44;
        std::memcpy(&g.code, r, 4);
        std::memcpy(&g.page, r + 4, 4);
        // The nine floats follow the page in this order, at offsets 8 through 40 of the record.
        float* fields[] = {&g.width, &g.height,  &g.u0,      &g.v0,     &g.u1,
                           &g.v1,    &g.xOffset, &g.yOffset, &g.advance};
        for (int f = 0; f < 9; ++f)
            std::memcpy(fields[f], r + 8 + 4 * f, 4);
        // Keyed by the code cut to 16 bits; emplace keeps the first record when a code repeats.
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
    // 0x30-57 mixes hex and decimal: 48 to 57 is '0' to '9', ten glyphs, and the added "#" makes
    // 11.
    EXPECT_EQ(small.glyphs.size(), 11u);
    EXPECT_NE(RunTool({"font", "info", dir / "d.fnt"}).out.find("\"format\": 6"), std::string::npos);
}

TEST(FontCommand, RefusesBadInput)
{
    CTempDir dir;
    SFontLayout damaged = MakeTestFontLayout("A");
    // Points the first glyph at page 3, a layout that info must refuse.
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
    // Using a text file as the face, and a range whose end lies below its start, must both make
    // bake fail.
    EXPECT_EQ(RunTool({"font", "bake", dir / "text.fnt", "16", dir / "o.fnt"}).status, 1);
    EXPECT_EQ(RunTool({"font", "bake", kFace, "16", dir / "o.fnt", "--chars", "90-80"}).status, 1);
}

// The face with its glyph table's bytes changed by damage(offset, length, bytes).
template <class F> std::string DamagedFace(F damage)
{
    std::string face = ReadTestFile(kFace);
    // Reads n bytes at offset at as one big-endian number, as the font file stores them.
    auto be = [&](size_t at, int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | uint8_t(face[at + size_t(i)]);
        return v;
    };
    // The table count is the 16-bit number at offset 4, and the table records start at 12, 16
    // bytes each: tag, checksum, offset, length. damage gets the record's offset followed by the
    // table's offset and length. An empty result means no glyf table was found.
    const uint32_t tables = be(4, 2);
    for (uint32_t i = 0; i < tables; ++i)
        if (face.compare(12 + i * 16, 4, "glyf") == 0)
        {
            damage(12 + i * 16, be(12 + i * 16 + 8, 4), be(12 + i * 16 + 12, 4), face);
            return face;
        }
    return {};
}

TEST(FontCommand, DamagedFacesAreErrors)
{
    if (!TestFileExists(kFace)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CTempDir dir;
    // Glyph data wiped: FreeType reads every glyph as empty.
    std::string wiped =
        DamagedFace([](size_t, uint32_t offset, uint32_t length, std::string& face)
                    { std::fill(face.begin() + offset, face.begin() + offset + length, '\0'); });
    // The glyph table moved to the end of the file and the file cut inside it.
    std::string cut = DamagedFace(
        [](size_t entry, uint32_t offset, uint32_t length, std::string& face)
        {
            // Appends a copy of the table and points the record's offset at the copy in big-endian
            // order. It then truncates the file halfway through that copy.
            const uint32_t moved = uint32_t(face.size());
            face += face.substr(offset, length);
            for (int i = 0; i < 4; ++i)
                face[entry + 8 + size_t(i)] = char(moved >> (24 - 8 * i));
            face.resize(moved + length / 2);
        });
    // Both must have found a glyf table, or the bake checks below would test nothing.
    ASSERT_FALSE(wiped.empty());
    ASSERT_FALSE(cut.empty());
    WriteTestFile(dir / "wiped.ttf", wiped);
    WriteTestFile(dir / "cut.ttf", cut);
    for (const char* name : {"wiped.ttf", "cut.ttf"})
    {
        SToolResult r = RunTool({"font", "bake", dir / name, "16", dir / "out.fnt"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("damaged"), std::string::npos) << name << ": " << r.err;
        // A failed bake must leave no out.fnt behind.
        EXPECT_FALSE(TestFileExists(dir / "out.fnt")) << name;
    }
}

TEST(FontCommand, LackingCodesAreNamedAndTakenFromTheFallback)
{
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!TestFileExists(kFace) || !TestFileExists(mono)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CTempDir dir;
    // The monospaced face has no Latin digraphs (U+01C4..); the plain one has.
    SToolResult alone = RunTool({"font", "bake", mono, "16", dir / "a.fnt", "--chars", "0x41,0x1C4-0x1C5"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.err.find("warning"), std::string::npos) << alone.err;
    // The warning names the codes the face lacks, written as a range.
    EXPECT_NE(alone.err.find("0x1C4-0x1C5"), std::string::npos) << alone.err;
    SBakedFont font;
    ASSERT_TRUE(ParseFile(ReadTestFile(dir / "a.fnt"), font));
    EXPECT_EQ(font.glyphs.count(0x1C4), 0u);
    EXPECT_EQ(font.glyphs.count('A'), 1u);

    SToolResult filled = RunTool(
        {"font", "bake", mono, "16", dir / "b.fnt", "--chars", "0x41,0x1C4-0x1C5", "--fallback", kFace});
    ASSERT_EQ(filled.status, 0) << filled.err;
    // With the fallback supplying the digraphs, nothing is left lacking, so no warning is printed.
    EXPECT_EQ(filled.err.find("warning"), std::string::npos) << filled.err;
    SBakedFont both;
    ASSERT_TRUE(ParseFile(ReadTestFile(dir / "b.fnt"), both));
    ASSERT_EQ(both.glyphs.count(0x1C4), 1u);
    EXPECT_GT(both.glyphs.at(0x1C4).width, 5);
    // "A" still comes from the main face: the monospaced advance.
    EXPECT_EQ(both.glyphs.at('A').advance, font.glyphs.at('A').advance);
    // A fallback face that does not exist is an error, not a warning.
    EXPECT_EQ(RunTool({"font", "bake", mono, "16", dir / "c.fnt", "--fallback", dir / "none.ttf"}).status, 1);
}
} // namespace
