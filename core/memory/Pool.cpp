/*
 * Manages one block of equal elements. It keeps an index-linked free list inside the free
 * elements, a high-water mark for the bump path, and a per-element free flag in m_isFree. Alloc
 * prefers the list head and otherwise bumps the mark. Free either lowers the mark, absorbing free
 * elements just below it, or pushes the element onto the list. Validate checks that the list,
 * flags, mark and count agree.
 */
#include "core/memory/Pool.h"

#include "core/platform/Assert.h"

#include <cstring>

CPool::CPool(bool compactMode) : m_compact(compactMode) {}

CPool::~CPool()
{
    Shutdown();
}

void CPool::Shutdown()
{
    if (m_block && m_allocator)
        m_allocator->Free(m_block);
    m_block = nullptr;
    m_scratch = nullptr;
    m_ready = false;
    m_count = 0;
    m_peak = 0;
    m_freeHead = m_freeTail = kNone;
    m_highWater = kNone;
    m_isFree.clear();
}

bool CPool::Init(uint32_t elementSize, uint32_t capacity, int category, IAllocator* allocator)
{
    Shutdown();
    // The extra 8 bytes put the links past the caller's data. Example: 32-byte elements get a
    // 40-byte stride with links at offset 32, and the block gains one 40-byte scratch element.
    if (m_compact)
        elementSize += 8;
    if (!allocator || elementSize < 8 || capacity == 0)
        return false;
    m_allocator = allocator;
    m_category = category;
    m_stride = elementSize;
    m_linkOffset = m_stride - 8;
    m_capacity = capacity;
    m_blockSize = static_cast<size_t>(m_stride) * capacity;
    size_t bytes = m_blockSize + (m_compact ? m_stride : 0);
    m_block = static_cast<uint8_t*>(allocator->Alloc(bytes, category));
    if (!m_block)
        return false;
    m_scratch = m_compact ? m_block + m_blockSize : nullptr;
    // All flags start clear; with no mark set, no element is either handed out or free.
    m_isFree.assign(capacity, 0);
    m_ready = true;
    return true;
}

CPool::SLinks* CPool::LinksOf(uint32_t index) const
{
    // Links are only ever touched through memcpy-free aligned access when the
    // stride keeps them 4-byte aligned; the block comes from malloc.
    return reinterpret_cast<SLinks*>(m_block + static_cast<size_t>(index) * m_stride + m_linkOffset);
}

void CPool::PushHead(uint32_t index)
{
    SLinks links{kNone, m_freeHead};
    std::memcpy(LinksOf(index), &links, sizeof links);
    if (m_freeHead != kNone)
    {
        SLinks head;
        std::memcpy(&head, LinksOf(m_freeHead), sizeof head);
        head.prev = index;
        std::memcpy(LinksOf(m_freeHead), &head, sizeof head);
    }
    else
        m_freeTail = index;
    m_freeHead = index;
    m_isFree[index] = 1;
}

void CPool::Unlink(uint32_t index)
{
    // Removing the head or tail moves m_freeHead or m_freeTail to the neighbour; removing the only
    // element leaves both at kNone.
    SLinks links;
    std::memcpy(&links, LinksOf(index), sizeof links);
    if (links.prev != kNone)
    {
        SLinks p;
        std::memcpy(&p, LinksOf(links.prev), sizeof p);
        p.next = links.next;
        std::memcpy(LinksOf(links.prev), &p, sizeof p);
    }
    else
        m_freeHead = links.next;
    if (links.next != kNone)
    {
        SLinks n;
        std::memcpy(&n, LinksOf(links.next), sizeof n);
        n.prev = links.prev;
        std::memcpy(LinksOf(links.next), &n, sizeof n);
    }
    else
        m_freeTail = links.prev;
    m_isFree[index] = 0;
}

void* CPool::Alloc()
{
    if (!m_ready)
        return nullptr;
    uint32_t index;
    if (m_freeHead != kNone)
    {
        index = m_freeHead;
        HALCYRA_ASSERT(m_isFree[index]); // the list holds only elements marked free
        Unlink(index);
    }
    else
    {
        // With no free holes the live elements are exactly 0 .. high-water.
        uint32_t next = m_highWater == kNone ? 0 : m_highWater + 1;
        // Example: capacity 4 with the mark at 3 gives next 4, so the pool is full.
        if (next >= m_capacity)
            return nullptr;
        index = next;
        m_highWater = index;
    }
    ++m_count;
    if (m_count > m_peak)
        m_peak = m_count;
    HALCYRA_VALIDATE_CHECK(*this);
    return m_block + static_cast<size_t>(index) * m_stride;
}

void CPool::LowerHighWater()
{
    // The freed top element is gone; drop every free element directly below it
    // too, so that the mark always names the highest live element.
    while (true)
    {
        // Example: elements 0..4 are handed out and 2 and 3 are on the list. Freeing 4 lowers the
        // mark to 3 and unlinks it, then unlinks 2, and stops at live element 1. Freeing a top
        // element 0 clears the mark to kNone.
        if (m_highWater == 0)
        {
            m_highWater = kNone;
            return;
        }
        --m_highWater;
        if (!m_isFree[m_highWater])
            return;
        Unlink(m_highWater);
    }
}

void CPool::Free(void* element)
{
    if (!m_ready || !OwnsElement(element))
        return;
    // OwnsElement guarantees the offset is a whole multiple of the stride, so this division is
    // exact.
    uint32_t index = static_cast<uint32_t>((static_cast<uint8_t*>(element) - m_block) / m_stride);
    if (m_highWater == kNone || index > m_highWater || m_isFree[index])
        return; // not handed out: a double free is ignored rather than corrupting the list
    HALCYRA_ASSERT(m_count > 0); // a live element below the mark means one was counted
    // The top element is not pushed onto the list; lowering the mark hands it back to the bump
    // path.
    if (index == m_highWater)
        LowerHighWater();
    else
        PushHead(index);
    --m_count;
    HALCYRA_VALIDATE_CHECK(*this);
}

void CPool::FreeAt(uint32_t index)
{
    if (m_ready && index < m_capacity)
        Free(m_block + static_cast<size_t>(index) * m_stride);
}

void CPool::Compact(MoveCallback onMove, void* user)
{
    if (!m_ready || !m_compact)
        return;
    // Each step takes the list tail, the element freed longest ago. Every free element lies below
    // the mark, so the top live element moves down into a lower hole. LowerHighWater then drops
    // the vacated slot and any free elements beneath it. m_count does not change.
    while (m_freeTail != kNone)
    {
        uint32_t hole = m_freeTail;
        Unlink(hole);
        uint8_t* to = m_block + static_cast<size_t>(hole) * m_stride;
        uint8_t* from = m_block + static_cast<size_t>(m_highWater) * m_stride;
        // Through the scratch element, as the source may be given to the callback
        // while the destination already holds the data.
        std::memcpy(m_scratch, from, m_stride);
        std::memcpy(to, m_scratch, m_stride);
        // The callback receives each moved element's old and new address.
        if (onMove)
            onMove(from, to, user);
        LowerHighWater();
    }
    HALCYRA_VALIDATE_CHECK(*this);
}

bool CPool::Contains(const void* p) const
{
    auto* b = static_cast<const uint8_t*>(p);
    return m_block && b >= m_block && b < m_block + m_blockSize;
}

bool CPool::OwnsElement(const void* p) const
{
    // Contains accepts any address in the block; this check also requires an element boundary.
    return Contains(p) && (static_cast<size_t>(static_cast<const uint8_t*>(p) - m_block) % m_stride) == 0;
}

void* CPool::GetElement(uint32_t index) const
{
    // Returns the address whether or not that element is live.
    return m_ready && index < m_capacity ? m_block + static_cast<size_t>(index) * m_stride : nullptr;
}

bool CPool::Validate() const
{
    if (!m_ready)
        return m_count == 0;
    uint32_t freeCount = 0, prev = kNone;
    for (uint32_t i = m_freeHead; i != kNone;)
    {
        // A listed element must be in range, flagged free and below the mark.
        if (i >= m_capacity || !m_isFree[i] || (m_highWater != kNone && i >= m_highWater))
            return false;
        SLinks links;
        std::memcpy(&links, LinksOf(i), sizeof links);
        // Each link must point back to the element walked before it; counting past capacity
        // catches a cycle.
        if (links.prev != prev || ++freeCount > m_capacity)
            return false;
        prev = i;
        i = links.next;
    }
    if (prev != m_freeTail)
        return false;
    uint32_t span = m_highWater == kNone ? 0 : m_highWater + 1;
    // Every index up to the mark must be live or on the list, and the top one must be live.
    // Example: mark 5 with 4 live and 2 free gives a span of 6.
    return span == m_count + freeCount && (m_highWater == kNone || !m_isFree[m_highWater]);
}
