// The GL-free halves of texture loading: the `.tex` body parser, the settings
// file and our image readers, the latter checked against the image library on
// valid files (same size, format and pixels) and on the damage it mishandles.

#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"
#include "engine/textures/ImageDecoder.h"
#include "engine/textures/TexBody.h"
#include "engine/textures/TextureSettings.h"
#include "tests/engine/ImageLibraryDecoder.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/TexWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Engine;

namespace
{
ETexBodyResult Parse(const std::vector<uint8_t>& file, STexBody& body)
{
    CStreamInMem stream;
    if (file.size() <= kResourceHeaderSize ||
        !stream.Attach(file.data() + kResourceHeaderSize, uint32_t(file.size() - kResourceHeaderSize)))
        return TEX_BODY_TRUNCATED;
    return ParseTexBody(stream, body);
}
} // namespace

TEST(TexBody, AcceptsWhatTheWriterWritesAndRefusesShortData)
{
    std::vector<uint8_t> pixels(6 * 3 * 3, 9);
    const struct
    {
        uint32_t format, width, height, dataSize;
        bool overrideSize;
        ETexBodyResult expected;
    } cases[] = {
        {5, 6, 3, 0, false, TEX_BODY_OK},
        {2, 6, 3, 0, false, TEX_BODY_OK}, // fewer bits than given: fine
        {6, 6, 3, 0, false, TEX_BODY_DATA_TOO_SMALL},
        {5, 6, 3, 53, true, TEX_BODY_DATA_TOO_SMALL},
        {5, 6, 3, 1000, true, TEX_BODY_DATA_PAST_END},
        {5, 6, 3, 0xFFFFFFFF, true, TEX_BODY_DATA_PAST_END},
        {5, 0, 3, 0, false, TEX_BODY_EMPTY_IMAGE},
        {5, 65536, 65536, 0, false, TEX_BODY_TOO_LARGE},
        {1, 12, 9, 0, false, TEX_BODY_OK}, // 4 bits: the upload refuses it, not the parser
    };
    for (const auto& c : cases)
    {
        STexLayout layout;
        layout.format = c.format;
        layout.width = c.width;
        layout.height = c.height;
        layout.flags = 1;
        layout.wrap = 2;
        layout.minFilter = 3;
        layout.magFilter = 0;
        layout.overrideDataSize = c.overrideSize;
        layout.dataSize = c.dataSize;
        STexBody body;
        std::vector<uint8_t> file = BuildTex(layout, pixels.data(), pixels.size());
        EXPECT_EQ(Parse(file, body), c.expected) << c.format << " " << c.width << "x" << c.height;
        if (c.expected == TEX_BODY_OK)
        {
            EXPECT_EQ(body.pixels, file.data() + kResourceHeaderSize + 40);
            EXPECT_EQ(body.wrap, 2u);
            EXPECT_EQ(body.minFilter, 3u);
            EXPECT_EQ(body.magFilter, 0u);
            EXPECT_EQ(body.flags, 1u);
        }
    }
    std::vector<uint8_t> cut(BuildTex(STexLayout(), nullptr, 0));
    cut.resize(kResourceHeaderSize + 20);
    STexBody body;
    EXPECT_EQ(Parse(cut, body), TEX_BODY_TRUNCATED);
}

TEST(TextureSettings, ReadsBothKeysAndDefaultsOtherwise)
{
    const struct
    {
        std::string text;
        uint32_t flags, wrap;
    } cases[] = {
        {"*GENERATE_MIPMAPS 0\n*CLAMP 1\n", 0, 0},
        {"*GENERATE_MIPMAPS 0\r\n*CLAMP 1", 0, 0},
        {"*CLAMP -3\n", 1, 0},
        {"", 1, 1},
        {"*OTHER { *CLAMP 1 }", 1, 1}, // only top-level keys count
        {"*CLAMP 1 *CLAMP 0", 1, 0},   // the first definition wins
        {std::string("*CLAMP\0 1", 9), 1, 1},
    };
    for (const auto& c : cases)
    {
        STextureSettings s = ParseTextureSettings(c.text.data(), c.text.size());
        EXPECT_EQ(s.flags, c.flags) << c.text;
        EXPECT_EQ(s.wrap, c.wrap) << c.text;
    }
}

TEST(ImageReaders, AgreeWithTheImageLibraryOnValidFiles)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (uint32_t channels : {1u, 3u, 4u})
    {
        SImage image = MakeTestImage(9, 7, channels, channels);
        std::string tag = std::to_string(channels);
        files.push_back({"tga " + tag, EncodeTga(image)});
        files.push_back({"rle tga " + tag, EncodeTga(image, {true, false})});
        files.push_back({"top-down rle tga " + tag, EncodeTga(image, {true, true})});
        for (int filter = 0; filter <= 4; ++filter)
            files.push_back({"png " + tag + " filter " + std::to_string(filter), EncodePng(image, filter)});
        files.push_back({"interlaced png " + tag, EncodePng(image, 4, true)});
        files.push_back({"bmp " + tag, EncodeBmp(image)});
        files.push_back({"top-down bmp " + tag, EncodeBmp(image, true)});
    }
    // Sides below 8 leave some interlace passes empty.
    files.push_back({"interlaced 3x2", EncodePng(MakeTestImage(3, 2, 4), 1, true)});
    files.push_back({"interlaced 1x1", EncodePng(MakeTestImage(1, 1, 3), 0, true)});
    SImage flat = MakeTestImage(130, 3, 4);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 7); // long runs
    files.push_back({"long runs", EncodeTga(flat, {true, false})});
    for (const auto& [what, bytes] : files)
    {
        SDecodedImage ours, library;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), ours)) << what;
        ASSERT_TRUE(DecodeImageWithLibrary(bytes.data(), bytes.size(), library)) << what;
        EXPECT_EQ(ours.width, library.width) << what;
        EXPECT_EQ(ours.height, library.height) << what;
        EXPECT_EQ(ours.format, library.format) << what;
        EXPECT_EQ(ours.bitsPerPixel, library.bitsPerPixel) << what;
        EXPECT_TRUE(ours.pixels == library.pixels) << what;
    }
}

TEST(ImageReaders, RefuseDamageWithoutReadingOutside)
{
    std::vector<uint8_t> tga = EncodeTga(MakeTestImage(8, 8, 3), {true, false});
    std::vector<uint8_t> bmp = EncodeBmp(MakeTestImage(8, 8, 3));
    std::vector<uint8_t> png = EncodePng(MakeTestImage(8, 8, 3), 4);
    auto with = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> patch)
    {
        std::copy(patch.begin(), patch.end(), bytes.begin() + long(at));
        return bytes;
    };
    auto cut = [](const std::vector<uint8_t>& bytes, size_t size)
    { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)); };
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"tga cut inside a packet", cut(tga, tga.size() - 5)},
        {"tga colour map", with(tga, 1, {1, 9})},
        {"tga 64k x 64k of runs", with(tga, 12, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"tga 7 bits", with(tga, 16, {7})},
        {"bmp data offset outside", with(bmp, 10, {0x36, 0, 0, 0x8A})},
        {"bmp short data", cut(bmp, bmp.size() - 3)},
        {"bmp negative huge height", with(bmp, 22, {0x04, 0xFF, 0xFF, 0xF7})},
        {"bmp palette", with(bmp, 28, {8, 0})},
        {"bmp compressed", with(bmp, 30, {1, 0, 0, 0})},
        {"bmp header size", with(bmp, 14, {0xFF, 0xFF, 0, 0})},
        {"png chunk longer than file", with(png, 33, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"png without end", cut(png, png.size() - 12)},
        {"png 16-bit", with(png, 24, {16})},
        {"png palette", with(png, 25, {3})},
        {"png huge", with(png, 16, {0, 1, 0, 0})},
    };
    for (const auto& [what, bytes] : cases)
    {
        SDecodedImage image;
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), image)) << what;
    }
}

namespace
{
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(data.size() >> shift));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // Over type and data in one piece: crc32 with a null buffer returns its seed.
    uLong crc = crc32(0L, out.data() + 4, uInt(out.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(crc >> shift));
    return out;
}

// A PNG of one IHDR, the extra chunks, and the given filtered rows.
std::vector<uint8_t> HandMadePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                 const std::vector<uint8_t>& rows, const std::vector<uint8_t>& extra = {})
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header = {uint8_t(width >> 24),
                                   uint8_t(width >> 16),
                                   uint8_t(width >> 8),
                                   uint8_t(width),
                                   uint8_t(height >> 24),
                                   uint8_t(height >> 16),
                                   uint8_t(height >> 8),
                                   uint8_t(height),
                                   depth,
                                   colorType,
                                   0,
                                   0,
                                   0};
    std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, rows.data(), uLong(rows.size()));
    packed.resize(packedSize);
    for (const auto& chunk : {Chunk("IHDR", header), extra, Chunk("IDAT", packed), Chunk("IEND", {})})
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}
} // namespace

TEST(ImageReaders, ExpandNarrowGreyAndTransparentColour)
{
    // 1, 2 and 4-bit grey widen to 0..255 as the image library widens them.
    const struct
    {
        uint8_t depth;
        std::vector<uint8_t> rows; // filter byte, then the packed samples of each row
    } greys[] = {
        {1, {0, 0b10110000, 0, 0b01000000}},
        {2, {0, 0b00011011, 0, 0b11100100}},
        {4, {0, 0x0F, 0x70, 1, 0x35, 0x10}},
    };
    for (const auto& g : greys)
    {
        std::vector<uint8_t> png = HandMadePng(g.depth == 4 ? 3 : 4, 2, g.depth, 0, g.rows);
        SDecodedImage ours, library;
        ASSERT_TRUE(DecodeImage(png.data(), png.size(), ours)) << int(g.depth);
        ASSERT_TRUE(DecodeImageWithLibrary(png.data(), png.size(), library)) << int(g.depth);
        EXPECT_EQ(ours.format, 2u);
        EXPECT_EQ(ours.format, library.format);
        EXPECT_EQ(ours.pixels, library.pixels) << int(g.depth);
    }

    // RGB with a transparent colour becomes RGBA: that colour gets alpha 0.
    SImage rgb = MakeTestImage(3, 2, 3);
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < 2; ++y)
    {
        rows.push_back(0);
        rows.insert(rows.end(), rgb.pixels.begin() + y * 9, rgb.pixels.begin() + (y + 1) * 9);
    }
    std::vector<uint8_t> trns = Chunk("tRNS", {0, rgb.pixels[0], 0, rgb.pixels[1], 0, rgb.pixels[2]});
    std::vector<uint8_t> png = HandMadePng(3, 2, 8, 2, rows, trns);
    SDecodedImage ours, library;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), ours));
    ASSERT_TRUE(DecodeImageWithLibrary(png.data(), png.size(), library));
    EXPECT_EQ(ours.format, 6u);
    EXPECT_EQ(ours.format, library.format);
    EXPECT_TRUE(ours.pixels == library.pixels);
    // The top-left pixel comes last-row-first: transparent; its neighbour is not.
    EXPECT_EQ(ours.pixels[(1 * 3 + 0) * 4 + 3], 0);
    EXPECT_EQ(ours.pixels[(1 * 3 + 1) * 4 + 3], 255);

    // Grey with a transparent level would need grey with alpha: refused, like palettes.
    std::vector<uint8_t> greyKey =
        HandMadePng(4, 2, 8, 0, std::vector<uint8_t>(10, 0), Chunk("tRNS", {0, 0}));
    EXPECT_FALSE(DecodeImage(greyKey.data(), greyKey.size(), ours));
}
