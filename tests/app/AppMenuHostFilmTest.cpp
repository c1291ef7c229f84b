// The menu's intro film through the shell's host: the Japanese language plays
// its own file when there is a playable one, and the common film otherwise.

#include "app/AppMenuHost.h"
#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "tests/support/TestSupport.h"
#include "ui/GUIManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* kIntro = "Cinematics/Intro.cin";
// The two films differ only in length, which tells which one plays.
const char kCommonFilm[] = "*DURATION 2\n";
const char kJapaneseFilm[] = "*DURATION 4\n";
const char kRefusedFilm[] = "*DURATION 4 *IMAGES { { *TIME 2 } { *TIME 1 } }\n";

struct SFilmCase
{
    const char* what;
    int32_t language;
    const char* japaneseFile; // null: none
    bool japanesePlays;
};

TEST(AppMenuHostFilm, JapaneseHasItsOwnFilmAndFallsBackToTheCommonOne)
{
    const SFilmCase cases[] = {
        {"Japanese with its film", 0, kJapaneseFilm, true},
        {"Japanese without its film", 0, nullptr, false},
        {"Japanese with a refused film", 0, kRefusedFilm, false},
        {"English beside a Japanese film", 1, kJapaneseFilm, false},
    };
    for (const SFilmCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTempDir root;
        WriteTestFile(root / "DataPC/Cinematics/Intro.cin", std::string(kCommonFilm));
        if (c.japaneseFile) WriteTestFile(root / "DataPC/Cinematics/IntroJapan.cin", std::string(c.japaneseFile));
        ASSERT_NE(CMemoryManager::Create(), nullptr);
        CFileSystem::SConfig config;
        config.dataRoot = root.Path();
        ASSERT_NE(CFileSystem::Create(config), nullptr);
        ASSERT_NE(CGUIManager::Create(c.language), nullptr);
        {
            CAppMenuHost host;
            ASSERT_TRUE(host.StartFilm(kIntro));
            // Past the common film's end, before the Japanese one's.
            EXPECT_EQ(host.UpdateFilm(3.0f), !c.japanesePlays);
            host.StopFilm();
        }
        CGUIManager::Destroy();
        CFileSystem::Destroy();
        CMemoryManager::Destroy();
    }
}
} // namespace
