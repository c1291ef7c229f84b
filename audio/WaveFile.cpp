/*
 * Checks a wave file against the fixed 44-byte layout sound effects use and reports where its
 * samples lie, without copying them. GetWaveResultText turns each result into a short message.
 */
#include "audio/WaveFile.h"

#include "audio/SoundBuffer.h"
#include "core/filesystem/StreamIn.h"

#include <cstring>

namespace Audio
{
namespace
{
uint16_t Read16(const uint8_t* p)
{
    // Little-endian: the low byte comes first.
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

EWaveResult ReadWave(const uint8_t* data, uint32_t size, SWaveInfo* out)
{
    CStreamInMem stream;
    if (!data || !stream.Attach(data, size)) return WAVE_TOO_SHORT;
    // Reading 12 + 24 + 8 bytes in order covers the whole 44-byte header and leaves the stream at
    // the samples.
    uint8_t riff[12], format[24], chunk[8];
    if (!stream.Read(riff, sizeof riff) || !stream.Read(format, sizeof format) ||
        !stream.Read(chunk, sizeof chunk))
        return WAVE_TOO_SHORT;
    if (std::memcmp(riff, "RIFF", 4) != 0) return WAVE_NOT_RIFF;
    if (std::memcmp(riff + 8, "WAVE", 4) != 0) return WAVE_NOT_WAVE;
    if (std::memcmp(format, "fmt ", 4) != 0) return WAVE_NO_FMT;
    // The format block starts at file offset 12, so +8 is the format tag at 20, +10 the channels
    // at 22, +12 the rate at 24 and +22 the bits at 34.
    if (Read16(format + 8) != 1) return WAVE_NOT_PCM;
    if (Read16(format + 10) != 1) return WAVE_NOT_MONO;
    uint32_t rate = Read32(format + 12);
    if (rate == 0) return WAVE_BAD_RATE;
    uint16_t bits = Read16(format + 22);
    if (bits != 8 && bits != 16) return WAVE_BAD_BITS;
    if (std::memcmp(chunk, "data", 4) != 0) return WAVE_NO_DATA;
    uint32_t dataSize = Read32(chunk + 4);
    // The remaining count is the bytes after the header, so a 1044-byte file allows at most 1000
    // bytes of data.
    if (dataSize > stream.GetRemaining()) return WAVE_DATA_PAST_END;
    if (out)
    {
        out->format = bits == 8 ? SOUND_FORMAT_MONO8 : SOUND_FORMAT_MONO16;
        out->bits = bits;
        out->rate = rate;
        // For 16 bits and 1000 data bytes this gives 500 frames; an odd size such as 1001 also
        // gives 500, and the last byte is dropped.
        out->frames = dataSize / (bits / 8u); // size x 8 / bits / 1 channel, without overflow
        out->dataSize = dataSize;
        out->samples = stream.GetCurrent();
    }
    return WAVE_OK;
}

const char* GetWaveResultText(EWaveResult result)
{
    switch (result)
    {
    case WAVE_OK:
        return "ok";
    case WAVE_TOO_SHORT:
        return "shorter than the 44-byte wave header";
    case WAVE_NOT_RIFF:
        return "does not start with \"RIFF\"";
    case WAVE_NOT_WAVE:
        return "not a \"WAVE\" file";
    case WAVE_NO_FMT:
        return "\"fmt \" chunk not at offset 12";
    case WAVE_NOT_PCM:
        return "not PCM (format tag must be 1)";
    case WAVE_NOT_MONO:
        return "not mono (sound effects have one channel)";
    case WAVE_BAD_RATE:
        return "sample rate 0";
    case WAVE_BAD_BITS:
        return "bits per sample must be 8 or 16";
    case WAVE_NO_DATA:
        return "\"data\" chunk not at offset 36 (no other chunk may come between \"fmt \" and \"data\")";
    case WAVE_DATA_PAST_END:
        return "data size runs past the end of the file";
    }
    // Reached only by a value outside the enum.
    return "unknown";
}
} // namespace Audio
