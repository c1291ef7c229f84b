// halcyra-tool pak: create, list and extract pack archives.

#include "core/filesystem/FileSystem.h"
#include "core/filesystem/PackFile.h"
#include "core/filesystem/PackedFile.h"
#include "core/filesystem/Path.h"
#include "tools/assetlib/PackWriter.h"
#include "tools/halcyra-tool/Command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace
{
// Creates, lists and extracts pack archives. RunPak strips the word pak, so each subcommand sees
// its own name in argv[0]. Create walks a folder, builds a sorted map of normalized entry names to
// host paths, then streams them through CPackStreamWriter. List and extract share OpenPack, which
// warns about entries the reader rejected. Both turn any rejected, refused or damaged entry into
// exit status 1 but still process the rest, and extract reads each entry through CPackedFile
// backed by a CFileSystem.
const char* kUsage = "usage: halcyra-tool pak create OUT.pak DIR [--method stored|zlib]\n"
                     "       halcyra-tool pak list FILE.pak\n"
                     "       halcyra-tool pak extract FILE.pak DIR\n"
                     "\n"
                     "create   packs every file below DIR; entry names are relative to DIR,\n"
                     "         lower-cased, with '/' separators (zlib by default; an entry that\n"
                     "         zlib would make larger is stored). Symbolic links are never followed\n"
                     "         out of DIR: a link to a file inside DIR is packed under the link's\n"
                     "         own name; links to folders, and to anything outside DIR, are\n"
                     "         skipped with a warning\n"
                     "list     one line per directory entry: name, original size, stored size,\n"
                     "         method (stored or zlib), separated by tabs\n"
                     "extract  writes every entry below DIR; entries whose name is absolute or\n"
                     "         contains '..' are refused\n"
                     "\n"
                     "list and extract name every damaged or refused entry and then exit with\n"
                     "status 1.\n";

// argv is shifted: argv[1] is the output, argv[2] the folder, and argv[4] the method that follows
// --method. Zlib is the default.
int Create(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--method") == 0))
        return ToolError(std::string("pak create: bad arguments\n") + kUsage);
    uint32_t method = CPackWriter::ZLIB;
    if (argc == 5)
    {
        if (std::strcmp(argv[4], "stored") == 0)
            method = CPackWriter::STORED;
        else if (std::strcmp(argv[4], "zlib") != 0)
            return ToolError(std::string("pak create: unknown method '") + argv[4] + "' (stored or zlib)");
    }
    fs::path root = argv[2];
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return ToolError(std::string("pak create: not a folder: ") + argv[2]);

    // The map orders the entries by name, so the archive layout does not depend on directory
    // iteration order. It also exposes two paths that normalize to the same name.
    std::map<std::string, fs::path> files; // sorted by entry name
    const fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec) return ToolError("pak create: cannot resolve " + root.string() + ": " + ec.message());
    // Symbolic links are never followed out of DIR: a link to a file inside
    // it is packed under the link's own name, anything else is skipped.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code linkError;
        if (it->is_symlink(linkError))
        {
            fs::path target = fs::canonical(it->path(), linkError);
            const bool regular = !linkError && fs::is_regular_file(target, linkError);
            // The canonical target is compared with the canonical root. An empty relative path, or
            // one whose first component is .., lies outside DIR. The entry name still comes from
            // the link's own path.
            const fs::path inside = linkError ? fs::path() : target.lexically_relative(canonicalRoot);
            const bool outside = inside.empty() || *inside.begin() == "..";
            if (!regular || outside)
            {
                std::fprintf(stderr, "halcyra-tool: pak create: warning: skipped link %s: %s\n",
                             it->path().c_str(),
                             !regular ? "it does not lead to a file" : "it leads outside the folder");
                continue;
            }
        }
        else if (!it->is_regular_file(ec))
            continue;
        // Names are taken relative to the root as given, not the canonical one, so a root reached
        // through a link still yields short names.
        std::string name = NormalizePath(it->path().lexically_relative(root).generic_string());
        // One byte of the fixed name field is held back, so the longest name is kNameSize - 1
        // bytes.
        if (name.size() > CPackFile::kNameSize - 1)
            return ToolError("pak create: name longer than 255 bytes: " + name);
        auto [pos, inserted] = files.emplace(name, it->path());
        if (!inserted)
            return ToolError("pak create: two files differ only in case: " + pos->second.string() + " and " +
                             it->path().string());
    }
    // Any iteration error ends the walk and is reported here. This includes a failure of
    // is_regular_file above, which writes into the same ec.
    if (ec)
        return ToolError("pak create: cannot list " + root.string() + ": " + ec.message());

    CPackStreamWriter writer;
    std::string error;
    bool ok = writer.Open(argv[1], &error);
    // Files are added only while every earlier step succeeded, and ok carries the first failure
    // through Finish.
    for (auto it = files.begin(); ok && it != files.end(); ++it)
        ok = writer.AddFile(it->first, it->second.string(), method, &error);
    ok = ok && writer.Finish(&error);
    if (!ok)
    {
        // Any failure deletes the partial output, so no truncated archive is left at OUT.
        std::remove(argv[1]);
        return ToolError("pak create: " + error);
    }
    return 0;
}

// Rejected entries only produce warnings here; the pack still counts as open. Callers derive the
// exit status from GetRejectedCount.
bool OpenPack(const char* path, CPackFile& pack)
{
    if (!pack.Open(path))
    {
        ToolError(std::string("pak: not a readable pack archive: ") + path);
        return false;
    }
    for (const std::string& name : pack.GetRejectedNames())
        std::fprintf(stderr, "halcyra-tool: %s: damaged entry '%s' skipped (data outside the archive)\n",
                     path, name.c_str());
    return true;
}

int List(int argc, char** argv)
{
    if (argc != 2)
        return ToolError(std::string("pak list: bad arguments\n") + kUsage);
    CPackFile pack;
    if (!OpenPack(argv[1], pack))
        return 1;
    for (uint32_t i = 0; i < pack.GetEntryCount(); ++i)
    {
        const SPackEntry& e = pack.GetEntry(static_cast<int>(i));
        std::printf("%s\t%u\t%u\t%s\n", e.name.c_str(), e.originalSize, e.storedSize,
                    e.method == CPackFile::METHOD_ZLIB ? "zlib" : "stored");
    }
    // Every readable entry is printed first; the rejections show only in the exit status.
    return pack.GetRejectedCount() > 0 ? 1 : 0;
}

int Extract(int argc, char** argv)
{
    if (argc != 3)
        return ToolError(std::string("pak extract: bad arguments\n") + kUsage);
    CPackFile pack;
    if (!OpenPack(argv[1], pack))
        return 1;
    // A private file system lends the inflate contexts; it mounts nothing.
    CFileSystem fileSystem;
    CFileSystem::SConfig config;
    config.plain = true;
    if (!fileSystem.Init(config))
        return ToolError("pak extract: cannot set up decompression");

    fs::path out = argv[2];
    // Status starts at 1 when the reader rejected entries, and each refused or damaged entry below
    // also sets it, but the loop keeps going. Only failing to create or write a host file stops
    // extraction at once.
    int status = pack.GetRejectedCount() > 0 ? 1 : 0;
    std::vector<char> buffer(1 << 16);
    for (uint32_t i = 0; i < pack.GetEntryCount(); ++i)
    {
        const SPackEntry& e = pack.GetEntry(static_cast<int>(i));
        if (!IsSafeRelativePath(e.name))
        {
            std::fprintf(stderr, "halcyra-tool: refused entry '%s': absolute or containing '..'\n", e.name.c_str());
            status = 1;
            continue;
        }
        if (pack.Find(e.name) != static_cast<int>(i))
            continue; // a later duplicate: the game never serves it
        fs::path target = out / e.name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        if (!file)
            return ToolError("pak extract: cannot create " + target.string());
        CPackedFile entry(&fileSystem, &pack, static_cast<int>(i));
        // An entry that cannot be opened leaves nothing behind: the empty file just created is
        // closed and removed.
        if (!entry.Open(nullptr))
        {
            std::fprintf(stderr, "halcyra-tool: entry '%s' is damaged: it cannot be read\n", e.name.c_str());
            file.close();
            fs::remove(target, ec);
            status = 1;
            continue;
        }
        // Copies in 64 KiB chunks. A zero-byte read ends the copy early and the shortfall is
        // reported, but the partial file is kept.
        uint32_t left = entry.GetSize();
        while (left > 0)
        {
            uint32_t want = std::min<uint32_t>(left, static_cast<uint32_t>(buffer.size()));
            uint32_t got = entry.Read(buffer.data(), want);
            if (got == 0)
                break;
            file.write(buffer.data(), got);
            left -= got;
        }
        if (left > 0)
        {
            std::fprintf(stderr, "halcyra-tool: entry '%s' is damaged: %u bytes missing\n", e.name.c_str(), left);
            status = 1;
        }
        if (!file)
            return ToolError("pak extract: cannot write " + target.string());
    }
    return status;
}

int RunPak(int argc, char** argv)
{
    if (argc < 2)
        return ToolError(std::string("pak: missing subcommand\n") + kUsage);
    // A help flag as the first or second argument prints usage, so pak list --help works before
    // any subcommand is checked.
    if (IsHelpFlag(argv[1]) || (argc > 2 && IsHelpFlag(argv[2])))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "create") == 0)
        return Create(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "list") == 0)
        return List(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "extract") == 0)
        return Extract(argc - 1, argv + 1);
    return ToolError(std::string("pak: unknown subcommand '") + argv[1] + "'\n" + kUsage);
}
} // namespace

HALCYRA_TOOL_COMMAND("pak", "create, list and extract pack archives", RunPak);
