// Seeds for the texture fuzzers: `.tex` bodies, settings files and small
// TGA, BMP, PNG and JPEG images, all made by our own writers.

#include "core/filesystem/ResourceHeader.h"
#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/ByteWriter.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/TexWriter.h"

namespace
{
// Writes the seeds for three texture targets. tex_fuzz gets `.tex` bodies in six pixel formats
// plus a mipmapped one. texdef_fuzz gets small settings texts. image_fuzz gets BMP, TGA, PNG and
// JPEG files. TexBody builds a whole `.tex` with BuildTex and drops the first kResourceHeaderSize
// bytes, so each seed starts where the body parser reads. SmallBmp assembles 2 x 2 BMP files by
// hand for the masked 16-bit and paletted 8-bit cases.
std::vector<uint8_t> TexBody(const STexLayout& layout, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> file = BuildTex(layout, pixels.data(), pixels.size());
    return std::vector<uint8_t>(file.begin() + kResourceHeaderSize, file.end());
}

void WriteTexSeeds(CSeedWriter& out)
{
    const struct
    {
        const char* name;
        uint32_t format, channels;
    } kinds[] = {{"rgba", 6, 4}, {"rgb", 5, 3}, {"bgra", 8, 4}, {"bgr", 7, 3}, {"l8", 2, 1}, {"la8", 14, 2}};
    for (const auto& kind : kinds)
    {
        SImage image = MakeTestImage(5, 3, kind.channels);
        STexLayout layout;
        layout.format = kind.format;
        layout.width = image.width;
        layout.height = image.height;
        out.Add(std::string(kind.name) + ".body", TexBody(layout, image.pixels));
    }
    STexLayout mip;
    mip.format = 6;
    mip.width = mip.height = 4;
    mip.flags = 1;
    mip.minFilter = 5;
    // 64 bytes is 4 x 4 pixels at 4 bytes each, matching the 4-channel format 6 used for "rgba"
    // above.
    out.Add("mipmapped.body", TexBody(mip, std::vector<uint8_t>(64, 0x80)));
}

void WriteDefSeeds(CSeedWriter& out)
{
    out.Add("both.def", std::string("*GENERATE_MIPMAPS 0\n*CLAMP 1\n"));
    out.Add("mipmaps-only.def", std::string("*GENERATE_MIPMAPS 1\n"));
    out.Add("nested.def", std::string("*CLAMP 1\n*OTHER { *CLAMP 0 *GENERATE_MIPMAPS 0 }\n"));
}

// A 2 x 2 BMP of the given depth and compression: BITMAPINFOHEADER, then
// masks or a palette (`table`), then the stored rows.
std::vector<uint8_t> SmallBmp(uint32_t bits, uint32_t compression, const std::vector<uint8_t>& table,
                              const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> out = {'B', 'M'};
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the table. A
    // 12-byte table gives 66.
    const uint32_t offset = 14 + 40 + uint32_t(table.size());
    // The file size field is the offset plus the row bytes, e.g. 66 + 8 = 74 for both seeds below.
    Put32(out, offset + uint32_t(rows.size()));
    // Both 16-bit reserved fields are written as a single zero word.
    Put32(out, 0);
    Put32(out, offset);
    // Info header size 40, width 2 and height 2. A positive height means the rows are stored
    // bottom-up.
    for (uint32_t v : {40u, 2u, 2u})
        Put32(out, v);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, compression);
    // The image size field holds the stored row bytes, padding included.
    Put32(out, uint32_t(rows.size()));
    // 2835 pixels per metre on both axes. The colour count is table bytes / 4 for depths of 8 or
    // less, so the 12-byte palette gives 3; other depths write 0.
    for (uint32_t v : {2835u, 2835u, bits <= 8 ? uint32_t(table.size() / 4) : 0u, 0u})
        Put32(out, v);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

void WriteImageSeeds(CSeedWriter& out)
{
    // 5-6-5 channel masks, and a palette of three colours.
    out.Add("masks565.bmp", SmallBmp(16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                                     {0xFF, 0xFF, 0x1F, 0x00, 0x00, 0xF8, 0xE0, 0x07}));
    // Each 2-pixel row holds two palette indices padded to four bytes, so two rows make 8 bytes.
    out.Add("palette8.bmp", SmallBmp(8, 0, {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0}, {0, 1, 0, 0, 2, 1, 0, 0}));
    // Every channel count from 1 to 4 goes through each encoder: plain and RLE TGA, bottom-up and
    // top-down BMP, and PNG.
    for (uint32_t channels = 1; channels <= 4; ++channels)
    {
        SImage image = MakeTestImage(7, 5, channels);
        std::string tag = std::to_string(channels) + "ch";
        out.Add("plain-" + tag + ".tga", EncodeTga(image));
        out.Add("rle-" + tag + ".tga", EncodeTga(image, {true, true}));
        out.Add(tag + ".bmp", EncodeBmp(image));
        out.Add("topdown-" + tag + ".bmp", EncodeBmp(image, true));
        out.Add(tag + ".png", EncodePng(image, int(channels) % 5));
    }
    out.Add("paeth.png", EncodePng(MakeTestImage(9, 9, 4), 4));
    out.Add("interlaced.png", EncodePng(MakeTestImage(11, 9, 3), 2, true));
    out.Add("baseline.jpg", EncodeJpeg(MakeTestImage(9, 7, 3), 80));
    out.Add("progressive.jpg", EncodeJpeg(MakeTestImage(9, 7, 3), 80, true));
    out.Add("grey.jpg", EncodeJpeg(MakeTestImage(17, 3, 1), 60));
}
} // namespace

HALCYRA_FUZZ_SEEDS("tex_fuzz", WriteTexSeeds);
HALCYRA_FUZZ_SEEDS("texdef_fuzz", WriteDefSeeds);
HALCYRA_FUZZ_SEEDS("image_fuzz", WriteImageSeeds);
