#include "tests/support/TestSupport.h"
#include "tools/assetlib/PackWriter.h"

#include <gtest/gtest.h>

TEST(PakCommand, CreateListExtractRoundTrip)
{
    CTempDir dir;
    WriteTestFile(dir / "src/Levels/E1/L1.txt", "*NAME \"first\"\n");
    WriteTestFile(dir / "src/readme", std::string(1000, 'x'));
    for (const char* method : {"stored", "zlib"})
    {
        std::string pak = dir / (std::string(method) + ".pak");
        SToolResult created = RunTool({"pak", "create", pak, dir / "src", "--method", method});
        ASSERT_EQ(created.status, 0) << created.err;

        SToolResult listed = RunTool({"pak", "list", pak});
        ASSERT_EQ(listed.status, 0) << listed.err;
        if (std::string(method) == "stored")
            EXPECT_EQ(listed.out, "levels/e1/l1.txt\t14\t14\tstored\nreadme\t1000\t1000\tstored\n");
        else
            EXPECT_NE(listed.out.find("readme\t1000\t"), std::string::npos) << listed.out;

        std::string out = dir / (std::string("out-") + method);
        SToolResult extracted = RunTool({"pak", "extract", pak, out});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(ReadTestFile(out + "/levels/e1/l1.txt"), "*NAME \"first\"\n");
        EXPECT_EQ(ReadTestFile(out + "/readme"), std::string(1000, 'x'));
    }
}

TEST(PakCommand, ExtractRefusesEscapingNames)
{
    CTempDir dir;
    CPackWriter w;
    w.Add("../escape.txt", "bad");
    w.Add("/tmp/absolute.txt", "bad");
    w.Add("a/../../b.txt", "bad");
    w.Add("fine/ok.txt", "ok");
    WriteTestFile(dir / "evil.pak", w.Build());
    SToolResult r = RunTool({"pak", "extract", dir / "evil.pak", dir / "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("refused entry '../escape.txt'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("refused entry '/tmp/absolute.txt'"), std::string::npos) << r.err;
    EXPECT_EQ(ReadTestFile(dir / "out/fine/ok.txt"), "ok");
    EXPECT_FALSE(TestFileExists(dir / "escape.txt"));
    EXPECT_FALSE(TestFileExists(dir / "b.txt"));
}

TEST(PakCommand, ErrorsAndHelp)
{
    CTempDir dir;
    WriteTestFile(dir / "junk.pak", "not an archive at all, just text....");
    struct
    {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"pak", "--help"}, 0},
        {{"pak"}, 1},
        {{"pak", "frobnicate"}, 1},
        {{"pak", "list"}, 1},
        {{"pak", "list", dir / "junk.pak"}, 1},
        {{"pak", "list", dir / "missing.pak"}, 1},
        {{"pak", "create", dir / "x.pak", dir / "nowhere"}, 1},
        {{"pak", "create", dir / "x.pak", dir.Path(), "--method", "lzma"}, 1},
        {{"cat", "--help"}, 0},
        {{"cat"}, 1},
        {{"--help"}, 0},
        {{"no-such-command"}, 1},
    };
    for (const auto& c : cases)
    {
        SToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
        if (c.status == 0)
            EXPECT_NE(r.out.find("usage"), std::string::npos);
        else
            EXPECT_FALSE(r.err.empty());
    }
}

TEST(CatCommand, PrintsWhatTheGameFinds)
{
    CTempDir dir;
    CPackWriter w;
    w.Add("levels/e1/l1.txt", "packed level", CPackWriter::ZLIB);
    w.Add("levels/e1/l2.txt", "packed two");
    WriteTestFile(dir / "data/DataPC/base.pak", w.Build());
    WriteTestFile(dir / "data/DataEXT/Levels/E1/L2.txt", "loose two");
    WriteTestFile(dir / "user/System.cfg", "*WIDTH 640");

    SToolResult one = RunTool({"cat", "--data", dir / "data", "Levels\\E1\\L1.txt"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "packed level");
    SToolResult two = RunTool({"cat", "--data", dir / "data", "levels/e1/l2.txt"});
    EXPECT_EQ(two.out, "loose two");
    SToolResult cfg = RunTool({"cat", "--data", dir / "data", "--user-dir", dir / "user", "System.cfg"});
    EXPECT_EQ(cfg.out, "*WIDTH 640");
    SToolResult missing = RunTool({"cat", "--data", dir / "data", "levels/e1/l3.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("not found"), std::string::npos);
    SToolResult noRoot = RunTool({"cat", "--data", dir / "nowhere", "x"});
    EXPECT_EQ(noRoot.status, 1);
    EXPECT_NE(noRoot.err.find("--data"), std::string::npos);
}
