/*
 * Parses a pack archive's header and trailing directory into entries looked up by name. Open
 * resets all state, checks the magic and version, derives the directory's start from the file's
 * end, then validates each 288-byte record. Records that fail are counted and named in the
 * rejected list instead of being indexed. Find searches the map built here, so it only ever
 * returns accepted entries.
 */
#include "core/filesystem/PackFile.h"

#include "core/filesystem/NormalFile.h"
#include "core/filesystem/Path.h"

#include <cstring>
#include <memory>

namespace
{
uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// zlib cannot expand data by more than about 1032:1; a larger claimed size is
// a damaged directory, and trusting it would let one entry demand gigabytes.
constexpr uint64_t kMaxInflateRatio = 1032;
} // namespace

bool CPackFile::Open(const std::string& hostPath)
{
    m_ok = false;
    m_entries.clear();
    m_index.clear();
    m_rejected = 0;
    m_rejectedNames.clear();

    CNormalFile file;
    if (!file.OpenHost(hostPath))
        return false;
    uint8_t header[kHeaderSize];
    if (file.Read(header, kHeaderSize) != kHeaderSize)
        return false;
    if (std::memcmp(header, "KCAP", 4) != 0 || ReadBE32(header + 4) != 1)
        return false;
    uint32_t count = ReadBE32(header + 8);
    uint64_t dirBytes = uint64_t{count} * kEntrySize;
    uint64_t fileSize = file.GetSize();
    // The header read succeeded, so fileSize is at least 32 and the subtraction cannot wrap.
    // Example: count 10 needs 2880 directory bytes, so the file must hold at least 2912.
    if (count >= kMaxEntries || dirBytes > fileSize - kHeaderSize)
        return false;
    uint32_t dirStart = static_cast<uint32_t>(fileSize - dirBytes);
    // A zero-entry archive still gets a one-byte buffer; with nothrow a failed allocation refuses
    // the archive instead of throwing.
    std::unique_ptr<uint8_t[]> dir(new (std::nothrow) uint8_t[dirBytes ? dirBytes : 1]);
    if (!dir || !file.Seek(dirStart) || file.Read(dir.get(), static_cast<uint32_t>(dirBytes)) != dirBytes)
        return false;

    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* e = dir.get() + static_cast<size_t>(i) * kEntrySize;
        SPackEntry entry;
        // The name is bounded to 255 bytes, so a name field with no terminator still stops inside
        // its record.
        entry.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), kNameSize - 1));
        entry.originalSize = ReadBE32(e + 256);
        entry.storedSize = ReadBE32(e + 260);
        entry.offset = ReadBE32(e + 264);
        entry.method = ReadBE32(e + 268);

        // The 64-bit sum stops offset plus size from wrapping: offset 0xFFFFFF00 with size 0x200
        // would wrap to 0x100 in 32 bits.
        bool inside = entry.offset >= kHeaderSize && uint64_t{entry.offset} + entry.storedSize <= dirStart;
        // A stored entry may not claim more bytes than it stores. A zlib entry of storedSize 10
        // may claim at most 10 * 1032 + 64 = 10384.
        bool sized = entry.method == METHOD_STORED
                         ? entry.originalSize <= entry.storedSize
                         : entry.method == METHOD_ZLIB &&
                               uint64_t{entry.originalSize} <= uint64_t{entry.storedSize} * kMaxInflateRatio + 64;
        if (entry.name.empty() || !inside || !sized)
        {
            ++m_rejected;
            m_rejectedNames.push_back(entry.name.empty() ? "#" + std::to_string(i) : entry.name);
            continue;
        }
        // emplace leaves an existing key untouched, so a later duplicate is kept in m_entries but
        // Find never returns it.
        m_index.emplace(entry.name, static_cast<int>(m_entries.size())); // first one wins
        m_entries.push_back(std::move(entry));
    }
    m_hostPath = hostPath;
    // m_name is the part after the last '/' or '\\'.
    m_name = hostPath.substr(GetFileNameStart(hostPath));
    m_ok = true;
    return true;
}

int CPackFile::Find(const std::string& normalizedName) const
{
    auto it = m_index.find(normalizedName);
    return it == m_index.end() ? -1 : it->second;
}
