/*
 * Exercises cin info, which reads a film description and prints its timeline as indented JSON. The
 * tests match exact multi-line fragments, so the six-space indentation is part of what they check.
 * One test checks how image, text and music times are laid end to end and how music lengths are
 * read from files under --data. The other checks that refused and unreadable films end with status
 * 1.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Two seconds of music.
const char kTune[] = "*RATE 22050 *CHANNELS 1 *TEMPO 120 *STEPS_PER_BEAT 4 *REPEAT 2 *QUALITY -0.1\n"
                     "*VOICES { { *WAVE \"triangle\" *PATTERN \"C4 . E4 . G4 . - Bb3\" } }\n";

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(CinCommand, TimelineOfAFilmAsTheGameReadsIt)
{
    CTempDir dir;
    WriteTestFile(dir / "tune.txt", std::string(kTune));
    // The tune is built under data/DataPC so that --data dir/data resolves Musics/Tune.ogg to a
    // real file whose two-second length the timeline can read.
    ASSERT_EQ(RunTool({"music", "gen", dir / "tune.txt", dir / "data/DataPC/Musics/Tune.ogg"}).status, 0);
    WriteTestFile(dir / "film.cin", std::string("*PROJECT_SIZE_X 320 *PROJECT_SIZE_Y 240\n"
                                                "*IMAGES { { *DURATION 2 } { *DURATION 3 } { *DURATION 4 *IMAGE \"A.tex\" } }\n"
                                                "*TEXTS { { *TIME 1 *TEXT TEXT_A *START_FADE Fade } }\n"
                                                "*MUSICS { { *MUSIC \"Musics/Tune.ogg\" } { *MUSIC \"Musics/None.ogg\" } }\n"));
    SToolResult info = RunTool({"cin", "info", "--data", dir / "data", dir / "film.cin"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string& out = info.out;
    EXPECT_TRUE(Has(out, "\"project\": [320, 240]")) << out;
    // 9 = 2 + 3 + 4: the images run back to back, so image 1 starts at 2, image 2 starts at 5 and
    // ends at 9.
    EXPECT_TRUE(Has(out, "\"duration\": 9,")) << out;
    // The images follow each other.
    EXPECT_TRUE(Has(out, "\"index\": 1,\n      \"time\": 2,")) << out;
    EXPECT_TRUE(Has(out, "\"index\": 2,\n      \"time\": 5,\n      \"duration\": 4,\n      \"end\": 9,")) << out;
    EXPECT_TRUE(Has(out, "\"start_fade\": \"REPLACE\"")) << "a misspelt fade is a cut\n" << out;
    // The piece gives its length; a missing one plays nothing for 5 s.
    EXPECT_TRUE(Has(out, "\"time\": 0,\n      \"duration\": 2,\n      \"end\": 2,\n      \"duration_given\": false"))
        << out;
    EXPECT_TRUE(Has(out, "\"time\": 2,\n      \"duration\": 5,")) << out;
    EXPECT_TRUE(Has(out, "\"music\": \"Musics/None.ogg\",\n      \"playable\": false")) << out;
}

TEST(CinCommand, RefusedAndUnreadableFilmsAreErrors)
{
    CTempDir dir;
    // The text times run backwards, 2 then 1, so the film is refused and nothing may reach stdout.
    WriteTestFile(dir / "backwards.cin", std::string("*TEXTS { { *TIME 2 } { *TIME 1 } }"));
    SToolResult refused = RunTool({"cin", "info", dir / "backwards.cin"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Has(refused.err, "refused")) << refused.err;
    EXPECT_TRUE(refused.out.empty());

    SToolResult missing = RunTool({"cin", "info", dir / "none.cin"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.err, "cannot read")) << missing.err;
    EXPECT_EQ(RunTool({"cin", "show", dir / "backwards.cin"}).status, 1);
}
