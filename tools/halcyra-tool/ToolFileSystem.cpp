// The file system as the game sets it up, for commands that read game data.

#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/platform/Paths.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>

// Starts the memory pools, then the file system over the data root that FindDataRoot settles on.
// Each failure prints its reason and returns false, with nothing from this function left running.
bool StartToolFileSystem(const std::string& dataRoot, const std::string& userDir)
{
    SDataRootSearch search = FindDataRoot(dataRoot);
    if (search.root.empty())
    {
        std::fputs(DescribeMissingDataRoot(search, "halcyra-tool").c_str(), stderr);
        return false;
    }
    if (!CMemoryManager::Create())
    {
        ToolError("cannot set up the memory pools");
        return false;
    }
    CFileSystem::SConfig config;
    config.dataRoot = search.root;
    config.userDir = GetUserDirectory(userDir);
    // The memory manager started above is destroyed on this failure, so a false return leaves
    // nothing to stop.
    if (!CFileSystem::Create(config))
    {
        CMemoryManager::Destroy();
        ToolError("cannot start the file system");
        return false;
    }
    return true;
}

// Tears down in reverse of the start order: the file system goes before the memory pools it was
// created after.
void StopToolFileSystem()
{
    CFileSystem::Destroy();
    CMemoryManager::Destroy();
}
