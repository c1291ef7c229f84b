// Seeds for the wave and music fuzzers, made by our own writers.

#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/WaveWriter.h"
#include "tools/assetlib/audio/OggWriter.h"

#include <cmath>

// Channel c is a sine that advances 0.05*(c+1) radians per frame, interleaved. Its amplitude of
// 0.4 stays within full scale. Each call is passed its own serial, so chained streams stay
// distinguishable.
static std::vector<uint8_t> Tone(int channels, uint32_t rate, size_t frames, int serial)
{
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * size_t(channels) + size_t(c)] = 0.4f * float(std::sin(0.05 * double(i) * (c + 1)));
    SOggEncodeOptions options;
    options.channels = channels;
    options.sampleRate = rate;
    options.quality = -0.1f;
    options.serial = serial;
    return EncodeOggVorbis(samples.data(), frames, options);
}

static void WriteWaveSeeds(CSeedWriter& out)
{
    std::vector<int16_t> words(200);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = int16_t(i * 300);
    out.Add("mono16.wav", BuildWave16(22050, words));
    // 0x80 is the midpoint of unsigned 8-bit samples, so this is silence.
    out.Add("mono8.wav", BuildWave8(11025, std::vector<uint8_t>(150, 0x80)));
    SWaveLayout stereo;
    stereo.channels = 2;
    out.Add("stereo.wav", BuildWave(stereo, words.data(), words.size() * 2));
    SWaveLayout listed;
    // A LIST chunk placed before the data chunk, which readers must skip.
    listed.chunkBeforeData = MakeWaveChunk("LIST", "INFOISFT");
    out.Add("list-chunk.wav", BuildWave(listed, words.data(), 40));
    SWaveLayout lying;
    // Declares 1000 data bytes while only 40 samples are supplied.
    lying.overrideDataSize = true;
    lying.dataSize = 1000;
    out.Add("long-data-size.wav", BuildWave(lying, words.data(), 40));
}
HALCYRA_FUZZ_SEEDS("wave_fuzz", WriteWaveSeeds);

static void WriteOggSeeds(CSeedWriter& out)
{
    out.Add("mono.ogg", Tone(1, 22050, 3000, 1));
    out.Add("stereo.ogg", Tone(2, 44100, 2000, 2));
    out.Add("three-channels.ogg", Tone(3, 22050, 1000, 3));
    // Two logical streams one after the other, with different channel counts.
    std::vector<uint8_t> chained = Tone(1, 22050, 1500, 4);
    std::vector<uint8_t> second = Tone(2, 22050, 1500, 5);
    chained.insert(chained.end(), second.begin(), second.end());
    out.Add("chained.ogg", chained);
}
HALCYRA_FUZZ_SEEDS("ogg_fuzz", WriteOggSeeds);
// The sound resources load the same files through their managers.
HALCYRA_FUZZ_SEEDS("soundres_fuzz", WriteWaveSeeds);
HALCYRA_FUZZ_SEEDS("soundres_fuzz", WriteOggSeeds);
