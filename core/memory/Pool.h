#pragma once
// Fixed-size element pool over one block taken from an allocator.
//
// Elements are handed out from a free list (last freed, first reused) or, when
// the list is empty, from a bump pointer past the highest element ever handed
// out. Freeing the highest live element lowers that high-water mark past any
// free elements directly below it, so live elements stay near the start of the
// block. The free-list links live in the last 8 bytes of a free element, so the
// element size must be at least 8.
//
// Compact mode (particle pools) reserves 8 extra bytes per element and one
// scratch element, and Compact() moves the highest live elements into the free
// holes so that the live ones form one packed run from the start of the block.

#include "core/memory/Allocator.h"

#include <cstdint>
#include <vector>

class CPool
{
public:
    // Called by Compact for every element it moves, before the source is reused.
    using MoveCallback = void (*)(void* from, void* to, void* user);

    explicit CPool(bool compactMode = false);
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;
    virtual ~CPool();

    virtual void Shutdown();
    virtual bool Init(uint32_t elementSize, uint32_t capacity, int category, IAllocator* allocator);
    virtual void* Alloc();
    virtual void Free(void* element);
    virtual void FreeAt(uint32_t index);

    // Packs the live elements at the start of the block (compact mode only).
    void Compact(MoveCallback onMove = nullptr, void* user = nullptr);

    bool IsReady() const { return m_ready; }
    bool IsCompact() const { return m_compact; }
    // True when p lies inside the block on an element boundary.
    bool OwnsElement(const void* p) const;
    // True when p lies anywhere inside the block.
    bool Contains(const void* p) const;
    void* GetElement(uint32_t index) const;
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetPeak() const { return m_peak; }
    size_t GetBlockSize() const { return m_blockSize; }
    bool IsFull() const { return m_count >= m_capacity && m_freeHead == kNone; }

    // Cheap invariant check for tests and debug builds.
    bool Validate() const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct SLinks
    {
        uint32_t prev;
        uint32_t next;
    };

    SLinks* LinksOf(uint32_t index) const;
    void PushHead(uint32_t index);
    void Unlink(uint32_t index);
    void LowerHighWater();

    bool m_ready = false;
    bool m_compact = false;
    IAllocator* m_allocator = nullptr;
    int m_category = 0;
    uint32_t m_stride = 0;
    uint32_t m_linkOffset = 0;
    size_t m_blockSize = 0;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_peak = 0;
    uint8_t* m_block = nullptr;
    uint8_t* m_scratch = nullptr;
    uint32_t m_freeHead = kNone;
    uint32_t m_freeTail = kNone;
    uint32_t m_highWater = kNone; // index of the highest live element handed out by the bump path
    std::vector<uint8_t> m_isFree; // one flag per element below the high-water mark
};
