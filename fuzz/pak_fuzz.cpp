// Mounts the input as a pack archive and reads every entry it serves, through
// the same OpenFile/Read path the game uses, in small and whole reads.

#include "core/filesystem/FileSystem.h"
#include "core/filesystem/PackFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The pack is written into the DataPC folder under a temporary root. This runs once, through the
// static below.
static std::string MakeRoot()
{
    char templ[] = "/tmp/halcyra-pak-fuzz-XXXXXX";
    std::string root = mkdtemp(templ);
    mkdir((root + "/DataPC").c_str(), 0755);
    return root;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = MakeRoot();
    const std::string pak = root + "/DataPC/fuzz.pak";
    FILE* f = std::fopen(pak.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // A fresh file system for each input, so the pack just written is the one mounted. Init must
    // succeed even when the pack is damaged.
    CFileSystem fs;
    CFileSystem::SConfig config;
    config.dataRoot = root;
    if (!fs.Init(config))
        std::abort();
    std::vector<uint8_t> buffer(4096);
    for (size_t p = 0; p < fs.GetPackCount(); ++p)
    {
        const CPackFile* pack = fs.GetPack(p);
        // At most 64 entries per pack.
        for (uint32_t i = 0; i < pack->GetEntryCount() && i < 64; ++i)
        {
            const std::string& name = pack->GetEntry(static_cast<int>(i)).name;
            IFile* file = fs.OpenFile(name);
            if (!file)
                continue;
            // The chunk size varies per entry between 1 and 4096, never more than the buffer. For
            // example, i = 1 gives 98, and i = 43 gives 1 + 4171 % 4096 = 76.
            uint32_t chunk = 1 + (i * 97) % 4096;
            uint64_t total = 0;
            uint32_t n;
            while ((n = file->Read(buffer.data(), chunk)) > 0)
            {
                // A read must never return more than was asked for.
                if (n > chunk)
                    std::abort();
                total += n;
                if (total > file->GetSize())
                    std::abort(); // never more than the entry holds
            }
            fs.CloseFile(file);
            uint32_t whole = 0;
            // The result is discarded; this only runs the whole-file path over the same entry.
            auto bytes = fs.ReadWholeFile(name, &whole);
            (void)bytes;
        }
    }
    // Shuts the file system down before the pack file is removed.
    fs.Shutdown();
    std::remove(pak.c_str());
    return 0;
}
