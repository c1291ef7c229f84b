#pragma once
// Writes `.fnt` font files: the 32-byte resource header of the font type, the
// body (line height, glyph count, 44-byte glyph records, page count) padded to
// a multiple of 32, then the page textures as complete `.tex` files, page 0
// first. The options also make the damaged variants the game must refuse.

#include <cstdint>
#include <vector>

struct SFontGlyph
{
    uint32_t code = 0;
    uint32_t page = 0;
    float width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float xOffset = 0, yOffset = 0, advance = 0;
};

struct SFontLayout
{
    float lineHeight = 16;
    std::vector<SFontGlyph> glyphs;
    // Complete `.tex` files (BuildTex) appended after the body.
    std::vector<std::vector<uint8_t>> pages;
    // When set, written instead of the true counts.
    bool overrideGlyphCount = false;
    uint32_t glyphCount = 0;
    bool overridePageCount = false;
    uint32_t pageCount = 0;
};

std::vector<uint8_t> BuildFnt(const SFontLayout& layout);

// A small font for tests and seeds: "#" and the characters of chars, each
// glyph a 4 x 6 box with advance 5 on page (code % pageCount), line height 8,
// and pageCount tiny solid RGBA pages.
SFontLayout MakeTestFontLayout(const char* chars, uint32_t pageCount = 1);
