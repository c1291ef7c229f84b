/*
 * Routes allocations either to five fixed-size pools or to the C heap, and reports how full the
 * pools are. Alloc walks kPoolShapes from smallest to largest, takes the first pool whose element
 * fits, and flags each full pool it passes in m_exhausted. Free and Realloc find a pointer's pool
 * by address range, so anything outside every pool block is treated as a heap block. Until Init
 * succeeds, and for any non-default category, requests go to malloc.
 */
#include "core/memory/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
struct SPoolShape
{
    uint32_t elementSize;
    uint32_t capacity;
};
// Kept in ascending element size, which Alloc relies on to pick the smallest pool that fits.
constexpr SPoolShape kPoolShapes[CMemoryManager::kPoolCount] = {
    {32, 16384}, {64, 8192}, {128, 8192}, {256, 8192}, {512, 8192}};
} // namespace

CMemoryManager::CMemoryManager(IAllocator* housekeeping) : m_housekeeping(housekeeping) {}

CMemoryManager::~CMemoryManager()
{
    Shutdown();
}

uint32_t CMemoryManager::GetPoolElementSize(int pool)
{
    return pool >= 0 && pool < kPoolCount ? kPoolShapes[pool].elementSize : 0;
}

bool CMemoryManager::Init()
{
    // Shutdown first, so a second Init gives the old pool blocks back before new ones are taken
    // from the housekeeping allocator.
    Shutdown();
    for (int i = 0; i < kPoolCount; ++i)
    {
        if (!m_pools[i].Init(kPoolShapes[i].elementSize, kPoolShapes[i].capacity, MEMCAT_DEFAULT, m_housekeeping))
        {
            // A failure in any pool undoes the pools already set up and leaves the manager not
            // ready.
            Shutdown();
            return false;
        }
    }
    m_ready = true;
    return true;
}

void CMemoryManager::Shutdown()
{
    for (CPool& pool : m_pools)
        pool.Shutdown();
    for (bool& e : m_exhausted)
        e = false;
    m_ready = false;
}

void* CMemoryManager::Alloc(size_t size, int category)
{
    if (m_ready && category == MEMCAT_DEFAULT)
    {
        for (int i = 0; i < kPoolCount; ++i)
        {
            // Example: a 100-byte request skips the 32 and 64 pools and tries 128, then 256 and
            // 512 if each is full, before falling back to malloc. A 0-byte request goes to the 32
            // pool.
            if (kPoolShapes[i].elementSize < size)
                continue;
            if (void* p = m_pools[i].Alloc())
                return p;
            // The flag stays set after later frees until ResetFrameCounters or Shutdown clears it,
            // so the statistics keep showing the pool as full.
            m_exhausted[i] = true;
        }
    }
    // malloc(0) may return null, so 0 becomes 1 to get a usable block.
    return std::malloc(size == 0 ? 1 : size);
}

int CMemoryManager::FindPoolOf(const void* ptr) const
{
    for (int i = 0; i < kPoolCount; ++i)
        if (m_pools[i].Contains(ptr))
            return i;
    return -1;
}

void CMemoryManager::Free(void* ptr)
{
    if (!ptr)
        return;
    int pool = FindPoolOf(ptr);
    if (pool < 0)
    {
        // The pointer is outside every pool block, so it must have come from the malloc fallback.
        std::free(ptr);
        return;
    }
    // A pointer into the middle of an element is not ours to free.
    m_pools[pool].Free(ptr);
}

void* CMemoryManager::Realloc(void* ptr, size_t size)
{
    if (size == 0)
    {
        Free(ptr);
        return nullptr;
    }
    if (!ptr)
        return Alloc(size, MEMCAT_DEFAULT);
    int pool = FindPoolOf(ptr);
    // A pointer inside a pool block but off an element boundary yields null and leaves the block
    // untouched.
    if (pool >= 0 && !m_pools[pool].OwnsElement(ptr))
        return nullptr;
    // A pool element counts as its full element size, and a heap block as malloc_usable_size,
    // which can exceed the request. Example: 40 bytes taken from the 64 pool and grown to 50 stay
    // in place.
    size_t current = pool >= 0 ? kPoolShapes[pool].elementSize : malloc_usable_size(ptr);
    if (current >= size)
        return ptr; // blocks never shrink
    void* grown = Alloc(size, MEMCAT_DEFAULT);
    if (!grown)
        return nullptr;
    // The new block holds at least size bytes and size exceeds current, so copying current bytes
    // stays in bounds.
    std::memcpy(grown, ptr, current);
    Free(ptr);
    return grown;
}

void CMemoryManager::ResetFrameCounters()
{
    for (bool& e : m_exhausted)
        e = false;
}

std::vector<CMemoryManager::SStatLine> CMemoryManager::GetStatisticsLines() const
{
    std::vector<SStatLine> lines;
    const float x = 30.0f, step = 16.0f;
    float y = 30.0f;
    char buf[160];
    for (int i = 0; i < kPoolCount; ++i)
    {
        const CPool& pool = m_pools[i];
        bool full = pool.IsFull() || m_exhausted[i];
        // A zero capacity divides by 1 instead. Example: 4096 live 32-byte elements show 128 KB of
        // a 512 KB block, 25.00 %.
        double capacity = pool.GetCapacity() ? pool.GetCapacity() : 1;
        std::snprintf(buf, sizeof buf, "POOL %03d bytes ( %d KB / %d KB ) %.2f %%", kPoolShapes[i].elementSize,
                      static_cast<int>(static_cast<size_t>(pool.GetCount()) * pool.GetStride() / 1024),
                      static_cast<int>(pool.GetBlockSize() / 1024), 100.0 * pool.GetCount() / capacity);
        lines.push_back({x, y, full, buf});
        std::snprintf(buf, sizeof buf, "MAX: %0.2f %%", 100.0 * pool.GetPeak() / capacity);
        lines.push_back({x + 350.0f, y, full, buf});
        y += step;
    }
    y += step;
    for (int c = 0; c < MEMCAT_COUNT; ++c)
    {
        std::snprintf(buf, sizeof buf, "[%s] %s", GetMemoryCategoryGroup(c), GetMemoryCategoryName(c));
        lines.push_back({x, y, false, buf});
        std::snprintf(buf, sizeof buf, "%u KB", m_categoryCurrent[c] / 1024);
        lines.push_back({x + 200.0f, y, false, buf});
        std::snprintf(buf, sizeof buf, "MAX: %u KB", m_categoryPeak[c] / 1024);
        lines.push_back({x + 350.0f, y, false, buf});
        y += step;
    }
    return lines;
}

CMemoryManager* CMemoryManager::Create()
{
    // Returns the installed manager if there is one. Otherwise it constructs and inits a new one,
    // and installs nothing when Init fails.
    return TService<CMemoryManager>::CreateAndInit();
}

void CMemoryManager::Destroy()
{
    TService<CMemoryManager>::Destroy();
}

IAllocator& GetAllocator()
{
    if (CMemoryManager* m = CMemoryManager::Get())
        return *m;
    return CNoControlledAllocator::Instance();
}
