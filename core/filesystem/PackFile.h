#pragma once
// One mounted pack archive (".pak"): a 32-byte big-endian header ("KCAP",
// version 1, entry count), the entries' data, and a directory of 288-byte
// entries at the end of the file. Only entries whose data lies wholly between
// the header and the directory are served; a directory that does not fit the
// file leaves the archive unmounted. When two entries share a name, the first
// one in the directory wins.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct SPackEntry
{
    std::string name; // as stored: lower case, '/' separators
    uint32_t originalSize;
    uint32_t storedSize;
    uint32_t offset;
    uint32_t method; // 0 stored, 1 zlib stream
};

class CPackFile
{
public:
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint32_t kEntrySize = 288;
    static constexpr uint32_t kNameSize = 256;
    static constexpr uint32_t kMaxEntries = 14913081; // exclusive
    enum EMethod : uint32_t
    {
        METHOD_STORED = 0,
        METHOD_ZLIB = 1
    };

    // Reads and checks the header and directory of the archive at hostPath.
    bool Open(const std::string& hostPath);
    bool IsOk() const { return m_ok; }

    // Index of the entry with this exact (normalised) name, or -1.
    int Find(const std::string& normalizedName) const;
    const SPackEntry& GetEntry(int index) const { return m_entries[static_cast<size_t>(index)]; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // Entries in the directory that were refused because their data does not
    // fit the archive or their method is unknown.
    uint32_t GetRejectedCount() const { return m_rejected; }
    // Their names as the directory gives them ("#N" for the Nth entry when empty).
    const std::vector<std::string>& GetRejectedNames() const { return m_rejectedNames; }
    const std::string& GetHostPath() const { return m_hostPath; }
    const std::string& GetName() const { return m_name; }

private:
    bool m_ok = false;
    std::string m_hostPath;
    std::string m_name;
    std::vector<SPackEntry> m_entries;
    std::unordered_map<std::string, int> m_index;
    uint32_t m_rejected = 0;
    std::vector<std::string> m_rejectedNames;
};
