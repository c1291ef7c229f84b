#pragma once
// Bump allocator for the nodes and node storage that one parse creates
// (internal to core/defblock).
//
// A parse of a large file creates hundreds of thousands of small objects;
// taking them from a few large chunks instead of the heap makes building and
// destroying a tree several times cheaper and keeps a tree's nodes close in
// memory. Nothing is freed individually: the arena is reference counted, every
// node and every storage block taken from it holds a reference, and the chunks
// go when the last of them does.

#include "core/refcount/RefCounted.h"

#include <cstddef>
#include <cstdint>

namespace DefinitionBlock
{
class CDefArena : public IRefCounted
{
  public:
    static constexpr size_t kAlignment = 8;

    // expectedBytes sizes the first chunk (later chunks grow geometrically).
    explicit CDefArena(size_t expectedBytes);
    ~CDefArena() override;

    // size bytes aligned to kAlignment; never null (allocation failure ends
    // the process, as for any container).
    void* Allocate(size_t size);

  private:
    struct SChunk
    {
        SChunk* next;
        size_t size;
    };
    static_assert(sizeof(SChunk) % kAlignment == 0);

    uint8_t* NewChunk(size_t size);

    SChunk* m_chunks = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_limit = nullptr;
    size_t m_nextChunkSize;
};
} // namespace DefinitionBlock
