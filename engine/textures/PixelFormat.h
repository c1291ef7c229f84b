#pragma once
// Engine pixel-format codes, shared by `.tex` files, copy targets and render
// targets. Only the table lives here; GL mappings are in TextureUpload.

#include <cstdint>

namespace Engine
{
enum EPixelFormat : uint32_t
{
    PIXEL_FORMAT_NONE = 0,
    PIXEL_FORMAT_I8 = 2,
    PIXEL_FORMAT_RGB8 = 5,
    PIXEL_FORMAT_RGBA8 = 6,
    PIXEL_FORMAT_BGR8 = 7,
    PIXEL_FORMAT_BGRA8 = 8,
    PIXEL_FORMAT_INDEXED8 = 11,
    PIXEL_FORMAT_DEPTH24 = 12,
    PIXEL_FORMAT_DEPTH16 = 13,
    PIXEL_FORMAT_LA8 = 14,
    PIXEL_FORMAT_COUNT = 15
};

// Bits per pixel of a code (formats 1 .. 14), 0 for anything else.
inline uint32_t GetPixelFormatBits(uint32_t format)
{
    static const uint8_t kBits[PIXEL_FORMAT_COUNT] = {0, 4, 8, 16, 16, 24, 32, 24, 32, 4, 4, 8, 24, 16, 16};
    return format < PIXEL_FORMAT_COUNT ? kBits[format] : 0;
}

// Formats with a GL mapping on this platform.
inline bool IsPixelFormatSupported(uint32_t format)
{
    switch (format)
    {
    case PIXEL_FORMAT_I8:
    case PIXEL_FORMAT_RGB8:
    case PIXEL_FORMAT_RGBA8:
    case PIXEL_FORMAT_BGR8:
    case PIXEL_FORMAT_BGRA8:
    case PIXEL_FORMAT_DEPTH24:
    case PIXEL_FORMAT_DEPTH16:
    case PIXEL_FORMAT_LA8:
        return true;
    default:
        return false;
    }
}

inline bool IsDepthPixelFormat(uint32_t format)
{
    return format == PIXEL_FORMAT_DEPTH24 || format == PIXEL_FORMAT_DEPTH16;
}

// Bytes a width x height image of the format occupies, tightly packed; 0 for
// an unknown format. 64-bit so that no file value can overflow it.
inline uint64_t GetPixelDataSize(uint32_t format, uint32_t width, uint32_t height)
{
    return (uint64_t(width) * height * GetPixelFormatBits(format) + 7) / 8;
}

// Texture flags.
constexpr uint32_t TEXTURE_FLAG_MIPMAPS = 0x1;
constexpr uint32_t TEXTURE_FLAG_CONTENTS_VALID = 0x2;
constexpr uint32_t TEXTURE_FLAG_RENDER_TARGET = 0x4;

// Wrap modes and filters as stored in files.
enum ETextureWrap : uint32_t
{
    TEXTURE_WRAP_CLAMP = 0,
    TEXTURE_WRAP_REPEAT = 1,
    TEXTURE_WRAP_MIRROR = 2
};
enum ETextureFilter : uint32_t
{
    TEXTURE_FILTER_NEAREST = 0,
    TEXTURE_FILTER_LINEAR = 1,
    TEXTURE_FILTER_NEAREST_MIP_NEAREST = 2,
    TEXTURE_FILTER_LINEAR_MIP_NEAREST = 3,
    TEXTURE_FILTER_NEAREST_MIP_LINEAR = 4,
    TEXTURE_FILTER_LINEAR_MIP_LINEAR = 5
};
} // namespace Engine
