// Seeds for the font fuzzer: `.fnt` bodies made by our own writer.

#include "core/filesystem/ResourceHeader.h"
#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/FontWriter.h"

namespace
{
std::vector<uint8_t> Body(const SFontLayout& layout)
{
    std::vector<uint8_t> file = BuildFnt(layout);
    // The body only: the parser sees what follows the resource header, and the
    // appended pages are the texture reader's business.
    uint32_t bodySize =
        uint32_t(file[12]) | uint32_t(file[13]) << 8 | uint32_t(file[14]) << 16 | uint32_t(file[15]) << 24;
    return std::vector<uint8_t>(file.begin() + kResourceHeaderSize,
                                file.begin() + kResourceHeaderSize + bodySize);
}

void WriteFontSeeds(CSeedWriter& out)
{
    out.Add("ascii.body", Body(MakeTestFontLayout("ABCabc012 .,!?")));
    out.Add("two-pages.body", Body(MakeTestFontLayout("Hello", 2)));
    SFontLayout wide = MakeTestFontLayout("x");
    SFontGlyph g = wide.glyphs.back();
    g.code = 0x141; // Latin Extended-A
    wide.glyphs.push_back(g);
    out.Add("wide.body", Body(wide));
    out.Add("hash-only.body", Body(MakeTestFontLayout("")));
}
} // namespace

HALCYRA_FUZZ_SEEDS("font_fuzz", WriteFontSeeds);
