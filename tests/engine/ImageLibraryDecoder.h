#pragma once
// The image library's decoding of loose textures, offered the bytes as TGA,
// JPEG, PNG and BMP in that order, with palette conversion off and the origin
// at the lower left. The engine does not load through it (the library crashes
// and hangs on damaged files); tests use it as the reference our own readers
// must agree with on valid files. The library is started for each image and
// shut down again afterwards.

#include "engine/textures/ImageDecoder.h"

#include <cstddef>
#include <cstdint>

namespace Engine
{
bool DecodeImageWithLibrary(const uint8_t* data, size_t size, SDecodedImage& out);
} // namespace Engine
