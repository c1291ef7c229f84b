#pragma once
// Name lookup shared by finished nodes and the parser's open blocks (internal
// to core/defblock).
//
// Up to kLinearLookupLimit names a linear scan (length first, then bytes) beats
// hashing; beyond it an open-addressing hash index (entry + 1, 0 = empty, load
// factor at most one half) keeps lookups and first-one-wins checks constant
// time, so a node holding a million names still parses in linear time.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace DefinitionBlock
{
constexpr uint32_t kLinearLookupLimit = 16;

// Chosen once per process, so that nobody can prepare a file whose names all
// fall into the same slots and turn every lookup into a scan.
uint32_t NameHashSeed();

// FNV-1a from the seed, then a finaliser so that the low bits (the slot)
// depend on every input bit.
inline uint32_t HashName(std::string_view name)
{
    static const uint32_t seed = NameHashSeed();
    uint32_t hash = 2166136261u ^ seed;
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    hash ^= hash >> 16;
    return hash;
}

// The index size for count names: 0 (no index) or a power of two at least
// twice count.
inline uint32_t NameIndexSizeFor(uint32_t count)
{
    if (count <= kLinearLookupLimit) return 0;
    uint32_t size = 64;
    while (size < count * 2u)
        size *= 2;
    return size;
}

inline void PutInNameIndex(uint32_t* index, uint32_t size, std::string_view name, uint32_t entry)
{
    uint32_t mask = size - 1;
    uint32_t slot = HashName(name) & mask;
    while (index[slot] != 0)
        slot = (slot + 1) & mask;
    index[slot] = entry + 1;
}

template <class NameAt> void BuildNameIndex(uint32_t* index, uint32_t size, uint32_t count, NameAt nameAt)
{
    std::memset(index, 0, size * sizeof(uint32_t));
    for (uint32_t i = 0; i < count; ++i)
        PutInNameIndex(index, size, nameAt(i), i);
}

// Most names in one block differ in length or first byte; test those before
// calling into memcmp.
inline bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// The entry holding name, or -1. Without an index the entries are scanned.
template <class NameAt>
int32_t LookUpName(uint32_t count, const uint32_t* index, uint32_t indexSize, std::string_view name,
                   NameAt nameAt)
{
    if (indexSize == 0)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (SameName(nameAt(i), name)) return static_cast<int32_t>(i);
        return -1;
    }
    uint32_t mask = indexSize - 1;
    for (uint32_t slot = HashName(name) & mask;; slot = (slot + 1) & mask)
    {
        uint32_t stored = index[slot];
        if (stored == 0) return -1;
        if (SameName(nameAt(stored - 1), name)) return static_cast<int32_t>(stored - 1);
    }
}
} // namespace DefinitionBlock
