#pragma once
// Decoding of loose texture images into engine pixels. The bytes are offered
// to the readers in a fixed order (TGA, then JPEG, then PNG, then BMP); the
// first that accepts them wins, whatever the file's extension says. Pixels
// come out rows bottom first (the first row is texture coordinate t = 0), in
// a format the upload takes: luminance 2, RGB 5, RGBA 6, BGR 7, BGRA 8,
// luminance + alpha 14 (ImageReaders.h lists which stored layouts give
// which). The game's loose textures and the tool share this one decoder.
//
// Every input is untrusted (textures come with mods): a damaged image is a
// failed decode, never a crash. A refusal says why in `why` (too large with
// the limits, an unsupported variant, or damaged at a byte offset).

#include <cstddef>
#include <cstdint>
#include <string>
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

bool DecodeImage(const uint8_t* data, size_t size, SDecodedImage& out, std::string* why = nullptr);
} // namespace Engine
