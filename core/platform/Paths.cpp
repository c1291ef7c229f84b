/*
 * Locates the game data folder and the per-user folder on Linux from arguments, environment
 * variables and the process's own location. FindDataRoot tries candidates in a fixed order through
 * IsDataRoot and records each folder it looked at, so that DescribeMissingDataRoot can list them
 * after a failed search. The folders it returns end in '/'.
 */
#include "core/platform/Paths.h"

#include "core/filesystem/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef HALCYRA_SHARE_DIR
#define HALCYRA_SHARE_DIR "/usr/local/share/halcyra"
#endif

namespace
{
std::string WithSlash(std::string folder)
{
    // An empty folder stays empty instead of becoming "/".
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
} // namespace

bool IsDataRoot(const std::string& folder)
{
    for (const char* data : CFileSystem::kDataFolders)
    {
        // An empty folder is checked as the current directory. The folder needs both read and
        // search permission so its files can be listed and opened.
        std::string path = WithSlash(folder.empty() ? "." : folder) + data;
        std::error_code ec;
        if (fs::is_directory(path, ec) && access(path.c_str(), R_OK | X_OK) == 0)
            return true;
    }
    return false;
}

std::string GetExecutableDirectory()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Read through the /proc/self/exe link. On failure the result is empty, and FindDataRoot skips
    // the executable's folders.
    return ec ? std::string() : WithSlash(exe.parent_path().string());
}

SDataRootSearch FindDataRoot(const std::string& explicitRoot)
{
    SDataRootSearch search;
    auto consider = [&search](const std::string& folder) {
        // Empty candidates, such as an unset variable, are skipped without being recorded. Once a
        // root is found, later candidates are not recorded either.
        if (folder.empty() || !search.root.empty())
            return;
        search.tried.push_back(folder);
        if (IsDataRoot(folder))
            search.root = WithSlash(folder);
    };
    if (!explicitRoot.empty())
    {
        // An explicit choice is not second-guessed: it is the only place looked at.
        consider(explicitRoot);
        return search;
    }
    consider(Env("HALCYRA_DATA_ROOT"));
    std::error_code ec;
    // A failed current_path gives an empty path, which consider skips.
    consider(fs::current_path(ec).string());
    std::string exeDir = GetExecutableDirectory();
    if (!exeDir.empty())
    {
        consider(exeDir);
        // exeDir already ends in '/', so this names its data subfolder.
        consider(exeDir + "data");
    }
    consider(HALCYRA_SHARE_DIR);
    return search;
}

std::string DescribeMissingDataRoot(const SDataRootSearch& search, const char* program)
{
    std::string text = std::string(program) + ": no game data found (a folder holding DataPC/, content2/ or DataEXT/).\n";
    text += "Looked in:\n";
    for (const std::string& folder : search.tried)
        text += "  " + folder + "\n";
    return text + GetDataRootHint();
}

const char* GetDataRootHint()
{
    return "Point to the data with --data DIR or the HALCYRA_DATA_ROOT environment variable,\n"
           "or run 'make data' to build the demo data into build/data.\n";
}

std::string GetUserDirectory(const std::string& explicitDir)
{
    if (!explicitDir.empty())
        return WithSlash(explicitDir);
    std::string dir = Env("HALCYRA_USER_DIR");
    if (!dir.empty())
        return WithSlash(dir);
    std::string base = Env("XDG_DATA_HOME");
    if (base.empty())
    {
        std::string home = Env("HOME");
        // With no explicit folder, no variables and no HOME, there is no folder to return.
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    return WithSlash(base) + "Kestrelworks/Halcyra/";
}
