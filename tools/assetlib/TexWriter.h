#pragma once
// Writes `.tex` texture files: the 32-byte resource header of the texture type,
// then the body (format, width, height, flags, wrap, minification and
// magnification filters, two reserved words, the pixel data size, the pixel
// bytes), zero-padded to a multiple of 32. The options also make the damaged
// variants the game must refuse, for tests and fuzz seeds.

#include <cstddef>
#include <cstdint>
#include <vector>

struct STexLayout
{
    uint32_t format = 6; // engine pixel format code (6 = RGBA)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0; // bit 0: build mipmaps
    uint32_t wrap = 1;  // 0 clamp, 1 repeat, 2 mirrored repeat
    uint32_t minFilter = 1;
    uint32_t magFilter = 1;
    // When set, written as the pixel data size instead of the true byte count.
    bool overrideDataSize = false;
    uint32_t dataSize = 0;
};

// The whole file. Pixel rows go first row at t = 0 (the bottom of the picture).
std::vector<uint8_t> BuildTex(const STexLayout& layout, const void* pixels, size_t byteCount);
