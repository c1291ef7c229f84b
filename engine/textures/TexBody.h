#pragma once
// The body of a `.tex` file, read without GL so that the tool, the tests and
// the fuzzer share the loader's exact checks.
//
// Layout (32-bit little-endian): format, width, height, flags, wrap,
// minification filter, magnification filter, reserved, reserved float, pixel
// data size, then the pixel bytes, first row at t = 0. The pixels are used in
// place, so a body is refused unless its declared data holds every pixel of
// the declared size and lies inside the body.

#include <cstdint>

class CStreamInMem;

namespace Engine
{
struct STexBody
{
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0;
    uint32_t wrap = 1;
    uint32_t minFilter = 5;
    uint32_t magFilter = 1;
    uint32_t dataSize = 0;
    const uint8_t* pixels = nullptr; // inside the stream's block
};

enum ETexBodyResult
{
    TEX_BODY_OK = 0,
    TEX_BODY_TRUNCATED,      // the fixed fields do not fit
    TEX_BODY_DATA_PAST_END,  // declared data size runs past the body
    TEX_BODY_DATA_TOO_SMALL, // fewer bytes than width x height x bits / 8
    TEX_BODY_EMPTY_IMAGE,    // width or height 0
    TEX_BODY_TOO_LARGE       // a side above kMaxTextureSide
};

constexpr uint32_t kMaxTextureSide = 16384;

// Reads the body from the stream's current position; on success the stream
// stands after the pixel data.
ETexBodyResult ParseTexBody(CStreamInMem& stream, STexBody& out);
const char* GetTexBodyResultText(ETexBodyResult result);
} // namespace Engine
