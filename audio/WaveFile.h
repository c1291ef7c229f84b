#pragma once
// The one wave layout sound effects may have (little-endian), read in place:
//
//   0  "RIFF"   4  RIFF size (ignored)   8  "WAVE"
//  12  "fmt "  16  fmt size (ignored: 16 bytes of format data are always taken)
//  20  format 1 (PCM)  22  channels 1  24  sample rate  28  byte rate (ignored)
//  32  block align (ignored)  34  bits 8 or 16
//  36  "data"  40  data size  44  samples
//
// Anything else fails, including any chunk between "fmt " and "data". The
// samples must lie inside the file: a data size that runs past the end would
// make OpenAL read beyond what was loaded. A sample rate of 0 cannot play.

#include <cstdint>

namespace Audio
{
enum EWaveResult : int
{
    WAVE_OK = 0,
    WAVE_TOO_SHORT,
    WAVE_NOT_RIFF,
    WAVE_NOT_WAVE,
    WAVE_NO_FMT,
    WAVE_NOT_PCM,
    WAVE_NOT_MONO,
    WAVE_BAD_RATE,
    WAVE_BAD_BITS,
    WAVE_NO_DATA,
    WAVE_DATA_PAST_END
};

struct SWaveInfo
{
    int format = 0; // ESoundFormat: 1 mono 8-bit, 2 mono 16-bit
    uint16_t bits = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    uint32_t dataSize = 0;
    const uint8_t* samples = nullptr; // inside the given data
};

EWaveResult ReadWave(const uint8_t* data, uint32_t size, SWaveInfo* out);
// A short English explanation of a result, for tools.
const char* GetWaveResultText(EWaveResult result);

constexpr uint32_t kWaveHeaderSize = 44;
} // namespace Audio
