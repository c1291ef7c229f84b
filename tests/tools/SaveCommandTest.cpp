/*
 * Runs the save subcommands on slot files made in a temporary directory and checks their JSON
 * output, exit status and what they leave on disk. Bytes builds one encoded slot record from a few
 * chosen fields. show prints a single file. init loads three slots from a user directory: it
 * repairs slots that are missing or the wrong size, and applies a level check. BadArguments
 * requires every malformed call to fail with status 1, print a prefixed error and write nothing to
 * stdout.
 */
#include "core/save/SaveSlot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Reset runs first so every field not set here takes Reset's value, which is why secretLevelDone
// prints 0. playTime 754 and gameCompleted 1 are fixed, so the expected JSON can hard-code them.
std::string Bytes(uint32_t empty, uint32_t level, uint32_t treasures, uint32_t achievements)
{
    SSaveSlot slot;
    slot.Reset();
    slot.empty = empty;
    slot.level = level;
    slot.treasureMask = treasures;
    slot.playTime = 754;
    slot.gameCompleted = 1;
    slot.achievements = achievements;
    uint8_t bytes[SSaveSlot::kFileSize];
    slot.Encode(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// This is the JSON that init prints for a slot it treats as empty: empty is 1 and every other
// field is 0. It is used both for a wrong-size slot and for a missing one.
const char kEmpty[] = "{\"empty\": 1, \"level\": 0, \"treasures\": 0, \"playTime\": 0, \"gameCompleted\": 0, "
                      "\"secretLevelDone\": 0, \"achievements\": 0}";
} // namespace

TEST(SaveCommand, ShowPrintsTheStoredRecord)
{
    CTempDir dir;
    // 0xFFFFF sets 20 bits and prints as 1048575; 0x7FFFF sets 19 bits and prints as 524287. With
    // this treasure mask the stored level 13 is shown unchanged.
    WriteTestFile(dir / "slot0.dat", Bytes(0, 13, 0xFFFFF, 0x7FFFF));
    SToolResult r = RunTool({"save", "show", dir / "slot0.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"empty\": 0, \"level\": 13, \"treasures\": 1048575, \"playTime\": 754, "
                     "\"gameCompleted\": 1, \"secretLevelDone\": 0, \"achievements\": 524287}\n");

    // A file one byte short of the 32 bytes init writes is refused, and the error states its
    // actual size.
    WriteTestFile(dir / "short.dat", std::string(31, '\0'));
    r = RunTool({"save", "show", dir / "short.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("31 bytes"), std::string::npos) << r.err;
}

TEST(SaveCommand, InitRepairsAndAppliesTheLevelCheck)
{
    CTempDir dir;
    // slot1 is 33 bytes, one too many, so init must treat it as empty rather than decode it.
    WriteTestFile(dir / "slot0.dat", Bytes(0, 13, 0x3, 0x1));
    WriteTestFile(dir / "slot1.dat", std::string(33, '\x05'));
    SToolResult r = RunTool({"save", "init", "--user-dir", dir.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // slot0 stored level 13 but reports level 0 with a treasure mask of 0x3, while its other
    // fields survive. Both slot1 and the absent slot2 come back empty.
    EXPECT_EQ(r.out,
              std::string("{\"status\": 0, \"savesEnabled\": true, \"slots\": [") +
                  "{\"empty\": 0, \"level\": 0, \"treasures\": 3, \"playTime\": 754, \"gameCompleted\": 1, "
                  "\"secretLevelDone\": 0, \"achievements\": 1}, " +
                  kEmpty + ", " + kEmpty + "]}\n");
    EXPECT_EQ(ReadTestFile(dir / "slot0.dat"), Bytes(0, 13, 0x3, 0x1)); // reading never rewrites
    // The wrong-size slot1 is rewritten at 32 bytes, and slot2, which did not exist, is created at
    // the same size.
    EXPECT_EQ(ReadTestFile(dir / "slot1.dat").size(), 32u);
    EXPECT_EQ(ReadTestFile(dir / "slot2.dat").size(), 32u);
}

TEST(SaveCommand, BadArguments)
{
    CTempDir dir;
    WriteTestFile(dir / "file", "x");
    // The calls cover a missing subcommand, a missing path, a missing file, init without
    // --user-dir, a positional directory, a user directory that is a plain file or that does not
    // exist, and an unknown subcommand. args.back() labels which call failed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"save"},
             {"save", "show"},
             {"save", "show", dir / "missing.dat"},
             {"save", "init"},
             {"save", "init", dir.Path()},
             {"save", "init", "--user-dir", dir / "file"},
             {"save", "init", "--user-dir", dir / "missing"},
             {"save", "wipe"},
         })
    {
        SToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_NE(r.err.find("halcyra-tool: "), std::string::npos) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
    }
    // --help is the one call here that succeeds, and its usage text must show init's flag form.
    SToolResult help = RunTool({"save", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("save init --user-dir DIR"), std::string::npos);
}
