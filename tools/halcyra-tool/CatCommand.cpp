// halcyra-tool cat: a data file's bytes exactly as the game's file system
// finds them (loose files first, then the mounted archives, newest first).

#include "core/filesystem/FileSystem.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const char* kUsage = "usage: halcyra-tool cat [--data ROOT] [--user-dir DIR] PATH\n"
                     "\n"
                     "Writes the bytes of the data file PATH (for example Levels/E1/L1.txt) to\n"
                     "standard output, found as the game finds it. Exit status 1 when not found.\n";

int RunCat(int argc, char** argv)
{
    std::string dataRoot, userDir, path;
    for (int i = 1; i < argc; ++i)
    {
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Both options take the next argument. When the value is missing, because the option is
        // the last argument, the option falls through to the branch below and is rejected as a bad
        // argument, since it starts with '-'.
        if ((std::strcmp(argv[i], "--data") == 0 || std::strcmp(argv[i], "--user-dir") == 0) && i + 1 < argc)
        {
            (std::strcmp(argv[i], "--data") == 0 ? dataRoot : userDir) = argv[i + 1];
            ++i;
        }
        else if (argv[i][0] == '-' || !path.empty())
            return ToolError(std::string("cat: bad argument '") + argv[i] + "'\n" + kUsage);
        else
            path = argv[i];
    }
    if (path.empty())
        return ToolError(std::string("cat: missing PATH\n") + kUsage);
    if (!StartToolFileSystem(dataRoot, userDir))
        return 1;
    int status = 0;
    IFile* file = CFileSystem::Get()->OpenFile(path);
    if (!file)
        status = ToolError("cat: not found: " + path);
    else
    {
        // Copies in chunks of 1 << 16 = 65536 bytes, so only one chunk of the file is held at a
        // time.
        std::vector<char> buffer(1 << 16);
        uint32_t left = file->GetSize();
        while (left > 0)
        {
            uint32_t got = file->Read(buffer.data(), left < buffer.size() ? left : static_cast<uint32_t>(buffer.size()));
            // A read that returns nothing before the declared size is reached ends the loop. The
            // bytes still counted in left then report the file as damaged below.
            if (got == 0)
                break;
            std::fwrite(buffer.data(), 1, got, stdout);
            left -= got;
        }
        // Closed before the damage check so that both the complete and the short path release the
        // file. StopToolFileSystem then runs whether or not the file was found.
        CFileSystem::Get()->CloseFile(file);
        if (left > 0)
            status = ToolError("cat: " + path + " is damaged: " + std::to_string(left) + " bytes missing");
    }
    StopToolFileSystem();
    return status;
}
} // namespace

HALCYRA_TOOL_COMMAND("cat", "print a data file as the game's file system finds it", RunCat);
