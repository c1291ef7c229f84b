/*
 * Checks the text layer from the bytes up: the line-pair rules of ReadTextFile, UTF-8 conversion
 * both ways, the folder each region and language picks, and how CTextManager merges a language's
 * files read through the process file system. The helpers turn text into file bytes and render the
 * result as one sorted "key=text;" string, so each case is a single literal.
 */
#include "core/text/TextManager.h"
#include "core/filesystem/FileSystem.h"
#include "core/text/TextFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
std::string Utf16File(std::u16string_view text)
{
    std::vector<uint8_t> bytes = EncodeTextFile(text);
    return std::string(bytes.begin(), bytes.end());
}

// The table a file yields when its pairs are stored in order, or "rejected".
std::string Stored(const std::string& bytes)
{
    std::vector<STextPair> pairs;
    // "rejected" cannot be mistaken for a table, because every accepted result is either empty or
    // ends in ';'.
    if (!ReadTextFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pairs)) return "rejected";
    // The std::map applies pairs in file order, so a repeated key keeps its last text. It also
    // sorts keys bytewise, which is why "A=high;" comes before "a=low;" (0x41 < 0x61).
    std::map<std::string, std::u16string> table;
    for (const STextPair& pair : pairs)
        table[pair.key] = pair.text;
    std::string out;
    for (const auto& [key, text] : table)
        out += key + "=" + Utf16ToUtf8(text) + ";";
    return out;
}
} // namespace

TEST(TextFile, LinePairRules)
{
    struct SCase
    {
        const char* name;
        std::u16string text;
        const char* stored;
    } cases[] = {
        {"plain pairs", u"A\nAlpha\nB\nBeta\n", "A=Alpha;B=Beta;"},
        {"carriage returns dropped anywhere", u"A\r\nAl\rpha\r\n\r\nB\r\nBeta", "A=Alpha;B=Beta;"},
        {"last line without line feed", u"A\nAlpha", "A=Alpha;"},
        {"empty key lines skipped alone", u"\n\nA\nAlpha\n", "A=Alpha;"},
        {"empty text drops the pair, next line is a key", u"A\n\nB\nBeta\n", "B=Beta;"},
        {"key without text at the end", u"A\nAlpha\nB\n", "A=Alpha;"},
        {"later key replaces earlier", u"A\nOne\nA\nTwo\n", "A=Two;"},
        {"keys are case-sensitive", u"a\nlow\nA\nhigh\n", "A=high;a=low;"},
        {"text kept as is", u"A\n @x\u00e9\U0001F600\uFEFF \n", "A= @x\u00e9\U0001F600\uFEFF ;"},
        {"byte-order mark only", u"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Stored(Utf16File(c.text)), c.stored) << c.name;

    // Keys narrow one code unit at a time; what has no narrow form becomes '_'.
    EXPECT_EQ(Stored(Utf16File(u"K\u00e9\u4e2d\nx\n")), "K\xe9_=x;");
}

TEST(TextFile, OddLengthAndRejectedFiles)
{
    // A trailing odd byte is ignored rather than failing the file. The appended 0x42 is not read
    // as text, and in the next line a lone 0x0A is not read as a line feed.
    EXPECT_EQ(Stored(Utf16File(u"A\nAlpha") + "\x42"), "A=Alpha;");
    EXPECT_EQ(Stored(Utf16File(u"A\nAlpha\n") + "\x0A"), "A=Alpha;");
    // The mark followed by one stray byte is accepted as an empty table, not rejected.
    EXPECT_EQ(Stored("\xFF\xFE\x41"), "");

    // Only the little-endian mark is accepted. Plain UTF-8, UTF-8 with its own mark, a big-endian
    // mark, a lone byte and an empty file are all rejected.
    for (const std::string& bytes : {std::string("A\nAlpha\n"),
                                     std::string("\xEF\xBB\xBF"
                                                 "A\nAlpha\n"),
                                     std::string("\xFE\xFF\0A\0\n", 6), std::string("\xFF"), std::string()})
        EXPECT_EQ(Stored(bytes), "rejected") << bytes;
}

TEST(TextFile, Utf8Conversion)
{
    std::u16string out;
    ASSERT_TRUE(Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, u"a\u00e9\u4e2d\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(out), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");

    // The cases are a stray continuation byte, a truncated sequence, an overlong form, an encoded
    // surrogate, a code point above U+10FFFF, and a bad byte after valid text.
    for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\xFF"})
    {
        // Preset to 99 so the check proves the offset is written. It must point at the start of
        // the bad sequence, which is 2 for "ok\xFF".
        size_t offset = 99;
        EXPECT_FALSE(Utf8ToUtf16(bad, out, &offset)) << bad;
        EXPECT_EQ(offset, bad[0] == 'o' ? 2u : 0u) << bad;
    }
}

TEST(TextManager, LanguageFolders)
{
    struct SCase
    {
        int region, language;
        const char* folder;
    } cases[] = {
        {0, 0, "Japanese/"}, {1, 0, "Japanese/"}, {0, 1, "English/"},  {1, 1, "EnglishUS/"},
        {2, 1, "English/"},  {0, 2, "German/"},   {1, 2, "German/"},   {0, 3, "French/"},
        {1, 3, "FrenchUS/"}, {5, 3, "French/"},   {0, 4, "Spanish/"},  {1, 4, "SpanishUS/"},
        {-1, 4, "Spanish/"}, {1, 5, "Italian/"},  {0, 6, "Dutch/"},    {0, 7, "Polish/"},
        {0, 8, "Czech/"},    {0, 9, "English/"},  {1, 12, "English/"}, {0, -1, "English/"},
    };
    // Region 1 picks a US folder only for English, French and Spanish; every other region,
    // including -1 and 5, gets the plain folder. Languages 9, 12 and -1 fall back to English/.
    for (const SCase& c : cases)
        EXPECT_STREQ(CTextManager::GetLanguageFolder(c.region, c.language), c.folder)
            << c.region << "," << c.language;
}

TEST(TextManager, FilesLoadInOrderAndLaterOnesWin)
{
    CTempDir data;
    WriteTestFile(data / "Text/Spanish/Game.txt",
                  Utf16File(u"TEXT_PLAY\nJugar\nTEXT_A\nGame\nTEXT_B\nGame\n"));
    // Written as UTF-8 without the mark, so the whole file is rejected and its key stays unknown.
    WriteTestFile(data / "Text/Spanish/Relics.txt", "TEXT_RELIC\nUTF-8 is not read\n");
    WriteTestFile(data / "Text/Spanish/Intro.txt", Utf16File(u"TEXT_A\nIntro\n"));
    WriteTestFile(data / "Text/English/Game.txt", Utf16File(u"TEXT_PLAY\nPlay\n"));
    ASSERT_NE(CFileSystem::Create({data.Path(), "", true}), nullptr);

    CTextManager texts;
    EXPECT_TRUE(texts.SetLanguage(0, 4));
    EXPECT_EQ(texts.GetText("TEXT_PLAY"), u"Jugar");
    // TEXT_A is in both Game.txt and Intro.txt; Intro's text wins because a later file replaces
    // earlier keys.
    EXPECT_EQ(texts.GetText("TEXT_A"), u"Intro");
    EXPECT_EQ(texts.GetText("TEXT_B"), u"Game");
    EXPECT_EQ(texts.GetText("TEXT_RELIC"), u"TEXT_RELIC"); // rejected file: keys show as names
    EXPECT_EQ(texts.GetText("TEXT_MISSING"), u"TEXT_MISSING");
    EXPECT_EQ(texts.GetCount(), 3u);

    // Another language replaces the table instead of mixing into it.
    EXPECT_TRUE(texts.SetLanguage(0, 42));
    // Language 42 falls back to English/, whose Game.txt holds only TEXT_PLAY.
    EXPECT_EQ(texts.GetText("TEXT_PLAY"), u"Play");
    EXPECT_EQ(texts.GetText("TEXT_A"), u"TEXT_A");

    CFileSystem::Destroy();
    // Without a file system SetLanguage still succeeds, leaving an empty table.
    EXPECT_TRUE(texts.SetLanguage(0, 1));
    EXPECT_EQ(texts.GetCount(), 0u);
}
