#pragma once
// The process-wide allocator. Category-0 requests of up to 512 bytes come from
// five fixed-size pools (32 to 512 bytes); a full pool sets its exhausted flag
// for the current frame and the next larger pool is tried. Everything else
// goes to the C heap. Lives from core start-up to core shutdown; the shell
// creates it with Create() and destroys it with Destroy().

#include "core/memory/Allocator.h"
#include "core/memory/Pool.h"
#include "core/platform/Service.h"

#include <string>
#include <vector>

class CMemoryManager final : public IAllocator
{
public:
    static constexpr int kPoolCount = 5;

    explicit CMemoryManager(IAllocator* housekeeping = &CNoControlledAllocator::Instance());
    ~CMemoryManager() override;

    bool Init();
    void Shutdown();
    bool IsReady() const { return m_ready; }

    void* Alloc(size_t size, int category) override;
    void* Realloc(void* ptr, size_t size) override;
    void Free(void* ptr) override;

    void ResetFrameCounters();
    bool IsPoolExhausted(int pool) const { return pool >= 0 && pool < kPoolCount && m_exhausted[pool]; }
    const CPool& GetPool(int pool) const { return m_pools[pool]; }
    static uint32_t GetPoolElementSize(int pool);

    void SetShowStatistics(bool show) { m_showStatistics = show; }
    bool GetShowStatistics() const { return m_showStatistics; }

    // One statistics line as the developer display draws it.
    struct SStatLine
    {
        float x, y;
        bool warning; // pool full: drawn in the warning colour
        std::string text;
    };
    std::vector<SStatLine> GetStatisticsLines() const;

    // Process-wide instance (null outside core start-up .. shutdown).
    static CMemoryManager* Get() { return TService<CMemoryManager>::Get(); }
    static CMemoryManager* Create(); // the running one when there is one
    static void Destroy();

private:
    int FindPoolOf(const void* ptr) const;

    IAllocator* m_housekeeping;
    bool m_ready = false;
    bool m_showStatistics = false;
    CPool m_pools[kPoolCount];
    bool m_exhausted[kPoolCount] = {};
    uint32_t m_categoryCurrent[MEMCAT_COUNT] = {};
    uint32_t m_categoryPeak[MEMCAT_COUNT] = {};
};

// The allocator tagged allocations should use: the memory manager while it
// exists, else the plain heap.
IAllocator& GetAllocator();
