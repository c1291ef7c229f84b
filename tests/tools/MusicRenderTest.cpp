// halcyra-tool music render: ABC scores played through the General MIDI
// soundfont setup.sh installs.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Two bars of 4/4 at 120 bpm played twice: 8 s. The tune's last bar ends in
// a rest, so only the bar lines give the length.
const char kScore[] = "X:1\n"
                      "T:Test loop\n"
                      "M:4/4\n"
                      "L:1/8\n"
                      "Q:1/4=120\n"
                      "K:Am\n"
                      "V:1\n"
                      "%%MIDI program 73\n"
                      "V:2\n"
                      "%%MIDI program 32\n"
                      "V:3\n"
                      "%%MIDI channel 10\n"
                      "[V:1] |: A2 cB A2 e2 | d2 c2 B2 z2 :|\n"
                      "[V:2] |: A,,4 E,,4 | D,,4 E,,4 :|\n"
                      "[V:3] |: C,,2 ^F,,2 D,,2 ^F,,2 | C,,2 ^F,,2 D,,2 ^F,,2 :|\n";

bool HaveSoundFont()
{
    std::error_code ec;
    return std::filesystem::exists(kSoundFont, ec);
}

// "frames" from `music info`, or -1.
long InfoFrames(const std::string& path)
{
    SToolResult info = RunTool({"music", "info", path});
    size_t at = info.out.find("\"frames\": ");
    if (info.status != 0 || at == std::string::npos) return -1;
    return std::strtol(info.out.c_str() + at + 10, nullptr, 10);
}

size_t CountEntries(const std::string& folder)
{
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}
} // namespace

TEST(MusicRender, ALoopLastsExactlyItsBarsAndTheSameScoreGivesTheSameFile)
{
    if (!HaveSoundFont()) GTEST_SKIP() << kSoundFont << " is missing (scripts/setup.sh installs it)";
    CTempDir dir;
    WriteTestFile(dir / "loop.abc", std::string(kScore));
    SToolResult first = RunTool({"music", "render", dir / "loop.abc", dir / "a.ogg", "--loop", "--rate", "22050"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(RunTool({"music", "render", dir / "loop.abc", dir / "b.ogg", "--loop", "--rate", "22050"}).status, 0);
    EXPECT_EQ(InfoFrames(dir / "a.ogg"), 8 * 22050);
    EXPECT_EQ(ReadTestFile(dir / "a.ogg"), ReadTestFile(dir / "b.ogg"));

    // Without --loop the piece ends when its last notes and the reverb have
    // died away: longer than the bars, shorter than the rendered tail allows.
    ASSERT_EQ(RunTool({"music", "render", dir / "loop.abc", dir / "once.ogg", "--rate", "22050"}).status, 0);
    long once = InfoFrames(dir / "once.ogg");
    EXPECT_GT(once, 8 * 22050);
    EXPECT_LE(once, 14 * 22050);
}

TEST(MusicRender, BrokenInputFailsWithItsReason)
{
    if (!HaveSoundFont()) GTEST_SKIP() << kSoundFont << " is missing (scripts/setup.sh installs it)";
    CTempDir dir;
    WriteTestFile(dir / "good.abc", std::string(kScore));
    WriteTestFile(dir / "chords.abc", "X:1\nM:4/4\nL:1/4\nK:C\n[[CE]G] c2 |\n");
    WriteTestFile(dir / "prose.abc", "Not a tune at all.\n");
    WriteTestFile(dir / "rests.abc", "X:1\nM:4/4\nL:1/4\nK:C\nz4 | z4 |\n");
    WriteTestFile(dir / "fake.sf2", std::string("RIFF\4\0\0\0WAVEfmt ", 16));
    WriteTestFile(dir / "short.sf2", "RIFF");
    struct SCase
    {
        const char* score;
        std::vector<std::string> extra;
        const char* reason;
    };
    const SCase cases[] = {
        {"missing.abc", {}, "cannot read"},
        {"chords.abc", {}, "abc2midi: Error"},
        {"prose.abc", {}, "No tune processed"},
        {"rests.abc", {}, "plays no notes"},
        {"good.abc", {"--soundfont", dir / "none.sf2"}, "none.sf2' cannot be read"},
        {"good.abc", {"--soundfont", dir / "fake.sf2"}, "is not a SoundFont 2 file"},
        {"good.abc", {"--soundfont", dir / "short.sf2"}, "is not a SoundFont 2 file"},
        {"good.abc", {"--soundfont", dir.Path()}, "is not a SoundFont 2 file"},
        {"good.abc", {"--rate", "100"}, "--rate '100'"},
        {"good.abc", {"--quality", "2"}, "--quality '2'"},
    };
    for (const SCase& c : cases)
    {
        std::vector<std::string> args = {"music", "render", dir / c.score, dir / "out.ogg"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 1) << c.score;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.score << ": " << r.err;
        EXPECT_FALSE(TestFileExists(dir / "out.ogg")) << c.score << ": nothing is written on failure";
    }
}

TEST(MusicRender, TheConverterWritesOnlyInItsOwnTemporaryFolder)
{
    if (!HaveSoundFont()) GTEST_SKIP() << kSoundFont << " is missing (scripts/setup.sh installs it)";
    CTempDir dir;
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "work");
    const char* oldTmp = std::getenv("TMPDIR");
    std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);

    // A path abc2midi would take for its output option is refused outright.
    SToolResult option = RunTool({"music", "render", "-o" + (dir / "escape.mid"), dir / "out.ogg"}, dir / "work");
    EXPECT_EQ(option.status, 1);
    EXPECT_NE(option.err.find("reads as an option"), std::string::npos) << option.err;

    // A score whose folder and name hold shell syntax and a relative climb is
    // read as a name: no shell runs, and nothing lands next to it, in the
    // working folder or in the temporary folder once the tool is done.
    const std::string odd = dir / "a b;$(touch pwned)'\"/score -o x.abc";
    WriteTestFile(odd, std::string(kScore));
    SToolResult r = RunTool({"music", "render", "../a b;$(touch pwned)'\"/score -o x.abc", dir / "out.ogg",
                             "--loop", "--rate", "16000"},
                            dir / "work");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(TestFileExists(dir / "out.ogg"));
    EXPECT_EQ(CountEntries(dir / "a b;$(touch pwned)'\""), 1u);
    EXPECT_EQ(CountEntries(dir / "work"), 0u);
    EXPECT_EQ(CountEntries(dir / "tmp"), 0u) << "the private folder is removed";
    EXPECT_FALSE(TestFileExists(dir / "escape.mid"));
    EXPECT_FALSE(TestFileExists(dir / "work/pwned"));

    // And after a failure as well.
    WriteTestFile(dir / "bad.abc", "X:1\nK:C\n[[C]] |\n");
    EXPECT_EQ(RunTool({"music", "render", dir / "bad.abc", dir / "bad.ogg"}, dir / "work").status, 1);
    EXPECT_EQ(CountEntries(dir / "tmp"), 0u);

    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
