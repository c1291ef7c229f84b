#pragma once
// Sound files from elsewhere (WAV of any layout, FLAC, Ogg, AIFF, whatever
// libsndfile reads) turned into the one wave layout sound effects have.

#include <cstdint>
#include <string>

struct SSoundConvertOptions
{
    uint32_t rate = 0; // 0: keep the file's rate
    bool mono = false; // mix several channels down to one (else they are refused)
};

// Streams IN into OUT through fixed buffers: mono, 8-bit when the source is
// 8-bit, else 16-bit, at the file's or the given rate. False with the reason.
bool ConvertSoundFile(const std::string& in, const std::string& out, const SSoundConvertOptions& options,
                      std::string& error);

// "WAV (Microsoft) file, Signed 16 bit PCM, 2 channels, 44100 Hz", or the
// reason the file cannot be read as sound at all.
std::string DescribeSoundFile(const std::string& path);
