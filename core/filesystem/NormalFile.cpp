/*
 * Reads loose host files for the file system. Open resolves a data path through
 * CFileSystem::FindLooseFile and passes the resulting host path to OpenHost, which opens a C
 * stream, measures its size and rewinds it. Read, Seek and SeekAlign32 keep m_position in step
 * with the stream, so GetPosition needs no stream query. Both open calls start with Close, so one
 * object can be reopened.
 */
#include "core/filesystem/NormalFile.h"

#include "core/filesystem/FileSystem.h"

#include <sys/stat.h>

bool CNormalFile::Open(const char* path)
{
    Close();
    if (!m_fileSystem || !path)
        return false;
    // An empty result means the name was found in no data folder and not in the per-user folder,
    // so OpenHost is not tried.
    std::string host = m_fileSystem->FindLooseFile(path);
    return !host.empty() && OpenHost(host);
}

bool CNormalFile::OpenHost(const std::string& hostPath)
{
    Close();
    struct stat st;
    // Directories open fine as streams on Linux; they are not files.
    if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_stream = std::fopen(hostPath.c_str(), "rb");
    if (!m_stream)
        return false;
    if (fseeko(m_stream, 0, SEEK_END) != 0)
    {
        Close();
        return false;
    }
    // Seeking to the end and reading the offset gives the size; the stream must then be rewound so
    // reads start at byte 0.
    off_t size = ftello(m_stream);
    // Sizes are 32-bit throughout the data formats; larger files are not data.
    if (size < 0 || size > static_cast<off_t>(0xFFFFFFFFu) || fseeko(m_stream, 0, SEEK_SET) != 0)
    {
        Close();
        return false;
    }
    m_size = static_cast<uint32_t>(size);
    m_position = 0;
    return true;
}

void CNormalFile::Close()
{
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
    m_size = 0;
    m_position = 0;
}

uint32_t CNormalFile::Read(void* buffer, uint32_t count)
{
    if (!m_stream || !buffer || count == 0)
        return 0;
    size_t n = std::fread(buffer, 1, count, m_stream);
    // A short read at the end of the file advances the position only by the bytes actually read.
    m_position += static_cast<uint32_t>(n);
    return static_cast<uint32_t>(n);
}

bool CNormalFile::Seek(uint32_t position)
{
    if (!m_stream || fseeko(m_stream, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    m_position = position;
    return true;
}

bool CNormalFile::SeekAlign32()
{
    // Example: position 33 becomes 64, and 64 stays 64. The sum is 64-bit so a position near
    // 0xFFFFFFFF fails here instead of wrapping round to 0.
    uint64_t aligned = (static_cast<uint64_t>(m_position) + 31u) & ~uint64_t{31};
    return aligned <= 0xFFFFFFFFu && Seek(static_cast<uint32_t>(aligned));
}
