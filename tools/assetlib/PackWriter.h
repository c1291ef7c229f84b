#pragma once
// Writes pack archives: the 32-byte header, the entries' data (each starting
// on a 32-byte boundary) and the directory of 288-byte entries at the end.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CPackWriter
{
public:
    enum EMethod : uint32_t
    {
        STORED = 0,
        ZLIB = 1
    };

    // name is stored as given (callers pass lower-case, '/'-separated names of
    // at most 255 bytes); data is compressed when method is ZLIB.
    void Add(const std::string& name, const std::string& data, uint32_t method = STORED);
    void Add(const std::string& name, const std::vector<uint8_t>& data, uint32_t method = STORED)
    {
        Add(name, std::string(data.begin(), data.end()), method);
    }

    std::vector<uint8_t> Build() const;
    // False with a message in error when the file cannot be written.
    bool WriteFile(const std::string& path, std::string* error = nullptr) const;
    size_t GetEntryCount() const { return m_entries.size(); }

private:
    struct SEntry
    {
        std::string name;
        std::string stored;
        uint32_t originalSize;
        uint32_t method;
    };
    std::vector<SEntry> m_entries;
};

// zlib (RFC 1950) stream of data at the best compression level.
std::string ZlibCompress(const std::string& data);

// Writes a pack archive straight to disk, one entry at a time, through fixed
// buffers: memory stays the same whatever the size of the files. A zlib entry
// that would come out larger than its file is stored instead.
class CPackStreamWriter
{
  public:
    CPackStreamWriter() = default;
    ~CPackStreamWriter();
    CPackStreamWriter(const CPackStreamWriter&) = delete;
    CPackStreamWriter& operator=(const CPackStreamWriter&) = delete;

    // Each call is false with a message in error on failure; the archive is
    // then unusable and the caller removes it.
    bool Open(const std::string& path, std::string* error);
    // Packs the host file at hostPath under name (see CPackWriter::Add).
    bool AddFile(const std::string& name, const std::string& hostPath, uint32_t method, std::string* error);
    // Writes the directory and the header, and closes the file.
    bool Finish(std::string* error);

  private:
    struct SEntry
    {
        std::string name;
        uint32_t originalSize, storedSize, offset, method;
    };
    bool CopyStored(std::FILE* in, uint64_t size, std::string* error);
    bool Deflate(std::FILE* in, uint64_t size, uint64_t& written, std::string* error);

    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_position = 0; // where the next entry's data goes
    std::vector<SEntry> m_entries;
    std::vector<uint8_t> m_in, m_out;
};
