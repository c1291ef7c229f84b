// Loose texture images (TGA, JPEG, PNG, BMP, and whatever else the decoder
// order accepts) through the decoder the engine ships with. A decoded image
// must be in a format the upload takes and hold exactly the bytes the upload
// will read for it, counted both from the format's bits per pixel and from the
// GL layout the upload actually hands over; a refusal must say why.

#include "engine/textures/ImageDecoder.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/Texture2D.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::SDecodedImage image;
    std::string why;
    if (!Engine::DecodeImage(data, size, image, &why))
    {
        if (why.empty() || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width == 0 || image.height == 0 || !Engine::IsPixelFormatSupported(image.format) ||
        Engine::IsDepthPixelFormat(image.format) ||
        image.bitsPerPixel != Engine::GetPixelFormatBits(image.format) ||
        image.pixels.size() != Engine::GetPixelDataSize(image.format, image.width, image.height) ||
        image.pixels.size() != Engine::GetUploadReadSize(image.format, image.width, image.height))
        std::abort();
    return 0;
}
