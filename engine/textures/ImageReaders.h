#pragma once
// The readers of the loose image formats, written for hostile input: every
// size, count and offset is checked against the bytes present before anything
// is allocated or read, and decoded images are capped at kMaxImageBytes. They
// produce what the texture upload takes (see ImageDecoder.h): rows bottom
// first, formats as follows.
//
//   TGA   true colour 15/16 bits -> BGR (7), 24 -> BGR (7), 32 -> BGRA (8);
//         grey 8 -> luminance (2); uncompressed or run-length encoded
//   BMP   1/4/8-bit palette, 16 bits (5-5-5 or channel masks), 24 bits and
//         32 bits (8-8-8 or channel masks) -> BGR (7), or BGRA (8) when the
//         masks give an alpha channel
//   PNG   (libpng) any colour type and depth: grey -> luminance (2), grey with
//         alpha or a transparent level -> luminance + alpha (14), colour and
//         palettes -> RGB (5), with alpha or a transparent colour -> RGBA (6);
//         16-bit channels are rounded to 8 bits
//   JPEG  (libjpeg) baseline or progressive: grey -> luminance (2), colour ->
//         RGB (5)
//
// Narrow channels are widened by bit replication, so the largest stored
// value is always 255.
//
// Each reader tells whether the bytes are its format at all; a file of its
// format that it refuses gets a reason a modder can act on.

#include "engine/textures/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Engine
{
constexpr size_t kMaxImageBytes = size_t(64) << 20;
constexpr uint32_t kMaxImageSide = 16384;

enum EImageRead
{
    IMAGE_READ_NOT_MINE, // not this format: the next reader tries
    IMAGE_READ_OK,
    IMAGE_READ_REFUSED // this format, but refused; the reason says why
};

EImageRead ReadTga(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why);
EImageRead ReadJpeg(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why);
EImageRead ReadPng(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why);
EImageRead ReadBmp(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why);

// Allocation guard shared by the readers.
inline bool ImageSizeAllowed(uint32_t width, uint32_t height, uint32_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           uint64_t(width) * height * bytesPerPixel <= kMaxImageBytes;
}

// The reason for a size ImageSizeAllowed refuses, with the limits.
std::string ImageSizeReason(uint32_t width, uint32_t height);
std::string DamagedAt(size_t offset, const char* what);

// Widens a `bits`-wide channel value to 8 bits: narrower values by repeating
// their bits (so all ones stays all ones), wider ones by keeping the top bits.
inline uint8_t WidenChannel(uint32_t value, uint32_t bits)
{
    if (bits == 0) return 255;
    if (bits >= 8) return uint8_t(value >> (bits - 8));
    uint32_t wide = 0, filled = 0;
    while (filled < 8)
    {
        wide = (wide << bits) | value;
        filled += bits;
    }
    return uint8_t(wide >> (filled - 8));
}
} // namespace Engine
