/*
 * Tests the file system built over a data root and a per-user folder. Init mounts loose files and
 * lower-case .pak archives made with CPackWriter, and reads then resolve names through them in a
 * fixed order. The fixture owns two temporary folders and one CFileSystem. Each test writes its
 * files first, then calls Start, and TearDown shuts the file system down. The tests cover lookup
 * order, damaged archives, the cap on open packed files, zlib reads in any chunk size, and user
 * files written through a temporary file and a rename.
 */
#include "core/filesystem/FileSystem.h"
#include "core/filesystem/PackFile.h"
#include "core/filesystem/PackedFile.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/PackWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Output is fixed by the seed. Most bytes are one of four letters, and about one in seven is any
// byte.
std::string Bytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + rng() % 4); // compressible, not trivial
    return s;
}

class FileSystemTest : public ::testing::Test
{
protected:
    void TearDown() override { fs.Shutdown(); }

    void Pack(const std::string& path, const CPackWriter& w) { WriteTestFile(root / path, w.Build()); }
    bool Start()
    {
        CFileSystem::SConfig config;
        config.dataRoot = root.Path();
        config.userDir = user.Path();
        return fs.Init(config);
    }
    std::string Read(const std::string& path)
    {
        uint32_t size = 0;
        auto data = fs.ReadWholeFile(path, &size);
        // A null result becomes "<missing>", so a missing file is never taken for an empty one
        // such as the zlib entry "empty".
        return data ? std::string(reinterpret_cast<char*>(data.get()), size) : std::string("<missing>");
    }

    CTempDir root, user;
    CFileSystem fs;
};
} // namespace

// A loose file beats every archive. A later archive name in a folder beats an earlier one, and a
// later folder beats both. Names match regardless of case and slash direction, while absolute
// paths and paths with ".." resolve to nothing.
TEST_F(FileSystemTest, LookupOrderLooseThenNewestArchive)
{
    CPackWriter a, b, c;
    a.Add("levels/x.txt", "archive-a");
    a.Add("levels/only-a.txt", "only-a");
    a.Add("shared.txt", "from-a");
    b.Add("shared.txt", "from-b"); // b.pak sorts after a.pak in the same folder
    c.Add("shared.txt", "from-c", CPackWriter::ZLIB);
    c.Add("levels/e1/l1.txt", "level one", CPackWriter::ZLIB);
    Pack("DataPC/a.pak", a);
    Pack("DataPC/b.pak", b);
    Pack("content2/c.pak", c); // a later folder is mounted later
    WriteTestFile(root / "DataPC/levels/x.txt", "loose");
    WriteTestFile(root / "DataEXT/Textures/Sky.TGA", "sky");
    WriteTestFile(user / "System.cfg", "user settings");
    ASSERT_TRUE(Start());
    ASSERT_EQ(fs.GetPackCount(), 3u);

    struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"levels/x.txt", "loose"},
        {"Levels\\Only-A.txt", "only-a"},
        {"shared.txt", "from-c"},
        {"Levels\\E1\\L1.txt", "level one"},
        {"textures/sky.tga", "sky"},      // loose, matched ignoring case
        {"Textures/Sky.TGA", "sky"},      // loose, exact
        {"System.cfg", "user settings"}, // per-user folder after the data folders
        {"missing.txt", "<missing>"},
        {"/etc/passwd", "<missing>"},
        {"../DataPC/levels/x.txt", "<missing>"},
        {"levels/../levels/x.txt", "<missing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.path), c.expected) << c.path;
    EXPECT_TRUE(fs.FileExists("LEVELS/E1/L1.TXT"));
    EXPECT_FALSE(fs.FileExists("levels/e1/l2.txt"));
}

// Only a lower-case ".pak" ending with a name before it is mounted, so all three archives here are
// skipped.
TEST_F(FileSystemTest, OnlyLowerCasePakFilesAreMounted)
{
    CPackWriter w;
    w.Add("a.txt", "a");
    Pack("DataPC/UPPER.PAK", w);
    Pack("DataPC/.pak", w);
    Pack("DataPC/x.pak.bak", w);
    ASSERT_TRUE(Start());
    EXPECT_EQ(fs.GetPackCount(), 0u);
}

TEST_F(FileSystemTest, DuplicateDirectoryNamesServeTheFirst)
{
    CPackWriter w;
    w.Add("dup.txt", "first");
    w.Add("dup.txt", "second");
    Pack("DataPC/d.pak", w);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Read("dup.txt"), "first");
}

// The returned buffer is padded to a multiple of 32, here 33 to 64 bytes. The padding must be
// zeros, not the 0xff bytes stored next in the archive.
TEST_F(FileSystemTest, WholeFileBufferIsPaddedTo32WithZeros)
{
    CPackWriter w;
    std::string entry = Bytes(33, 1);
    w.Add("e33.bin", entry);
    w.Add("after.bin", std::string(64, '\xff')); // what follows the entry in the archive
    Pack("DataPC/p.pak", w);
    ASSERT_TRUE(Start());
    uint32_t size = 0;
    auto data = fs.ReadWholeFile("e33.bin", &size);
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 33u);
    EXPECT_EQ(std::memcmp(data.get(), entry.data(), 33), 0);
    for (int i = 33; i < 64; ++i)
        EXPECT_EQ(data[i], 0) << i;
}

// At most two packed entries may be open together. A third OpenFile returns null until one of the
// two is closed, and loose files do not count toward the limit.
TEST_F(FileSystemTest, TwoPackedEntriesAtOnce)
{
    CPackWriter w;
    w.Add("1", "one");
    w.Add("2", "two", CPackWriter::ZLIB);
    w.Add("3", "three");
    Pack("DataPC/p.pak", w);
    WriteTestFile(root / "DataPC/loose.txt", "loose");
    ASSERT_TRUE(Start());
    IFile* one = fs.OpenFile("1");
    IFile* two = fs.OpenFile("2");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(fs.OpenFile("3"), nullptr);
    IFile* loose = fs.OpenFile("loose.txt"); // loose files are not limited
    EXPECT_NE(loose, nullptr);
    fs.CloseFile(loose);
    fs.CloseFile(one);
    IFile* three = fs.OpenFile("3");
    ASSERT_NE(three, nullptr);
    char buf[8] = {};
    EXPECT_EQ(three->Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "three");
    fs.CloseFile(three);
    fs.CloseFile(two);
}

TEST_F(FileSystemTest, ZlibEntriesReadInAnyChunkSize)
{
    std::string big = Bytes(400000, 2); // more than one 100 KB input chunk once compressed? not necessarily
    std::string noisy;
    std::mt19937 rng(3);
    for (int i = 0; i < 300000; ++i)
        noisy.push_back(static_cast<char>(rng())); // incompressible: several input refills
    CPackWriter w;
    w.Add("big", big, CPackWriter::ZLIB);
    w.Add("noisy", noisy, CPackWriter::ZLIB);
    w.Add("empty", "", CPackWriter::ZLIB);
    Pack("DataPC/p.pak", w);
    ASSERT_TRUE(Start());
    for (const auto& [name, expected] : {std::pair{"big", &big}, std::pair{"noisy", &noisy}})
    {
        // Chunks of 1 and 7 bytes stop mid-way through inflated output, while 1 MiB asks for more
        // than the whole entry. A Read returning 0 marks the end.
        for (uint32_t chunk : {1u, 7u, 4096u, 1u << 20})
        {
            IFile* f = fs.OpenFile(name);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(f->GetSize(), expected->size());
            std::string got;
            std::string buf(chunk, '\0');
            uint32_t n;
            while ((n = f->Read(buf.data(), chunk)) > 0)
                got.append(buf.data(), n);
            fs.CloseFile(f);
            EXPECT_TRUE(got == *expected) << name << " chunk " << chunk;
        }
    }
    EXPECT_EQ(Read("empty"), "");
}

// Damaged archives: nothing read outside the file, damaged parts not served.
TEST_F(FileSystemTest, DamagedArchivesAreRefusedOrTrimmed)
{
    auto be32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24);
        b[at + 1] = uint8_t(v >> 16);
        b[at + 2] = uint8_t(v >> 8);
        b[at + 3] = uint8_t(v);
    };
    CPackWriter w;
    w.Add("good.txt", "good");
    w.Add("outside.txt", "outside");
    w.Add("zip.txt", Bytes(5000, 4), CPackWriter::ZLIB);
    std::vector<uint8_t> base = w.Build();
    // Build puts the directory last, one 288-byte record per entry in Add order: good.txt, then
    // outside.txt at +288, then zip.txt at +576. Inside a record the test uses the 32-bit fields
    // at 256 (original size) and 264 (data offset).
    size_t dir = base.size() - 3 * 288;

    std::vector<uint8_t> trimmed = base;
    // outside.txt's data now starts two bytes before the directory, so that one entry is rejected
    // while the archive still mounts.
    be32(trimmed, dir + 288 + 264, static_cast<uint32_t>(dir - 2)); // data runs into the directory
    std::vector<uint8_t> corrupt = base;
    // Reads zip.txt's data offset so that bytes 10 to 39 of its zlib stream can be flipped. The
    // directory stays intact.
    uint32_t zipOffset = (corrupt[dir + 576 + 264] << 24) | (corrupt[dir + 576 + 265] << 16) |
                         (corrupt[dir + 576 + 266] << 8) | corrupt[dir + 576 + 267];
    for (int i = 10; i < 40; ++i)
        corrupt[zipOffset + i] ^= 0x5a;
    // The trimmed copy now records zip.txt's original size as 100 instead of 5000.
    be32(trimmed, dir + 576 + 256, 100); // the zlib stream holds more than the directory says
    WriteTestFile(root / "DataPC/a-trimmed.pak", trimmed);
    WriteTestFile(root / "DataPC/b-corrupt.pak", corrupt);

    // These three images must be refused outright: an entry count at byte 8 beyond what the file
    // can hold, the value 2 at byte 4, and a file cut to 20 bytes.
    std::vector<uint8_t> huge = base;
    be32(huge, 8, 0x7fffff); // more entries than the file can hold
    WriteTestFile(root / "DataPC/c-huge.pak", huge);
    std::vector<uint8_t> version = base;
    be32(version, 4, 2);
    WriteTestFile(root / "DataPC/d-version.pak", version);
    WriteTestFile(root / "DataPC/e-short.pak", std::vector<uint8_t>(base.begin(), base.begin() + 20));

    ASSERT_TRUE(Start());
    // Names sort a- through e-, so pack 0 is a-trimmed and pack 1 is b-corrupt. a-trimmed reports
    // outside.txt as its single rejected entry.
    ASSERT_EQ(fs.GetPackCount(), 2u);
    EXPECT_EQ(fs.GetPack(0)->GetRejectedCount(), 1u);
    EXPECT_EQ(Read("outside.txt"), "outside"); // served by the intact entry of the corrupt archive
    EXPECT_EQ(fs.GetPack(0)->GetEntry(fs.GetPack(0)->Find("zip.txt")).originalSize, 100u);
    {
        // A second file system, with no user folder, opens a-trimmed's zip.txt by index, since a
        // lookup by name would return b-corrupt's copy.
        CFileSystem only;
        CFileSystem::SConfig config;
        config.dataRoot = root.Path();
        ASSERT_TRUE(only.Init(config));
        IFile* cut = nullptr;
        // Open the trimmed archive's zlib entry directly: the corrupt archive shadows the name.
        for (size_t p = 0; p < only.GetPackCount() && !cut; ++p)
            if (only.GetPack(p)->GetName() == "a-trimmed.pak")
                cut = new CPackedFile(&only, only.GetPack(p), only.GetPack(p)->Find("zip.txt"));
        ASSERT_NE(cut, nullptr);
        ASSERT_TRUE(cut->Open(nullptr));
        std::string all(6000, '\0');
        // Output stops at the 100 bytes the directory records, even though the stream holds 5000.
        EXPECT_EQ(cut->Read(all.data(), 6000), 100u);
        EXPECT_EQ(cut->Read(all.data(), 6000), 0u);
        only.CloseFile(cut);
    }
    IFile* f = fs.OpenFile("zip.txt");         // newest archive: the corrupt stream
    ASSERT_NE(f, nullptr);
    std::string buf(5000, '\0');
    uint32_t got = f->Read(buf.data(), 5000);
    EXPECT_LT(got, 5000u);
    EXPECT_EQ(f->Read(buf.data(), 5000), 0u); // stays ended
    fs.CloseFile(f);
}

// The hook runs before the rename, and returning false abandons the write, so the target keeps its
// old contents.
TEST_F(FileSystemTest, UserFilesWriteThroughARename)
{
    ASSERT_TRUE(Start());
    std::string path = user / "slot0.dat";
    // CANNOT_READ for a file that does not exist; WRONG_SIZE when the size on disk differs from
    // the size asked for.
    EXPECT_EQ(fs.CheckUserFile(path, 4), FILE_STATUS_CANNOT_READ);
    ASSERT_EQ(fs.WriteUserFile(path, "old!", 4), FILE_STATUS_OK);
    EXPECT_EQ(fs.CheckUserFile(path, 4), FILE_STATUS_OK);
    EXPECT_EQ(fs.CheckUserFile(path, 5), FILE_STATUS_WRONG_SIZE);

    fs.SetBeforeRenameHook([](const std::string&) { return false; }); // the process dies before the rename
    EXPECT_EQ(fs.WriteUserFile(path, "new!", 4), FILE_STATUS_CANNOT_WRITE);
    fs.SetBeforeRenameHook(nullptr);
    EXPECT_EQ(ReadTestFile(path), "old!");

    char buf[4];
    EXPECT_EQ(fs.ReadUserFile(path, buf, 4), FILE_STATUS_OK);
    EXPECT_EQ(std::string(buf, 4), "old!");
    EXPECT_EQ(fs.DeleteUserFile(path), FILE_STATUS_OK);
    EXPECT_EQ(fs.DeleteUserFile(path), FILE_STATUS_CANNOT_WRITE);
    EXPECT_EQ(fs.WriteUserFile(user / "no/such/folder/x", "x", 1), FILE_STATUS_CANNOT_WRITE);
}

// A write first removes leftovers named exactly as its target plus ".tmp-" plus six characters.
// Files locked by another descriptor, folders, other targets' leftovers and names of other lengths
// stay.
TEST_F(FileSystemTest, WritesSweepTheirOwnTargetsLeftoverTempFiles)
{
    ASSERT_TRUE(Start());
    enum EKind
    {
        PLAIN,
        LOCKED, // a write another process still has in flight
        FOLDER
    };
    struct SCase
    {
        const char* name;
        EKind kind;
        bool removedBySlot0Write;
    };
    const SCase cases[] = {
        {"slot0.dat.tmp-Ab3dE9", PLAIN, true},
        {"slot0.dat.tmp-000000", PLAIN, true},
        {"slot0.dat.tmp-zzzzzz", LOCKED, false},
        {"slot0.dat.tmp-Dir123", FOLDER, false},
        {"slot1.dat.tmp-Ab3dE9", PLAIN, false}, // another target's
        {"xslot0.dat.tmp-Ab3dE9", PLAIN, false},
        {"slot0.dat.tmp-short", PLAIN, false},
        {"slot0.dat.tmp-toolong", PLAIN, false},
        {"slot0.dat.bak", PLAIN, false},
    };
    std::vector<int> locks;
    for (const SCase& c : cases)
    {
        if (c.kind == FOLDER)
        {
            std::filesystem::create_directory(user / c.name);
            continue;
        }
        WriteTestFile(user / c.name, "left");
        if (c.kind == LOCKED)
        {
            // An exclusive flock on a separate descriptor stands for a writer still in progress.
            // The lock lasts until the close below.
            int fd = open((user / c.name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    auto listing = [&]
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(user.Path()))
            names.insert(entry.path().filename().string());
        return names;
    };

    ASSERT_EQ(fs.WriteUserFile(user / "slot0.dat", "new!", 4), FILE_STATUS_OK);
    std::set<std::string> expected = {"slot0.dat"}; // and no temporary file of this write
    for (const SCase& c : cases)
        if (!c.removedBySlot0Write) expected.insert(c.name);
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(ReadTestFile(user / "slot0.dat"), "new!");

    // Once its writer is gone, the locked one is a leftover like the others;
    // a write abandoned before its rename takes its own temporary file along.
    for (int fd : locks)
        close(fd);
    // With the lock released, the zzzzzz file is swept. The abandoned write also removes its own
    // temporary file, so only that one name disappears.
    fs.SetBeforeRenameHook([](const std::string&) { return false; });
    EXPECT_EQ(fs.WriteUserFile(user / "slot0.dat", "lost", 4), FILE_STATUS_CANNOT_WRITE);
    fs.SetBeforeRenameHook(nullptr);
    expected.erase("slot0.dat.tmp-zzzzzz");
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(ReadTestFile(user / "slot0.dat"), "new!");

    ASSERT_EQ(fs.WriteUserFile(user / "slot1.dat", "one!", 4), FILE_STATUS_OK);
    expected.erase("slot1.dat.tmp-Ab3dE9");
    expected.insert("slot1.dat");
    EXPECT_EQ(listing(), expected);
}
