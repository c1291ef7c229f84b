/*
 * Lays the texture fields and pixel bytes into a body, pads the body to a multiple of 32 bytes,
 * and puts in front a resource header that records the padded body size.
 */
#include "tools/assetlib/TexWriter.h"

#include "core/filesystem/ResourceHeader.h"
#include "tools/assetlib/ByteWriter.h"

#include <cstring>

namespace
{
constexpr int kTextureType = 1;
} // namespace

std::vector<uint8_t> BuildTex(const STexLayout& layout, const void* pixels, size_t byteCount)
{
    std::vector<uint8_t> body;
    Put32(body, layout.format);
    Put32(body, layout.width);
    Put32(body, layout.height);
    Put32(body, layout.flags);
    Put32(body, layout.wrap);
    Put32(body, layout.minFilter);
    Put32(body, layout.magFilter);
    Put32(body, 0);
    Put32(body, 0); // reserved float 0.0
    Put32(body, layout.overrideDataSize ? layout.dataSize : uint32_t(byteCount));
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    // With null pixels only the fields are written, but the size word above still says byteCount.
    if (bytes) body.insert(body.end(), bytes, bytes + byteCount);
    // Pads upward with zero bytes: a 141-byte body becomes 160, and a 160-byte body stays at 160.
    body.resize((body.size() + 31) / 32 * 32, 0);

    std::vector<uint8_t> out(kResourceHeaderSize);
    WriteResourceHeader(out.data(), kTextureType, uint32_t(body.size()), 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
