#pragma once
// Writes PCM wave files. The default layout is exactly the 44-byte header
// the game reads (RIFF, WAVE, a 16-byte "fmt " chunk, then "data"); the
// options also make the variants the game must refuse, for tests and fuzz
// seeds (other format tags, channel counts and bit depths, a chunk between
// "fmt " and "data", a larger format chunk, a data size that lies).

#include <cstdint>
#include <string>
#include <vector>

struct SWaveLayout
{
    uint16_t formatTag = 1; // PCM
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bits = 16;
    // Extra bytes of format data after the 16 the game takes (the chunk size
    // grows accordingly).
    std::string extraFormatBytes;
    // A whole chunk (id, size, body) written between "fmt " and "data".
    std::string chunkBeforeData;
    // When set, written as the data size instead of the true one.
    bool overrideDataSize = false;
    uint32_t dataSize = 0;
};

// A wave file holding the given sample bytes.
std::vector<uint8_t> BuildWave(const SWaveLayout& layout, const void* samples, size_t byteCount);
// Mono files in the game's layout.
std::vector<uint8_t> BuildWave16(uint32_t sampleRate, const std::vector<int16_t>& samples);
std::vector<uint8_t> BuildWave8(uint32_t sampleRate, const std::vector<uint8_t>& samples);
// A chunk for SWaveLayout::chunkBeforeData.
std::string MakeWaveChunk(const char id[4], const std::string& body);
