// Whole-file reads and writes of host paths for the commands.

#include "tools/halcyra-tool/Command.h"

#include "core/defblock/DefBlock.h"

#include <cstdio>
#include <filesystem>

// Reads the whole file into out in 64 KiB chunks. out is cleared first, so nothing from an earlier
// call stays in it. Returns false when the file cannot be opened or a read fails; after a read
// failure, out keeps the bytes read before it.
bool ReadHostFile(const std::string& path, std::string& out)
{
    out.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char chunk[65536];
    bool ok = true;
    for (;;)
    {
        size_t n = std::fread(chunk, 1, sizeof chunk, file);
        out.append(chunk, n);
        // A short read means end of file or an error, and ferror tells them apart. A file whose
        // size is an exact multiple of the chunk ends on one extra zero-byte read.
        if (n < sizeof chunk)
        {
            ok = !std::ferror(file); // a folder opens, but reading it fails here
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool WriteHostFile(const std::string& path, const void* data, size_t size)
{
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Missing parent folders are made first, so an output under a fresh DIR works. Errors go into
    // ec and are not reported; a folder that could not be made shows up as the fopen failure.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose flushes buffered bytes, so its result counts as well: a write that fails late is
    // caught here.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// Returns false after one ToolError message saying which step failed: the host read or the
// definition-block parse.
bool ReadRecipeFile(const std::string& path, CDefBlock& block)
{
    std::string text;
    if (!ReadHostFile(path, text))
    {
        ToolError("cannot read '" + path + "'");
        return false;
    }
    if (!block.LoadFromMemory(path, text.data(), text.size()))
    {
        ToolError("'" + path + "' is not a definition block");
        return false;
    }
    return true;
}
