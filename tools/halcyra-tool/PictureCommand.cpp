// halcyra-tool picture: paints a picture (a logo, a splash screen, the
// cursor, a cinematic's still) from a recipe of layered shapes, painterly
// layers and lines of text, and writes it as a .tex file or a PNG image (and,
// on request, a PNG preview). Text is set in a TrueType face through
// FreeType; shapes are anti-aliased.

#include "core/defblock/DefBlock.h"
#include "core/text/TextFile.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/PictureCanvas.h"
#include "tools/assetlib/RecipeReader.h"
#include "tools/assetlib/TexWriter.h"
#include "tools/halcyra-tool/Command.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
using ModelKit::CPictureCanvas;
using ModelKit::SColor4;
using ModelKit::SPoint2;

// Turns a recipe into a picture. RunPicture reads the recipe's size, ALPHA flag, background and
// optional design-unit extents, then builds a CPictureCanvas filled with the background. It hands
// each child of LAYERS to DrawLayer in order, so later layers paint over earlier ones. DrawLayer
// reads a layer's keys, scales its coordinates by the shared SUnits factors and dispatches on
// SHAPE to a canvas call, or to DrawText, which opens a FreeType face for that one layer and blits
// its glyphs as coverage. The finished canvas is encoded as PNG or .tex depending on the output
// name, with an optional RGBA PNG preview.
const char kUsage[] =
    "usage: halcyra-tool picture RECIPE.txt OUT.tex|OUT.png [--font-dir DIR] [--png PREVIEW.png]\n"
    "\n"
    "Paints a picture from a recipe in definition-block text and writes it as a\n"
    "clamped .tex texture or, for a name ending in .png, a PNG image (RGBA, or\n"
    "RGB with *ALPHA 0):\n"
    "  *WIDTH w *HEIGHT h *ALPHA 1 *BACKGROUND { *R *G *B *A } [*UNITS_X *UNITS_Y]\n"
    "  *LAYERS { { *SHAPE \"disc\" *X *Y *RADIUS *COLOR { *R *G *B *A } } ... }\n"
    "Colours are blocks of R G B A (0..1) or \"#RRGGBB\" / \"#RRGGBBAA\" texts.\n"
    "Coordinates are in a design space of UNITS_X x UNITS_Y (default: pixels),\n"
    "y down. Layers, drawn in order over each other:\n"
    "  disc     X Y RADIUS (or RX RY) ring    X Y RADIUS WIDTH\n"
    "  rect     X Y W H [RADIUS]     polygon POINTS \"x,y x,y x,y ...\"\n"
    "  glow     X Y RADIUS (soft light fading out)\n"
    "  cloud    X Y (middle of its flat base) WIDTH PUFFS SEED\n"
    "  ridge    Y AMPLITUDE WAVES SEED: seeded hills from Y to the bottom edge\n"
    "  sky      [Y H]: a gradient across the width (default the whole height)\n"
    "  stars    COUNT SEED [H: the band from the top they fall in]\n"
    "  grain    AMOUNT SEED          vignette AMOUNT (darker corners)\n"
    "  text     X Y (centre) SIZE (pixels) FACE (file in the font folder) TEXT [SPACING]\n"
    "Filled shapes and sky run from COLOR at their top to COLOR_B at their bottom.\n"
    "The font folder defaults to /usr/share/fonts/truetype/dejavu.\n";

// Upper bound for WIDTH and HEIGHT, which are each read as whole numbers from 1 to this many
// pixels.
constexpr uint32_t kMaxSide = 2048;

// Owns the FreeType library and face for one DrawText call and frees them on every return path;
// the face is released before the library it was opened in.
struct SGlyphRun
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~SGlyphRun()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// The characters of UTF-8 text; text that is not UTF-8 is taken byte by byte.
std::u32string DecodeText(const std::string& text)
{
    std::u32string out;
    std::u16string wide;
    // Decoding goes through UTF-16, so code points above U+FFFF arrive as surrogate pairs and are
    // joined again below.
    if (!Utf8ToUtf16(text, wide))
    {
        for (char c : text) out.push_back(static_cast<unsigned char>(c));
        return out;
    }
    for (size_t i = 0; i < wide.size(); ++i)
    {
        char32_t c = wide[i];
        // A high surrogate followed by another unit is merged with it: 0xD83D then 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the very end is kept as it
        // is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        out.push_back(c);
    }
    return out;
}

// Lays a line of text centred on (x, y) (the centre of its inked box).
bool DrawText(CPictureCanvas& canvas, const std::string& facePath, uint32_t size, const std::string& text,
              float x, float y, float spacing, SColor4 color, std::string* error)
{
    SGlyphRun run;
    // Failing to start FreeType, open the face file or select the pixel size all fail the layer
    // with the same message.
    if (FT_Init_FreeType(&run.library) || FT_New_Face(run.library, facePath.c_str(), 0, &run.face) ||
        FT_Set_Pixel_Sizes(run.face, 0, size))
    {
        *error = "cannot open the face " + facePath;
        return false;
    }
    // Two passes: measure the inked box, then draw around its centre.
    float pen = 0.0f;
    // The edges start inverted so that the first inked glyph sets all four; if no glyph inks, left
    // stays above right.
    int32_t top = 1 << 30, bottom = -(1 << 30), left = 1 << 30, right = -(1 << 30);
    for (int pass = 0; pass < 2; ++pass)
    {
        // On the second pass the offset moves the measured box centre onto (x, y): a box from left
        // 0 to right 100 placed at x = 200 is shifted by 150.
        float offsetX = pass ? x - (left + right) * 0.5f : 0.0f;
        float offsetY = pass ? y - (top + bottom) * 0.5f : 0.0f;
        pen = 0.0f;
        for (char32_t c : DecodeText(text))
        {
            if (FT_Load_Char(run.face, c, FT_LOAD_RENDER)) continue;
            FT_GlyphSlot slot = run.face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            // The pen starts on a baseline at y 0, and the bitmap top lies bitmap_top pixels above
            // it, which is negative in this y-down space.
            int32_t gx = static_cast<int32_t>(pen) + slot->bitmap_left;
            int32_t gy = -slot->bitmap_top;
            // Only glyphs with inked columns widen the box, so a space advances the pen without
            // moving any edge.
            if (pass == 0 && bitmap.width > 0)
            {
                left = std::min(left, gx), right = std::max(right, gx + int32_t(bitmap.width));
                top = std::min(top, gy), bottom = std::max(bottom, gy + int32_t(bitmap.rows));
            }
            // Only 8-bit grey bitmaps are blitted; glyphs in other pixel modes still advance the
            // pen but leave no ink.
            if (pass == 1 && bitmap.buffer && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                canvas.Coverage(gx + static_cast<int32_t>(offsetX), gy + static_cast<int32_t>(offsetY),
                                bitmap.width, bitmap.rows, bitmap.buffer, bitmap.pitch, color);
            // The advance is in 26.6 fixed point (1/64 pixel), so 640 means 10 pixels; SPACING is
            // added after every character, the last one included.
            pen += static_cast<float>(slot->advance.x) / 64.0f + spacing;
        }
        // When the measuring pass found no ink there is nothing to centre, so the text is skipped
        // and the layer still succeeds.
        if (left > right) return true; // nothing inked
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A colour as a block of components or as "#RRGGBB" / "#RRGGBBAA" text (the
// form painters copy from their colour pickers).
bool ReadColor(CRecipeReader& r, const char* key, SColor4* color)
{
    // When Has reports no plain value under key, the colour is read as an R G B A block in 0..1.
    // The array is seeded from the current colour, which gives the caller's default as the
    // starting point.
    if (!r.Has(key))
    {
        float values[4] = {color->r, color->g, color->b, color->a};
        if (!r.Components(key, {"R", "G", "B", "A"}, 0.0, 1.0, values)) return false;
        *color = SColor4{values[0], values[1], values[2], values[3]};
        return true;
    }
    std::string text;
    if (!r.Text(key, &text, false)) return false;
    float channels[4] = {0, 0, 0, 1};
    // Only # followed by six or eight characters is accepted; (size - 1) / 2 gives 3 or 4
    // channels, and with three channels the alpha keeps its 1.
    bool good = (text.size() == 7 || text.size() == 9) && text[0] == '#';
    for (size_t i = 0; good && i < (text.size() - 1) / 2; ++i)
    {
        const int high = HexDigit(text[1 + 2 * i]), low = HexDigit(text[2 + 2 * i]);
        good = high >= 0 && low >= 0;
        // Two hex digits per channel are scaled to 0..1: "80" is 128 / 255, about 0.502.
        channels[i] = float(high * 16 + low) / 255.0f;
    }
    if (!good) return r.Fail(std::string(key) + ": \"#RRGGBB\", \"#RRGGBBAA\" or { *R *G *B *A }, not \"" + text + "\"");
    *color = SColor4{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// How design units map to pixels.
struct SUnits
{
    // Pixels per design unit on each axis; 1 means the recipe is written in pixels.
    float x = 1.0f, y = 1.0f;
};

// Parses whitespace-separated "x,y" pairs, scales them into pixels and appends them. A pair that
// fails to parse, lacks its comma or is not finite rejects the whole list, and so does a list of
// fewer than three points.
bool ReadPoints(const std::string& text, SUnits units, std::vector<SPoint2>* points)
{
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
    {
        SPoint2 p;
        char comma = 0;
        std::istringstream item(pair);
        if (!(item >> p.x >> comma >> p.y) || comma != ',' || !std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        points->push_back(SPoint2{p.x * units.x, p.y * units.y});
    }
    return points->size() >= 3;
}

// Reads one layer, prefixing its errors with the layer's index, then paints it. Every key is read
// whatever the shape, so a key the shape ignores is still range-checked. RX, RY, COLOR_B and
// AMOUNT are read later because their defaults depend on values read first.
bool DrawLayer(CPictureCanvas& canvas, const CDefBlock& block, uint32_t index, SUnits units,
               const std::string& fontDir, std::string* error)
{
    CRecipeReader r(block, "LAYERS " + std::to_string(index) + ": ", error);
    std::string shape, points, face = "DejaVuSans-Bold.ttf", text;
    float x = 0, y = 0, radius = 0, width = 1, w = 0, h = 0, spacing = 0;
    float amplitude = 30, waves = 3, amount = 0;
    uint32_t size = 32, count = 100, seed = 1, puffs = 5;
    SColor4 color, colorB;
    const double big = 1e5;
    if (!r.Keys({"SHAPE", "X", "Y", "RADIUS", "RX", "RY", "WIDTH", "W", "H", "POINTS", "SIZE", "FACE", "TEXT",
                 "SPACING", "COUNT", "SEED", "PUFFS", "AMPLITUDE", "WAVES", "AMOUNT", "COLOR", "COLOR_B"},
                {"COLOR", "COLOR_B"}) ||
        !r.Text("SHAPE", &shape, true) || !r.Number("X", -big, big, &x) || !r.Number("Y", -big, big, &y) ||
        !r.Number("RADIUS", 0, big, &radius) || !r.Number("WIDTH", 0, big, &width) ||
        !r.Number("W", 0, big, &w) || !r.Number("H", 0, big, &h) || !r.Text("POINTS", &points, false) ||
        !r.Whole("SIZE", 4, 512, &size) || !r.Text("FACE", &face, false) || !r.Text("TEXT", &text, false) ||
        !r.Number("SPACING", -big, big, &spacing) || !r.Whole("COUNT", 0, 10000, &count) ||
        !r.Unsigned("SEED", &seed) || !r.Whole("PUFFS", 1, 32, &puffs) ||
        !r.Number("AMPLITUDE", -big, big, &amplitude) || !r.Number("WAVES", 0.1, 64, &waves) ||
        !ReadColor(r, "COLOR", &color))
        return false;
    // An ellipse's radii default to RADIUS, so a disc may give RADIUS alone or RX and RY.
    float rx = radius, ry = radius;
    if (!r.Number("RX", 0, big, &rx) || !r.Number("RY", 0, big, &ry)) return false;
    // Without COLOR_B the gradient runs from COLOR to itself, which gives a flat fill.
    colorB = color;
    if (!ReadColor(r, "COLOR_B", &colorB)) return false;
    const float height = float(canvas.GetHeight());
    // To convert to pixels, horizontal lengths and RADIUS use units.x, while vertical ones and
    // AMPLITUDE use units.y: with HEIGHT 200 and UNITS_Y 10, Y 3 lands at pixel 60.
    x *= units.x, y *= units.y, w *= units.x, h *= units.y, width *= units.x, spacing *= units.x;
    radius *= units.x, rx *= units.x, ry *= units.y, amplitude *= units.y;
    // Dispatch on SHAPE. Sky without H spans from Y to the bottom edge, and stars without H fall
    // over the full height. Any name not matched here is refused at the end of the chain.
    if (shape == "disc") canvas.Ellipse({x, y}, rx, ry, color, colorB);
    else if (shape == "ring") canvas.Ring({x, y}, radius, width, color);
    else if (shape == "rect") canvas.Rect({x, y}, {x + w, y + h}, radius, color, colorB);
    else if (shape == "glow") canvas.Glow({x, y}, radius, color);
    else if (shape == "cloud") canvas.Cloud({x, y}, width, puffs, seed, color, colorB);
    else if (shape == "ridge") canvas.Ridge(y, amplitude, waves, seed, color, colorB);
    else if (shape == "sky") canvas.Sky(y, r.Has("H") ? y + h : height, color, colorB);
    else if (shape == "stars") canvas.Stars(count, seed, r.Has("H") ? h : height, color);
    else if (shape == "grain" || shape == "vignette")
    {
        // The default depends on the shape (0.05 for grain, 0.4 for vignette), so AMOUNT can only
        // be read once the shape is known.
        amount = shape == "grain" ? 0.05f : 0.4f;
        if (!r.Number("AMOUNT", 0, 1, &amount)) return false;
        if (shape == "grain") canvas.Grain(amount, seed);
        else canvas.Vignette(amount);
    }
    else if (shape == "polygon")
    {
        std::vector<SPoint2> list;
        // POINTS holds design-unit pairs, so ReadPoints scales them with the same units as the
        // other coordinates.
        if (!ReadPoints(points, units, &list)) return r.Fail("POINTS: three or more \"x,y\" pairs");
        canvas.Polygons({list}, color, colorB);
    }
    else if (shape == "text")
    {
        // The face must name a file directly inside the font folder, so any slash is refused.
        if (face.find('/') != std::string::npos) return r.Fail("FACE: a file name inside the font folder");
        // SIZE is scaled by the vertical unit and rounded, to at least 1 pixel: SIZE 32 at 0.5
        // pixels per unit gives 16.
        const uint32_t pixels = std::max<uint32_t>(1, uint32_t(std::lround(float(size) * units.y)));
        // A text layer returns DrawText's own result, which fills error when the face cannot be
        // opened.
        return DrawText(canvas, fontDir + "/" + face, pixels, text, x, y, spacing, color, error);
    }
    else
        return r.Fail("SHAPE: disc, ring, rect, polygon, glow, cloud, ridge, sky, stars, grain, vignette or "
                      "text, not \"" + shape + "\"");
    return true;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The length check comes first so that a suffix longer than text yields false instead of an
    // out-of-range compare.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Top row first, RGBA or RGB.
SImage ToImage(const CPictureCanvas& canvas, bool alpha)
{
    // The canvas supplies RGBA bytes, four per pixel, top row first.
    SImage image{canvas.GetWidth(), canvas.GetHeight(), alpha ? 4u : 3u, canvas.GetRGBA()};
    if (!alpha)
    {
        const size_t pixels = size_t(image.width) * image.height;
        // Compacts the pixels in place from the front. Pixel i moves from byte 4i to byte 3i,
        // which never overwrites bytes still to be read, and memmove handles the overlap of the
        // first pixels; pixel 2 moves from bytes 8..10 to 6..8.
        for (size_t i = 0; i < pixels; ++i)
            std::memmove(&image.pixels[i * 3], &image.pixels[i * 4], 3);
        image.pixels.resize(pixels * 3);
    }
    return image;
}

int RunPicture(int argc, char** argv)
{
    std::vector<std::string> positional;
    std::string fontDir = "/usr/share/fonts/truetype/dejavu", preview;
    // Options may appear anywhere, and a help flag anywhere prints the usage and succeeds.
    for (int i = 1; i < argc; ++i)
    {
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // --font-dir and --png take the next argument; as the last argument they fall through as
        // positional, which then fails the count check.
        if (!std::strcmp(argv[i], "--font-dir") && i + 1 < argc) fontDir = argv[++i];
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) preview = argv[++i];
        else positional.push_back(argv[i]);
    }
    if (positional.size() != 2)
        return ToolError(std::string("picture: expected RECIPE and OUT.tex or OUT.png\n") + kUsage);

    CDefBlock recipe;
    if (!ReadRecipeFile(positional[0], recipe)) return 1;
    std::string error;
    CRecipeReader r(recipe, "", &error);
    uint32_t width = 0, height = 0;
    bool alpha = true;
    SColor4 background{0, 0, 0, 0};
    float unitsX = 0, unitsY = 0;
    if (!r.Keys({"WIDTH", "HEIGHT", "ALPHA", "UNITS_X", "UNITS_Y", "BACKGROUND"}, {"BACKGROUND", "LAYERS"}) ||
        !r.Whole("WIDTH", 1, kMaxSide, &width, true) || !r.Whole("HEIGHT", 1, kMaxSide, &height, true) ||
        !r.Flag("ALPHA", &alpha) || !ReadColor(r, "BACKGROUND", &background) ||
        !r.Number("UNITS_X", 1e-3, 1e5, &unitsX) || !r.Number("UNITS_Y", 1e-3, 1e5, &unitsY))
        return ToolError("picture: " + positional[0] + ": " + error);
    SUnits units;
    // UNITS_X and UNITS_Y stay 0 when absent, which keeps one pixel per unit. Otherwise the design
    // space is stretched over the canvas: WIDTH 512 with UNITS_X 100 gives 5.12 pixels per unit.
    if (unitsX > 0) units.x = float(width) / unitsX;
    if (unitsY > 0) units.y = float(height) / unitsY;
    CPictureCanvas canvas(width, height, background);
    CDefBlock layers = recipe.GetChild("LAYERS");
    // Without a LAYERS block the picture is just the background. The first failing layer stops the
    // run, and nothing is written.
    for (uint32_t i = 0; layers.IsValid() && i < layers.GetChildCount(); ++i)
        if (!DrawLayer(canvas, layers.GetChildAt(i), i, units, fontDir, &error))
            return ToolError("picture: " + positional[0] + ": " + error);

    std::vector<uint8_t> bytes;
    // The output kind follows the name: .png gives a PNG image, and any other name a .tex texture.
    if (EndsWith(positional[1], ".png")) bytes = EncodePng(ToImage(canvas, alpha));
    else
    {
        STexLayout layout;
        // The texture format code is chosen by ALPHA, and GetTexPixels is asked for the matching
        // form.
        layout.format = alpha ? 6 : 5;
        layout.width = width;
        layout.height = height;
        layout.wrap = 0; // pictures never repeat
        std::vector<uint8_t> pixels = canvas.GetTexPixels(alpha);
        bytes = BuildTex(layout, pixels.data(), pixels.size());
    }
    // An empty encoding counts as a write failure.
    if (bytes.empty() || !WriteHostFile(positional[1], bytes))
        return ToolError("picture: cannot write " + positional[1]);
    if (!preview.empty())
    {
        // The preview is always RGBA, whatever ALPHA says.
        SImage image{width, height, 4, canvas.GetRGBA()};
        if (!WriteHostFile(preview, EncodePng(image))) return ToolError("picture: cannot write " + preview);
    }
    return 0;
}
} // namespace

HALCYRA_TOOL_COMMAND("picture", "paint pictures (logos, splash screens, cursor, cinematic stills) from recipes",
                     RunPicture);
