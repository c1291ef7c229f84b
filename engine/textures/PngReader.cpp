#include "engine/textures/ImageReaders.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Engine
{
namespace
{
uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool IsType(const uint8_t* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

struct SHeader
{
    uint32_t width = 0, height = 0;
    uint32_t depth = 0, colorType = 0, interlace = 0;
    uint32_t channels = 0;
};

// Adam7 passes: start x, start y, step x, step y.
const uint32_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint64_t RowBytes(const SHeader& h, uint32_t width)
{
    return (uint64_t(width) * h.channels * h.depth + 7) / 8;
}

uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes the row filters of one (sub)image in place; false on an unknown filter.
bool Unfilter(uint8_t* rows, uint32_t height, uint64_t rowBytes, uint32_t bpp)
{
    const uint8_t* previous = nullptr;
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* row = rows + y * (rowBytes + 1);
        uint8_t filter = row[0];
        uint8_t* cur = row + 1;
        for (uint64_t i = 0; i < rowBytes; ++i)
        {
            int a = i >= bpp ? cur[i - bpp] : 0;
            int b = previous ? previous[i] : 0;
            int c = (previous && i >= bpp) ? previous[i - bpp] : 0;
            switch (filter)
            {
            case 0:
                break;
            case 1:
                cur[i] = uint8_t(cur[i] + a);
                break;
            case 2:
                cur[i] = uint8_t(cur[i] + b);
                break;
            case 3:
                cur[i] = uint8_t(cur[i] + (a + b) / 2);
                break;
            case 4:
                cur[i] = uint8_t(cur[i] + Paeth(a, b, c));
                break;
            default:
                return false;
            }
        }
        previous = cur;
    }
    return true;
}

// Sample x of an unfiltered row, widened to 8 bits.
uint8_t Sample(const uint8_t* row, uint64_t index, uint32_t depth)
{
    if (depth == 8) return row[index];
    uint64_t bit = index * depth;
    uint32_t value = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    return uint8_t(value * 255 / ((1u << depth) - 1));
}

bool ReadHeader(const uint8_t* data, uint32_t length, SHeader& h)
{
    if (length != 13) return false;
    h.width = ReadBE32(data);
    h.height = ReadBE32(data + 4);
    h.depth = data[8];
    h.colorType = data[9];
    h.interlace = data[12];
    if (data[10] != 0 || data[11] != 0 || h.interlace > 1) return false;
    switch (h.colorType)
    {
    case 0:
        h.channels = 1;
        return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
    case 2:
        h.channels = 3;
        return h.depth == 8;
    case 6:
        h.channels = 4;
        return h.depth == 8;
    default:
        return false; // palettes, grey with alpha and 16-bit channels are refused
    }
}

bool Inflate(const std::vector<uint8_t>& packed, std::vector<uint8_t>& raw)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = uInt(packed.size());
    stream.next_out = raw.data();
    stream.avail_out = uInt(raw.size());
    int result = inflate(&stream, Z_FINISH);
    bool ok = (result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK) && stream.avail_out == 0;
    inflateEnd(&stream);
    return ok;
}
} // namespace

bool ReadPng(const uint8_t* data, size_t size, SDecodedImage& out)
{
    out = SDecodedImage();
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
    SHeader h;
    bool haveHeader = false, transparent = false, ended = false;
    uint8_t key[6] = {};
    std::vector<uint8_t> packed;
    for (size_t at = 8; !ended;)
    {
        if (size - at < 12) return false;
        uint32_t length = ReadBE32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > size - at - 12) return false;
        const uint8_t* body = type + 4;
        bool critical = !(type[0] & 0x20);
        if (critical && uLong(ReadBE32(body + length)) != crc32(crc32(0L, type, 4), body, uInt(length)))
            return false;
        if (IsType(type, "IHDR"))
        {
            if (haveHeader || !ReadHeader(body, length, h)) return false;
            haveHeader = true;
        }
        else if (!haveHeader)
            return false;
        else if (IsType(type, "IDAT"))
        {
            if (packed.size() + length > kMaxImageBytes) return false;
            packed.insert(packed.end(), body, body + length);
        }
        else if (IsType(type, "tRNS") && h.colorType == 2 && length == 6)
        {
            transparent = true;
            for (int i = 0; i < 3; ++i)
                key[i] = body[i * 2 + 1]; // 8-bit samples keep their value in the low byte
        }
        else if (IsType(type, "tRNS") && h.colorType == 0)
            return false; // grey with a transparent level: grey with alpha, which no texture takes
        else if (IsType(type, "IEND"))
            ended = true;
        else if (critical)
            return false; // PLTE without palette images, or an unknown critical chunk
        at += size_t(length) + 12;
    }
    const uint32_t outChannels = h.colorType == 2 && transparent ? 4 : h.channels;
    if (packed.empty() || !ImageSizeAllowed(h.width, h.height, outChannels)) return false;

    // Filtered data size of every pass (one pass when not interlaced).
    const uint32_t bpp = (h.channels * h.depth + 7) / 8;
    uint64_t rawSize = 0;
    uint32_t passWidth[7] = {}, passHeight[7] = {};
    const int passes = h.interlace ? 7 : 1;
    for (int p = 0; p < passes; ++p)
    {
        const uint32_t* a = kAdam7[p];
        passWidth[p] = h.interlace ? (h.width > a[0] ? (h.width - a[0] + a[2] - 1) / a[2] : 0) : h.width;
        passHeight[p] = h.interlace ? (h.height > a[1] ? (h.height - a[1] + a[3] - 1) / a[3] : 0) : h.height;
        if (passWidth[p] && passHeight[p]) rawSize += passHeight[p] * (RowBytes(h, passWidth[p]) + 1);
    }
    // Deflate cannot expand by more than about 1032:1; anything needing more is damaged.
    if (rawSize > uint64_t(packed.size()) * 1100) return false;
    std::vector<uint8_t> raw(rawSize);
    if (!Inflate(packed, raw)) return false;
    packed.clear();

    out.pixels.assign(size_t(h.width) * h.height * outChannels, 0);
    uint8_t* pixels = out.pixels.data();
    uint64_t offset = 0;
    for (int p = 0; p < passes; ++p)
    {
        if (!passWidth[p] || !passHeight[p]) continue;
        const uint64_t rowBytes = RowBytes(h, passWidth[p]);
        uint8_t* rows = raw.data() + offset;
        offset += passHeight[p] * (rowBytes + 1);
        if (!Unfilter(rows, passHeight[p], rowBytes, bpp)) return false;
        const uint32_t* a = kAdam7[p];
        for (uint32_t py = 0; py < passHeight[p]; ++py)
        {
            const uint8_t* row = rows + py * (rowBytes + 1) + 1;
            uint32_t y = h.interlace ? a[1] + py * a[3] : py;
            // PNG stores the top row first; textures want the bottom row first.
            uint8_t* line = pixels + size_t(h.height - 1 - y) * h.width * outChannels;
            for (uint32_t px = 0; px < passWidth[p]; ++px)
            {
                uint32_t x = h.interlace ? a[0] + px * a[2] : px;
                uint8_t* dst = line + size_t(x) * outChannels;
                for (uint32_t c = 0; c < h.channels; ++c)
                    dst[c] = Sample(row, uint64_t(px) * h.channels + c, h.depth);
                if (outChannels == 4 && h.channels == 3)
                    dst[3] = (dst[0] == key[0] && dst[1] == key[1] && dst[2] == key[2]) ? 0 : 255;
            }
        }
    }
    out.width = h.width;
    out.height = h.height;
    out.bitsPerPixel = outChannels * 8;
    out.format = outChannels == 1 ? 2 : (outChannels == 3 ? 5 : 6);
    return true;
}
} // namespace Engine
