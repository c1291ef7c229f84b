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
    constexpr uint32_t kDigits = 8;
    std::array<std::array<uint32_t, 256>, kDigits> histograms{};
    for (const SSortItem& item : items)
        for (uint32_t d = 0; d < kDigits; ++d)
            ++histograms[d][(item.key >> (8 * d)) & 0xFF];
    scratch.resize(count);
    SSortItem* from = items.data();
    SSortItem* to = scratch.data();
    const uint64_t firstKey = items[0].key;
    for (uint32_t d = 0; d < kDigits; ++d)
    {
        const uint32_t shift = 8 * d;
        std::array<uint32_t, 256>& histogram = histograms[d];
        // One bucket holds everything: this byte orders nothing.
        if (histogram[(firstKey >> shift) & 0xFF] == count) continue;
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
    if (from != items.data()) items.swap(scratch);
}
} // namespace Engine
