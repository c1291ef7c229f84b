#pragma once
// The one file system of the process.
//
// A relative data path ("Levels/E1/L1.txt", "/" or "\" separators) is looked up
// as a loose file in the data folders "DataPC/", "content2/", "DataEXT/" of the
// data root and then in the per-user folder; loose names are tried exactly,
// then case-insensitively through an index of the data folders built at Init.
// Failing that, the path is normalised (lower case, "/") and looked up in the
// pack archives mounted at Init, newest first. Absolute paths and paths with a
// ".." component are refused: they would escape the data folders.
//
// Files returned by OpenFile belong to the caller until CloseFile. At most two
// packed entries may be open at once (two inflate contexts); loose files are
// not limited. Every count, offset and size read from an archive is checked
// against the archive's real size: entries that do not fit are not served.
//
// Per-user files (settings, saved games) are addressed by full path; writes go
// through a temporary file in the same folder and a rename, so an interrupted
// write never loses the previous file. The temporary file of "<name>" is
// "<name>.tmp-" and six random characters; one left behind by a process that
// died mid-write is removed by the next write of "<name>", while one that a
// live writer still holds is left alone. Status codes: 0 success, 3 cannot open
// for reading, 4 wrong size (or an empty slot request), 7 cannot write or
// delete.

#include "core/filesystem/File.h"
#include "core/memory/Pool.h"
#include "core/platform/Service.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CPackFile;

enum EFileStatus : int
{
    FILE_STATUS_OK = 0,
    FILE_STATUS_CANNOT_READ = 3,
    FILE_STATUS_WRONG_SIZE = 4,
    FILE_STATUS_CANNOT_WRITE = 7,
    FILE_STATUS_NOT_PREPARED = 8
};

class CFileSystem
{
public:
    static constexpr int kDataFolderCount = 3;
    static const char* const kDataFolders[kDataFolderCount]; // "DataPC/", "content2/", "DataEXT/"
    static constexpr int kInflateContexts = 2;

    struct SConfig
    {
        std::string dataRoot; // folder holding DataPC/, content2/, DataEXT/ ("" = current directory)
        std::string userDir;  // per-user folder, with or without trailing '/' ("" = none)
        // Plain mode (tools): loose files are looked up directly below dataRoot,
        // exactly as named, and no archive is mounted.
        bool plain = false;
    };

    CFileSystem();
    ~CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // Indexes the data folders, mounts the archives, creates the inflate-context
    // pool. False only when the pool cannot be created.
    bool Init(const SConfig& config);
    void Shutdown();
    bool IsReady() const { return m_ready; }

    IFile* OpenFile(std::string_view path);
    void CloseFile(IFile* file);
    bool FileExists(std::string_view path);
    // The whole file in a buffer of its size rounded up to a multiple of 32 (the
    // padding zeroed); size receives the true size. Null (size 0) when missing.
    std::unique_ptr<uint8_t[]> ReadWholeFile(std::string_view path, uint32_t* size);

    // Full host path of the loose file a data path resolves to ("" when none).
    std::string FindLooseFile(std::string_view path) const;

    const std::string& GetDataRoot() const { return m_dataRoot; }
    // The per-user folder with its trailing '/', or "" when there is none.
    const std::string& GetUserDir() const { return m_userDir; }
    bool CreateUserDirs();

    size_t GetPackCount() const { return m_packs.size(); }
    const CPackFile* GetPack(size_t index) const { return m_packs[index].get(); }

    // Per-user files by full path.
    int WriteUserFile(const std::string& path, const void* bytes, uint32_t count);
    int ReadUserFile(const std::string& path, void* buffer, uint32_t count);
    int64_t GetUserFileSize(const std::string& path); // -1 when it cannot be opened
    int DeleteUserFile(const std::string& path);
    int CheckUserFile(const std::string& path, uint32_t expectedSize);

    // Saved-game slot files "slot<i>.dat" in the per-user folder.
    int InitSaveSlots(int count, const void* defaultRecord, uint32_t recordSize);
    int ReadSlotFile(int index, void* record, uint32_t size);
    int WriteSlotFile(int index, const void* record, uint32_t size);
    int DeleteSlotFile(int index);
    int DeleteAllSlotFiles();
    std::string GetSlotPath(int index) const;

    // Test hook: called after the temporary file of a per-user write has been
    // written and flushed, before the rename; returning false abandons the write
    // (the temporary file is removed and the write reports status 7).
    void SetBeforeRenameHook(std::function<bool(const std::string& path)> hook) { m_beforeRename = std::move(hook); }

    // Inflate contexts (used by CPackedFile).
    void* AcquireInflateContext();
    void ReleaseInflateContext(void* context);

    // Process-wide instance (null outside core start-up .. shutdown).
    static CFileSystem* Get() { return TService<CFileSystem>::Get(); }
    // Returns the running one when there is one; null when Init fails.
    static CFileSystem* Create(const SConfig& config);
    static void Destroy();

private:
    void BuildLooseIndex();
    void MountArchives();
    const CPackFile* FindPackEntry(const std::string& normalized, int* entryIndex) const;

    bool m_ready = false;
    bool m_plain = false;
    std::string m_dataRoot; // with trailing '/' unless empty
    std::string m_userDir;
    std::vector<std::unique_ptr<CPackFile>> m_packs;
    CPool m_contextPool;
    // Per data folder: lower-cased relative path -> relative path as on disk.
    std::unordered_map<std::string, std::string> m_looseIndex[kDataFolderCount];
    int m_slotCount = 0;
    uint32_t m_slotSize = 0;
    std::function<bool(const std::string&)> m_beforeRename;
};
