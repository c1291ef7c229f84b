// Saved-game slots: whatever the three slot files hold (missing, any size,
// any bytes), preparing and reading them must leave three 32-byte files and
// records the game can continue from.
//
// Input: byte 0 says which slot files exist (bits 0..2); then, per existing
// slot, a length byte (below 64: that many bytes; otherwise a full 32-byte
// record) followed by the file's bytes (zeros once the input runs out).

#include "core/filesystem/FileSystem.h"
#include "core/save/SaveManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
void Check(bool condition)
{
    if (!condition) std::abort();
}

struct SUserDir
{
    std::string path;
    SUserDir()
    {
        // Every slot write is flushed to disk; on a memory file system that
        // costs nothing, which keeps the fuzzer fast.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string templ = (base / "halcyra-slot-fuzz-XXXXXX").string();
        Check(mkdtemp(templ.data()) != nullptr);
        path = templ + "/";
        Check(CFileSystem::Create({path, path, true}) != nullptr);
    }
    ~SUserDir()
    {
        CFileSystem::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool LevelIsAccepted(uint32_t level)
{
    return level < 13 || level == 98 || level == 99 || level == 999 || level == 1000;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SUserDir dir;
    size_t pos = 0;
    auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };

    uint8_t exists = next();
    std::string before[CSaveManager::kSlotCount];
    for (int i = 0; i < CSaveManager::kSlotCount; ++i)
    {
        std::string path = CFileSystem::Get()->GetSlotPath(i);
        std::remove(path.c_str());
        if (!(exists & (1 << i))) continue;
        uint8_t length = next();
        size_t count = length < 64 ? length : SSaveSlot::kFileSize;
        for (size_t k = 0; k < count; ++k)
            before[i].push_back(static_cast<char>(next()));
        std::ofstream(path, std::ios::binary).write(before[i].data(), static_cast<std::streamsize>(count));
    }

    CSaveManager saves;
    saves.Init();
    Check(saves.GetStatus() == 0 && saves.AreSavesEnabled());
    SSaveSlot empty;
    empty.Reset();
    for (int i = 0; i < CSaveManager::kSlotCount; ++i)
    {
        std::string after = ReadAll(CFileSystem::Get()->GetSlotPath(i));
        Check(after.size() == SSaveSlot::kFileSize);
        bool kept = before[i].size() == SSaveSlot::kFileSize;
        SSaveSlot expected =
            kept ? SSaveSlot::Decode(reinterpret_cast<const uint8_t*>(before[i].data())) : empty;
        Check(!kept || after == before[i]); // a usable file is never rewritten by reading it
        expected.ApplyLevelCheck();
        const SSaveSlot* record = saves.GetSlot(i);
        Check(LevelIsAccepted(record->level));
        uint8_t a[SSaveSlot::kFileSize], b[SSaveSlot::kFileSize];
        record->Encode(a);
        expected.Encode(b);
        Check(std::equal(a, a + sizeof a, b));
    }
    return 0;
}
