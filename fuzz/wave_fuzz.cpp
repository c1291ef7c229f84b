// The sound-effect wave reader over arbitrary bytes: whatever it accepts
// must describe samples that lie wholly inside the input.

#include "audio/WaveFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;
    Audio::SWaveInfo info;
    if (Audio::ReadWave(data, static_cast<uint32_t>(size), &info) != Audio::WAVE_OK) return 0;
    const uint8_t* end = data + size;
    uint64_t frameBytes = uint64_t(info.frames) * (info.bits / 8u);
    if (info.samples < data || info.dataSize > uint64_t(end - info.samples) || frameBytes > info.dataSize ||
        info.rate == 0 || (info.bits != 8 && info.bits != 16))
        std::abort();
    // Touch every sample OpenAL would be given.
    volatile uint32_t sum = 0;
    for (uint64_t i = 0; i < frameBytes; ++i)
        sum = sum + info.samples[i];
    return 0;
}
