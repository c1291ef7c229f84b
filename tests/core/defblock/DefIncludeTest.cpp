/*
 * Tests CDefBlock loading through CFileSystem and CDefWriter output. The fixture points the file
 * system in plain mode at a temporary directory and destroys it after each test, so LoadFile paths
 * are relative to that directory. The include tests cover how an @path line merges another file
 * into the enclosing block, with keys defined earlier winning, how a failed, self or cyclic
 * include stops the current parse, and the limit on nesting depth. The writer test writes to the
 * same directory and reads the result back as a block.
 */
#include "core/defblock/DefBlock.h"
#include "core/defblock/DefWriter.h"
#include "core/filesystem/FileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Definition-block files in a temporary data folder served by the file
// system in plain mode.
class DefBlockFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CFileSystem::SConfig config;
        config.dataRoot = dir.Path();
        config.userDir = "";
        config.plain = true;
        // Create must come first: every LoadFile below reads through the file system it builds.
        ASSERT_NE(CFileSystem::Create(config), nullptr);
    }
    // Destroyed after each test so the next SetUp can create a fresh one.
    void TearDown() override { CFileSystem::Destroy(); }

    void Write(const std::string& name, const std::string& text) { WriteTestFile(dir / name, text); }

    CTempDir dir;
};
} // namespace

TEST_F(DefBlockFileTest, LoadFileReadsThroughTheFileSystem)
{
    Write("Levels/L1.txt", "*A 1 *K { *B 2 }");
    CDefBlock full, shallow, missing;
    // A depth of -1 parses everything at once and keeps no text buffer, so GetBuffer is null.
    ASSERT_TRUE(full.LoadFile("Levels/L1.txt", -1));
    EXPECT_EQ(full.GetChild("K").GetInt("B", 0), 2);
    EXPECT_EQ(full.GetBuffer(), nullptr);

    // A depth of 0 keeps the buffer, named after the path, and leaves children to be parsed later
    // by Expand.
    ASSERT_TRUE(shallow.LoadFile("Levels/L1.txt", 0));
    ASSERT_NE(shallow.GetBuffer(), nullptr);
    EXPECT_STREQ(shallow.GetBuffer()->GetName(), "Levels/L1.txt");
    CDefBlock k = shallow.GetChild("K");
    EXPECT_TRUE(k.Expand(-1));
    EXPECT_EQ(k.GetInt("B", 0), 2);

    EXPECT_FALSE(missing.LoadFile("Levels/none.txt", -1));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(full.LoadFile("Levels/none.txt", -1)); // a failed load empties the handle
    EXPECT_FALSE(full.IsValid());
}

TEST_F(DefBlockFileTest, IncludeMergesWithFirstDefinitionWinning)
{
    // Merging into main.txt: BEFORE and K are defined in main before the include and win; AFTER
    // comes after and loses to 20; ONLY and N come from inc alone.
    Write("inc.txt",
          "*BEFORE 10 *AFTER 20 *ONLY 30 *K { *FROM \"inc\" } *N { *FROM \"inc\" } { *I 1 } { *I 2 }");
    // The include line is @path, and a comment on the same line ends the path.
    Write("main.txt", "{ *I 0 } *BEFORE 1 *K { *FROM \"main\" }\n"
                      "@inc.txt// a comment ends the path\n"
                      "*AFTER 2 { *I 3 }");
    CDefBlock b;
    ASSERT_TRUE(b.LoadFile("main.txt"));
    EXPECT_EQ(b.GetInt("BEFORE", 0), 1); // defined before the include line: wins
    EXPECT_EQ(b.GetInt("AFTER", 0), 20); // defined after it: loses
    EXPECT_EQ(b.GetInt("ONLY", 0), 30);
    EXPECT_STREQ(b.GetChild("K").GetString("FROM", ""), "main");
    EXPECT_STREQ(b.GetChild("N").GetString("FROM", ""), "inc");
    EXPECT_TRUE(b.GetChild("N").IsComplete());
    // An included named block is attached to the including file's root, not to a root of its own.
    EXPECT_EQ(b.GetChild("N").GetNode()->GetParent(), b.GetNode());
    // The count covers only unnamed blocks, kept in order of appearance: I 0 from main, 1 and 2
    // from inc, then 3 from main.
    ASSERT_EQ(b.GetChildCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(b.GetChildAt(i).GetInt("I", -1), static_cast<int>(i));
}

TEST_F(DefBlockFileTest, IncludeIntoNestedBlockAndMissingInclude)
{
    Write("part.txt", "*P 5");
    // The include sits inside K, so P lands in K; the missing nothing.txt ends the parse, so R is
    // read but S is not.
    Write("main.txt", "*K { @part.txt\n*Q 6 } *R 7 @nothing.txt\n*S 8");
    CDefBlock b;
    ASSERT_TRUE(b.LoadFile("main.txt"));
    EXPECT_EQ(b.GetChild("K").GetInt("P", 0), 5);
    EXPECT_EQ(b.GetChild("K").GetInt("Q", 0), 6);
    EXPECT_EQ(b.GetInt("R", 0), 7);
    EXPECT_FALSE(b.HasKey("S")); // an unreadable include stops the parse
}

TEST_F(DefBlockFileTest, SelfIncludeStopsInsteadOfRecursing)
{
    Write("self.txt", "*A 1 @self.txt\n*B 2");
    // Dir/./Self.txt names the same file by another path, and it is still refused as a self
    // include.
    Write("Dir/Self.txt", "*A 1 @Dir/./Self.txt\n*B 2"); // another spelling of the same file
    Write("a.txt", "*A 1 @b.txt\n*C 3");
    Write("b.txt", "*B 2 @a.txt\n*D 4");
    for (const char* file : {"self.txt", "Dir/Self.txt"})
    {
        SCOPED_TRACE(file);
        CDefBlock b;
        ASSERT_TRUE(b.LoadFile(file));
        EXPECT_EQ(b.GetInt("A", 0), 1);
        // B is never read because the refused include stops the rest of that file's parse.
        EXPECT_FALSE(b.HasKey("B"));
    }
    // a -> b -> a: the inner include of a is refused, which stops b's parse;
    // b's root still merges, and a's parse goes on after the include line.
    CDefBlock cycle;
    ASSERT_TRUE(cycle.LoadFile("a.txt"));
    EXPECT_EQ(cycle.GetInt("A", 0), 1);
    EXPECT_EQ(cycle.GetInt("B", 0), 2);
    EXPECT_FALSE(cycle.HasKey("D"));
    EXPECT_EQ(cycle.GetInt("C", 0), 3);
}

TEST_F(DefBlockFileTest, IncludeNestingIsCapped)
{
    // A chain of 40 distinct files: the 33rd level is refused.
    for (int i = 0; i < 40; ++i)
        Write("chain" + std::to_string(i) + ".txt",
              "*L" + std::to_string(i) + " 1 @chain" + std::to_string(i + 1) + ".txt\n");
    // Each file includes the next; L0 through L31 are read, and the include from chain31 to
    // chain32 is refused.
    CDefBlock b;
    ASSERT_TRUE(b.LoadFile("chain0.txt"));
    EXPECT_TRUE(b.HasKey("L31"));
    EXPECT_FALSE(b.HasKey("L32"));
}

TEST_F(DefBlockFileTest, WriterOutputReadsBack)
{
    // The same file is later loaded as out.cfg, relative to the data root the fixture set.
    const std::string path = dir / "out.cfg";
    CDefWriter w;
    EXPECT_FALSE(w.IsOpen());
    w.WriteInt("IGNORED", 1); // nothing open: nothing happens
    ASSERT_TRUE(w.Open(path.c_str()));
    // A writer that is already open refuses a second Open.
    EXPECT_FALSE(w.Open(path.c_str()));
    // 4000000000 is beyond the int range, so it goes through WriteUInt and reads back with
    // GetUInt.
    w.WriteUInt("U", 4000000000u);
    w.WriteInt("I", -12);
    w.WriteFloat("F", 2.5f);
    w.BeginBlock("NAMED");
    // The false flags keep these items on one line, so NEG, S and the inner unnamed block print as
    // a single indented line.
    w.WriteFloat("NEG", -0.125f, false);
    EXPECT_TRUE(w.WriteString("S", "two words // kept", false, false));
    // A value containing a quote is refused and writes nothing; it is absent from the expected
    // output.
    EXPECT_FALSE(w.WriteString("BAD", "a\"b"));
    w.BeginBlock(nullptr, false, false);
    w.WriteInt("X", 7, false, false);
    w.EndBlock(true, false);
    w.EndBlock();
    w.BeginBlock(nullptr);
    w.EndBlock();
    EXPECT_EQ(w.GetIndent(), 0);
    w.Close();
    // The second argument appends, so APPENDED follows the earlier content instead of replacing
    // it.
    ASSERT_TRUE(w.Open(path.c_str(), true));
    w.WriteInt("APPENDED", 3);
    w.Close();

    EXPECT_EQ(ReadTestFile(path), "*U 4000000000\n"
                                  "*I -12\n"
                                  "*F 2.500000\n"
                                  "*NAMED\n"
                                  "{\n"
                                  "  *NEG -0.125000 *S \"two words // kept\" { *X 7 }\n"
                                  "}\n"
                                  "{\n"
                                  "}\n"
                                  "*APPENDED 3\n");
    CDefBlock b;
    ASSERT_TRUE(b.LoadFile("out.cfg"));
    EXPECT_EQ(b.GetUInt("U", 0), 4000000000u);
    EXPECT_EQ(b.GetInt("I", 0), -12);
    EXPECT_FLOAT_EQ(b.GetFloat("F", 0), 2.5f);
    EXPECT_FLOAT_EQ(b.GetChild("NAMED").GetFloat("NEG", 0), -0.125f);
    EXPECT_STREQ(b.GetChild("NAMED").GetString("S", ""), "two words // kept");
    EXPECT_EQ(b.GetChild("NAMED").GetChildAt(0).GetInt("X", 0), 7);
    // Only the empty unnamed block counts; NAMED is a named child.
    EXPECT_EQ(b.GetChildCount(), 1u);
    EXPECT_EQ(b.GetInt("APPENDED", 0), 3);

    CDefWriter extra;
    ASSERT_TRUE(extra.Open((dir / "extra.cfg").c_str()));
    // A closing brace is still written, but the indent stays at 0; the unnamed block that follows,
    // written without a newline, then raises it by one step.
    extra.EndBlock(); // the indentation never goes below zero
    extra.BeginBlock(nullptr, false);
    EXPECT_EQ(extra.GetIndent(), CDefWriter::kIndentStep);
    extra.Close();
    EXPECT_EQ(ReadTestFile(dir / "extra.cfg"), "}\n{ ");
}
