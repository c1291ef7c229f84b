// The `.fnt` glyph table and text layout, without GL: files come from our
// writer; damaged tables must be refused, and layout must place every glyph
// where the alignment and newlines say.

#include "engine/draw2d/FontData.h"
#include "core/filesystem/ResourceHeader.h"
#include "tools/assetlib/FontWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Engine;

namespace
{
// Skips the resource header and parses only the body. The file must be at least
// kResourceHeaderSize bytes, or the unsigned size subtraction wraps.
bool Parse(const std::vector<uint8_t>& file, SFontData& out)
{
    CStreamInMem stream(file.data() + kResourceHeaderSize, uint32_t(file.size() - kResourceHeaderSize));
    return ParseFontBody(stream, out);
}

SFontData TestFont(const char* chars, uint32_t pages = 1)
{
    SFontData font;
    // A parse failure is recorded, but the possibly empty font is still returned.
    EXPECT_TRUE(Parse(BuildFnt(MakeTestFontLayout(chars, pages)), font));
    return font;
}

TEST(FontData, RoundTripsTheWrittenTable)
{
    SFontLayout layout = MakeTestFontLayout("AB", 2);
    layout.lineHeight = 12.5f;
    layout.glyphs[1].advance = 7.25f;
    layout.glyphs[1].xOffset = -1;
    // A second record under an existing key is ignored: the first one wins.
    SFontGlyph duplicate = layout.glyphs[1];
    duplicate.advance = 99;
    // Bit 16 set, low 16 bits unchanged, so the record collides with the original key. Advance 99
    // would show up if it replaced the first record.
    duplicate.code |= 0x10000; // same low 16 bits
    layout.glyphs.push_back(duplicate);
    SFontData font;
    ASSERT_TRUE(Parse(BuildFnt(layout), font));
    EXPECT_FLOAT_EQ(font.lineHeight, 12.5f);
    EXPECT_EQ(font.pageCount, 2u);
    // Four records collapse to three keys: the duplicate is dropped.
    ASSERT_EQ(font.glyphs.size(), 3u);
    const SGlyph* a = font.FindGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->advance, 7.25f);
    EXPECT_FLOAT_EQ(a->xOffset, -1);
    // The test layout puts each glyph on page code % pages: 65 % 2 = 1.
    EXPECT_EQ(a->page, uint32_t('A') % 2);
}

TEST(FontData, MissingCharacterFallsBackToHashOrNothing)
{
    SFontData font = TestFont("A");
    // A missing character resolves to the '#' glyph.
    EXPECT_EQ(font.FindGlyph('Z'), font.FindGlyph('#'));
    EXPECT_EQ(font.FindGlyph(0x10000 + 'A'), font.FindGlyph('A')); // low 16 bits are the key
    font.glyphs.erase('#');
    EXPECT_EQ(font.FindGlyph('Z'), nullptr);
    std::vector<SGlyphQuad> list;
    // Texture list {7} covers the single page. 'Z' finds no glyph at all and produces no quad.
    LayoutText(font, {7}, ALIGN_TOP_LEFT, {0, 0}, {1, 1}, 0, "ZA", 2, list);
    ASSERT_EQ(list.size(), 1u); // Z skipped
    EXPECT_EQ(list[0].glyph, font.FindGlyph('A'));
}

TEST(FontData, RefusesDamagedTables)
{
    struct
    {
        const char* what;
        void (*damage)(SFontLayout&);
    } cases[] = {
        {"page index equal to the page count", [](SFontLayout& l) { l.glyphs.back().page = 1; }},
        {"page index far out", [](SFontLayout& l) { l.glyphs[0].page = 0xffffffffu; }},
        {"no pages at all", [](SFontLayout& l) { l.pages.clear(); }},
        {"glyph count past the body",
         [](SFontLayout& l)
         {
             l.overrideGlyphCount = true;
             // Claims one more record than the body holds, so reading must run out of data.
             l.glyphCount = uint32_t(l.glyphs.size()) + 1;
         }},
        {"glyph count overflowing 32 bits",
         [](SFontLayout& l)
         {
             l.overrideGlyphCount = true;
             // At 44 bytes per record this count wraps past 32 bits, so a size check done in
             // 32-bit arithmetic would be fooled.
             l.glyphCount = 0x80000000u;
         }},
    };
    for (const auto& c : cases)
    {
        SFontLayout layout = MakeTestFontLayout("AB", 1);
        c.damage(layout);
        std::vector<uint8_t> file = BuildFnt(layout);
        SFontData font;
        EXPECT_FALSE(Parse(file, font)) << c.what;
        // A refused table leaves no partial glyphs behind.
        EXPECT_TRUE(font.glyphs.empty()) << c.what;
    }
    // A body that ends inside the table or before the page count.
    std::vector<uint8_t> file = BuildFnt(MakeTestFontLayout("AB", 1));
    // The body is 8 leading bytes, then one 44-byte record per glyph (three here), then the page
    // count. The cuts fall inside the leading bytes, before any record, after one record, and 2
    // bytes past the last record.
    for (uint32_t cut : {4u, 8u, 8u + 44u, 8u + 3 * 44u + 2})
    {
        std::vector<uint8_t> body(file.begin() + kResourceHeaderSize,
                                  file.begin() + kResourceHeaderSize + cut);
        CStreamInMem stream(body.data(), uint32_t(body.size()));
        SFontData font;
        EXPECT_FALSE(ParseFontBody(stream, font)) << cut;
    }
}

TEST(FontData, MeasuresWidestLineAndLineCount)
{
    SFontData font = TestFont("ABC");
    // The widest line "AB" is 2 x advance 5 = 10, times scale 2 = 20. Two lines of height 8, times
    // scale 3, give 48.
    SVector2 size = MeasureText(font, "AB\nC", 4, {2, 3});
    EXPECT_FLOAT_EQ(size.x, 10 * 2);
    EXPECT_FLOAT_EQ(size.y, 16 * 3);
    // Lines "A" and "BCA": the second is 3 x 5 = 15 wide, and two lines of 8 give 16.
    const uint16_t wide[] = {'A', '\n', 'B', 'C', 'A'};
    size = MeasureText(font, wide, 5, {1, 1});
    EXPECT_FLOAT_EQ(size.x, 15);
    EXPECT_FLOAT_EQ(size.y, 16);
}

// Test font: line height 8, each glyph 4 x 6, top 6 above the pen, advance 5.
TEST(FontData, LayoutPlacesTheFirstBaselineByAlignment)
{
    SFontData font = TestFont("AB");
    const float W = 10, H = 8; // "AB" at scale 1
    const struct
    {
        int32_t alignment;
        // For top-left, the baseline is one line height below the position: 50 + 8 = 58.
        float penX, baseY; // first pen position for position (100, 50)
    } cases[] = {
        {ALIGN_TOP_LEFT, 100, 58},
        {ALIGN_TOP_RIGHT, 100 - W, 58},
        {ALIGN_BOTTOM_LEFT, 100, 58 - H},
        {ALIGN_BOTTOM_RIGHT, 100 - W, 58 - H},
        {ALIGN_CENTER, 100 - W / 2, 58 - H / 2},
    };
    for (const auto& c : cases)
    {
        std::vector<SGlyphQuad> list;
        LayoutText(font, {0}, c.alignment, {100, 50}, {1, 1}, 0, "AB", 2, list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_FLOAT_EQ(list[0].corner.x, c.penX) << c.alignment;
        // The quad's top is the glyph top, 6 above the baseline.
        EXPECT_FLOAT_EQ(list[0].corner.y, c.baseY - 6) << c.alignment;
        EXPECT_FLOAT_EQ(list[1].corner.x, c.penX + 5) << c.alignment;
        EXPECT_FLOAT_EQ(list[0].edgeU.x, 4);
        EXPECT_FLOAT_EQ(list[0].edgeV.y, 6);
    }
    // Centred, one line: baseline half a line below the position.
    std::vector<SGlyphQuad> list;
    LayoutText(font, {0}, ALIGN_CENTER, {100, 50}, {1, 1}, 0, "AB", 2, list);
    // 58 - 8/2 = 54.
    EXPECT_FLOAT_EQ(list[0].corner.y + 6, 54);
}

TEST(FontData, NewlineStartsAtTheLeftOneScaledLineLower)
{
    SFontData font = TestFont("ABC");
    std::vector<SGlyphQuad> list;
    // Scale (2, 3): advances double and the line step triples.
    LayoutText(font, {0}, ALIGN_TOP_LEFT, {10, 20}, {2, 3}, 0, "AB\nC", 4, list);
    ASSERT_EQ(list.size(), 3u);
    const SGlyphQuad& c = list[2];
    EXPECT_EQ(c.glyph->code, uint32_t('C'));
    EXPECT_FLOAT_EQ(c.corner.x, 10);
    // Line height 8 times y scale 3.
    EXPECT_FLOAT_EQ(c.corner.y - list[0].corner.y, 8 * 3);
    EXPECT_FLOAT_EQ(list[1].corner.x, 10 + 5 * 2);
}

TEST(FontData, RotatedLayoutFollowsTheAngleAndThinGlyphsKeepAPixelAndAHalf)
{
    // The glyph is shrunk below a pixel in both directions to test the minimum quad size.
    SFontLayout layout = MakeTestFontLayout("I");
    layout.glyphs.back().width = 1;
    layout.glyphs.back().height = 0.5f;
    SFontData font;
    ASSERT_TRUE(Parse(BuildFnt(layout), font));
    std::vector<SGlyphQuad> list;
    LayoutText(font, {0}, ALIGN_TOP_LEFT, {0, 0}, {1, 1}, 0, "I", 1, list);
    // Width 1 and height 0.5 are both raised to 1.5.
    EXPECT_FLOAT_EQ(list[0].edgeU.x, 1.5f);
    EXPECT_FLOAT_EQ(list[0].edgeV.y, 1.5f);
    list.clear();
    // At 90 degrees the pen advances along +y, so the second 'I' is one advance (5) lower.
    LayoutText(font, {0}, ALIGN_TOP_LEFT, {0, 0}, {1, 1}, 90, "II", 2, list);
    ASSERT_EQ(list.size(), 2u);
    // Right is screen-down, down is screen-left.
    EXPECT_NEAR(list[1].corner.y - list[0].corner.y, 5, 1e-4);
    EXPECT_NEAR(list[1].corner.x - list[0].corner.x, 0, 1e-4);
    EXPECT_NEAR(list[0].edgeU.y, 1.5f, 1e-5);
    EXPECT_NEAR(list[0].edgeV.x, -1.5f, 1e-5);
}

TEST(FontData, LayoutSortsByPageTexture)
{
    SFontData font = TestFont("AB", 2); // 'A' (65) on page 1, 'B' (66) on page 0
    std::vector<SGlyphQuad> list;
    // Texture 30 serves page 0 ('B') and texture 20 serves page 1 ('A'). The 'A' quads come first,
    // both on texture 20.
    LayoutText(font, {30, 20}, ALIGN_TOP_LEFT, {0, 0}, {1, 1}, 0, "ABAB", 4, list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].texture, 20);
    EXPECT_EQ(list[1].texture, 20);
    EXPECT_EQ(list[3].texture, 30);
    EXPECT_LT(list[0].corner.x, list[1].corner.x); // order within a page kept
}
} // namespace
