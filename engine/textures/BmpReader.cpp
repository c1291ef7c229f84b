/*
 * Decodes an uncompressed BMP held in memory into BGR8 or BGRA8 pixels, with output row 0 holding
 * the image's bottom row. ReadBmp validates the file and info headers, derives each channel's
 * shift and width from fixed layouts or bit masks through MakeChannel, locates the palette, then
 * converts row by row, widening channels with Extract. Offsets are checked against size before
 * reading; failures return IMAGE_READ_REFUSED with a reason in why, and data not starting with BM
 * returns IMAGE_READ_NOT_MINE.
 */
#include "engine/textures/ImageReaders.h"

#include "engine/textures/PixelFormat.h"

#include <cstring>

namespace Engine
{
namespace
{
// Little-endian readers; callers check bounds before calling.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// One channel of a direct-colour pixel: where its bits sit and how many.
struct SChannel
{
    uint32_t shift = 0, bits = 0;
};

// A mask must be one run of set bits; an empty mask is a missing channel.
bool MakeChannel(uint32_t mask, uint32_t pixelBits, SChannel& channel)
{
    channel = SChannel();
    if (mask == 0) return true;
    if (pixelBits < 32 && (mask >> pixelBits) != 0) return false;
    while (!(mask & 1))
    {
        mask >>= 1;
        ++channel.shift;
    }
    while (mask & 1)
    {
        mask >>= 1;
        ++channel.bits;
    }
    return mask == 0;
}

uint8_t Extract(uint32_t value, const SChannel& channel)
{
    if (channel.bits == 0) return 0;
    // A 32-bit channel would make 1u << 32 undefined, so it takes the full mask.
    const uint32_t mask = channel.bits >= 32 ? 0xFFFFFFFFu : (1u << channel.bits) - 1;
    return WidenChannel((value >> channel.shift) & mask, channel.bits);
}

enum ECompression : uint32_t
{
    BMP_RGB = 0,
    BMP_BITFIELDS = 3,
    BMP_ALPHABITFIELDS = 6
};
} // namespace

EImageRead ReadBmp(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why)
{
    out = SDecodedImage();
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return IMAGE_READ_NOT_MINE;
    auto damaged = [&](size_t at, const char* what) { return why = DamagedAt(at, what), IMAGE_READ_REFUSED; };
    auto unsupported = [&](const std::string& what)
    { return why = "unsupported variant of BMP: " + what, IMAGE_READ_REFUSED; };
    if (size < 14 + 4) return damaged(size, "the header is cut");
    const uint32_t dataOffset = Read32(data + 10);
    const uint32_t headerSize = Read32(data + 14);
    if (headerSize == 12) return unsupported("the old core header");
    // Headers shorter than the 40-byte info header or longer than 1024 bytes are refused.
    if (headerSize < 40 || headerSize > 1024) return damaged(14, "header size");
    // Written as a subtraction so the sum cannot overflow; size is at least 18 here.
    if (headerSize > size - 14) return damaged(size, "the header is cut");
    const uint8_t* header = data + 14;
    const int32_t rawWidth = int32_t(Read32(header + 4)), rawHeight = int32_t(Read32(header + 8));
    const uint32_t planes = Read16(header + 12), bits = Read16(header + 14),
                   compression = Read32(header + 16);
    const uint32_t colorsUsed = Read32(header + 32);
    if (planes != 1) return damaged(26, "plane count");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return unsupported(std::to_string(bits) + " bits per pixel");
    if (compression != BMP_RGB && compression != BMP_BITFIELDS && compression != BMP_ALPHABITFIELDS)
        return unsupported("compression " + std::to_string(compression));
    // Masks are accepted only with 16 or 32 bits per pixel.
    if ((compression != BMP_RGB) && bits != 16 && bits != 32)
        return unsupported("channel masks with " + std::to_string(bits) + " bits per pixel");
    // INT32_MIN is refused because negating it overflows; a negative height means rows are stored
    // top first.
    if (rawWidth <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return damaged(18, "image size");
    const bool topDown = rawHeight < 0;
    const uint32_t width = uint32_t(rawWidth), height = uint32_t(topDown ? -rawHeight : rawHeight);

    // Channel masks: inside a header of 52 bytes or more, else right after it.
    SChannel red, green, blue, alpha;
    size_t tableAt = 14 + size_t(headerSize); // palette or masks
    if (compression == BMP_RGB)
    {
        // Without masks, 16-bit pixels are 5-5-5 with the top bit unused, and 24- and 32-bit
        // pixels hold B, G, R bytes.
        if (bits == 16)
            red = {10, 5}, green = {5, 5}, blue = {0, 5};
        else if (bits >= 24)
            red = {16, 8}, green = {8, 8}, blue = {0, 8}; // a fourth byte in 32 bits is padding
    }
    else
    {
        const size_t maskCount = compression == BMP_ALPHABITFIELDS ? 4 : 3;
        const uint8_t* masks = header + 40;
        // Masks follow a header too short to hold them; tableAt then moves past them, so the
        // palette and the data offset check start after.
        if (headerSize < 40 + maskCount * 4)
        {
            if (size - tableAt < maskCount * 4) return damaged(size, "the channel masks are cut");
            masks = data + tableAt;
            tableAt += maskCount * 4;
        }
        // Headers of 56 bytes and more carry an alpha mask even with three masks.
        const bool haveAlpha = compression == BMP_ALPHABITFIELDS || headerSize >= 56;
        if (!MakeChannel(Read32(masks), bits, red) || !MakeChannel(Read32(masks + 4), bits, green) ||
            !MakeChannel(Read32(masks + 8), bits, blue) ||
            !MakeChannel(haveAlpha ? Read32(masks + 12) : 0, bits, alpha))
            return damaged(size_t(masks - data), "channel masks");
    }
    const bool hasAlpha = alpha.bits > 0;
    const uint32_t outBytes = hasAlpha ? 4 : 3;
    if (!ImageSizeAllowed(width, height, outBytes))
        return why = ImageSizeReason(width, height), IMAGE_READ_REFUSED;

    // The palette: B G R and a spare byte per entry.
    uint32_t paletteSize = 0;
    const uint8_t* palette = nullptr;
    if (bits <= 8)
    {
        // colorsUsed 0 means all 2^bits entries: 4 bits give 16 entries, 64 bytes.
        paletteSize = colorsUsed ? colorsUsed : (1u << bits);
        if (paletteSize > (1u << bits)) return damaged(46, "palette size");
        if (size - tableAt < size_t(paletteSize) * 4) return damaged(size, "the palette is cut");
        palette = data + tableAt;
        tableAt += size_t(paletteSize) * 4;
    }
    // Rows are padded to 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (dataOffset < tableAt || dataOffset > size) return damaged(10, "the pixel data offset");
    // Dividing instead of multiplying stride by height avoids overflow.
    if ((size - dataOffset) / stride < height) return damaged(size, "the pixel data is cut");

    out.pixels.resize(size_t(width) * height * outBytes);
    for (uint32_t stored = 0; stored < height; ++stored)
    {
        const uint8_t* src = data + dataOffset + stored * stride;
        // A bottom-up file's first stored row lands in output row 0, a top-down file's in the last
        // row.
        const uint32_t y = topDown ? height - 1 - stored : stored;
        uint8_t* dst = out.pixels.data() + size_t(y) * width * outBytes;
        for (uint32_t x = 0; x < width; ++x, dst += outBytes)
        {
            if (palette)
            {
                const uint64_t bit = uint64_t(x) * bits;
                // Sub-byte pixels are packed from the high bits: with 4 bits, x = 0 shifts by 4 to
                // take the high nibble and x = 1 shifts by 0 to take the low one.
                const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index within 2^bits but past a short palette is refused, and the partial
                // output is cleared.
                if (index >= paletteSize)
                    return out = SDecodedImage(),
                           damaged(size_t(src - data + bit / 8), "colour index outside the palette");
                // Palette entries are already B, G, R, so three bytes copy straight across.
                std::memcpy(dst, palette + size_t(index) * 4, 3);
                continue;
            }
            // bits / 8 is 2, 3 or 4 here, since depths of 8 bits and below always take the palette
            // path.
            const uint8_t* p = src + size_t(x) * (bits / 8);
            const uint32_t v =
                bits == 16 ? Read16(p) : (bits == 24 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) : Read32(p));
            dst[0] = Extract(v, blue);
            dst[1] = Extract(v, green);
            dst[2] = Extract(v, red);
            if (hasAlpha) dst[3] = Extract(v, alpha);
        }
    }
    out.width = width;
    out.height = height;
    out.bitsPerPixel = outBytes * 8;
    out.format = hasAlpha ? PIXEL_FORMAT_BGRA8 : PIXEL_FORMAT_BGR8;
    return IMAGE_READ_OK;
}
} // namespace Engine
