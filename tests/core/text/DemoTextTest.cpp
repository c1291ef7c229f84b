// The demo content's text sources: every language must offer the same keys in
// the same files, and every line pair must survive the game's reading rules
// (an empty text line would silently drop its key).

#include "core/cinematic/CinematicFormat.h"
#include "core/text/TextFile.h"
#include "core/text/TextManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

namespace
{
// The keys of one source file as the game would read it after building, and
// the number of line pairs it was written with.
std::set<std::string> ReadSourceKeys(const std::string& path, size_t* pairsWritten)
{
    std::string source = ReadTestFile(path);
    EXPECT_FALSE(source.empty()) << path;
    size_t lines = 0;
    for (char c : source)
        lines += c == '\n';
    *pairsWritten = lines / 2;
    std::u16string wide;
    EXPECT_TRUE(Utf8ToUtf16(source, wide)) << path;
    std::vector<uint8_t> built = EncodeTextFile(wide);
    std::vector<STextPair> pairs;
    EXPECT_TRUE(ReadTextFile(built.data(), built.size(), pairs)) << path;
    EXPECT_EQ(pairs.size(), *pairsWritten) << path;
    std::set<std::string> keys;
    for (const STextPair& pair : pairs)
    {
        EXPECT_EQ(pair.key.rfind("TEXT_", 0), 0u) << path << ": " << pair.key;
        EXPECT_TRUE(keys.insert(pair.key).second) << path << ": " << pair.key << " twice";
    }
    return keys;
}
} // namespace

TEST(DemoText, EveryLanguageHasEveryKey)
{
    const std::string root = std::string(HALCYRA_SOURCE_DIR) + "/data-src/text/";
    for (const char* file : CTextManager::kFiles)
    {
        size_t englishPairs = 0;
        std::set<std::string> english = ReadSourceKeys(root + "English/" + file, &englishPairs);
        EXPECT_FALSE(english.empty()) << file;
        for (const char* language : {"Spanish", "French", "German", "Italian"})
        {
            size_t pairs = 0;
            EXPECT_EQ(ReadSourceKeys(root + language + "/" + file, &pairs), english)
                << language << "/" << file;
        }
    }
}

// Japanese carries only the film texts: every key a demo film shows must be
// there, each row short enough for the films' Japanese line limit, so that
// the rows break where they were written and never inside a word.
TEST(DemoText, JapaneseHasEveryFilmTextInRowsThatFit)
{
    const std::string root = std::string(HALCYRA_SOURCE_DIR) + "/data-src/";
    std::map<std::string, std::u16string> japanese;
    for (const char* file : CTextManager::kFiles)
    {
        const std::string source = ReadTestFile(root + "text/Japanese/" + file);
        if (source.empty()) continue;
        std::u16string wide;
        ASSERT_TRUE(Utf8ToUtf16(source, wide)) << file;
        std::vector<uint8_t> built = EncodeTextFile(wide);
        std::vector<STextPair> pairs;
        ASSERT_TRUE(ReadTextFile(built.data(), built.size(), pairs)) << file;
        for (const STextPair& pair : pairs)
            japanese[pair.key] = pair.text;
    }
    const std::regex textKey("\\*TEXT\\s+\"(TEXT_[A-Z0-9_]+)\"");
    size_t used = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root + "cinematics"))
    {
        if (entry.path().extension() != ".cin") continue;
        const std::string film = ReadTestFile(entry.path().string());
        for (std::sregex_iterator it(film.begin(), film.end(), textKey), end; it != end; ++it, ++used)
        {
            const std::string key = (*it)[1];
            auto found = japanese.find(key);
            ASSERT_NE(found, japanese.end()) << entry.path().filename() << ": " << key;
            size_t row = 0;
            for (char16_t c : found->second)
            {
                row = c == u'@' ? 0 : row + 1;
                EXPECT_LE(row, size_t(CinematicFormat::kMaxLineCharsJapanese)) << key;
            }
        }
    }
    EXPECT_GT(used, 0u);
}
