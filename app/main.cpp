// halcyra: the game. The shell (window, restart and frame loops) grows on top
// of the core start-up and shutdown below.

#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/platform/Paths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char* kUsage = "usage: halcyra [--data DIR] [--user-dir DIR]\n"
                     "\n"
                     "  --data DIR      data root holding DataPC/, content2/ or DataEXT/\n"
                     "                  (default: $HALCYRA_DATA_ROOT, the current folder, the\n"
                     "                  program's folder, the installed share folder)\n"
                     "  --user-dir DIR  settings and saved games (default: $HALCYRA_USER_DIR, else\n"
                     "                  $XDG_DATA_HOME/Kestrelworks/Halcyra/)\n"
                     "  --help, --version\n";

struct SOptions
{
    std::string dataRoot;
    std::string userDir;
};

// 0 to go on, otherwise the exit status + 1.
int ParseOptions(int argc, char** argv, SOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 1;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::printf("halcyra %s\n", HALCYRA_VERSION);
            return 1;
        }
        if ((std::strcmp(argv[i], "--data") == 0 || std::strcmp(argv[i], "--user-dir") == 0) && i + 1 < argc)
        {
            (std::strcmp(argv[i], "--data") == 0 ? options.dataRoot : options.userDir) = argv[i + 1];
            ++i;
            continue;
        }
        std::fprintf(stderr, "halcyra: unknown option '%s'\n%s", argv[i], kUsage);
        return 2;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (int done = ParseOptions(argc, argv, options))
        return done - 1;

    SDataRootSearch search = FindDataRoot(options.dataRoot);
    if (search.root.empty())
    {
        std::fputs(DescribeMissingDataRoot(search, "halcyra").c_str(), stderr);
        return 1;
    }

    // Core start-up, each step only when the earlier ones succeeded; a failure
    // ends the program quietly.
    if (!CMemoryManager::Create())
        return 0;
    CFileSystem::SConfig config;
    config.dataRoot = search.root;
    config.userDir = GetUserDirectory(options.userDir);
    if (CFileSystem::Create(config))
        CFileSystem::Get()->CreateUserDirs();

    CFileSystem::Destroy();
    CMemoryManager::Destroy();
    return 0;
}
