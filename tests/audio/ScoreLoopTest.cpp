// A score rendered as a loop, decoded the way the music player streams it:
// across the end of the file the decoder seeks back to the start inside one
// fill, and the sound must run on without a click.

#include "audio/OggDecoder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace Audio;

namespace
{
constexpr char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Sustained strings and a bass still ring when the last bar ends: the loop's
// start has to carry their tails. Two bars of 3/4 at 90 bpm, played
// passes times.
std::string Ringing(int passes)
{
    std::string strings = "[V:1] |", bass = "[V:2] |";
    for (int i = 0; i < passes; ++i)
    {
        strings += " [DFA]3 | [EGB]2 [FAd] |";
        bass += " D,,3 | E,,2 F,, |";
    }
    return "X:1\nT:Ringing loop\nM:3/4\nL:1/4\nQ:1/4=90\nK:D\nV:1\n%%MIDI program 48\nV:2\n%%MIDI program 32\n" +
           strings + "\n" + bass + "\n";
}

std::vector<int16_t> Decode(const std::string& ogg, uint64_t from, size_t frames, int channels)
{
    COggDecoder decoder;
    std::vector<int16_t> out(frames * size_t(channels));
    EXPECT_TRUE(decoder.Open(reinterpret_cast<const uint8_t*>(ogg.data()), uint32_t(ogg.size())));
    EXPECT_TRUE(decoder.Seek(from));
    decoder.Fill(reinterpret_cast<uint8_t*>(out.data()), uint32_t(out.size() * 2), true);
    return out;
}
} // namespace

TEST(ScoreLoop, TheRenderedLoopRunsOnAcrossItsEndWithoutAClickOrAGap)
{
    std::error_code ec;
    if (!std::filesystem::exists(kSoundFont, ec)) GTEST_SKIP() << kSoundFont << " is missing (scripts/setup.sh installs it)";
    CTempDir dir;
    WriteTestFile(dir / "ring.abc", Ringing(2));
    SToolResult r = RunTool({"music", "render", dir / "ring.abc", dir / "ring.ogg", "--loop", "--rate", "22050"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ogg = ReadTestFile(dir / "ring.ogg");
    SOggInfo info;
    ASSERT_TRUE(COggDecoder::ReadInfo(reinterpret_cast<const uint8_t*>(ogg.data()), uint32_t(ogg.size()), &info));
    ASSERT_EQ(info.channels, 2);
    const uint32_t loop = info.frames;
    ASSERT_EQ(loop, 8u * 22050u) << "four bars of three beats at 90 bpm";

    // The whole loop, to learn how far neighbouring samples move in the music
    // itself, then the stretch around the seam as the player decodes it: the
    // decoder seeks back to the start inside the fill.
    const std::vector<int16_t> whole = Decode(ogg, 0, loop, 2);
    const size_t half = 2048;
    const std::vector<int16_t> seam = Decode(ogg, loop - half, 2 * half, 2);
    for (int c = 0; c < 2; ++c)
    {
        for (size_t f = 0; f < half; ++f)
            ASSERT_NEAR(seam[(half + f) * 2 + c], whole[f * 2 + c], 2) << "after the seam comes the start, frame " << f;
        std::vector<int> steps;
        for (size_t f = 1; f < loop; ++f) steps.push_back(std::abs(whole[f * 2 + c] - whole[(f - 1) * 2 + c]));
        std::sort(steps.begin(), steps.end());
        const int typical = steps[steps.size() * 999 / 1000];
        const int jump = std::abs(seam[half * 2 + c] - seam[(half - 1) * 2 + c]);
        // The chord still sounds when the loop ends; over the seam the level
        // carries on (the strings' release and the reverb ring over the new
        // bar, where a cut loop would fall nearly silent) ...
        auto level = [&](size_t from) {
            double sum = 0;
            for (size_t f = from; f < from + 512; ++f) sum += double(seam[f * 2 + c]) * seam[f * 2 + c];
            return std::sqrt(sum / 512);
        };
        const double before = level(half - 512), after = level(half);
        EXPECT_GT(before, 500.0) << "channel " << c;
        EXPECT_GT(after, 0.6 * before) << "channel " << c;
        // ... and no sample steps further than the music moves anywhere inside.
        EXPECT_LE(jump, typical) << "channel " << c << ": step at the seam " << jump << ", typical " << typical;
    }
}
