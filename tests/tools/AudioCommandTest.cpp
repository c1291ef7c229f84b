/*
 * Drives the tool's sfx and music commands end to end through RunTool, which returns an exit
 * status with the captured stdout and stderr. A gen run turns a text recipe into a WAV or Ogg
 * file, and info reads such a file back and prints JSON fields that the tests find by substring.
 * Every refused input must end with status 1 and a reason in stderr, and a refused recipe must
 * also leave no output file behind.
 */
#include "tests/support/TestSupport.h"
#include "tools/assetlib/WaveWriter.h"

#include <gtest/gtest.h>

namespace
{
// Footstep recipe with a fixed SEED for its noise layer; the first test generates it twice and
// expects byte-identical files.
const char kStep[] =
    "// a footstep\n"
    "*RATE 11025 *BITS 8 *VOLUME 0.7 *SEED 5 *LENGTH 0.2\n"
    "*LAYERS\n"
    "{\n"
    "  { *WAVE \"noise\" *GAIN 0.8 *LENGTH 0.03 *DECAY 0.02 *SUSTAIN 0.3 *RELEASE 0.06 *LOWPASS 1500 }\n"
    "  { *WAVE \"sine\" *FREQ 140 *FREQ_END 60 *LENGTH 0.05 *RELEASE 0.04 }\n"
    "}\n";

// 8 steps of an eighth of a second, twice: two seconds.
const char kTune[] = "*RATE 22050 *CHANNELS 2 *TEMPO 120 *STEPS_PER_BEAT 4 *REPEAT 2 *QUALITY -0.1\n"
                     "*VOICES\n"
                     "{\n"
                     "  { *WAVE \"triangle\" *PATTERN \"C4 . E4 . G4 . - Bb3\" *PAN -0.5 }\n"
                     "  { *WAVE \"noise\" *PATTERN \"x - x -\" *GAIN 0.3 *DECAY 0.03 *SUSTAIN 0 }\n"
                     "}\n";
} // namespace

TEST(AudioCommand, SoundEffectsAreMadeInTheGamesLayoutAndDescribed)
{
    CTempDir dir;
    WriteTestFile(dir / "step.txt", std::string(kStep));
    ASSERT_EQ(RunTool({"sfx", "gen", dir / "step.txt", dir / "out/Sounds/paso1.wav"}).status, 0);
    ASSERT_EQ(RunTool({"sfx", "gen", dir / "step.txt", dir / "again.wav"}).status, 0);
    std::string wave = ReadTestFile(dir / "out/Sounds/paso1.wav");
    EXPECT_EQ(wave, ReadTestFile(dir / "again.wav")) << "the same recipe makes the same file";
    // A 44-byte header, then 0.2 × 11025 = 2205 one-byte mono frames; 2205 is odd, so one pad byte
    // follows, 2250 bytes in all.
    ASSERT_EQ(wave.size(), 44u + 2205u + 1u); // 0.2 s at 11025 Hz, 8-bit, padded to even
    // The data tag at offset 36 means no chunk sits between the fmt chunk and the samples.
    EXPECT_EQ(wave.substr(36, 4), "data");

    SToolResult info = RunTool({"sfx", "info", dir / "out/Sounds/paso1.wav"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"format\": \"mono8\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"rate\": 11025"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"frames\": 2205"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"length\": 0.2"), std::string::npos) << info.out;

    // Two hand-built WAVs that info must refuse: a 64-byte stereo one, and a mono one with a LIST
    // chunk placed before data.
    SWaveLayout stereo;
    stereo.channels = 2;
    std::vector<uint8_t> samples(64);
    WriteTestFile(dir / "stereo.wav", BuildWave(stereo, samples.data(), samples.size()));
    SWaveLayout listed;
    listed.chunkBeforeData = MakeWaveChunk("LIST", "INFO");
    WriteTestFile(dir / "listed.wav", BuildWave(listed, samples.data(), samples.size()));
    struct SCase
    {
        std::vector<std::string> args;
        const char* err;
    } refused[] = {
        {{"sfx", "info", dir / "stereo.wav"}, "not mono"},
        {{"sfx", "info", dir / "listed.wav"}, "no other chunk"},
        {{"sfx", "info", dir / "step.txt"}, "RIFF"},
        {{"sfx", "info", dir / "missing.wav"}, "cannot read"},
        {{"sfx", "gen", dir / "missing.txt", dir / "x.wav"}, "cannot read"},
        {{"sfx", "frobnicate"}, "usage"},
    };
    // Each case must fail with status 1 and carry its expected phrase somewhere in stderr.
    for (const SCase& c : refused)
    {
        SToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.args[2];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Generates two seconds of stereo music into a nested Musics folder, then checks the Ogg capture
// pattern, a size cap and the info report.
TEST(AudioCommand, MusicIsEncodedAndDescribed)
{
    CTempDir dir;
    WriteTestFile(dir / "tune.txt", std::string(kTune));
    SToolResult gen = RunTool({"music", "gen", dir / "tune.txt", dir / "Musics/winds.ogg"});
    ASSERT_EQ(gen.status, 0) << gen.err;
    std::string ogg = ReadTestFile(dir / "Musics/winds.ogg");
    EXPECT_EQ(ogg.substr(0, 4), "OggS");
    EXPECT_LT(ogg.size(), 20000u) << "demo music stays small";

    SToolResult info = RunTool({"music", "info", dir / "Musics/winds.ogg"});
    ASSERT_EQ(info.status, 0) << info.err;
    // Frames count per channel: 2 s × 22050 Hz = 44100, not doubled for the two channels.
    for (const char* expected :
         {"\"channels\": 2", "\"rate\": 22050", "\"frames\": 44100", "\"length\": 2", "\"playable\": true"})
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected << " in " << info.out;

    // 500 bytes of 'O' lack the "OggS" capture pattern at the start, so info must refuse them.
    WriteTestFile(dir / "noise.ogg", std::string(500, 'O'));
    SToolResult refused = RunTool({"music", "info", dir / "noise.ogg"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not an Ogg Vorbis file"), std::string::npos) << refused.err;
}

TEST(AudioCommand, BadRecipesAreRefusedWithTheReason)
{
    CTempDir dir;
    // The C9 case fails because that pitch, about 8372 Hz, is above 4000 Hz, half of RATE 8000.
    struct SCase
    {
        const char* command;
        const char* recipe;
        const char* err;
    } cases[] = {
        {"sfx", "*LAYERS { { *WAVE \"organ\" } }", "WAVE \"organ\""},
        {"sfx", "*RATE 8000 *LAYERS { { *FREQ 5000 } }", "layer 1: FREQ 5000 is outside"},
        {"sfx", "*BITS 12 *LAYERS { { } }", "BITS must be 8 or 16"},
        {"sfx", "*RATE 22050.5 *LAYERS { { } }", "RATE must be a whole number"},
        {"sfx", "*LAYERS { }", "LAYERS must hold"},
        {"sfx", "*LENGTH 1000 *LAYERS { { } }", "LENGTH 1000 is outside"},
        {"music", "*VOICES { { *PATTERN \"C4 H2\" } }", "\"H2\" is not a note"},
        {"music", "*VOICES { { *PATTERN \"\" } }", "PATTERN is empty"},
        {"music", "*RATE 8000 *VOICES { { *PATTERN \"C9\" } }", "above half the sample rate"},
        {"music", "*CHANNELS 3 *VOICES { { *PATTERN \"C4\" } }", "CHANNELS 3 is outside"},
        {"music", "*TEMPO 20 *REPEAT 64 *VOICES { { *PATTERN \"C4 . . . . . . .\" } }", "longer than 120"},
    };
    for (const SCase& c : cases)
    {
        WriteTestFile(dir / "recipe.txt", std::string(c.recipe));
        SToolResult r = RunTool({c.command, "gen", dir / "recipe.txt", dir / "out.bin"});
        EXPECT_EQ(r.status, 1) << c.recipe;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.recipe << " gave: " << r.err;
        // This check runs for every case, so one wrongly written out.bin also fails every case
        // after it.
        EXPECT_FALSE(TestFileExists(dir / "out.bin")) << c.recipe;
    }
}
