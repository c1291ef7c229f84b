#include "engine/textures/ImageReaders.h"

#include <cstring>

namespace Engine
{
namespace
{
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
} // namespace

bool ReadBmp(const uint8_t* data, size_t size, SDecodedImage& out)
{
    out = SDecodedImage();
    if (!data || size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t dataOffset = Read32(data + 10);
    const uint32_t headerSize = Read32(data + 14);
    if (headerSize < 40 || headerSize > size - 14) return false;
    const int32_t rawWidth = int32_t(Read32(data + 18)), rawHeight = int32_t(Read32(data + 22));
    const uint32_t planes = Read16(data + 26), bits = Read16(data + 28), compression = Read32(data + 30);
    // Only uncompressed direct colour: palettes would give colour indices,
    // which no texture takes.
    if (planes != 1 || compression != 0 || (bits != 16 && bits != 24 && bits != 32)) return false;
    if (rawWidth <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
    const bool topDown = rawHeight < 0;
    const uint32_t width = uint32_t(rawWidth), height = uint32_t(topDown ? -rawHeight : rawHeight);
    if (!ImageSizeAllowed(width, height, 3)) return false;
    const uint32_t in = bits / 8;
    const uint64_t stride = (uint64_t(width) * in + 3) & ~uint64_t(3);
    if (dataOffset > size || (size - dataOffset) / stride < height) return false;

    out.pixels.resize(size_t(width) * height * 3);
    for (uint32_t stored = 0; stored < height; ++stored)
    {
        const uint8_t* src = data + dataOffset + stored * stride;
        uint32_t y = topDown ? height - 1 - stored : stored;
        uint8_t* dst = out.pixels.data() + size_t(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x, src += in, dst += 3)
        {
            if (in == 2)
            {
                uint16_t v = Read16(src);
                dst[0] = uint8_t((v & 0x1F) << 3);
                dst[1] = uint8_t(((v >> 5) & 0x1F) << 3);
                dst[2] = uint8_t(((v >> 10) & 0x1F) << 3);
            }
            else
                std::memcpy(dst, src, 3);
        }
    }
    out.width = width;
    out.height = height;
    out.bitsPerPixel = 24;
    out.format = 7;
    return true;
}
} // namespace Engine
