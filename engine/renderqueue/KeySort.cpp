/*
 * Sorts render-queue sort items by 64-bit key with a least-significant-byte radix sort that is
 * stable for equal keys. Each pass ping-pongs between items and scratch, and a final swap leaves
 * the result in items.
 */
#include "engine/renderqueue/KeySort.h"

#include <array>
#include <cstddef>
#include <utility>

namespace Engine
{
void SortByKey(std::vector<SSortItem>& items, std::vector<SSortItem>& scratch)
{
    const size_t count = items.size();
    if (count < 2) return;
    // The bytes in which some key differs from the first: only those order
    // anything.
    const uint64_t firstKey = items[0].key;
    uint64_t differing = 0;
    for (const SSortItem& item : items)
        differing |= item.key ^ firstKey;
    scratch.resize(count);
    SSortItem* from = items.data();
    SSortItem* to = scratch.data();
    for (uint32_t shift = 0; shift < 64; shift += 8)
    {
        if (((differing >> shift) & 0xFF) == 0) continue;
        std::array<uint32_t, 256> histogram{};
        for (size_t i = 0; i < count; ++i)
            ++histogram[(from[i].key >> shift) & 0xFF];
        // Turns counts into start offsets: counts 2, 0 and 3 become offsets 0, 2 and 2.
        uint32_t offset = 0;
        for (uint32_t& bucket : histogram)
        {
            const uint32_t size = bucket;
            bucket = offset;
            offset += size;
        }
        for (size_t i = 0; i < count; ++i)
            to[histogram[(from[i].key >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of passes the result is in scratch, so the vectors swap buffers and
    // scratch keeps the old storage.
    if (from != items.data()) items.swap(scratch);
}
} // namespace Engine
