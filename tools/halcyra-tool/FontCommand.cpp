// halcyra-tool font: bakes bitmap fonts from TrueType/OpenType faces and
// shows what the game reads from a `.fnt` file. The `.fnt` parser is the
// game's own, so info refuses exactly what the game refuses.

#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"
#include "engine/draw2d/FontData.h"
#include "engine/textures/TexBody.h"
#include "tools/assetlib/FontWriter.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/TexWriter.h"
#include "tools/halcyra-tool/Command.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
const char kUsage[] = "usage: halcyra-tool font bake FONTFILE PIXELSIZE OUT.fnt [--chars RANGES] [--rgba]\n"
                      "                               [--fallback FONTFILE]\n"
                      "       halcyra-tool font info FILE.fnt\n"
                      "\n"
                      "bake  rasterises a TrueType/OpenType face at PIXELSIZE pixels into glyph\n"
                      "      pages (luminance-alpha, or RGBA with --rgba) and writes the .fnt file\n"
                      "      with its pages appended. RANGES is a comma-separated list of codes or\n"
                      "      code ranges (decimal or 0x hex), for example 32-126,0x141; by default\n"
                      "      ASCII, Latin-1 and the Latin Extended-A letters of Polish and Czech.\n"
                      "      \"#\" is always included: the game draws it for missing characters.\n"
                      "      Codes the face lacks are listed in a warning (the game draws \"#\" for\n"
                      "      them); --fallback takes them from a second face instead. A face that\n"
                      "      fails to render a glyph it claims to have is damaged: an error.\n"
                      "info  prints line height, glyph count, page count and page sizes as JSON;\n"
                      "      a file the game refuses is an error.\n";

// Every page is a square of 256 by 256 pixels.
constexpr uint32_t kPageSize = 256;
// One pixel of gap is left between glyphs and along the page edges.
constexpr uint32_t kPadding = 1;
constexpr uint32_t kFormatLA8 = 14, kFormatRGBA = 6;

const uint32_t kLatinExtendedA[] = {0x104, 0x105, 0x106, 0x107, 0x10C, 0x10D, 0x10E, 0x10F, 0x118,
                                    0x119, 0x11A, 0x11B, 0x141, 0x142, 0x143, 0x144, 0x147, 0x148,
                                    0x158, 0x159, 0x15A, 0x15B, 0x160, 0x161, 0x164, 0x165, 0x16E,
                                    0x16F, 0x179, 0x17A, 0x17B, 0x17C, 0x17D, 0x17E};

bool ParseCode(const std::string& text, uint32_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 lets strtoul read decimal, 0x hex and leading-0 octal, so "0x141" gives 321. Trailing
    // text and codes above 0xffff are refused.
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || value > 0xffff) return false;
    out = uint32_t(value);
    return true;
}

bool ParseRanges(const std::string& list, std::set<uint32_t>& out)
{
    size_t start = 0;
    // The <= bound together with the break below parses the last item. An empty list, or an empty
    // item as in "32,,40", fails in ParseCode.
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Searching from offset 1 means a leading '-' is never read as a range mark. "32-126"
        // splits into 32 and 126.
        size_t dash = item.find('-', 1);
        uint32_t lo = 0, hi = 0;
        if (dash == std::string::npos)
        {
            if (!ParseCode(item, lo)) return false;
            hi = lo;
        }
        else if (!ParseCode(item.substr(0, dash), lo) || !ParseCode(item.substr(dash + 1), hi) || hi < lo)
            return false;
        // hi is at most 0xffff, so c <= hi cannot wrap. Example: "0x41-0x43" inserts 65, 66 and
        // 67.
        for (uint32_t c = lo; c <= hi; ++c)
            out.insert(c);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

std::set<uint32_t> DefaultCharacters()
{
    // 95 printable ASCII codes, 96 codes from 160 to 255 and the 34 listed letters give 225 codes.
    std::set<uint32_t> chars;
    for (uint32_t c = 32; c <= 126; ++c)
        chars.insert(c);
    for (uint32_t c = 160; c <= 255; ++c)
        chars.insert(c);
    chars.insert(std::begin(kLatinExtendedA), std::end(kLatinExtendedA));
    return chars;
}

// Shelf packing of glyph bitmaps into square pages.
struct SPage
{
    // One coverage byte per pixel, where 0 is empty.
    std::vector<uint8_t> coverage = std::vector<uint8_t>(kPageSize * kPageSize, 0); // top row first
    // (x, y) is the next free spot on the current shelf. shelf is the height of that shelf's
    // tallest glyph so far.
    uint32_t x = kPadding, y = kPadding, shelf = 0;
};

// On success page, x and y give the glyph's top-left pixel. The function returns false only when
// the glyph plus its padding cannot fit even on an empty page.
bool Place(std::vector<SPage>& pages, uint32_t w, uint32_t h, uint32_t& page, uint32_t& x, uint32_t& y)
{
    if (w + 2 * kPadding > kPageSize || h + 2 * kPadding > kPageSize) return false;
    if (pages.empty()) pages.emplace_back();
    SPage* p = &pages.back();
    // When the current shelf has no room left, a new shelf starts below its tallest glyph.
    // Example: a shelf at y = 1 whose tallest glyph is 20 high is followed by a shelf at y = 22.
    if (p->x + w + kPadding > kPageSize)
    {
        p->x = kPadding;
        p->y += p->shelf + kPadding;
        p->shelf = 0;
    }
    // Only the last page is ever filled. A new page starts at (1, 1) with an empty shelf, and the
    // first check already proved the glyph fits there.
    if (p->y + h + kPadding > kPageSize)
    {
        pages.emplace_back();
        p = &pages.back();
    }
    page = uint32_t(pages.size() - 1);
    x = p->x;
    y = p->y;
    p->x += w + kPadding;
    p->shelf = std::max(p->shelf, h);
    return true;
}

std::vector<uint8_t> PageTexture(const SPage& page, bool rgba)
{
    // .tex rows go bottom first; white pixels carry the coverage as alpha.
    uint32_t channels = rgba ? 4 : 2;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(kPageSize) * kPageSize * channels);
    // row-- > 0 walks the rows from 255 down to 0 without the unsigned counter wrapping inside the
    // loop.
    for (uint32_t row = kPageSize; row-- > 0;)
        for (uint32_t x = 0; x < kPageSize; ++x)
        {
            uint8_t a = page.coverage[size_t(row) * kPageSize + x];
            // Every channel but the last is 255, and the last holds the coverage: (255, a) for
            // luminance-alpha, (255, 255, 255, a) for RGBA.
            for (uint32_t c = 0; c + 1 < channels; ++c)
                pixels.push_back(255);
            pixels.push_back(a);
        }
    STexLayout layout;
    layout.format = rgba ? kFormatRGBA : kFormatLA8;
    layout.width = layout.height = kPageSize;
    layout.wrap = 0;
    return BuildTex(layout, pixels.data(), pixels.size());
}

// The faces a bake draws from, closed with their library.
struct SFaces
{
    // Takes ownership of an initialised library. The destructor closes every opened face,
    // including one whose size or check failed, and then the library.
    explicit SFaces(FT_Library owner) : library(owner) {}
    ~SFaces()
    {
        for (FT_Face face : faces)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    SFaces(const SFaces&) = delete;
    SFaces& operator=(const SFaces&) = delete;

    bool Open(const std::string& path, int pixelSize, std::string& error)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face))
        {
            error = "cannot read the face " + path;
            return false;
        }
        faces.push_back(face);
        // A glyphEnds entry is added together with each face, before any check, so a face index
        // selects the matching entry in both vectors.
        glyphEnds.emplace_back();
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)))
        {
            error = "the face " + path + " has no size " + std::to_string(pixelSize);
            return false;
        }
        if (!ReadGlyphEnds(face, glyphEnds.back()))
        {
            error = "the face " + path + " is damaged: its glyph outlines are cut off or unreadable";
            return false;
        }
        return true;
    }

    // TrueType outlines: where each glyph's data ends in the glyph table, from
    // the location table (empty for other faces). FreeType draws a glyph whose
    // data lies past a cut file as empty, so the bake checks the two agree.
    static bool ReadGlyphEnds(FT_Face face, std::vector<uint32_t>& ends)
    {
        const FT_ULong locaTag = FT_MAKE_TAG('l', 'o', 'c', 'a'), glyfTag = FT_MAKE_TAG('g', 'l', 'y', 'f');
        const FT_ULong headTag = FT_MAKE_TAG('h', 'e', 'a', 'd');
        FT_ULong locaSize = 0, glyfSize = 0, headSize = 0;
        // A null buffer asks FreeType only for the table's size. A face without a loca table
        // leaves ends empty, which disables the check.
        if (FT_Load_Sfnt_Table(face, locaTag, 0, nullptr, &locaSize))
            return true; // not TrueType outlines: FreeType's own errors have to do
        // A glyph table that runs past the end of the file is left out of the
        // table list: locations without their glyphs.
        if (FT_Load_Sfnt_Table(face, glyfTag, 0, nullptr, &glyfSize)) return false;
        // 54 bytes reach the head table's indexToLocFormat field at offsets 50 and 51.
        if (FT_Load_Sfnt_Table(face, headTag, 0, nullptr, &headSize) || headSize < 54) return false;
        std::vector<uint8_t> head(headSize), loca(locaSize);
        if (FT_Load_Sfnt_Table(face, headTag, 0, head.data(), &headSize) ||
            FT_Load_Sfnt_Table(face, locaTag, 0, loca.data(), &locaSize))
            return false;
        std::vector<uint8_t> probe(1);
        // A nonzero format means 32-bit byte offsets. Zero means 16-bit entries that store half
        // the offset, hence the * 2: an entry of 0x0010 is offset 32.
        const bool wide = head[50] != 0 || head[51] != 0;
        // Glyph i's data spans ends[i] up to ends[i + 1].
        const size_t count = wide ? locaSize / 4 : locaSize / 2;
        ends.resize(count);
        for (size_t i = 0; i < count; ++i)
            ends[i] = wide ? uint32_t(loca[i * 4]) << 24 | uint32_t(loca[i * 4 + 1]) << 16 |
                                 uint32_t(loca[i * 4 + 2]) << 8 | loca[i * 4 + 3]
                           : (uint32_t(loca[i * 2]) << 8 | loca[i * 2 + 1]) * 2;
        // The glyph table must be readable as far as the locations reach.
        const uint32_t reach = count ? *std::max_element(ends.begin(), ends.end()) : 0;
        if (reach > glyfSize) return false;
        FT_ULong one = 1;
        // Reading the last byte that the locations reach proves the glyph table is present that
        // far. probe receives that single byte.
        return reach == 0 || FT_Load_Sfnt_Table(face, glyfTag, FT_Long(reach - 1), probe.data(), &one) == 0;
    }

    // Whether a glyph has outline data that the loaded outline lost.
    bool LostOutline(size_t faceIndex, FT_UInt glyph) const
    {
        const std::vector<uint32_t>& ends = glyphEnds[faceIndex];
        // Without a location after this glyph, for example with no table at all, there is nothing
        // to compare, so nothing counts as lost.
        if (glyph + 1 >= ends.size()) return false;
        FT_Face face = faces[faceIndex];
        if (ends[glyph + 1] <= ends[glyph]) return false; // a blank glyph: no data
        // Loaded unscaled and unhinted, so only the stored outline is examined. A load error
        // counts as lost.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return true;
        // The location table says data exists, so an outline with zero contours means the data was
        // dropped.
        return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours == 0;
    }

    FT_Library library;
    std::vector<FT_Face> faces;
    std::vector<std::vector<uint32_t>> glyphEnds;
};

// "0x41-0x43, 0x100" for a sorted list of codes.
std::string CodeRanges(const std::vector<uint32_t>& codes)
{
    std::string out;
    char text[32];
    for (size_t i = 0; i < codes.size();)
    {
        size_t j = i;
        // Extends j over consecutive codes. {0x41, 0x42, 0x43, 0x100} gives "0x41-0x43,0x100".
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        if (j == i)
            std::snprintf(text, sizeof(text), "%s0x%X", out.empty() ? "" : ",", codes[i]);
        else
            std::snprintf(text, sizeof(text), "%s0x%X-0x%X", out.empty() ? "" : ",", codes[i], codes[j]);
        out += text;
        i = j + 1;
    }
    return out;
}

int Bake(int argc, char** argv)
{
    if (argc < 5) return ToolError(std::string("font bake needs FONTFILE PIXELSIZE OUT.fnt\n") + kUsage);
    std::string fontFile = argv[2], out = argv[4];
    // atoi gives 0 for text that is not a number, so such text fails the range check.
    int pixelSize = std::atoi(argv[3]);
    if (pixelSize < 4 || pixelSize > 200) return ToolError("font bake: PIXELSIZE must be 4 .. 200");
    std::set<uint32_t> chars = DefaultCharacters();
    bool rgba = false;
    std::string fallbackFile;
    for (int i = 5; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--rgba")
            rgba = true;
        else if (arg == "--fallback" && i + 1 < argc)
            fallbackFile = argv[++i];
        else if (arg == "--chars" && i + 1 < argc)
        {
            // --chars replaces the default set rather than extending it. A later --chars replaces
            // an earlier one.
            chars.clear();
            if (!ParseRanges(argv[++i], chars)) return ToolError("font bake: bad --chars ranges");
        }
        else
            return ToolError("font bake: unknown option " + arg);
    }
    // '#' is added after the options, so no --chars list can leave it out.
    chars.insert('#');

    FT_Library library;
    if (FT_Init_FreeType(&library)) return ToolError("font bake: cannot start FreeType");
    SFaces faces(library);
    std::string error;
    // The main face becomes faces[0] and the fallback faces[1]. A failure in either stops the
    // bake.
    if (!faces.Open(fontFile, pixelSize, error) ||
        (!fallbackFile.empty() && !faces.Open(fallbackFile, pixelSize, error)))
        return ToolError("font bake: " + error);
    int status = 0;
    SFontLayout layout;
    std::vector<SPage> pages;
    std::vector<uint32_t> lacking;
    // metrics.height is 26.6 fixed point, so dividing by 64 gives pixels: 1152 becomes 18.
    layout.lineHeight = float(faces.faces[0]->size->metrics.height) / 64.0f;
    // std::set runs in ascending code order, so glyphs are packed and written in that order.
    for (uint32_t code : chars)
    {
        // The first face that has the code draws it; "#" comes from the main
        // face's missing-glyph shape when no face has it.
        FT_Face face = nullptr;
        FT_UInt index = 0;
        size_t faceIndex = 0;
        // FT_Get_Char_Index gives 0 for an unmapped code. For '#' with no face mapping it, index
        // stays 0, the main face's missing-glyph shape.
        for (; faceIndex < faces.faces.size(); ++faceIndex)
            if ((index = FT_Get_Char_Index(faces.faces[faceIndex], code)) != 0)
            {
                face = faces.faces[faceIndex];
                break;
            }
        // Codes that no face has are skipped and collected for the warning.
        if (!face && code != '#')
        {
            lacking.push_back(code);
            continue;
        }
        if (!face) face = faces.faces[faceIndex = 0];
        const bool lost = faces.LostOutline(faceIndex, index);
        // A glyph already known to be lost is not loaded. FT_LOAD_RENDER rasterises into the
        // slot's bitmap at the pixel size set in Open.
        FT_Error loadError = lost ? 0 : FT_Load_Glyph(face, index, FT_LOAD_RENDER);
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Any of these ends the whole bake with ToolError's status of 1. No file is written.
        if (lost || loadError || (bitmap.rows > 0 && !bitmap.buffer))
        {
            char name[16];
            std::snprintf(name, sizeof(name), "U+%04X", code);
            // The damage is blamed on the face that drew the glyph.
            status = ToolError("font bake: " + std::string(face == faces.faces[0] ? fontFile : fallbackFile) +
                               " is damaged: it has " + name + " but cannot render it");
            break;
        }
        SFontGlyph g;
        g.code = code;
        g.width = float(bitmap.width);
        g.height = float(bitmap.rows);
        g.xOffset = float(slot->bitmap_left);
        g.yOffset = float(slot->bitmap_top);
        // advance.x is 26.6 fixed point as well, so 640 becomes a 10-pixel advance.
        g.advance = float(slot->advance.x) / 64.0f;
        uint32_t page = 0, x = 0, y = 0;
        // An empty glyph such as a space gets a zero-size spot that only moves the shelf by the
        // padding.
        if (!Place(pages, bitmap.width, bitmap.rows, page, x, y))
        {
            status = ToolError("font bake: a glyph is larger than a page; use a smaller PIXELSIZE");
            break;
        }
        // Source rows step by pitch, which may exceed the width.
        for (uint32_t row = 0; row < bitmap.rows; ++row)
            for (uint32_t col = 0; col < bitmap.width; ++col)
                pages[page].coverage[size_t(y + row) * kPageSize + x + col] =
                    bitmap.buffer[ptrdiff_t(row) * bitmap.pitch + col];
        g.page = page;
        // Example: a glyph at x = 1 that is 10 wide gives u0 = 1/256 and u1 = 11/256.
        g.u0 = float(x) / kPageSize;
        g.u1 = float(x + bitmap.width) / kPageSize;
        // Page rows are stored bottom first, so v grows upwards.
        g.v0 = 1.0f - float(y) / kPageSize;
        // Example: y = 1 and 12 rows give v0 = 255/256 and v1 = 243/256.
        g.v1 = 1.0f - float(y + bitmap.rows) / kPageSize;
        layout.glyphs.push_back(g);
    }
    // The warning is printed only when the bake succeeded. With a fallback it names neither face.
    if (!status && !lacking.empty())
        std::fprintf(stderr, "halcyra-tool: font bake: warning: %s lacks %zu code%s (drawn as \"#\"): %s\n",
                     (fallbackFile.empty() ? fontFile : "neither face").c_str(), lacking.size(),
                     lacking.size() == 1 ? "" : "s", CodeRanges(lacking).c_str());
    if (status) return status;
    // A font with no drawn glyphs still gets one blank page.
    if (pages.empty()) pages.emplace_back();
    for (const SPage& page : pages)
        layout.pages.push_back(PageTexture(page, rgba));
    std::vector<uint8_t> bytes = BuildFnt(layout);
    if (!WriteHostFile(out, bytes)) return ToolError("font bake: cannot write " + out);
    return 0;
}

int Info(int argc, char** argv)
{
    if (argc != 3) return ToolError(std::string("font info needs FILE.fnt\n") + kUsage);
    std::string bytes;
    if (!ReadHostFile(argv[2], bytes)) return ToolError(std::string("font info: cannot read ") + argv[2]);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t size = bytes.size();
    SResourceHeader header;
    // The size passed to CheckResourceHeader is clamped to 32 bits. The body must be non-empty and
    // lie wholly inside the file.
    if (size < kResourceHeaderSize ||
        !CheckResourceHeader(data, uint32_t(std::min<size_t>(size, UINT32_MAX)), 2, &header) ||
        header.bodySize > size - kResourceHeaderSize || header.bodySize == 0)
        return ToolError(std::string("font info: not a font file the game accepts: ") + argv[2]);
    CStreamInMem body(data + kResourceHeaderSize, header.bodySize);
    Engine::SFontData font;
    if (!Engine::ParseFontBody(body, font))
        return ToolError(std::string("font info: damaged glyph table in ") + argv[2]);
    std::string pagesJson;
    // The pages follow the body back to back, each behind its own resource header.
    size_t at = kResourceHeaderSize + header.bodySize;
    for (uint32_t i = 0; i < font.pageCount; ++i)
    {
        SResourceHeader page;
        std::string entry = "null"; // a page the game would leave untextured
        // Room for the header is checked before it is read. The body bound is written as size - at
        // - header, which cannot overflow.
        if (at + kResourceHeaderSize <= size &&
            CheckResourceHeader(data + at, kResourceHeaderSize, 1, &page) &&
            page.bodySize <= size - at - kResourceHeaderSize)
        {
            CStreamInMem texStream(data + at + kResourceHeaderSize, page.bodySize);
            Engine::STexBody tex;
            // A zero-size body or a texture that fails to parse leaves the entry null, which ends
            // the listing below.
            if (page.bodySize && Engine::ParseTexBody(texStream, tex) == Engine::TEX_BODY_OK)
                entry = "{\"width\": " + std::to_string(tex.width) +
                        ", \"height\": " + std::to_string(tex.height) +
                        ", \"format\": " + std::to_string(tex.format) + "}";
            at += kResourceHeaderSize + page.bodySize;
        }
        pagesJson += (i ? ", " : "") + entry;
        // After a page that cannot be read the game loses its place in the
        // file, so the later pages are not listed.
        if (entry == "null") break;
    }
    // pageCount is what the glyph table declares. The pages array may list fewer.
    std::printf("{\"lineHeight\": %s, \"glyphs\": %zu, \"pageCount\": %u, \"pages\": [%s]}\n",
                JsonFloat(font.lineHeight).c_str(), font.glyphs.size(), font.pageCount, pagesJson.c_str());
    return 0;
}

int RunFont(int argc, char** argv)
{
    // Without a subcommand the usage goes to stderr with status 1. With --help it goes to stdout
    // with status 0.
    if (argc < 2 || IsHelpFlag(argv[1]))
    {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    std::string sub = argv[1];
    // Bake and Info receive the full argv, so their own arguments start at argv[2].
    if (sub == "bake") return Bake(argc, argv);
    if (sub == "info") return Info(argc, argv);
    return ToolError("font: unknown subcommand " + sub + "\n" + kUsage);
}
} // namespace

HALCYRA_TOOL_COMMAND("font", "bake bitmap fonts and inspect .fnt files", RunFont);
