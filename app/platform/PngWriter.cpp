/*
 * Builds a PNG in memory and writes it out. Each RGBA row gets a leading filter byte of 0, and the
 * whole buffer is deflated once with zlib. The result is framed as IHDR, one IDAT and IEND chunks
 * behind the signature.
 */
#include "app/platform/PngWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace
{
// Big-endian, as PNG requires: 13 becomes the bytes 00 00 00 0D.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    // The CRC covers the type and the data but not the length, so the start offset is taken after
    // the length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}
} // namespace

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    // Row size is held in 64 bits so that width * 4 cannot wrap before the size comparison.
    const uint64_t row = static_cast<uint64_t>(width) * 4;
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || rgba.size() != row * height)
        return {};

    std::vector<uint8_t> raw;
    // A 2 x 2 image has 8-byte rows, so raw holds 2 * (8 + 1) = 18 bytes.
    raw.reserve((row + 1) * height);
    for (uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<ptrdiff_t>(row * y),
                   rgba.begin() + static_cast<ptrdiff_t>(row * (y + 1)));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    for (int i = 0; i < 4; ++i)
    {
        header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // no interlace
    PutChunk(out, "IHDR", header, sizeof header);
    // compress2 has shrunk packedSize to the bytes it actually produced, so only those go into
    // IDAT, not the whole buffer.
    PutChunk(out, "IDAT", packed.data(), packedSize);
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> bytes = EncodePng(width, height, rgba);
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close also counts as failure.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
