/*
 * Serializes an SFontLayout into a font resource. The body is assembled first because its padded
 * size goes into the resource header; then the header, the body and each page file are joined in
 * that order. MakeTestFontLayout builds a layout that BuildFnt can write directly.
 */
#include "tools/assetlib/FontWriter.h"

#include "core/filesystem/ResourceHeader.h"
#include "tools/assetlib/ByteWriter.h"
#include "tools/assetlib/TexWriter.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kFontType = 2;
} // namespace

std::vector<uint8_t> BuildFnt(const SFontLayout& layout)
{
    std::vector<uint8_t> body;
    PutF32(body, layout.lineHeight);
    Put32(body, layout.overrideGlyphCount ? layout.glyphCount : uint32_t(layout.glyphs.size()));
    for (const SFontGlyph& g : layout.glyphs)
    {
        Put32(body, g.code);
        Put32(body, g.page);
        // The code and page words plus these nine floats make each glyph record 44 bytes.
        for (float f : {g.width, g.height, g.u0, g.v0, g.u1, g.v1, g.xOffset, g.yOffset, g.advance})
            PutF32(body, f);
    }
    Put32(body, layout.overridePageCount ? layout.pageCount : uint32_t(layout.pages.size()));
    // Rounds up to a multiple of 32. For example, one glyph gives 4 + 4 + 44 + 4 = 56 bytes,
    // stored as 64, and the header receives the padded size.
    body.resize((body.size() + 31) / 32 * 32, 0);

    std::vector<uint8_t> out(kResourceHeaderSize);
    WriteResourceHeader(out.data(), kFontType, uint32_t(body.size()), 0);
    out.insert(out.end(), body.begin(), body.end());
    for (const auto& page : layout.pages)
        out.insert(out.end(), page.begin(), page.end());
    return out;
}

SFontLayout MakeTestFontLayout(const char* chars, uint32_t pageCount)
{
    SFontLayout layout;
    layout.lineHeight = 8;
    std::string all = std::string("#") + chars;
    for (unsigned char c : all)
    {
        SFontGlyph g;
        g.code = c;
        // With pageCount 0 every glyph names page 0 and no page is built. With two pages, '#' (35)
        // lands on page 1.
        g.page = pageCount ? c % pageCount : 0;
        g.width = 4;
        g.height = 6;
        g.u1 = 1;
        g.v1 = 1;
        g.yOffset = 6;
        g.advance = 5;
        layout.glyphs.push_back(g);
    }
    for (uint32_t i = 0; i < pageCount; ++i)
    {
        STexLayout tex;
        tex.width = tex.height = 2;
        // 16 bytes: 2 x 2 pixels of 4 bytes each, all 0xff.
        std::vector<uint8_t> pixels(16, 0xff);
        layout.pages.push_back(BuildTex(tex, pixels.data(), pixels.size()));
    }
    return layout;
}
