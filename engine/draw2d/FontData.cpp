/*
 * Decodes the glyph table of a font body and measures and lays out text with it. ParseFontBody
 * checks that the whole table and the page count fit in what the stream has left, then decodes
 * little-endian records into a map keyed by 16-bit code. FindGlyph falls back to '#'. Measure and
 * Layout are templates that the 8-bit and 16-bit entry points share. Layout first calls Measure to
 * place the block by its alignment, then walks the text, emits one rotated quad per glyph and
 * sorts the list by texture.
 */
#include "engine/draw2d/FontData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Engine
{
namespace
{
// Little-endian whatever the host byte order; p must have four readable bytes.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float ReadF32(const uint8_t* p)
{
    // The bits are copied, not cast through a pointer, so the float is read without breaking
    // aliasing rules.
    uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The 44-byte record holds code and page, then nine floats at offsets 8 to 40, which ends exactly
// at kGlyphRecordSize.
SGlyph DecodeGlyph(const uint8_t* p)
{
    SGlyph g;
    g.code = ReadU32(p);
    g.page = ReadU32(p + 4);
    float* fields[] = {&g.width, &g.height, &g.u0, &g.v0, &g.u1, &g.v1, &g.xOffset, &g.yOffset, &g.advance};
    for (int i = 0; i < 9; ++i)
        *fields[i] = ReadF32(p + 8 + 4 * i);
    return g;
}

template <typename Char>
SVector2 Measure(const SFontData& font, const Char* text, uint32_t length, SVector2 scale)
{
    // Height starts at one line, so empty text still measures one line tall. Width is the furthest
    // pen position on any line: "ab\nc" with advances 5, 6 and 7 and line height 10 gives 11 by 20
    // before scaling.
    float pen = 0, widest = 0, height = font.lineHeight;
    for (uint32_t i = 0; i < length; ++i)
    {
        // Going through the unsigned type keeps a char byte such as 0xE9 at 233 instead of
        // sign-extending it.
        uint32_t code = static_cast<std::make_unsigned_t<Char>>(text[i]);
        if (code == '\n')
        {
            height += font.lineHeight;
            pen = 0;
            continue;
        }
        const SGlyph* g = font.FindGlyph(code);
        // Null only when '#' is missing as well; such a character adds no width.
        if (!g) continue;
        pen += g->advance;
        widest = std::max(widest, pen);
    }
    return {widest * scale.x, height * scale.y};
}

template <typename Char>
void Layout(const SFontData& font, const std::vector<int32_t>& pages, int32_t alignment, SVector2 p,
            SVector2 scale, float angleDegrees, const Char* text, uint32_t length,
            std::vector<SGlyphQuad>& list)
{
    // f runs along the rotated baseline and d across it; at 0 degrees f is (1,0) and d is (0,1),
    // so successive lines move along +y.
    float a = angleDegrees * 3.14159265358979f / 180.0f;
    SVector2 f = {std::cos(a), std::sin(a)};
    SVector2 d = {-std::sin(a), std::cos(a)};
    float L = font.lineHeight;
    SVector2 size = Measure(font, text, length, scale);
    // The measured size already carries the scale, as the placement needs it.
    SVector2 o = p + d * (L * scale.y);
    // Top-left and unknown values keep o. Right alignment moves back by the full width, bottom by
    // the full height, and center by half of each: size (40,20) at 0 degrees shifts o by
    // (-20,-10).
    switch (alignment)
    {
    case ALIGN_TOP_RIGHT:
        o = o + f * -size.x;
        break;
    case ALIGN_BOTTOM_LEFT:
        o = o + d * -size.y;
        break;
    case ALIGN_BOTTOM_RIGHT:
        o = o + f * -size.x + d * -size.y;
        break;
    case ALIGN_CENTER:
        o = o + f * (-size.x / 2) + d * (-size.y / 2);
        break;
    default:
        break;
    }
    SVector2 pen = o;
    uint32_t line = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        uint32_t code = static_cast<std::make_unsigned_t<Char>>(text[i]);
        if (code == '\n')
        {
            ++line;
            // Each line restarts at o, moved line * L * scale.y along d, which matches the line
            // count Measure used for the height.
            pen = o + d * (float(line) * L * scale.y);
            continue;
        }
        const SGlyph* g = font.FindGlyph(code);
        if (!g) continue;
        SGlyphQuad q;
        // yOffset is the height of the box's top above the pen line, so the corner moves against
        // d.
        q.corner = pen + f * (g->xOffset * scale.x) + d * (-g->yOffset * scale.y);
        // A glyph thinner than a pixel and a half would vanish between samples.
        q.edgeU = f * std::max(g->width * scale.x, 1.5f);
        // Both edges are kept at 1.5 or more even for a zero-sized glyph such as a space.
        q.edgeV = d * std::max(g->height * scale.y, 1.5f);
        // The parse already keeps page below pageCount, but the texture list can be shorter when a
        // page failed to load, so those glyphs get -1.
        q.texture = g->page < pages.size() ? pages[g->page] : -1;
        q.glyph = g;
        list.push_back(q);
        pen = pen + f * (g->advance * scale.x);
    }
    // The sort covers the whole list, including quads that were in it before this call; being
    // stable, it keeps text order within each texture.
    std::stable_sort(list.begin(), list.end(),
                     [](const SGlyphQuad& x, const SGlyphQuad& y) { return x.texture < y.texture; });
}
} // namespace

const SGlyph* SFontData::FindGlyph(uint32_t code) const
{
    // Only the low 16 bits are looked up, so 0x10041 finds the glyph for 0x41.
    auto it = glyphs.find(static_cast<uint16_t>(code));
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find(uint16_t('#'));
    return it != glyphs.end() ? &it->second : nullptr;
}

bool ParseFontBody(CStreamInMem& stream, SFontData& out)
{
    // Cleared first, so every early return leaves an empty table.
    out = SFontData();
    uint32_t count = 0;
    if (!stream.ReadValue(out.lineHeight) || !stream.ReadValue(count)) return false;
    // The table and the page count after it must both fit in what remains.
    uint64_t tableSize = uint64_t(count) * kGlyphRecordSize;
    // The product is taken in 64 bits, so a count near 2^32 times 44 cannot wrap; the extra 4
    // bytes are for the page count.
    if (tableSize + 4 > stream.GetRemaining()) return false;
    // The records are decoded only after the seek and the page-count read, because each glyph's
    // page is checked against that count.
    const uint8_t* table = stream.GetCurrent();
    if (!stream.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(tableSize)) || !stream.ReadValue(out.pageCount))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        SGlyph g = DecodeGlyph(table + size_t(i) * kGlyphRecordSize);
        if (g.page >= out.pageCount)
        {
            out = SFontData();
            return false;
        }
        // emplace does not overwrite, so a later record with the same 16-bit code is ignored.
        out.glyphs.emplace(static_cast<uint16_t>(g.code), g); // the first record of a key wins
    }
    return true;
}

// These overloads only pick the template instance for each character width.
SVector2 MeasureText(const SFontData& font, const char* text, uint32_t length, SVector2 scale)
{
    return Measure(font, text, length, scale);
}

SVector2 MeasureText(const SFontData& font, const uint16_t* text, uint32_t length, SVector2 scale)
{
    return Measure(font, text, length, scale);
}

void LayoutText(const SFontData& font, const std::vector<int32_t>& pageTextures, int32_t alignment,
                SVector2 position, SVector2 scale, float angleDegrees, const char* text, uint32_t length,
                std::vector<SGlyphQuad>& list)
{
    Layout(font, pageTextures, alignment, position, scale, angleDegrees, text, length, list);
}

void LayoutText(const SFontData& font, const std::vector<int32_t>& pageTextures, int32_t alignment,
                SVector2 position, SVector2 scale, float angleDegrees, const uint16_t* text, uint32_t length,
                std::vector<SGlyphQuad>& list)
{
    Layout(font, pageTextures, alignment, position, scale, angleDegrees, text, length, list);
}
} // namespace Engine
