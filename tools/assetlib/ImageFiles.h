#pragma once
// Writers of the loose image formats the game accepts beside `.tex` files
// (TGA, BMP, PNG, JPEG), used by the tool, the tests and the fuzz seeds.
// Images are 8 bits per channel, rows top first, channels interleaved: 1 =
// luminance, 2 = luminance + alpha, 3 = R G B, 4 = R G B A.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 4;
    std::vector<uint8_t> pixels; // width * height * channels bytes, top row first

    bool IsValid() const
    {
        return width > 0 && height > 0 && channels >= 1 && channels <= 4 &&
               pixels.size() == size_t(width) * height * channels;
    }
};

// PNG: grey, grey + alpha, RGB or RGBA at 8 bits, one IDAT chunk; filter
// selects the row filter used for every row (0 none .. 4 Paeth) and
// interlaced the Adam7 layout, so that tests can cover every decoding path.
// Empty when the image is invalid.
std::vector<uint8_t> EncodePng(const SImage& image, int filter = 0, bool interlaced = false);

struct STgaOptions
{
    bool rle = false;     // run-length encoded (image types 10 and 11)
    bool topDown = false; // descriptor bit 5: first stored row is the top one
};
// TGA: grey images as type 3/11 (8 bits), RGB as 24-bit and RGBA as 32-bit
// true colour in the format's B G R (A) order. Grey + alpha is stored as RGBA.
std::vector<uint8_t> EncodeTga(const SImage& image, const STgaOptions& options = {});

// BMP: BITMAPINFOHEADER, uncompressed, 24 bits (grey and RGB) or 32 bits
// (anything with alpha); bottom-up unless topDown (negative height).
std::vector<uint8_t> EncodeBmp(const SImage& image, bool topDown = false);

// JPEG through libjpeg: grey (1 channel) or colour (3), at quality 1 .. 100,
// baseline or progressive. Empty when the image has another channel count.
std::vector<uint8_t> EncodeJpeg(const SImage& image, int quality = 90, bool progressive = false);

// A deterministic pattern with distinct values across channels and rows.
SImage MakeTestImage(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed = 1);
