// Loose texture images (TGA, BMP, PNG, and whatever else the decoder order
// accepts) through the decoder the engine ships with. A decoded image must
// hold exactly width x height pixels of its size.

#include "engine/textures/ImageDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::SDecodedImage image;
    if (!Engine::DecodeImage(data, size, image)) return 0;
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != size_t(image.width) * image.height * (image.bitsPerPixel / 8))
        std::abort();
    return 0;
}
