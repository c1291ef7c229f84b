/*
 * Assembles RIFF/WAVE bytes in one pass. BuildWave appends each field in file order and leaves a
 * placeholder for the RIFF size, which it overwrites once the total length is known. BuildWave16
 * and BuildWave8 turn sample vectors into bytes and pass them to BuildWave with a default layout.
 * MakeWaveChunk builds a ready-made chunk to splice in through chunkBeforeData.
 */
#include "tools/assetlib/WaveWriter.h"

#include "tools/assetlib/ByteWriter.h"

namespace
{
void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + count);
}
} // namespace

std::vector<uint8_t> BuildWave(const SWaveLayout& layout, const void* samples, size_t byteCount)
{
    std::vector<uint8_t> out;
    out.reserve(44 + layout.extraFormatBytes.size() + layout.chunkBeforeData.size() + byteCount);
    // Bytes per frame, with bits rounded up to whole bytes: 2 channels at 16 bits give 4, and 1
    // channel at 12 bits gives 2.
    uint16_t blockAlign = uint16_t(layout.channels * ((layout.bits + 7) / 8));
    PutBytes(out, "RIFF", 4);
    Put32(out, 0); // patched below
    PutBytes(out, "WAVEfmt ", 8);
    Put32(out, uint32_t(16 + layout.extraFormatBytes.size()));
    Put16(out, layout.formatTag);
    Put16(out, layout.channels);
    Put32(out, layout.sampleRate);
    Put32(out, layout.sampleRate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, layout.bits);
    PutBytes(out, layout.extraFormatBytes.data(), layout.extraFormatBytes.size());
    PutBytes(out, layout.chunkBeforeData.data(), layout.chunkBeforeData.size());
    PutBytes(out, "data", 4);
    Put32(out, layout.overrideDataSize ? layout.dataSize : uint32_t(byteCount));
    PutBytes(out, samples, byteCount);
    if (byteCount % 2) out.push_back(0); // chunks are padded to even sizes
    // The RIFF size counts everything after its own 8-byte id and size, pad byte included, and is
    // written low byte first into the placeholder.
    uint32_t riffSize = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(riffSize >> (8 * i));
    return out;
}

std::vector<uint8_t> BuildWave16(uint32_t sampleRate, const std::vector<int16_t>& samples)
{
    SWaveLayout layout;
    layout.sampleRate = sampleRate;
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (int16_t s : samples)
    {
        // Splits each sample low byte first through uint16_t, so -2 becomes 0xFE then 0xFF.
        bytes.push_back(uint8_t(uint16_t(s)));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return BuildWave(layout, bytes.data(), bytes.size());
}

std::vector<uint8_t> BuildWave8(uint32_t sampleRate, const std::vector<uint8_t>& samples)
{
    SWaveLayout layout;
    layout.sampleRate = sampleRate;
    layout.bits = 8;
    return BuildWave(layout, samples.data(), samples.size());
}

std::string MakeWaveChunk(const char id[4], const std::string& body)
{
    std::string chunk(id, 4);
    uint32_t size = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        chunk.push_back(char(uint8_t(size >> (8 * i))));
    chunk += body;
    // The size written above excludes this pad: a 3-byte body yields a 12-byte chunk whose size
    // field says 3.
    if (body.size() % 2) chunk.push_back('\0');
    return chunk;
}
