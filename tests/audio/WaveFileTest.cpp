/*
 * Checks ReadWave against files built by BuildWave from an SWaveLayout. Only mono 8- or 16-bit PCM
 * with a nonzero rate, whose format chunk is followed straight by the data chunk, is read. Any
 * other layout, damaged tag, short buffer or data size running past the end yields a specific
 * error code. On success SWaveInfo gives frames, format, rate and data size, with samples pointing
 * into the caller's buffer.
 */
#include "audio/WaveFile.h"
#include "audio/SoundBuffer.h"
#include "tools/assetlib/WaveWriter.h"

#include <gtest/gtest.h>

using namespace Audio;

namespace
{
std::vector<uint8_t> Build(const SWaveLayout& layout, size_t bytes)
{
    std::vector<uint8_t> samples(bytes);
    // Multiplying by 7 and wrapping at 256 gives varied sample bytes instead of silence.
    for (size_t i = 0; i < bytes; ++i)
        samples[i] = uint8_t(i * 7);
    return BuildWave(layout, samples.data(), samples.size());
}

EWaveResult Read(const std::vector<uint8_t>& file, SWaveInfo* info = nullptr)
{
    return ReadWave(file.data(), uint32_t(file.size()), info);
}
} // namespace

TEST(WaveFile, ReadsOnlyTheOneLayout)
{
    // Starts from the default layout, mono 16-bit PCM, and applies one change, so each case
    // differs from a good file in one field.
    auto with = [](auto change)
    {
        SWaveLayout layout;
        change(layout);
        return layout;
    };
    struct SCase
    {
        const char* what;
        SWaveLayout layout;
        EWaveResult expected;
    } cases[] = {
        {"mono 16-bit", {}, WAVE_OK},
        {"mono 8-bit", with([](SWaveLayout& l) { l.bits = 8; }), WAVE_OK},
        {"stereo", with([](SWaveLayout& l) { l.channels = 2; }), WAVE_NOT_MONO},
        {"float samples",
         with(
             [](SWaveLayout& l)
             {
                 // Tag 3 with 32 bits is float samples, refused as not PCM even though the size of
                 // each sample is sound.
                 l.formatTag = 3;
                 l.bits = 32;
             }),
         WAVE_NOT_PCM},
        {"extensible tag", with([](SWaveLayout& l) { l.formatTag = 0xFFFE; }), WAVE_NOT_PCM},
        {"24-bit", with([](SWaveLayout& l) { l.bits = 24; }), WAVE_BAD_BITS},
        {"12-bit", with([](SWaveLayout& l) { l.bits = 12; }), WAVE_BAD_BITS},
        {"rate 0", with([](SWaveLayout& l) { l.sampleRate = 0; }), WAVE_BAD_RATE},
        {"LIST chunk before data",
         with([](SWaveLayout& l) { l.chunkBeforeData = MakeWaveChunk("LIST", "INFOabcd"); }), WAVE_NO_DATA},
        {"18-byte format chunk", with([](SWaveLayout& l) { l.extraFormatBytes = std::string(2, '\0'); }),
         WAVE_NO_DATA},
        {"data size past the end",
         with(
             [](SWaveLayout& l)
             {
                 // 101 data bytes are claimed but only 100 follow.
                 l.overrideDataSize = true;
                 l.dataSize = 101;
             }),
         WAVE_DATA_PAST_END},
        {"data size of 4 GiB",
         with(
             [](SWaveLayout& l)
             {
                 // The largest 32-bit size must also come out as past the end rather than being
                 // accepted.
                 l.overrideDataSize = true;
                 l.dataSize = 0xFFFFFFFFu;
             }),
         WAVE_DATA_PAST_END},
        {"data size short of the file",
         with(
             [](SWaveLayout& l)
             {
                 // A data size smaller than what follows is accepted; the extra bytes are ignored.
                 l.overrideDataSize = true;
                 l.dataSize = 40;
             }),
         WAVE_OK},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Read(Build(c.layout, 100)), c.expected) << c.what;

    // Offsets 0, 8, 12 and 36 are where the RIFF, WAVE, fmt and data tags sit in this file.
    std::vector<uint8_t> good = Build(SWaveLayout{}, 100);
    struct SDamage
    {
        const char* what;
        size_t offset;
        EWaveResult expected;
    } damages[] = {{"RIFF", 0, WAVE_NOT_RIFF},
                   {"WAVE", 8, WAVE_NOT_WAVE},
                   {"fmt ", 12, WAVE_NO_FMT},
                   {"data", 36, WAVE_NO_DATA}};
    for (const SDamage& d : damages)
    {
        std::vector<uint8_t> bad = good;
        // Flipping bit 0x20 swaps the case of the tag's first letter, so the tag no longer matches
        // while the file size stays the same.
        bad[d.offset] ^= 0x20;
        EXPECT_EQ(Read(bad), d.expected) << d.what;
    }
    // Each size ends before the header does, so the read stops at the length check; a null pointer
    // is treated the same way.
    for (size_t size : {0, 1, 12, 36, 43})
        EXPECT_EQ(ReadWave(good.data(), uint32_t(size), nullptr), WAVE_TOO_SHORT) << size;
    EXPECT_EQ(ReadWave(nullptr, 100, nullptr), WAVE_TOO_SHORT);
}

TEST(WaveFile, FramesAndSamplesComeFromTheDataChunk)
{
    // Frames are the data bytes divided by the bytes per sample: 101 bytes of 16-bit samples is 50
    // frames, and 300 bytes of 8-bit samples is 300.
    struct SCase
    {
        uint16_t bits;
        uint32_t rate;
        size_t bytes;
        uint32_t frames;
        int format;
    } cases[] = {
        {16, 44100, 88200, 44100, SOUND_FORMAT_MONO16}, // one second
        {16, 22050, 101, 50, SOUND_FORMAT_MONO16},      // an odd byte is no frame
        {8, 11025, 300, 300, SOUND_FORMAT_MONO8},
        {16, 8000, 0, 0, SOUND_FORMAT_MONO16},
    };
    for (const SCase& c : cases)
    {
        SWaveLayout layout;
        layout.bits = c.bits;
        layout.sampleRate = c.rate;
        std::vector<uint8_t> file = Build(layout, c.bytes);
        SWaveInfo info;
        ASSERT_EQ(Read(file, &info), WAVE_OK) << c.bytes;
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.dataSize, c.bytes);
        // No copy is made: samples points into the file buffer just past the header.
        EXPECT_EQ(info.samples, file.data() + kWaveHeaderSize) << "samples are used in place";
    }
}
