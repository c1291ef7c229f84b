/*
 * Tests for the pak and cat subcommands of halcyra-tool, each run as a separate process through
 * RunTool and judged by exit status, stdout, stderr and the files left behind. Archives come
 * either from the tool's own pak create or from CPackWriter, which lets a test plant entry names
 * or bytes that create would not produce. The checks cover create/list/extract round trips for
 * both methods, names that would escape the output folder, argument errors and help, cat's lookup
 * across packs, loose files and the user folder, symbolic links, memory use on a large input, and
 * damaged directory entries.
 */
#include "tests/support/TestSupport.h"
#include "tools/assetlib/PackWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

TEST(PakCommand, CreateListExtractRoundTrip)
{
    CTempDir dir;
    WriteTestFile(dir / "src/Levels/E1/L1.txt", "*NAME \"first\"\n");
    WriteTestFile(dir / "src/readme", std::string(1000, 'x'));
    // Every step runs once per method. Only the stored listing is compared whole, since a zlib
    // entry's packed size depends on the compressor; both listings show names lowercased.
    for (const char* method : {"stored", "zlib"})
    {
        std::string pak = dir / (std::string(method) + ".pak");
        SToolResult created = RunTool({"pak", "create", pak, dir / "src", "--method", method});
        ASSERT_EQ(created.status, 0) << created.err;

        SToolResult listed = RunTool({"pak", "list", pak});
        ASSERT_EQ(listed.status, 0) << listed.err;
        // A listing line is name, size, stored size and method separated by tabs; the level file
        // is 14 bytes, so a stored entry shows 14 twice.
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
    // Three names leave the output folder: a leading climb, an absolute path, and a climb hidden
    // after an inner segment.
    w.Add("../escape.txt", "bad");
    w.Add("/tmp/absolute.txt", "bad");
    w.Add("a/../../b.txt", "bad");
    w.Add("fine/ok.txt", "ok");
    WriteTestFile(dir / "evil.pak", w.Build());
    SToolResult r = RunTool({"pak", "extract", dir / "evil.pak", dir / "out"});
    EXPECT_EQ(r.status, 1);
    // Only the first two refusals are matched by message; the third is checked by b.txt not
    // appearing in the temp folder.
    EXPECT_NE(r.err.find("refused entry '../escape.txt'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("refused entry '/tmp/absolute.txt'"), std::string::npos) << r.err;
    // A refused entry makes the run fail but does not stop the good entry from being written.
    EXPECT_EQ(ReadTestFile(dir / "out/fine/ok.txt"), "ok");
    EXPECT_FALSE(TestFileExists(dir / "escape.txt"));
    EXPECT_FALSE(TestFileExists(dir / "b.txt"));
}

TEST(PakCommand, ErrorsAndHelp)
{
    CTempDir dir;
    WriteTestFile(dir / "junk.pak", "not an archive at all, just text....");
    // Status 0 cases must print usage on stdout; every failing case must say something on stderr.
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

    // Backslashes and mixed case in the request still find the lowercased packed name.
    SToolResult one = RunTool({"cat", "--data", dir / "data", "Levels\\E1\\L1.txt"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "packed level");
    // l2.txt is both in base.pak and loose under DataEXT; the loose copy is what comes back.
    SToolResult two = RunTool({"cat", "--data", dir / "data", "levels/e1/l2.txt"});
    EXPECT_EQ(two.out, "loose two");
    // System.cfg exists only under the user folder, so it is found only when --user-dir is given.
    SToolResult cfg = RunTool({"cat", "--data", dir / "data", "--user-dir", dir / "user", "System.cfg"});
    EXPECT_EQ(cfg.out, "*WIDTH 640");
    SToolResult missing = RunTool({"cat", "--data", dir / "data", "levels/e1/l3.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("not found"), std::string::npos);
    SToolResult noRoot = RunTool({"cat", "--data", dir / "nowhere", "x"});
    EXPECT_EQ(noRoot.status, 1);
    EXPECT_NE(noRoot.err.find("--data"), std::string::npos);
}

TEST(PakCommand, CreateKeepsSymbolicLinksInsideTheFolder)
{
    CTempDir dir;
    WriteTestFile(dir / "src/a.txt", "inside");
    WriteTestFile(dir / "src/sub/deep.txt", "deep");
    WriteTestFile(dir / "host-secret.txt", "outside");
    // Links that stay inside src are kept as their targets' contents; the absolute link out of
    // src, the folder link and the dangling link are skipped.
    std::filesystem::create_symlink("a.txt", dir / "src/sibling.txt");
    std::filesystem::create_symlink("sub/deep.txt", dir / "src/up.txt");
    std::filesystem::create_symlink(dir / "host-secret.txt", dir / "src/leak.txt");
    std::filesystem::create_directory_symlink("sub", dir / "src/subfolder");
    std::filesystem::create_symlink("missing.txt", dir / "src/dangling.txt");

    const std::string pak = dir / "out.pak";
    SToolResult created = RunTool({"pak", "create", pak, dir / "src"});
    ASSERT_EQ(created.status, 0) << created.err;
    // Skipped links are named on stderr, yet create still succeeds.
    for (const char* skipped : {"leak.txt", "subfolder", "dangling.txt"})
        EXPECT_NE(created.err.find(skipped), std::string::npos) << skipped << "\n" << created.err;
    SToolResult listed = RunTool({"pak", "list", pak});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find(".."), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("secret"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("leak"), std::string::npos) << listed.out;
    ASSERT_EQ(RunTool({"pak", "extract", pak, dir / "out"}).status, 0);
    EXPECT_EQ(ReadTestFile(dir / "out/a.txt"), "inside");
    EXPECT_EQ(ReadTestFile(dir / "out/sibling.txt"), "inside");
    EXPECT_EQ(ReadTestFile(dir / "out/up.txt"), "deep");
    EXPECT_EQ(ReadTestFile(dir / "out/sub/deep.txt"), "deep");
    // The folder link is not followed, so deep.txt appears only under sub.
    EXPECT_FALSE(TestFileExists(dir / "out/subfolder/deep.txt"));
}

namespace
{
// Runs the tool in a child process and reports its peak resident memory in KiB.
int RunToolPeakKiB(const std::vector<std::string>& args, long& peakKiB)
{
    // argv points into the strings held by all, so all must outlive execv; data() gives a writable
    // char* since C++17.
    std::vector<std::string> all = {HALCYRA_TOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        // The child sends stdout and stderr to /dev/null so large output cannot fill a pipe nobody
        // reads; 127 reports a failed exec.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    // wait4 returns the child's resource usage; on Linux ru_maxrss is in KiB. Fork failure or a
    // signal gives -1, and peakKiB is left unchanged if waiting fails.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(PakCommand, CreateStreamsLargeFilesThroughFixedMemory)
{
    CTempDir dir;
    // 200 MB of zeros as a sparse file: no disk used, but every byte is read.
    const uint64_t big = uint64_t(200) << 20;
    // Writing an empty file and then growing it leaves a sparse file whose bytes all read as zero.
    WriteTestFile(dir / "src/big.bin", std::string());
    std::filesystem::resize_file(dir / "src/big.bin", big);
    // Noise zlib cannot shrink: stored instead of growing.
    std::string noise(300000, '\0');
    // Each byte is the top byte of a linear congruential state, fixed by the seed so every run
    // packs the same noise.
    uint32_t state = 12345;
    for (char& c : noise)
        c = char((state = state * 1664525u + 1013904223u) >> 24);
    WriteTestFile(dir / "src/noise.bin", noise);

    // Against the same command on one small file, so that what the program
    // itself needs (larger under sanitizers) is not counted.
    WriteTestFile(dir / "small/one.txt", std::string("1"));
    // Measuring a one-file run first removes the program's own footprint; the large run may use at
    // most 16 MiB (16 * 1024 KiB) more.
    long baseline = 0, peak = 0;
    ASSERT_EQ(RunToolPeakKiB({"pak", "create", dir / "small.pak", dir / "small"}, baseline), 0);
    ASSERT_EQ(RunToolPeakKiB({"pak", "create", dir / "out.pak", dir / "src"}, peak), 0);
    EXPECT_LT(peak - baseline, 16 * 1024) << "peak resident memory " << peak << " KiB against " << baseline;
    SToolResult listed = RunTool({"pak", "list", dir / "out.pak"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("big.bin\t209715200\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\tzlib\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("noise.bin\t300000\t300000\tstored\n"), std::string::npos) << listed.out;
    // The whole archive stays under 2 MiB, which only holds if the zeros were compressed.
    EXPECT_LT(std::filesystem::file_size(dir / "out.pak"), uint64_t(2) << 20);
    ASSERT_EQ(RunTool({"pak", "extract", dir / "out.pak", dir / "out"}).status, 0);
    EXPECT_EQ(ReadTestFile(dir / "out/noise.bin"), noise);
    EXPECT_EQ(std::filesystem::file_size(dir / "out/big.bin"), big);
}

TEST(PakCommand, DamagedEntriesMakeListAndExtractFail)
{
    CTempDir dir;
    CPackWriter w;
    w.Add("good.txt", "fine");
    w.Add("bad.txt", "broken");
    std::vector<uint8_t> bytes = w.Build();
    // The second directory entry's data offset points past the archive.
    const size_t second = bytes.size() - 288;
    // The same patch is repeated on the one-entry archive below, so both archives are damaged in
    // the same way.
    bytes[second + 264] = 0x7F;
    WriteTestFile(dir / "damaged.pak", bytes);

    SToolResult listed = RunTool({"pak", "list", dir / "damaged.pak"});
    EXPECT_EQ(listed.status, 1);
    // list still prints the intact entry and names the damaged one on stderr, but exits with 1.
    EXPECT_NE(listed.out.find("good.txt"), std::string::npos) << listed.out;
    EXPECT_NE(listed.err.find("'bad.txt'"), std::string::npos) << listed.err;
    SToolResult extracted = RunTool({"pak", "extract", dir / "damaged.pak", dir / "out"});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_NE(extracted.err.find("'bad.txt'"), std::string::npos) << extracted.err;
    // extract likewise writes the intact entry before failing.
    EXPECT_EQ(ReadTestFile(dir / "out/good.txt"), "fine");

    // Only damaged entries: nothing listed, and that is a failure too.
    CPackWriter lone;
    lone.Add("only.txt", "x");
    std::vector<uint8_t> loneBytes = lone.Build();
    // With the only entry damaged, list prints nothing and still fails, instead of reporting an
    // empty archive as success.
    loneBytes[loneBytes.size() - 288 + 264] = 0x7F;
    WriteTestFile(dir / "lone.pak", loneBytes);
    SToolResult empty = RunTool({"pak", "list", dir / "lone.pak"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(empty.out.empty());
    EXPECT_NE(empty.err.find("'only.txt'"), std::string::npos) << empty.err;
}
