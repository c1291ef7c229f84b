// halcyra-tool sfx convert: sound files of other layouts and formats become
// the one wave layout the game loads; sfx info says what a refused file holds.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

namespace
{
// A sine of `hz` in every channel (channel c at (c + 1) / channels of full
// scale / 2, so a mix-down is a known amplitude), written by libsndfile.
bool WriteSound(const std::string& path, int format, int channels, int rate, int frames, double hz)
{
    // sf_open in write mode reads samplerate, channels and format from info; a format libsndfile
    // cannot write makes it return null.
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<double> samples;
    // Samples are interleaved frame by frame. Channel c peaks at 0.5 * (c + 1) / channels; for
    // stereo that is 0.25 and 0.5.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(0.5 * (c + 1) / channels * std::sin(2 * M_PI * hz * f / rate));
    const bool ok = sf_writef_double(file, samples.data(), frames) == frames;
    // The file is closed even when the write came up short, and the result requires both the close
    // and the full frame count to succeed.
    return sf_close(file) == 0 && ok;
}

// sf_open fills info with frames, channels and samplerate; samples holds every channel
// interleaved.
struct SReadBack
{
    SF_INFO info = {};
    std::vector<double> samples;
};

bool ReadSound(const std::string& path, SReadBack& out)
{
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!file) return false;
    out.samples.resize(size_t(out.info.frames) * size_t(out.info.channels));
    // sf_readf_double scales integer formats to full scale 1, so results compare directly with the
    // amplitudes WriteSound wrote.
    const bool ok = sf_readf_double(file, out.samples.data(), out.info.frames) == out.info.frames;
    sf_close(file);
    return ok;
}

// This counts steps from negative to non-negative, about one per period of a sine. One second of
// 440 Hz therefore gives about 440.
int CountRisingZeroCrossings(const std::vector<double>& samples)
{
    int count = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        count += samples[i - 1] < 0 && samples[i] >= 0;
    return count;
}
} // namespace

// The file holds plain 16-bit PCM in the WAVEX layout. Info must refuse it, name the extensible
// layout and the 16 bit PCM it holds, and point to sfx convert, without claiming the data is not
// PCM.
TEST(SfxConvert, InfoNamesTheExtensibleLayoutAndConvertFixesIt)
{
    CTempDir dir;
    ASSERT_TRUE(WriteSound(dir / "ext.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1, 22050, 2205, 441));
    SToolResult info = RunTool({"sfx", "info", dir / "ext.wav"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err.find("not PCM"), std::string::npos) << info.err;
    EXPECT_NE(info.err.find("extensible"), std::string::npos) << info.err;
    EXPECT_NE(info.err.find("16 bit PCM"), std::string::npos) << info.err;
    EXPECT_NE(info.err.find("sfx convert"), std::string::npos) << info.err;

    SToolResult converted = RunTool({"sfx", "convert", dir / "ext.wav", dir / "game.wav"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    SToolResult again = RunTool({"sfx", "info", dir / "game.wav"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("\"format\": \"mono16\""), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\"frames\": 2205"), std::string::npos) << again.out;
    // 16-bit samples pass through unchanged.
    SReadBack source, result;
    ASSERT_TRUE(ReadSound(dir / "ext.wav", source));
    ASSERT_TRUE(ReadSound(dir / "game.wav", result));
    EXPECT_EQ(result.samples, source.samples);
    // The file size is a 44-byte header plus 2 bytes per mono frame: 44 + 2205 * 2 = 4454.
    EXPECT_EQ(ReadTestFile(dir / "game.wav").size(), 44u + 2205u * 2u);
}

// Every multichannel case passes --mono. Unsigned 8-bit input stays 8-bit as mono8, while float,
// 24-bit, FLAC and Vorbis input all become mono16. Each tolerance is one quantisation step of the
// narrower format, except Vorbis, which is lossy.
TEST(SfxConvert, EveryReadableFormatBecomesTheGamesLayout)
{
    CTempDir dir;
    const struct
    {
        const char* name;
        int format, channels;
        bool mono;
        double tolerance; // per sample, full scale 1
        const char* gameFormat;
    } cases[] = {
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, 1.0 / 32768, "mono16"},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, false, 1.0 / 128, "mono8"},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, 1.0 / 32768, "mono16"},
        {"deep.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, false, 1.0 / 32768, "mono16"},
        {"song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, true, 1.0 / 32768, "mono16"},
        {"voice.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, false, 0.05, "mono16"},
    };
    // The input is half a second at 16 kHz of a 500 Hz sine.
    const int rate = 16000, frames = 8000;
    for (const auto& c : cases)
    {
        const std::string in = dir / c.name, out = dir / (std::string(c.name) + ".game.wav");
        ASSERT_TRUE(WriteSound(in, c.format, c.channels, rate, frames, 500)) << c.name;
        std::vector<std::string> args = {"sfx", "convert", in, out};
        if (c.mono) args.push_back("--mono");
        SToolResult converted = RunTool(args);
        ASSERT_EQ(converted.status, 0) << c.name << ": " << converted.err;
        SToolResult info = RunTool({"sfx", "info", out});
        ASSERT_EQ(info.status, 0) << c.name << ": " << info.err;
        EXPECT_NE(info.out.find(std::string("\"format\": \"") + c.gameFormat + "\""), std::string::npos)
            << c.name << info.out;
        EXPECT_NE(info.out.find("\"rate\": 16000"), std::string::npos) << c.name << info.out;

        SReadBack result;
        ASSERT_TRUE(ReadSound(out, result)) << c.name;
        ASSERT_EQ(result.info.channels, 1) << c.name;
        ASSERT_EQ(result.samples.size(), size_t(frames)) << c.name;
        // The mix of channel amplitudes (c + 1) / channels / 2 is their mean.
        const double amplitude = 0.5 * (c.channels + 1) / (2.0 * c.channels);
        double worst = 0;
        for (int f = 0; f < frames; ++f)
            worst = std::max(worst, std::fabs(result.samples[size_t(f)] -
                                              amplitude * std::sin(2 * M_PI * 500.0 * f / rate)));
        // The extra 1/65536 allows for rounding when the result is written back as 16-bit.
        EXPECT_LE(worst, c.tolerance + 1.0 / 65536) << c.name;
    }
}

// Halving the rate from 44100 to 22050 should halve the frame count (within 2), keep about 440
// rising crossings per second (within 1), and keep the 0.5 peak (within 0.02).
TEST(SfxConvert, ResamplesKeepingThePitch)
{
    CTempDir dir;
    ASSERT_TRUE(WriteSound(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100, 440));
    SToolResult converted = RunTool({"sfx", "convert", dir / "in.wav", dir / "out.wav", "--rate", "22050"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    SReadBack result;
    ASSERT_TRUE(ReadSound(dir / "out.wav", result));
    EXPECT_EQ(result.info.samplerate, 22050);
    EXPECT_NEAR(double(result.info.frames), 22050.0, 2.0);
    // One second of 440 Hz: 440 rising zero crossings, give or take the ends.
    EXPECT_NEAR(CountRisingZeroCrossings(result.samples), 440, 1);
    double peak = 0;
    for (double s : result.samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.5, 0.02);
}

// Each refusal must exit 1 and give its reason: a stereo file without --mono names --mono, text or
// a missing file is not a sound file, rate 500 is outside the range, "fast" is a bad rate, and a
// missing folder cannot be written. None of them may create out.wav.
TEST(SfxConvert, RefusalsGiveTheirReason)
{
    CTempDir dir;
    ASSERT_TRUE(WriteSound(dir / "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 100, 300));
    WriteTestFile(dir / "words.wav", std::string("these are words, not sound"));
    const struct
    {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"sfx", "convert", dir / "stereo.wav", dir / "out.wav"}, "--mono"},
        {{"sfx", "convert", dir / "words.wav", dir / "out.wav"}, "not a sound file"},
        {{"sfx", "convert", dir / "missing.wav", dir / "out.wav"}, "not a sound file"},
        {{"sfx", "convert", dir / "stereo.wav", dir / "out.wav", "--mono", "--rate", "500"}, "outside"},
        {{"sfx", "convert", dir / "stereo.wav", dir / "out.wav", "--rate", "fast"}, "bad rate"},
        {{"sfx", "convert", dir / "stereo.wav", dir / "no/such/folder/out.wav", "--mono"}, "cannot write"},
    };
    for (const auto& c : cases)
    {
        SToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.reason << ": " << r.err;
        EXPECT_FALSE(TestFileExists(dir / "out.wav")) << c.reason;
    }
}
