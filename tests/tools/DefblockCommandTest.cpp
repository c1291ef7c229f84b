/*
 * Runs defblock dump, which prints a parsed block file as one line of JSON. Each block shows attrs
 * with their kind and value, named children and an unnamed list, and "complete": false marks a
 * block shown only as a shell. Keys come out sorted by raw bytes, --depth cuts the tree, and every
 * usage error goes to stderr with status 1.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(DefBlockCommand, DumpsTheWholeTreeInByteOrder)
{
    CTempDir dir;
    WriteTestFile(dir / "inc/part.txt", "*FROM_INC 1 { *I 2 }");
    WriteTestFile(dir / "level.txt", "*b 1 *B -2 *a 2.5 *\xc3\xa9 \"caf\xc3\xa9 \\\"\n"
                                     "*Z { *X 1 } *Y { } { *N 0.1 } {\n"
                                     "@inc/part.txt\n");
    // Run from dir so that the relative level.txt and its @inc/part.txt include both resolve.
    SToolResult r = RunTool({"defblock", "dump", "level.txt"}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    // Byte order puts "B" before "a" and "b". -2 is int while 1 is uint, and the two bytes of é
    // are escaped one by one. The backslash before the closing quote stays as text, and 0.1 prints
    // as 0.100000001, float precision. The last "{" is never closed, so it takes in the included
    // blocks and is marked incomplete.
    EXPECT_EQ(
        r.out,
        "{\"attrs\": {"
        "\"B\": {\"kind\": \"int\", \"value\": -2}, "
        "\"a\": {\"kind\": \"float\", \"value\": 2.5}, "
        "\"b\": {\"kind\": \"uint\", \"value\": 1}, "
        "\"\\u00c3\\u00a9\": {\"kind\": \"string\", \"value\": \"caf\\u00c3\\u00a9 \\\\\"}}, "
        "\"children\": {"
        "\"Y\": {\"attrs\": {}, \"children\": {}, \"list\": []}, "
        "\"Z\": {\"attrs\": {\"X\": {\"kind\": \"uint\", \"value\": 1}}, \"children\": {}, \"list\": []}}, "
        "\"list\": ["
        "{\"attrs\": {\"N\": {\"kind\": \"float\", \"value\": 0.100000001}}, \"children\": {}, \"list\": "
        "[]}, "
        "{\"attrs\": {\"FROM_INC\": {\"kind\": \"uint\", \"value\": 1}}, \"children\": {}, "
        "\"list\": [{\"attrs\": {\"I\": {\"kind\": \"uint\", \"value\": 2}}, \"children\": {}, \"list\": "
        "[]}], "
        "\"complete\": false}]}\n");
}

TEST(DefBlockCommand, DepthLimitedDumpShowsShells)
{
    CTempDir dir;
    WriteTestFile(dir / "level.txt", "*A 1 *E { *B 2 { *C 3 } }");
    SToolResult r = RunTool({"defblock", "dump", "--depth", "0", dir / "level.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"attrs\": {\"A\": {\"kind\": \"uint\", \"value\": 1}}, \"children\": "
        "{\"E\": {\"attrs\": {}, \"children\": {}, \"list\": [], \"complete\": false}}, \"list\": []}\n");
    // --depth may also follow the file; at depth 1, E's attr B appears but E's inner block is only
    // a shell.
    r = RunTool({"defblock", "dump", dir / "level.txt", "--depth", "1"});
    EXPECT_NE(r.out.find("\"B\": {\"kind\": \"uint\", \"value\": 2}"), std::string::npos);
    EXPECT_NE(r.out.find("\"list\": [{\"attrs\": {}, \"children\": {}, \"list\": [], \"complete\": false}]"),
              std::string::npos);
}

TEST(DefBlockCommand, HelpAndErrors)
{
    for (const auto& args : {std::vector<std::string>{"defblock", "--help"},
                             std::vector<std::string>{"defblock", "dump", "--help"}})
    {
        SToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: halcyra-tool defblock dump"), std::string::npos);
    }
    CTempDir dir;
    WriteTestFile(dir / "ok.txt", "*A 1");
    // Covers no subcommand, an unknown subcommand, no file, a missing file, a folder, --depth with
    // no number, a negative depth, an unknown option and two files.
    const std::vector<std::vector<std::string>> bad = {
        {"defblock"},
        {"defblock", "list", "ok.txt"},
        {"defblock", "dump"},
        {"defblock", "dump", "missing.txt"},
        {"defblock", "dump", "."}, // a folder
        {"defblock", "dump", "--depth", "ok.txt"},
        {"defblock", "dump", "--depth", "-1", "ok.txt"},
        {"defblock", "dump", "--frobnicate", "ok.txt"},
        {"defblock", "dump", "ok.txt", "ok.txt"},
    };
    for (const auto& args : bad)
    {
        SCOPED_TRACE(args.back());
        SToolResult r = RunTool(args, dir.Path());
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("halcyra-tool: defblock"), std::string::npos) << r.err;
    }
}
