/*
 * Decodes an in-memory image with DevIL: the output is reset, the library is started and
 * configured, and one image is generated and bound. The bytes then go to each listed loader, and
 * the bound image's size, depth and layout are copied out. Last, the image is deleted and the
 * library shut down, all within one call, because the bound image is library-wide state.
 */
#include "tests/engine/ImageLibraryDecoder.h"

#include <IL/il.h>

#include <climits>

namespace Engine
{
namespace
{
uint32_t ToEngineFormat(ILint format, ILint type)
{
    if (type != IL_UNSIGNED_BYTE) return 0;
    switch (format)
    {
    case IL_LUMINANCE:
        return 2;
    case IL_RGB:
        return 5;
    case IL_RGBA:
        return 6;
    case IL_BGR:
        return 7;
    case IL_BGRA:
        return 8;
    case IL_COLOUR_INDEX:
        return 11;
    default:
        return 0;
    }
}

bool LoadAny(const uint8_t* data, ILuint size)
{
    // Each ilLoadL targets the bound image, and the first loader that accepts the bytes ends the
    // search.
    static const ILenum kOrder[] = {IL_TGA, IL_JPG, IL_PNG, IL_BMP};
    for (ILenum type : kOrder)
        if (ilLoadL(type, data, size)) return true;
    return false;
}
} // namespace

bool DecodeImageWithLibrary(const uint8_t* data, size_t size, SDecodedImage& out)
{
    out = SDecodedImage();
    // Larger sizes would be cut short when narrowed to ILuint below.
    if (!data || size == 0 || size > UINT_MAX) return false;
    ilInit();
    ilDisable(IL_CONV_PAL);
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok = LoadAny(data, ILuint(size));
    if (ok)
    {
        ILint width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
        ILint bytes = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        ILint format = ilGetInteger(IL_IMAGE_FORMAT), type = ilGetInteger(IL_IMAGE_TYPE);
        // The caps bound the pixel buffer at 16384 × 16384 × 16 bytes, which is 4 GiB.
        ok = width > 0 && height > 0 && bytes > 0 && bytes <= 16 && width <= 16384 && height <= 16384;
        if (ok)
        {
            out.width = uint32_t(width);
            out.height = uint32_t(height);
            out.bitsPerPixel = uint32_t(bytes) * 8;
            out.format = ToEngineFormat(format, type);
            out.pixels.resize(size_t(width) * size_t(height) * size_t(bytes));
            ok = ilCopyPixels(0, 0, 0, ILuint(width), ILuint(height), 1, ILenum(format), ILenum(type),
                              out.pixels.data()) != 0;
        }
    }
    ilDeleteImages(1, &image);
    ilShutDown();
    // On failure, fields set before a failing copy are wiped again, so the caller never sees half
    // a result.
    if (!ok) out = SDecodedImage();
    return ok;
}
} // namespace Engine
