/*
 * Runs the tool's text subcommands: build turns a UTF-8 key and text file into the file the game
 * reads, which ReadTextFile parses back, and dump prints that built file as JSON. Refused
 * invocations must exit with status 1, put a specific message in err, print nothing on standard
 * output and create no output file.
 */
#include "core/text/TextFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TextCommand, BuildMakesWhatTheGameReadsAndDumpShowsIt)
{
    CTempDir dir;
    // UTF-8 byte-order mark, CRLF, a dropped pair, a repeated key, non-ASCII text.
    WriteTestFile(dir / "Game.txt",
                  "\xEF\xBB\xBFTEXT_PLAY\r\nJugar\r\n\r\nTEXT_EMPTY\r\n\r\n"
                  "TEXT_RELIC\nEl \xC3\xA1rbol @ de \"Ares\" \xF0\x9F\x8F\x9B\nTEXT_PLAY\nJuega\\r");
    SToolResult build = RunTool({"text", "build", dir / "Game.txt", dir / "out/Text/Spanish/Game.txt"});
    ASSERT_EQ(build.status, 0) << build.err;

    std::string bytes = ReadTestFile(dir / "out/Text/Spanish/Game.txt");
    // The built file opens with the UTF-16 little-endian mark FF FE, then 'T' as 54 00, so the
    // input's UTF-8 mark was not carried into the first key.
    ASSERT_EQ(bytes.substr(0, 4), std::string("\xFF\xFET\0", 4));
    std::vector<STextPair> pairs;
    ASSERT_TRUE(ReadTextFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pairs));
    ASSERT_EQ(pairs.size(), 3u);
    // The four-byte UTF-8 character comes back as a surrogate pair in the char16_t string.
    EXPECT_EQ(pairs[1].text, u"El \u00e1rbol @ de \"Ares\" \U0001F3DB");

    SToolResult dump = RunTool({"text", "dump", dir / "out/Text/Spanish/Game.txt"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Dump shows each key once with the later TEXT_PLAY value and no TEXT_EMPTY, escapes the
    // backslash and the quotes, and writes the non-ASCII text as raw UTF-8.
    EXPECT_EQ(dump.out, "{\n"
                        "  \"TEXT_PLAY\": \"Juega\\\\r\",\n"
                        "  \"TEXT_RELIC\": \"El \xC3\xA1rbol @ de \\\"Ares\\\" \xF0\x9F\x8F\x9B\"\n"
                        "}\n");
}

TEST(TextCommand, RefusesWhatItCannotUse)
{
    CTempDir dir;
    // Plain UTF-8 with no mark: dump refuses it because it expects the built file's byte-order
    // mark.
    WriteTestFile(dir / "utf8.txt", "TEXT_A\nA\n");
    // The fourth line starts a two-byte sequence with C3 but follows it with '(', which is not a
    // continuation byte.
    WriteTestFile(dir / "bad.txt", "TEXT_A\nA\nTEXT_B\n\xC3(\n");
    struct SCase
    {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"text", "dump", dir / "utf8.txt"}, "byte-order mark"},
        {{"text", "dump", dir / "missing.txt"}, "cannot read"},
        {{"text", "build", dir / "bad.txt", dir / "out.txt"}, "line 4: not valid UTF-8"},
        {{"text", "build", dir / "missing.txt", dir / "out.txt"}, "cannot read"},
        {{"text", "build", dir / "utf8.txt"}, "needs IN and OUT"},
        {{"text", "dump"}, "exactly one FILE"},
        {{"text"}, "needs a subcommand"},
        {{"text", "frob"}, "unknown subcommand"},
    };
    for (const SCase& c : cases)
    {
        SToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // A refusal writes only its message to err, never to standard output.
        EXPECT_EQ(r.out, "") << c.err;
    }
    // Neither failing build that names out.txt may create it.
    EXPECT_FALSE(TestFileExists(dir / "out.txt"));

    SToolResult help = RunTool({"text", "build", "--help"});
    EXPECT_EQ(help.status, 0);
    // --help after build counts as success and prints the usage to standard output.
    EXPECT_NE(help.out.find("usage: halcyra-tool text build IN OUT"), std::string::npos);
}
