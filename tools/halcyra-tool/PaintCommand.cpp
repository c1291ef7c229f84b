// halcyra-tool paint: paints a picture from a vector recipe (see
// tools/assetlib/PicturePainter.h) into a .tex texture or a PNG image.

#include "core/defblock/DefBlock.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/PicturePainter.h"
#include "tools/assetlib/TexWriter.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>

namespace
{
// Reads a definition-block recipe, paints it into an RGB image and writes it in the format chosen
// by the output name. A name ending in .tex gets a texture built from the image with its rows
// reversed; any other name gets a PNG. Every failure goes through ToolError with exit status 1.
const char kUsage[] = "usage: halcyra-tool paint RECIPE OUT.tex|OUT.png\n"
                      "\n"
                      "Paints the layers of RECIPE (definition-block text: WIDTH, HEIGHT,\n"
                      "UNITS_X, UNITS_Y and a LAYERS block of sky, glow, disc, rect, poly,\n"
                      "ridge, stars, grain and vignette layers) into an RGB picture: a .tex\n"
                      "texture (linear, clamped) or, for any other name, a PNG image.\n";

// This is a case-sensitive suffix test, so OUT.TEX is written as PNG. A text shorter than the
// suffix never matches.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

int RunPaint(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // A help flag in any position has already been handled. Here argv[1] must be the recipe and
    // argv[2] the output.
    if (argc != 3) return ToolError(std::string("paint: expected RECIPE and OUT\n") + kUsage);
    const std::string recipePath = argv[1], outPath = argv[2];
    CDefBlock recipe;
    if (!ReadRecipeFile(recipePath, recipe)) return 1;
    SImage image;
    std::string error;
    if (!PaintPicture(recipe, &image, &error)) return ToolError("paint: '" + recipePath + "': " + error);
    std::vector<uint8_t> bytes;
    if (EndsWith(outPath, ".tex"))
    {
        // .tex rows start at the bottom of the picture.
        const size_t row = size_t(image.width) * 3;
        // Copies the rows in reverse at three bytes per pixel: with a height of 4, image row 0
        // lands in row 3 and row 3 in row 0.
        std::vector<uint8_t> flipped(image.pixels.size());
        for (uint32_t y = 0; y < image.height; ++y)
            std::memcpy(flipped.data() + size_t(image.height - 1 - y) * row, image.pixels.data() + size_t(y) * row,
                        row);
        STexLayout layout;
        layout.format = 5;
        layout.width = image.width;
        layout.height = image.height;
        layout.wrap = 0;
        bytes = BuildTex(layout, flipped.data(), flipped.size());
    }
    else
        bytes = EncodePng(image);
    // An empty buffer from either encoder is reported the same way as a failed write.
    if (bytes.empty() || !WriteHostFile(outPath, bytes)) return ToolError("paint: cannot write '" + outPath + "'");
    return 0;
}
} // namespace

HALCYRA_TOOL_COMMAND("paint", "paint a picture from a vector recipe into a .tex or PNG", RunPaint);
