// The GL-free halves of texture loading: the `.tex` body parser, the settings
// file and our image readers, the latter checked against the image library on
// valid files (same size, format and pixels) and on the damage it mishandles.

#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"
#include "engine/textures/ImageDecoder.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TexBody.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureSettings.h"
#include "tests/engine/ImageLibraryDecoder.h"
#include "tools/assetlib/ByteWriter.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/TexWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <random>

using namespace Engine;

namespace
{
// Skips the resource header and parses only the body after it; a file no longer than the header,
// or one the stream refuses to attach, counts as truncated.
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
    // 54 bytes of value 9, enough for 6 x 3 pixels of three bytes each.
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
            // The pixel pointer aims into the file buffer itself, 40 bytes past the resource
            // header, and the sampling fields round-trip unchanged.
            EXPECT_EQ(body.pixels, file.data() + kResourceHeaderSize + 40);
            EXPECT_EQ(body.wrap, 2u);
            EXPECT_EQ(body.minFilter, 3u);
            EXPECT_EQ(body.magFilter, 0u);
            EXPECT_EQ(body.flags, 1u);
        }
    }
    // The default layout's body cut to 20 bytes, shorter than its fixed fields, must read as
    // truncated.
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
    // Our decoder and the library must agree on every field and every byte. The pixel buffer must
    // also be exactly the size the upload will read.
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
        EXPECT_EQ(ours.pixels.size(), GetUploadReadSize(ours.format, ours.width, ours.height)) << what;
    }
}

TEST(TextureUpload, ReadSizeFollowsTheGLLayoutAndRefusesUnmappedFormats)
{
    // Depth formats go up as one unsigned byte per pixel, whatever their bits.
    for (uint32_t format = 0; format < PIXEL_FORMAT_COUNT + 2; ++format)
    {
        uint64_t size = GetUploadReadSize(format, 5, 3);
        if (!IsPixelFormatSupported(format))
            EXPECT_EQ(size, 0u) << format;
        else if (IsDepthPixelFormat(format))
            EXPECT_EQ(size, 15u) << format;
        else
            EXPECT_EQ(size, GetPixelDataSize(format, 5, 3)) << format;
    }
    // 65536 * 65536 * 4 bytes is 2^34, which only fits in 64 bits.
    EXPECT_EQ(GetUploadReadSize(PIXEL_FORMAT_RGBA8, 65536, 65536), uint64_t(1) << 34) << "no 32-bit overflow";
}

TEST(ImageReaders, RefuseDamageWithoutReadingOutside)
{
    std::vector<uint8_t> tga = EncodeTga(MakeTestImage(8, 8, 3), {true, false});
    std::vector<uint8_t> bmp = EncodeBmp(MakeTestImage(8, 8, 3));
    std::vector<uint8_t> png = EncodePng(MakeTestImage(8, 8, 3), 4);
    // with copies patch over a copy of the file starting at offset at; cut keeps the first size
    // bytes.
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
        // Each damaged file must be refused; a read outside the buffer would show up under a
        // memory checker before this check.
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), image)) << what;
    }
}

namespace
{
// Big-endian length, then the four-byte type, then the data, then a big-endian CRC.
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
    // The fixed eight-byte PNG signature.
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR data is 13 bytes: width and height big-endian, then depth and colour type, and zeros
    // for compression, filter and interlace.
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
    // Deflates the filtered rows with zlib into a buffer of compressBound size, then trims it to
    // the bytes actually written.
    std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, rows.data(), uLong(rows.size()));
    packed.resize(packedSize);
    // The extra bytes are already whole chunks and go between IHDR and IDAT. An empty extra adds
    // nothing.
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
        // Format 2 is one-channel grey, the same format the colour-type test maps one output
        // channel to.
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
        // Each row is a filter byte of 0 followed by three pixels of 3 bytes.
        rows.insert(rows.end(), rgb.pixels.begin() + y * 9, rgb.pixels.begin() + (y + 1) * 9);
    }
    // The RGB tRNS is three 16-bit samples, high byte 0, equal to the first pixel, so only that
    // colour turns transparent.
    std::vector<uint8_t> trns = Chunk("tRNS", {0, rgb.pixels[0], 0, rgb.pixels[1], 0, rgb.pixels[2]});
    std::vector<uint8_t> png = HandMadePng(3, 2, 8, 2, rows, trns);
    SDecodedImage ours, library;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), ours));
    ASSERT_TRUE(DecodeImageWithLibrary(png.data(), png.size(), library));
    // Format 6 is the four-channel result, with alpha added.
    EXPECT_EQ(ours.format, 6u);
    EXPECT_EQ(ours.format, library.format);
    EXPECT_TRUE(ours.pixels == library.pixels);
    // The top-left pixel comes last-row-first: transparent; its neighbour is not.
    EXPECT_EQ(ours.pixels[(1 * 3 + 0) * 4 + 3], 0);
    EXPECT_EQ(ours.pixels[(1 * 3 + 1) * 4 + 3], 255);

    // Grey with a transparent level gives grey with alpha.
    std::vector<uint8_t> greyRows = {0, 0, 9, 0, 9, 0, 9, 9, 0, 0};
    std::vector<uint8_t> greyKey = HandMadePng(4, 2, 8, 0, greyRows, Chunk("tRNS", {0, 9}));
    ASSERT_TRUE(DecodeImage(greyKey.data(), greyKey.size(), ours));
    // Format 14 is the two-channel grey-with-alpha format.
    EXPECT_EQ(ours.format, 14u);
    // Bottom row first: 9 9 0 0 then 0 9 0 9, each as grey, alpha.
    EXPECT_EQ(ours.pixels, (std::vector<uint8_t>{9, 0, 9, 0, 0, 255, 0, 255, 0, 255, 9, 0, 0, 255, 9, 0}));
}

namespace
{
// Packs samples of `depth` bits into PNG rows (filter 0), most significant
// bits first; 16-bit samples big-endian.
std::vector<uint8_t> PackRows(const std::vector<uint32_t>& samples, uint32_t width, uint32_t height,
                              uint32_t perPixel, uint32_t depth)
{
    std::vector<uint8_t> rows;
    const size_t perRow = size_t(width) * perPixel;
    for (uint32_t y = 0; y < height; ++y)
    {
        rows.push_back(0);
        // Each row holds width * perPixel samples at depth bits, rounded up to whole bytes; 5
        // one-bit samples need 1 byte.
        std::vector<uint8_t> row((perRow * depth + 7) / 8, 0);
        for (size_t i = 0; i < perRow; ++i)
        {
            uint32_t v = samples[y * perRow + i];
            if (depth == 16)
                row[i * 2] = uint8_t(v >> 8), row[i * 2 + 1] = uint8_t(v);
            else
                row[i * depth / 8] |= uint8_t(v << (8 - depth - (i * depth) % 8));
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

// For example, a 4-bit 5 gives 5 * 255 / 15 = 85, and a 16-bit 65535 gives 255.
uint8_t Expected8(uint32_t v, uint32_t depth)
{
    // The nearest 8-bit value of the same fraction of full scale.
    return uint8_t(std::lround(double(v) * 255.0 / double((1u << depth) - 1)));
}
} // namespace

TEST(ImageReaders, PngOfEveryColourTypeAndDepthMatchesItsSamples)
{
    const struct
    {
        uint8_t colorType, depth;
        bool transparency;
    } cases[] = {
        {0, 1, false}, {0, 2, false},  {0, 4, false}, {0, 8, false},  {0, 16, false},
        {0, 8, true},  {0, 16, true},  {2, 8, false}, {2, 16, false}, {2, 8, true},
        {3, 1, false}, {3, 2, false},  {3, 4, false}, {3, 8, false},  {3, 4, true},
        {4, 8, false}, {4, 16, false}, {6, 8, false}, {6, 16, false},
    };
    const uint32_t width = 5, height = 3; // odd, so sub-byte rows end mid-byte
    // A fixed seed keeps the samples, palette and key the same on every run.
    std::mt19937 random(7);
    for (const auto& c : cases)
    {
        const std::string what = "type " + std::to_string(c.colorType) + " depth " + std::to_string(c.depth) +
                                 (c.transparency ? " tRNS" : "");
        // Colour type 2 (RGB) has 3 samples per pixel, 4 (grey, alpha) has 2, 6 (RGBA) has 4, and
        // grey and palette have 1.
        const uint32_t perPixel = c.colorType == 2 ? 3 : c.colorType == 4 ? 2 : c.colorType == 6 ? 4 : 1;
        const uint32_t maxSample = (1u << c.depth) - 1;
        std::vector<uint32_t> samples(size_t(width) * height * perPixel);
        for (uint32_t& s : samples)
            s = random() % (maxSample + 1);
        // Palette entries and their alpha (shorter than the palette: the rest are opaque).
        const uint32_t entries = maxSample + 1 < 16 ? maxSample + 1 : 16;
        if (c.colorType == 3)
            for (uint32_t& s : samples)
                s %= entries;
        std::vector<uint8_t> palette, paletteAlpha;
        for (uint32_t i = 0; i < entries * 3; ++i)
            palette.push_back(uint8_t(random()));
        // One alpha fewer than palette entries, so the last entry falls back to opaque 255 in the
        // expected pixels.
        for (uint32_t i = 0; i + 1 < entries; ++i)
            paletteAlpha.push_back(uint8_t(random()));
        std::vector<uint8_t> extra;
        // The transparent key is the first pixel. For grey, all three slots repeat samples[0], and
        // only the first is used.
        uint32_t key[3] = {samples[0], samples[perPixel > 1 ? 1 : 0], samples[perPixel > 2 ? 2 : 0]};
        if (c.colorType == 3) extra = Chunk("PLTE", palette);
        if (c.transparency)
        {
            std::vector<uint8_t> trns;
            if (c.colorType == 3)
                trns = paletteAlpha;
            else
                for (uint32_t k = 0; k < (c.colorType == 2 ? 3u : 1u); ++k)
                    trns.insert(trns.end(), {uint8_t(key[k] >> 8), uint8_t(key[k])});
            std::vector<uint8_t> chunk = Chunk("tRNS", trns);
            extra.insert(extra.end(), chunk.begin(), chunk.end());
        }
        std::vector<uint8_t> png = HandMadePng(width, height, c.depth, c.colorType,
                                               PackRows(samples, width, height, perPixel, c.depth), extra);

        // What every pixel must decode to, bottom row first.
        const bool alpha = c.colorType == 4 || c.colorType == 6 || c.transparency;
        const bool colour = c.colorType == 2 || c.colorType == 3 || c.colorType == 6;
        const uint32_t outChannels = (colour ? 3 : 1) + (alpha ? 1 : 0);
        std::vector<uint8_t> expected;
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t x = 0; x < width; ++x)
            {
                // Output row 0 is source row height - 1, since decoded rows come bottom first.
                const uint32_t* p = &samples[(size_t(height - 1 - row) * width + x) * perPixel];
                if (c.colorType == 3)
                {
                    expected.insert(expected.end(), &palette[p[0] * 3], &palette[p[0] * 3] + 3);
                    // Palette indices past the tRNS list are opaque.
                    if (alpha) expected.push_back(p[0] < paletteAlpha.size() ? paletteAlpha[p[0]] : 255);
                    continue;
                }
                const uint32_t colourSamples = colour ? 3 : 1;
                for (uint32_t k = 0; k < colourSamples; ++k)
                    expected.push_back(Expected8(p[k], c.depth));
                // 16-bit alpha is narrowed the same way as colour, to the nearest 8-bit level.
                if (c.colorType == 4 || c.colorType == 6)
                    expected.push_back(Expected8(p[colourSamples], c.depth));
                else if (c.transparency)
                {
                    bool isKey = true;
                    for (uint32_t k = 0; k < colourSamples; ++k)
                        isKey = isKey && p[k] == key[k];
                    // The key is matched on the raw samples before widening, and only a match on
                    // every channel gives alpha 0.
                    expected.push_back(isKey ? 0 : 255);
                }
            }
        SDecodedImage image;
        std::string why;
        ASSERT_TRUE(DecodeImage(png.data(), png.size(), image, &why)) << what << ": " << why;
        // Output format by channel count: 1 gives 2, 2 gives 14, 3 gives 5 and 4 gives 6; index 0
        // is never used.
        const uint32_t formats[5] = {0, 2, 14, 5, 6};
        EXPECT_EQ(image.format, formats[outChannels]) << what;
        // Every output is 8 bits per channel, so 16-bit input comes out narrowed.
        EXPECT_EQ(image.bitsPerPixel, outChannels * 8) << what;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        EXPECT_EQ(image.pixels, expected) << what;
    }
}

namespace
{
// A BMP as other painting programs write them: `headerSize` 40 with masks
// after it, or 108/124 with the masks inside; `pixels` are the stored rows
// (bottom first), already padded.
std::vector<uint8_t> HandMadeBmp(uint32_t headerSize, uint32_t width, uint32_t height, uint32_t bits,
                                 uint32_t compression, const std::vector<uint32_t>& masks,
                                 const std::vector<uint8_t>& palette, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> info;
    // The 40-byte info header: size, width, height, one plane, bits, compression, data size, two
    // resolutions, then the palette entry count and an important count of 0.
    Put32(info, headerSize);
    Put32(info, width);
    Put32(info, height);
    Put16(info, 1);
    Put16(info, bits);
    Put32(info, compression);
    Put32(info, uint32_t(pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, uint32_t(palette.size() / 4));
    Put32(info, 0);
    std::vector<uint8_t> after;
    for (uint32_t m : masks)
        Put32(headerSize > 40 ? info : after, m);
    // Zero-pads the header up to headerSize, for example from 56 written bytes to 108.
    info.resize(headerSize, 0);
    after.insert(after.end(), palette.begin(), palette.end());
    std::vector<uint8_t> out = {'B', 'M'};
    // Pixel data starts after the 14-byte file header, the info header, and any masks or palette
    // that follow it.
    const uint32_t offset = 14 + headerSize + uint32_t(after.size());
    Put32(out, offset + uint32_t(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), after.begin(), after.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}
} // namespace

TEST(ImageReaders, BmpMasksAndPalettesWidenExactly)
{
    // Two rows of three pixels; every stored value is listed with the B G R (A)
    // it must give, so that full-scale channels must come out 255.
    const struct
    {
        const char* what;
        uint32_t headerSize, bits, compression;
        std::vector<uint32_t> masks;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> rows; // stored, padded to 4 bytes
        std::vector<uint8_t> expected;
        uint32_t format;
    } cases[] = {
        {"16-bit 5-5-5",
         40,
         16,
         0,
         {},
         {},
         {0xFF, 0x7F, 0x00, 0x00, 0x1F, 0x00, 0, 0, 0x10, 0x42, 0xE0, 0x03, 0x00, 0x7C, 0, 0},
         {255, 255, 255, 0, 0, 0, 255, 0, 0, 132, 132, 132, 0, 255, 0, 0, 0, 255},
         7},
        {"16-bit 5-6-5 masks after the header",
         40,
         16,
         3,
         {0xF800, 0x07E0, 0x001F},
         {},
         {0xFF, 0xFF, 0x20, 0x00, 0x1F, 0x00, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x00, 0x00, 0, 0},
         {255, 255, 255, 0, 4, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0},
         7},
        {"32-bit masks with alpha in a 124-byte header",
         124,
         32,
         3,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
         {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         8},
        {"32-bit 10-10-10 masks in a 108-byte header without alpha",
         108,
         32,
         3,
         {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
         {},
         {0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0,    0,    0xFF, 0x03, 0, 0,
          0,    0xFC, 0x0F, 0,    0, 0, 0xF0, 0x3F, 0,    0,    0, 0},
         {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0},
         7},
        {"8-bit palette",
         40,
         8,
         0,
         {},
         {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0},
         {0, 1, 2, 0, 2, 2, 1, 0},
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 70, 80, 90, 70, 80, 90, 40, 50, 60},
         7},
        {"4-bit palette",
         40,
         4,
         0,
         {},
         {10, 20, 30, 0, 40, 50, 60, 0},
         {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0},
         {10, 20, 30, 40, 50, 60, 10, 20, 30, 40, 50, 60, 10, 20, 30, 40, 50, 60},
         7},
        {"1-bit palette",
         40,
         1,
         0,
         {},
         {0, 0, 0, 0, 255, 255, 255, 0},
         {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
         {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0},
         7},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bmp =
            HandMadeBmp(c.headerSize, 3, 2, c.bits, c.compression, c.masks, c.palette, c.rows);
        SDecodedImage image;
        std::string why;
        ASSERT_TRUE(DecodeImage(bmp.data(), bmp.size(), image, &why)) << c.what << ": " << why;
        EXPECT_EQ(image.format, c.format) << c.what;
        EXPECT_EQ(image.pixels, c.expected) << c.what;
    }
}

TEST(ImageReaders, SixteenBitTgaWidensExactly)
{
    // 3 x 1 pixels of x RRRRR GGGGG BBBBB: white, pure red, and 10 in each channel.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 16, 0};
    for (uint32_t v : {0x7FFFu, 0x7C00u, 0x294Au})
        Put16(tga, v);
    SDecodedImage image;
    std::string why;
    ASSERT_TRUE(DecodeImage(tga.data(), tga.size(), image, &why)) << why;
    EXPECT_EQ(image.format, 7u);
    // B G R per pixel; 10 of 31 widens to 82 (01010 -> 01010010).
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{255, 255, 255, 0, 0, 255, 82, 82, 82}));
}

namespace
{
// A smooth picture, which a high-quality JPEG keeps within a few levels.
SImage SmoothImage(uint32_t width, uint32_t height, uint32_t channels)
{
    SImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                image.pixels.push_back(uint8_t(30 + x * 2 + y * (2 + c * 2)));
    return image;
}
} // namespace

TEST(ImageReaders, JpegBaselineAndProgressiveDecodeWithinTolerance)
{
    // Quality 95 of a smooth picture: every sample within 12 levels of the
    // original and the mean within 2. Rows must come out bottom first.
    for (uint32_t channels : {1u, 3u})
        for (bool progressive : {false, true})
        {
            const std::string what = std::to_string(channels) + (progressive ? " progressive" : " baseline");
            // 37 x 21 fills no whole number of 8 x 8 blocks, so the partial edge blocks are
            // exercised too.
            SImage source = SmoothImage(37, 21, channels); // sides that are no multiple of a block
            std::vector<uint8_t> jpeg = EncodeJpeg(source, 95, progressive);
            SDecodedImage image;
            std::string why;
            ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), image, &why)) << what << ": " << why;
            EXPECT_EQ(image.format, channels == 1 ? 2u : 5u) << what;
            ASSERT_EQ(image.pixels.size(), source.pixels.size()) << what;
            const size_t row = size_t(source.width) * channels;
            int worst = 0;
            double total = 0;
            for (uint32_t y = 0; y < source.height; ++y)
                for (size_t i = 0; i < row; ++i)
                {
                    // Decoded row height - 1 - y is compared with source row y, because decoded
                    // rows come bottom first.
                    int d = std::abs(int(image.pixels[(source.height - 1 - y) * row + i]) -
                                     int(source.pixels[y * row + i]));
                    worst = std::max(worst, d);
                    total += d;
                }
            EXPECT_LE(worst, 12) << what;
            EXPECT_LE(total / double(source.pixels.size()), 2.0) << what;
            if (!progressive)
            {
                // The image library decodes baseline files: the very same pixels.
                SDecodedImage library;
                ASSERT_TRUE(DecodeImageWithLibrary(jpeg.data(), jpeg.size(), library)) << what;
                EXPECT_EQ(library.format, image.format) << what;
                EXPECT_TRUE(library.pixels == image.pixels) << what;
            }
        }
}

TEST(ImageReaders, RefusalsNameTheirReason)
{
    std::vector<uint8_t> png = EncodePng(MakeTestImage(8, 8, 3), 4);
    std::vector<uint8_t> jpeg = EncodeJpeg(SmoothImage(32, 32, 3), 90);
    std::vector<uint8_t> hugePng = png;
    // 20000 x 8 pixels: over the side limit (the checksum is fixed below).
    hugePng[16] = 0, hugePng[17] = 0, hugePng[18] = 0x4E, hugePng[19] = 0x20;
    // The CRC covers the IHDR type and its 13 data bytes, starting at byte 12, and is written back
    // big-endian at bytes 29 to 32.
    uLong crc = crc32(0L, hugePng.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        hugePng[29 + i] = uint8_t(crc >> (24 - 8 * i));
    std::vector<uint8_t> rleBmp = EncodeBmp(MakeTestImage(4, 4, 3));
    // Byte 30 is the BMP compression field.
    rleBmp[30] = 1; // RLE8
    std::vector<uint8_t> flippedPng = png;
    flippedPng[60] ^= 0x55; // inside the image data: its checksum fails
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> mentions;
    } cases[] = {
        {"png over the size limit", hugePng, {"too large", "20000 x 8", "16384"}},
        {"run-length bmp", rleBmp, {"unsupported variant", "BMP"}},
        {"png with a damaged chunk", flippedPng, {"damaged at byte"}},
        {"jpeg cut short",
         std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)),
         {"damaged at byte"}},
        {"text",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!'},
         {"not a TGA, JPEG, PNG or BMP image"}},
    };
    for (const auto& c : cases)
    {
        SDecodedImage image;
        std::string why;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), image, &why)) << c.what;
        // A refused decode leaves the pixel buffer empty, not partly filled.
        EXPECT_TRUE(image.pixels.empty()) << c.what;
        for (const std::string& word : c.mentions)
            EXPECT_NE(why.find(word), std::string::npos) << c.what << ": " << why;
    }
}
