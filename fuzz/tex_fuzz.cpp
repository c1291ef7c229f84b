// The `.tex` body parser over arbitrary bytes. Whatever it accepts must name
// pixel data wholly inside the body and at least as large as the declared
// image, since the upload reads width x height pixels from that pointer in
// its GL layout.

#include "core/filesystem/StreamIn.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TexBody.h"
#include "engine/textures/Texture2D.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStreamInMem stream;
    if (size > UINT32_MAX || !stream.Attach(data, static_cast<uint32_t>(size))) return 0;
    Engine::STexBody body;
    if (Engine::ParseTexBody(stream, body) != Engine::TEX_BODY_OK) return 0;
    uint64_t needed = std::max(Engine::GetPixelDataSize(body.format, body.width, body.height),
                               Engine::GetUploadReadSize(body.format, body.width, body.height));
    if (body.pixels < data || body.pixels + body.dataSize > data + size || body.dataSize < needed)
        std::abort();
    // Touch every byte the upload would read, so that the sanitizer sees it.
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < needed; ++i)
        sum = sum + body.pixels[i];
    return 0;
}
