#include "engine/textures/ImageReaders.h"

#include <algorithm>
#include <cstring>

namespace Engine
{
namespace
{
uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// One stored pixel of `in` bytes as `out` bytes of BGR(A) or grey.
void ConvertPixel(const uint8_t* src, uint32_t in, uint8_t* dst)
{
    if (in == 2)
    {
        // x RRRRR GGGGG BBBBB, widened by bit replication (31 -> 255).
        uint16_t v = Read16(src);
        dst[0] = WidenChannel(v & 0x1F, 5);
        dst[1] = WidenChannel((v >> 5) & 0x1F, 5);
        dst[2] = WidenChannel((v >> 10) & 0x1F, 5);
        return;
    }
    std::memcpy(dst, src, in);
}
} // namespace

EImageRead ReadTga(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why)
{
    out = SDecodedImage();
    // TGA has no signature: only a header whose map and image types make
    // sense counts as one.
    if (size < 18 || data[1] > 1) return IMAGE_READ_NOT_MINE;
    const uint32_t idLength = data[0], mapType = data[1], type = data[2];
    const uint32_t mapLength = Read16(data + 5), mapBits = data[7];
    const uint32_t width = Read16(data + 12), height = Read16(data + 14), bits = data[16],
                   descriptor = data[17];
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return IMAGE_READ_NOT_MINE;
    auto damaged = [&](size_t at, const char* what) { return why = DamagedAt(at, what), IMAGE_READ_REFUSED; };
    const bool rle = type == 10 || type == 11;
    const bool grey = type == 3 || type == 11;
    if (type == 1 || type == 9) return why = "unsupported variant of TGA: colour-mapped", IMAGE_READ_REFUSED;
    if (grey ? bits != 8 : (bits != 15 && bits != 16 && bits != 24 && bits != 32))
        return why = "unsupported variant of TGA: " + std::to_string(bits) + " bits per pixel",
               IMAGE_READ_REFUSED;
    const uint32_t in = (bits + 7) / 8;
    const uint32_t outBytes = grey ? 1 : (bits == 32 ? 4 : 3);
    if (!ImageSizeAllowed(width, height, outBytes))
        return why = ImageSizeReason(width, height), IMAGE_READ_REFUSED;
    size_t offset = 18 + size_t(idLength) + (mapType ? size_t(mapLength) * ((mapBits + 7) / 8) : 0);
    if (offset > size) return damaged(size, "the header is cut");
    const uint64_t pixelCount = uint64_t(width) * height;
    const size_t available = size - offset;
    // Refuse before allocating what the file cannot possibly fill: raw data
    // needs every byte, a run needs at least two bytes per 128 pixels.
    if (!rle && available / in < pixelCount) return damaged(size, "the pixel data is cut");
    if (rle && uint64_t(available) * 64 < pixelCount) return damaged(size, "the pixel data is cut");

    out.pixels.resize(size_t(pixelCount) * outBytes);
    const uint8_t* src = data + offset;
    const uint8_t* end = data + size;
    uint8_t* dst = out.pixels.data();
    if (!rle)
    {
        for (uint64_t i = 0; i < pixelCount; ++i, src += in, dst += outBytes)
            ConvertPixel(src, in, dst);
    }
    else
    {
        uint64_t done = 0;
        while (done < pixelCount)
        {
            if (src >= end) return out = SDecodedImage(), damaged(size, "the pixel data is cut");
            uint32_t header = *src++;
            uint32_t count = (header & 0x7F) + 1;
            // A packet running past the image is cut at its end.
            if (count > pixelCount - done) count = uint32_t(pixelCount - done);
            if (header & 0x80)
            {
                if (size_t(end - src) < in)
                    return out = SDecodedImage(), damaged(size, "the pixel data is cut");
                for (uint32_t i = 0; i < count; ++i, dst += outBytes)
                    ConvertPixel(src, in, dst);
                src += in;
            }
            else
            {
                if (size_t(end - src) / in < count)
                    return out = SDecodedImage(), damaged(size, "the pixel data is cut");
                for (uint32_t i = 0; i < count; ++i, src += in, dst += outBytes)
                    ConvertPixel(src, in, dst);
            }
            done += count;
        }
    }
    // Descriptor bit 5 set: the first stored row is the top one.
    if (descriptor & 0x20)
    {
        const size_t row = size_t(width) * outBytes;
        for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out.pixels.begin() + top * row, out.pixels.begin() + (top + 1) * row,
                             out.pixels.begin() + bottom * row);
    }
    // Descriptor bit 4 (right-to-left rows) is rare enough to mirror here too.
    if (descriptor & 0x10)
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t left = 0, right = width - 1; left < right; ++left, --right)
                std::swap_ranges(out.pixels.begin() + (size_t(y) * width + left) * outBytes,
                                 out.pixels.begin() + (size_t(y) * width + left + 1) * outBytes,
                                 out.pixels.begin() + (size_t(y) * width + right) * outBytes);
    out.width = width;
    out.height = height;
    out.bitsPerPixel = outBytes * 8;
    out.format = grey ? 2 : (outBytes == 4 ? 8 : 7);
    return IMAGE_READ_OK;
}
} // namespace Engine
