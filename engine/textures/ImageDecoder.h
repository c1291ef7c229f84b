#pragma once
// Decoding of loose texture images into engine pixels. The bytes are offered
// to the readers in a fixed order (TGA, then PNG, then BMP; JPEG data is not
// accepted); the first that accepts them wins, whatever the file's extension
// says. Pixels come out as stored by the image, rows bottom first (the first
// row is texture coordinate t = 0), with the engine format code of the
// layout: luminance 2, RGB 5, RGBA 6, BGR 7, BGRA 8 (ImageReaders.h lists
// which stored layouts give which).
//
// Every input is untrusted (textures come with mods): a damaged image is a
// failed decode, never a crash.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
struct SDecodedImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t format = 0; // engine pixel format code, 0 when unusable
    std::vector<uint8_t> pixels;
};

bool DecodeImage(const uint8_t* data, size_t size, SDecodedImage& out);
} // namespace Engine
