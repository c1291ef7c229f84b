#pragma once
// Our own readers of the three loose image formats, written for hostile
// input: every size, count and offset is checked against the bytes present
// before anything is allocated or read, and decoded images are capped at
// kMaxImageBytes. They produce what the texture loader expects (see
// ImageDecoder.h): rows bottom first, formats as follows.
//
//   TGA  true colour 15/16 bits -> BGR (7), 24 -> BGR (7), 32 -> BGRA (8);
//        grey 8 -> luminance (2); uncompressed or run-length encoded
//   BMP  uncompressed 16 (5-5-5) and 24 bits -> BGR (7), 32 -> BGR (7, the
//        fourth byte dropped)
//   PNG  grey 1/2/4/8 -> luminance (2), RGB 8 -> RGB (5), RGB 8 with a
//        transparent colour -> RGBA (6), RGBA 8 -> RGBA (6); interlaced or not
//
// Colour-mapped images and the layouts the upload cannot take (grey with
// alpha, 16-bit channels) are refused.

#include "engine/textures/ImageDecoder.h"

#include <cstddef>
#include <cstdint>

namespace Engine
{
constexpr size_t kMaxImageBytes = size_t(64) << 20;
constexpr uint32_t kMaxImageSide = 16384;

bool ReadTga(const uint8_t* data, size_t size, SDecodedImage& out);
bool ReadBmp(const uint8_t* data, size_t size, SDecodedImage& out);
bool ReadPng(const uint8_t* data, size_t size, SDecodedImage& out);

// Allocation guard shared by the readers.
inline bool ImageSizeAllowed(uint32_t width, uint32_t height, uint32_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           uint64_t(width) * height * bytesPerPixel <= kMaxImageBytes;
}
} // namespace Engine
