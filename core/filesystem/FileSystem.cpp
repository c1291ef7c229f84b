#include "core/filesystem/FileSystem.h"

#include "core/filesystem/InflateContext.h"
#include "core/filesystem/NormalFile.h"
#include "core/filesystem/PackFile.h"
#include "core/filesystem/PackedFile.h"
#include "core/filesystem/Path.h"
#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

const char* const CFileSystem::kDataFolders[kDataFolderCount] = {"DataPC/", "content2/", "DataEXT/"};

namespace
{
// A data folder of a modder can hold anything; indexing stops here rather than
// spending start-up on a runaway tree.
constexpr size_t kMaxIndexedFiles = 1u << 20;

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A per-user write goes to "<name>.tmp-XXXXXX" beside its target (the six
// characters are mkstemp's) and holds an exclusive lock on it until the
// rename. A process killed in between leaves that file behind with no lock,
// which is how the next write of the same target tells a leftover from a
// write another instance of the game still has in flight.
constexpr char kTempMarker[] = ".tmp-";
constexpr size_t kTempMarkerLength = sizeof kTempMarker - 1;
constexpr char kTempPattern[] = "XXXXXX";
constexpr size_t kTempPatternLength = sizeof kTempPattern - 1;

bool IsTempNameOf(std::string_view name, std::string_view target)
{
    return name.size() == target.size() + kTempMarkerLength + kTempPatternLength &&
           name.substr(0, target.size()) == target &&
           name.substr(target.size(), kTempMarkerLength) == kTempMarker;
}

// Removes the unlocked temporary files of earlier writes to path, so that
// writes cut short by a crash never pile up.
void RemoveStaleTempFiles(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string_view target = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir))
    {
        if (!IsTempNameOf(entry->d_name, target)) continue;
        int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    return GetAllocator().Alloc(static_cast<size_t>(items) * size, MEMCAT_FILESYSTEM);
}

void ZFree(voidpf, voidpf address)
{
    GetAllocator().Free(address);
}
} // namespace

void InitInflateStream(z_stream& stream)
{
    std::memset(&stream, 0, sizeof stream);
    stream.zalloc = ZAlloc;
    stream.zfree = ZFree;
}

CFileSystem::CFileSystem() = default;

CFileSystem::~CFileSystem()
{
    Shutdown();
}

bool CFileSystem::Init(const SConfig& config)
{
    Shutdown();
    m_plain = config.plain;
    m_dataRoot = WithSlash(config.dataRoot);
    m_userDir = WithSlash(config.userDir);
    if (!m_plain)
    {
        BuildLooseIndex();
        MountArchives();
    }
    if (!m_contextPool.Init(sizeof(SInflateContext), kInflateContexts, MEMCAT_FILESYSTEM, &GetAllocator()))
    {
        Shutdown();
        return false;
    }
    m_ready = true;
    return true;
}

void CFileSystem::Shutdown()
{
    m_packs.clear();
    m_contextPool.Shutdown();
    for (auto& index : m_looseIndex)
        index.clear();
    m_slotCount = 0;
    m_slotSize = 0;
    m_ready = false;
}

void CFileSystem::BuildLooseIndex()
{
    size_t indexed = 0;
    for (int f = 0; f < kDataFolderCount; ++f)
    {
        fs::path folder = fs::path(m_dataRoot.empty() ? "." : m_dataRoot) / kDataFolders[f];
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            continue;
        // Symbolic links to folders are not followed, so a link loop cannot hang us.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end && indexed < kMaxIndexedFiles; it.increment(ec))
        {
            if (!it->is_regular_file(ec))
                continue;
            std::string relative = fs::relative(it->path(), folder, ec).generic_string();
            if (ec || relative.empty())
                continue;
            std::string key = NormalizePath(relative);
            auto [pos, inserted] = m_looseIndex[f].emplace(key, relative);
            // Two names differing only in case: the byte-wise smaller one wins,
            // so the choice does not depend on directory order.
            if (!inserted && relative < pos->second)
                pos->second = relative;
            ++indexed;
        }
    }
}

void CFileSystem::MountArchives()
{
    for (int f = 0; f < kDataFolderCount; ++f)
    {
        std::string folder = m_dataRoot + kDataFolders[f];
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec))
        {
            std::string name = it->path().filename().string();
            // At least one character, a dot, then exactly "pak".
            if (name.size() >= 5 && name.compare(name.size() - 4, 4, ".pak") == 0 && it->is_regular_file(ec))
                names.push_back(name);
        }
        // Listing order is not defined on Linux; sort so that mounting (and so
        // which archive wins a shared entry) is the same on every machine.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
        {
            auto pack = std::make_unique<CPackFile>();
            if (pack->Open(folder + name))
                m_packs.push_back(std::move(pack));
        }
    }
}

std::string CFileSystem::FindLooseFile(std::string_view path) const
{
    if (!IsSafeRelativePath(path))
        return {};
    std::string relative(path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (m_plain)
    {
        std::string full = m_dataRoot + relative;
        return IsRegularFile(full) ? full : std::string();
    }
    std::string key;
    for (int f = 0; f < kDataFolderCount; ++f)
    {
        std::string full = m_dataRoot + kDataFolders[f] + relative;
        if (IsRegularFile(full))
            return full;
        if (m_looseIndex[f].empty())
            continue;
        if (key.empty())
            key = NormalizePath(relative);
        auto it = m_looseIndex[f].find(key);
        if (it != m_looseIndex[f].end())
        {
            full = m_dataRoot + kDataFolders[f] + it->second;
            if (IsRegularFile(full))
                return full;
        }
    }
    if (!m_userDir.empty())
    {
        std::string full = m_userDir + relative;
        if (IsRegularFile(full))
            return full;
    }
    return {};
}

const CPackFile* CFileSystem::FindPackEntry(const std::string& normalized, int* entryIndex) const
{
    for (auto it = m_packs.rbegin(); it != m_packs.rend(); ++it)
    {
        int index = (*it)->Find(normalized);
        if (index >= 0)
        {
            *entryIndex = index;
            return it->get();
        }
    }
    return nullptr;
}

IFile* CFileSystem::OpenFile(std::string_view path)
{
    if (!m_ready || !IsSafeRelativePath(path))
        return nullptr;
    std::string host = FindLooseFile(path);
    if (!host.empty())
    {
        auto* file = new CNormalFile(this);
        if (file->OpenHost(host))
            return file;
        delete file;
    }
    int entry = -1;
    const CPackFile* pack = FindPackEntry(NormalizePath(path), &entry);
    if (!pack)
        return nullptr;
    auto* packed = new CPackedFile(this, pack, entry);
    if (!packed->Open(nullptr))
    {
        delete packed;
        return nullptr;
    }
    return packed;
}

void CFileSystem::CloseFile(IFile* file)
{
    if (!file)
        return;
    file->Close();
    delete file;
}

bool CFileSystem::FileExists(std::string_view path)
{
    if (!IsSafeRelativePath(path))
        return false;
    int entry;
    return !FindLooseFile(path).empty() || FindPackEntry(NormalizePath(path), &entry) != nullptr;
}

std::unique_ptr<uint8_t[]> CFileSystem::ReadWholeFile(std::string_view path, uint32_t* size)
{
    if (size)
        *size = 0;
    IFile* file = OpenFile(path);
    if (!file)
        return nullptr;
    uint32_t fileSize = file->GetSize();
    size_t capacity = (static_cast<size_t>(fileSize) + 31u) & ~size_t{31};
    if (capacity == 0)
        capacity = 32;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity]);
    if (!buffer)
    {
        CloseFile(file);
        return nullptr;
    }
    uint32_t got = 0;
    while (got < fileSize)
    {
        uint32_t n = file->Read(buffer.get() + got, fileSize - got);
        if (n == 0)
            break;
        got += n;
    }
    CloseFile(file);
    // What a short or damaged file did not deliver reads as zeros, never as
    // whatever the allocator left there.
    std::memset(buffer.get() + got, 0, capacity - got);
    if (size)
        *size = fileSize;
    return buffer;
}

bool CFileSystem::CreateUserDirs()
{
    if (m_userDir.empty())
        return false;
    std::error_code ec;
    fs::create_directories(m_userDir, ec);
    return fs::is_directory(m_userDir, ec);
}

int CFileSystem::WriteUserFile(const std::string& path, const void* bytes, uint32_t count)
{
    // Write beside the target, flush to disk, then rename over it: a crash or a
    // full disk at any point leaves either the old file or the new one whole.
    RemoveStaleTempFiles(path);
    std::string temp = path + kTempMarker + kTempPattern;
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return FILE_STATUS_CANNOT_WRITE;
    // Held until the rename is done. Another instance's sweep can only get in
    // first in the instant between creation and lock; it then removes the file
    // and this write fails at the rename, leaving the old file whole.
    flock(fd, LOCK_EX);
    fchmod(fd, 0644);
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t left = count;
    bool ok = true;
    while (left > 0)
    {
        ssize_t n = write(fd, p, left);
        if (n <= 0)
        {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    if (ok && m_beforeRename)
        ok = m_beforeRename(path);
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    close(fd);
    return ok ? FILE_STATUS_OK : FILE_STATUS_CANNOT_WRITE;
}

int CFileSystem::ReadUserFile(const std::string& path, void* buffer, uint32_t count)
{
    if (!IsRegularFile(path))
        return FILE_STATUS_CANNOT_READ;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return FILE_STATUS_CANNOT_READ;
    size_t n = count ? std::fread(buffer, 1, count, f) : 0;
    (void)n;
    std::fclose(f);
    return FILE_STATUS_OK;
}

int64_t CFileSystem::GetUserFileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), R_OK) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int CFileSystem::DeleteUserFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0 ? FILE_STATUS_OK : FILE_STATUS_CANNOT_WRITE;
}

int CFileSystem::CheckUserFile(const std::string& path, uint32_t expectedSize)
{
    int64_t size = GetUserFileSize(path);
    if (size < 0)
        return FILE_STATUS_CANNOT_READ;
    return size == expectedSize ? FILE_STATUS_OK : FILE_STATUS_WRONG_SIZE;
}

void* CFileSystem::AcquireInflateContext()
{
    void* memory = m_contextPool.Alloc();
    if (!memory)
        return nullptr;
    auto* context = new (memory) SInflateContext;
    context->started = false;
    return context;
}

void CFileSystem::ReleaseInflateContext(void* context)
{
    if (!context)
        return;
    static_cast<SInflateContext*>(context)->~SInflateContext();
    m_contextPool.Free(context);
}

CFileSystem* CFileSystem::Create(const SConfig& config)
{
    return TService<CFileSystem>::CreateAndInit(config);
}

void CFileSystem::Destroy()
{
    TService<CFileSystem>::Destroy();
}
