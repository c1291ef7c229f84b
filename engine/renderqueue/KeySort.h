#pragma once
// A stable sort of (key, position) pairs by their 64-bit key, for the render
// queue: a least-significant-digit radix sort on bytes that skips every byte
// all keys share, so that keys spanning few bits cost one or two passes.
// Equal keys keep their input order, which is how the queue breaks ties.
// Allocates only when the lists outgrow their capacity.

#include <cstdint>
#include <cstring>
#include <vector>

namespace Engine
{
struct SSortItem
{
    uint64_t key;
    uint32_t position;
};

// Sorts items ascending by key, stably; scratch is working memory.
void SortByKey(std::vector<SSortItem>& items, std::vector<SSortItem>& scratch);

// A float as an unsigned key that orders the same way (both zeros equal;
// no NaN expected).
inline uint32_t FloatOrderKey(float value)
{
    if (value == 0) value = 0; // -0 and +0 compare equal
    uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}
} // namespace Engine
