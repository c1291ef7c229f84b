#include "tools/assetlib/audio/LoopSeam.h"
#include "tools/assetlib/audio/MidiFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes) out.push_back(uint8_t(b));
}

Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    uint32_t n = uint32_t(body.size());
    Append(out, {int(n >> 24), int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Header(int format, int tracks, int division)
{
    Bytes body;
    Append(body, {0, format, 0, tracks, division >> 8, division & 0xFF});
    return Chunk("MThd", body);
}

// 96 ticks per quarter. Track 1: 4/4 at 120 bpm, then 60 bpm from tick 192;
// its end mark comes 7 ticks after the end of the first bar (as converters
// write it). Track 2: a program, then notes with running status;
// at tick 96 the note that ends and the note that starts share the instant,
// written start-first.
Bytes Song()
{
    Bytes conductor, voice;
    Append(conductor, {0, 0xFF, 0x58, 4, 4, 2, 24, 8});        // 4/4
    Append(conductor, {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20});   // 500000 us per quarter
    Append(conductor, {0x81, 0x40, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40}); // +192: 1000000 us
    Append(conductor, {0x81, 0x47, 0xFF, 0x2F, 0});             // +199: tick 391
    Append(voice, {0, 0xC2, 40});                               // program 40 on channel 3
    Append(voice, {0, 0x92, 60, 100});                          // note on
    Append(voice, {0x60, 0x92, 62, 90});                        // +96: next note on ...
    Append(voice, {0, 60, 0});                                  // ... and, running status, the old one off
    Append(voice, {0x81, 0x40, 0x82, 62, 0});                   // +192: tick 288 off
    Append(voice, {0, 0xFF, 0x2F, 0});
    Bytes file = Header(1, 2, 96);
    Bytes a = Chunk("MTrk", conductor), b = Chunk("MTrk", voice);
    file.insert(file.end(), a.begin(), a.end());
    file.insert(file.end(), b.begin(), b.end());
    return file;
}
} // namespace

TEST(MidiFile, EventsAreTimedByTheTempoMapAndOrderedForTheSynthesizer)
{
    Bytes file = Song();
    SMidiSong song;
    std::string error;
    ASSERT_TRUE(ReadMidiFile(file.data(), file.size(), &song, &error)) << error;
    ASSERT_EQ(song.events.size(), 5u);
    EXPECT_EQ(song.events[0].status, 0xC2); // the program before the note it colours
    EXPECT_EQ(song.events[1].status, 0x92);
    EXPECT_DOUBLE_EQ(song.events[1].seconds, 0.0);
    // At tick 96 the release of 60 comes before the start of 62, whatever the
    // order in the file.
    EXPECT_EQ(song.events[2].data1, 60);
    EXPECT_EQ(song.events[2].data2, 0);
    EXPECT_EQ(song.events[3].data1, 62);
    EXPECT_DOUBLE_EQ(song.events[3].seconds, 0.5);
    // Tick 288: 192 ticks at 120 bpm (1 s), then 96 at 60 bpm (1 s).
    EXPECT_DOUBLE_EQ(song.events[4].seconds, 2.0);
    // The end mark at tick 391 goes back to the bar line at 384: 1 s, then 192
    // ticks at 60 bpm.
    EXPECT_DOUBLE_EQ(song.lengthSeconds, 3.0);
}

TEST(MidiFile, BrokenFilesAreRefusedWithTheirReason)
{
    const Bytes good = Song();
    struct SCase
    {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    auto with = [&](size_t at, std::initializer_list<int> replace) {
        Bytes b = good;
        for (int v : replace) b[at++] = uint8_t(v);
        return b;
    };
    auto track = [&](std::initializer_list<int> body) {
        Bytes b = Header(0, 1, 96), events;
        Append(events, body);
        Bytes t = Chunk("MTrk", events);
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    const SCase cases[] = {
        {"not midi", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "no MThd"},
        {"short header", Bytes(good.begin(), good.begin() + 10), "header is cut short"},
        {"format 2", with(9, {2}), "format 2"},
        {"smpte time", with(12, {0xE7, 0x28}), "SMPTE"},
        {"zero division", with(12, {0, 0}), "zero ticks"},
        {"chunk past the end", with(18, {0x7F}), "runs past the file"},
        {"missing track", Bytes(good.begin(), good.begin() + 50), "holds 1"}, // header 14, first track 8 + 28
        {"endless delta", track({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "delta time"},
        {"no status", track({0, 60, 100}), "without a status"},
        {"meta past track", track({0, 0xFF, 0x01, 0x40, 'a'}), "meta event"},
        {"sysex past track", track({0, 0xF0, 0x40, 1}), "system-exclusive"},
        {"cut message", track({0, 0x90, 60}), "cut short"},
        {"data byte too large", track({0, 0x90, 60, 0xF0}), "above 127"},
        {"zero tempo", track({0, 0xFF, 0x51, 3, 0, 0, 0}), "tempo of zero"},
        {"realtime byte", track({0, 0xF8}), "no place in a file"},
    };
    for (const SCase& c : cases)
    {
        SMidiSong song;
        std::string error;
        EXPECT_FALSE(ReadMidiFile(c.bytes.data(), c.bytes.size(), &song, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(MidiFile, EveryTruncationIsRefusedWithinItsBytes)
{
    const Bytes good = Song();
    for (size_t n = 0; n < good.size(); ++n)
    {
        // A copy of exactly n bytes, so a read past them is caught by the
        // sanitizers instead of landing in the rest of the original.
        Bytes part(good.begin(), good.begin() + n);
        SMidiSong song;
        std::string error;
        EXPECT_FALSE(ReadMidiFile(part.data(), part.size(), &song, &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

TEST(LoopSeam, TheTailWrapsOntoTheStartAndTheLoopKeepsItsLength)
{
    // Stereo, loop of 3 frames, 8 frames rendered: the tail wraps twice.
    std::vector<float> s;
    for (int f = 0; f < 8; ++f)
    {
        s.push_back(float(f + 1));
        s.push_back(-float(f + 1));
    }
    FoldTailIntoLoop(s, 3, 2);
    ASSERT_EQ(s.size(), 6u);
    // Frame 0 gathers frames 0, 3, 6; frame 1: 1, 4, 7; frame 2: 2, 5.
    const float left[] = {1 + 4 + 7, 2 + 5 + 8, 3 + 6};
    for (int f = 0; f < 3; ++f)
    {
        EXPECT_FLOAT_EQ(s[f * 2], left[f]);
        EXPECT_FLOAT_EQ(s[f * 2 + 1], -left[f]);
    }
    std::vector<float> shorter = {0.5f, 0.5f};
    FoldTailIntoLoop(shorter, 3, 1);
    EXPECT_EQ(shorter, (std::vector<float>{0.5f, 0.5f, 0.0f})) << "a rendering shorter than its loop is padded";
}

TEST(LoopSeam, PiecesMeetOneLoudnessUnlessTheirPeaksForbidIt)
{
    // Loudness first: {0.3, -0.3, 0.3, -0.3} has an rms of 0.3.
    std::vector<float> quiet = {0.3f, -0.3f, 0.3f, -0.3f};
    EXPECT_FLOAT_EQ(NormaliseLevel(quiet, 0.1f, 0.9f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(quiet[1], -0.1f);
    // A lone loud hit caps the gain at its peak: rms 0.05 would want 2x, the
    // peak 0.8 allows 1.125x.
    std::vector<float> hit(256, 0.0f);
    hit[7] = 0.8f;
    EXPECT_FLOAT_EQ(NormaliseLevel(hit, 0.1f, 0.9f), 0.9f / 0.8f);
    EXPECT_FLOAT_EQ(hit[7], 0.9f);
    std::vector<float> silence(4, 0.0f);
    NormaliseLevel(silence, 0.1f, 0.9f);
    EXPECT_EQ(silence, std::vector<float>(4, 0.0f));
}
