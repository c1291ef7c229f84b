/*
 * Parses a `.tex` body from an in-memory stream into an STexBody and maps each result code to
 * text. The checks run in a fixed order: the fields are present, the data lies inside the body,
 * neither side is zero, both sides are within the limit, and the data is large enough for every
 * pixel.
 */
#include "engine/textures/TexBody.h"

#include "core/filesystem/StreamIn.h"
#include "engine/textures/PixelFormat.h"

namespace Engine
{
ETexBodyResult ParseTexBody(CStreamInMem& stream, STexBody& out)
{
    out = STexBody();
    uint32_t reserved = 0;
    float reservedFloat = 0.0f;
    if (!stream.ReadValue(out.format) || !stream.ReadValue(out.width) || !stream.ReadValue(out.height) ||
        !stream.ReadValue(out.flags) || !stream.ReadValue(out.wrap) || !stream.ReadValue(out.minFilter) ||
        !stream.ReadValue(out.magFilter) || !stream.ReadValue(reserved) || !stream.ReadValue(reservedFloat) ||
        !stream.ReadValue(out.dataSize))
        return TEX_BODY_TRUNCATED;
    // This is checked before the sizes, so a body whose data runs past its end reports that even
    // when its sides are bad too.
    if (out.dataSize > stream.GetRemaining()) return TEX_BODY_DATA_PAST_END;
    if (out.width == 0 || out.height == 0) return TEX_BODY_EMPTY_IMAGE;
    if (out.width > kMaxTextureSide || out.height > kMaxTextureSide) return TEX_BODY_TOO_LARGE;
    // The upload reads width x height pixels from this pointer whatever the
    // file says its data size is, so a short declaration must not pass.
    if (out.dataSize < GetPixelDataSize(out.format, out.width, out.height)) return TEX_BODY_DATA_TOO_SMALL;
    // The pixel pointer aims into the stream's own block and is not a copy. The stream then moves
    // past the whole declared size, which may be larger than the pixels need.
    out.pixels = stream.GetCurrent();
    stream.Seek(IStreamIn::SEEK_FROM_CURRENT, out.dataSize);
    return TEX_BODY_OK;
}

const char* GetTexBodyResultText(ETexBodyResult result)
{
    switch (result)
    {
    case TEX_BODY_OK:
        return "ok";
    case TEX_BODY_TRUNCATED:
        return "body too short for its fields";
    case TEX_BODY_DATA_PAST_END:
        return "pixel data runs past the end of the body";
    case TEX_BODY_DATA_TOO_SMALL:
        return "pixel data smaller than width x height x bits per pixel / 8";
    case TEX_BODY_EMPTY_IMAGE:
        return "width or height is 0";
    case TEX_BODY_TOO_LARGE:
        return "width or height above 16384";
    }
    return "unknown";
}
} // namespace Engine
