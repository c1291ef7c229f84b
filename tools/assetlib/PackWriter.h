#pragma once
// Writes pack archives: the 32-byte header, the entries' data (each starting
// on a 32-byte boundary) and the directory of 288-byte entries at the end.

#include <cstdint>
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
