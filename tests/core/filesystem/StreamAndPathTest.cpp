/*
 * Tests CStreamInMem's reads, seeks and 32-byte alignment over a caller's buffer, the resource
 * header writer and checker, and the path helpers.
 */
#include "core/filesystem/Path.h"
#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StreamInMem, ReadSeekAlign)
{
    uint8_t block[70];
    for (int i = 0; i < 70; ++i)
        block[i] = static_cast<uint8_t>(i);
    CStreamInMem s;
    EXPECT_FALSE(s.Attach(nullptr, 10));
    EXPECT_FALSE(s.Attach(block, 0));
    ASSERT_TRUE(s.Attach(block, 70));

    uint8_t out[8];
    uint32_t got = 0;
    EXPECT_TRUE(s.Read(out, 3, &got));
    EXPECT_EQ(got, 3u);
    // After 3 bytes, Align moves to 32; a second call at 32 stays there.
    EXPECT_TRUE(s.Align());
    EXPECT_EQ(s.GetPosition(), 32u);
    EXPECT_TRUE(s.Align()); // already aligned
    EXPECT_EQ(s.GetPosition(), 32u);
    EXPECT_TRUE(s.Seek(IStreamIn::SEEK_FROM_CURRENT, 33));
    // Seeking 33 from 32 gives 65. Aligning would reach 96, past the 70-byte end, so Align fails
    // and leaves 65.
    EXPECT_FALSE(s.Align()); // 96 is past the end
    EXPECT_EQ(s.GetPosition(), 65u);
    // A short read returns false but still reports the 5 bytes copied, the last being 69.
    EXPECT_FALSE(s.Read(out, 8, &got)); // only 5 remain
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(out[4], 69);

    EXPECT_TRUE(s.Seek(IStreamIn::SEEK_FROM_END, 10));
    EXPECT_EQ(s.GetPosition(), 60u);
    // Seeks outside 0..70 fail and leave the position at 60. Seeking exactly to the end works, and
    // a zero-byte read there succeeds.
    EXPECT_FALSE(s.Seek(IStreamIn::SEEK_FROM_END, 71));
    EXPECT_FALSE(s.Seek(IStreamIn::SEEK_FROM_START, 71));
    EXPECT_FALSE(s.Seek(IStreamIn::SEEK_FROM_CURRENT, -61));
    EXPECT_EQ(s.GetPosition(), 60u);
    EXPECT_TRUE(s.Seek(IStreamIn::SEEK_FROM_START, 70));
    EXPECT_TRUE(s.Read(out, 0));
}

TEST(ResourceHeader, ChecksMagicTagVersionAndSize)
{
    uint8_t h[32];
    // The check needs all 32 bytes and the same type tag.
    WriteResourceHeader(h, 3, 64, 0x1234);
    SResourceHeader info;
    ASSERT_TRUE(CheckResourceHeader(h, 32, 3, &info));
    EXPECT_EQ(info.version, 2u);
    EXPECT_EQ(info.bodySize, 64u);
    EXPECT_EQ(info.linkId, 0x1234u);
    EXPECT_FALSE(CheckResourceHeader(h, 32, 4)); // another type's tag
    EXPECT_FALSE(CheckResourceHeader(h, 31, 3));
    EXPECT_FALSE(CheckResourceHeader(h, 32, 17));

    uint8_t bad[32];
    std::memcpy(bad, h, 32);
    bad[12] = 100; // body size 100: not a multiple of 32
    EXPECT_FALSE(CheckResourceHeader(bad, 32, 3));
    std::memcpy(bad, h, 32);
    bad[8] = 1; // version 1 where models are version 2
    EXPECT_FALSE(CheckResourceHeader(bad, 32, 3));
    std::memcpy(bad, h, 32);
    bad[0] = 'X';
    EXPECT_FALSE(CheckResourceHeader(bad, 32, 3));
    WriteResourceHeader(h, 16, 0, 0);
    EXPECT_EQ(std::memcmp(h + 4, "PsHD", 4), 0);
    EXPECT_TRUE(CheckResourceHeader(h, 32, 16));
}

TEST(Path, Helpers)
{
    EXPECT_EQ(NormalizePath("Levels\\E1\\L1.TXT"), "levels/e1/l1.txt");
    char small[6];
    NormalizePath("ABCDEFGH", small, sizeof small);
    EXPECT_STREQ(small, "abcde");

    // The name starts after the last slash of either kind. Only a dot inside the file name counts,
    // so "dir.v2/file" gives -1.
    EXPECT_EQ(GetFileNameStart("a/b\\c.txt"), 4u);
    EXPECT_EQ(GetExtensionPos("dir.v2/file"), -1);
    EXPECT_EQ(GetExtensionPos("dir/file.tar.gz"), 12);
    std::string base;
    EXPECT_TRUE(GetBaseName("Models/Vael.mdl", false, base));
    EXPECT_EQ(base, "Vael");
    EXPECT_TRUE(GetBaseName("Models/Vael.mdl", true, base));
    EXPECT_EQ(base, "Vael.mdl");
    EXPECT_FALSE(GetBaseName("Models/", true, base));
    EXPECT_FALSE(GetBaseName("Models/.mdl", false, base));

    std::string stripped;
    EXPECT_EQ(GetTrailingNumber("Enemy12", &stripped), 12);
    EXPECT_EQ(stripped, "Enemy");
    EXPECT_EQ(GetTrailingNumber("Enemy", &stripped), -1);
    EXPECT_EQ(GetTrailingNumber("99999999999999"), 0x7fffffff);

    struct
    {
        const char *a, *b;
        int expected;
    } wild[] = {
        {"ABC", "abc", 0},  {"abc*", "abcdef", 0}, {"a?c", "abc", 0}, {"abc", "a?c", 0}, {"a?", "a", 1},
        {"abd", "abc", 1},  {"ab", "abc", -1},     {"", "", 0},       {"*", "", 0},      {"b", "A", 1},
    };
    for (const auto& w : wild)
        EXPECT_EQ(WildcardCompare(w.a, w.b), w.expected) << w.a << " vs " << w.b;

    // A ".." component under either separator is refused, but ".." inside a name such as "a..b" is
    // allowed.
    for (const char* safe : {"a", "Levels/E1/L1.txt", "a..b/c", "Levels\\x.txt", "./x"})
        EXPECT_TRUE(IsSafeRelativePath(safe)) << safe;
    for (const char* unsafe : {"", "/etc/passwd", "\\x", "..", "a/../b", "a\\..\\b", "a/.."})
        EXPECT_FALSE(IsSafeRelativePath(unsafe)) << unsafe;
}
