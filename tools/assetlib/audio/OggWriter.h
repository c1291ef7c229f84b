#pragma once
// Encodes PCM to an Ogg Vorbis file with libvorbisenc (variable bit rate).
// Output is reproducible: the same samples, quality and serial number give
// the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SOggEncodeOptions
{
    int channels = 1;
    uint32_t sampleRate = 22050;
    float quality = 0.0f; // -0.1 (smallest) .. 1.0
    int serial = 1;       // Ogg stream serial number
};

// samples: frames x channels floats in -1..1, interleaved. Empty on failure
// (a layout or quality the encoder refuses).
std::vector<uint8_t> EncodeOggVorbis(const float* samples, size_t frames, const SOggEncodeOptions& options);
