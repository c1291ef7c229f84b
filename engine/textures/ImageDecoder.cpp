#include "engine/textures/ImageDecoder.h"

#include "engine/textures/ImageReaders.h"

namespace Engine
{
bool DecodeImage(const uint8_t* data, size_t size, SDecodedImage& out)
{
    // The image library's readers crash and hang on damaged files (a BMP whose
    // data offset points outside the file is read from wherever it points), so
    // loose images go through our own readers, in the library's order: TGA,
    // then PNG, then BMP. JPEG data is no longer accepted.
    return ReadTga(data, size, out) || ReadPng(data, size, out) || ReadBmp(data, size, out);
}
} // namespace Engine
