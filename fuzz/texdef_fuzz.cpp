// The settings file beside a loose texture image: any text gives settings
// with the two documented values and nothing else.

#include "engine/textures/TextureSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::STextureSettings settings = Engine::ParseTextureSettings(data, size);
    if (settings.flags > 1 || settings.wrap > 1) std::abort();
    return 0;
}
