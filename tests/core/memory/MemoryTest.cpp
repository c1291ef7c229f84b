/*
 * Exercises CPool, a fixed-capacity store of equal-sized elements, and CMemoryManager, which
 * routes requests to several such pools by size and category. The pool tests check reuse order,
 * the rejection of bad shapes and pointers, Validate under random traffic, and Compact with its
 * move callback. The manager tests check routing, overflow into the next pool with a per-frame
 * flag, the statistics text and Realloc.
 */
#include "core/memory/MemoryManager.h"
#include "core/memory/Pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

TEST(Pool, HandsOutCapacityThenReusesLastFreed)
{
    CPool pool;
    // The arguments are element size, element count, category and allocator: two 16-byte elements
    // here.
    ASSERT_TRUE(pool.Init(16, 2, MEMCAT_DEFAULT, &CNoControlledAllocator::Instance()));
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Capacity is reached, so a third Alloc returns null.
    EXPECT_EQ(pool.Alloc(), nullptr);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(), a);
    pool.Free(b); // the top element: lowers the high-water mark instead of joining the list
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.GetPeak(), 2u);
    EXPECT_TRUE(pool.Validate());
}

TEST(Pool, RejectsBadShapesAndForeignPointers)
{
    CPool pool;
    // An element size of 4, a count of 0 and a null allocator each fail Init. The same pool object
    // still accepts the valid Init below.
    EXPECT_FALSE(pool.Init(4, 10, 0, &CNoControlledAllocator::Instance()));
    EXPECT_FALSE(pool.Init(16, 0, 0, &CNoControlledAllocator::Instance()));
    EXPECT_FALSE(pool.Init(16, 4, 0, nullptr));
    ASSERT_TRUE(pool.Init(16, 4, 0, &CNoControlledAllocator::Instance()));
    auto* a = static_cast<uint8_t*>(pool.Alloc());
    // This free and the next two are all ignored, so the count stays at 1.
    pool.Free(a + 3); // inside an element, not on its boundary
    int local;
    pool.Free(&local);
    pool.Free(a + 16); // never handed out
    EXPECT_EQ(pool.GetCount(), 1u);
    pool.Free(a);
    pool.Free(a); // a second free is ignored
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_TRUE(pool.Validate());
}

// Random alloc/free sequences keep the structure consistent and never hand
// out an element twice.
TEST(Pool, RandomTrafficKeepsInvariants)
{
    for (bool compact : {false, true})
    {
        CPool pool(compact);
        ASSERT_TRUE(pool.Init(24, 64, 0, &CNoControlledAllocator::Instance()));
        // A fixed seed makes every run take the same sequence.
        std::mt19937 rng(7);
        std::set<void*> live;
        for (int step = 0; step < 5000; ++step)
        {
            // About two steps in three allocate, so the pool fills up and the null-at-capacity
            // branch is reached.
            if (live.empty() || rng() % 3 != 0)
            {
                void* p = pool.Alloc();
                // With 64 live elements the pool is full and must return null. Otherwise the
                // pointer must be new to the set, which catches an element handed out twice.
                if (live.size() == 64)
                    EXPECT_EQ(p, nullptr);
                else
                    EXPECT_TRUE(p && live.insert(p).second);
            }
            else
            {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                pool.Free(*it);
                live.erase(it);
            }
            ASSERT_TRUE(pool.Validate()) << "step " << step;
            ASSERT_EQ(pool.GetCount(), live.size());
        }
    }
}

TEST(Pool, CompactPacksLiveElementsAndReportsMoves)
{
    CPool pool(true);
    ASSERT_TRUE(pool.Init(8, 8, MEMCAT_PARTICLES, &CNoControlledAllocator::Instance()));
    std::vector<uint32_t*> e;
    for (uint32_t i = 0; i < 6; ++i)
    {
        e.push_back(static_cast<uint32_t*>(pool.Alloc()));
        *e.back() = 100 + i;
    }
    // Freeing two elements leaves two holes below live ones, and the test expects exactly two
    // reported moves.
    pool.Free(e[1]);
    pool.Free(e[3]);
    struct SMoves
    {
        std::vector<std::pair<void*, void*>> list;
    } moves;
    pool.Compact([](void* from, void* to, void* user) { static_cast<SMoves*>(user)->list.push_back({from, to}); },
                 &moves);
    EXPECT_EQ(moves.list.size(), 2u);
    std::multiset<uint32_t> values;
    // After Compact, live elements are reached by index 0 to count - 1 through GetElement. Their
    // stored values survive the moves.
    for (uint32_t i = 0; i < pool.GetCount(); ++i)
        values.insert(*static_cast<uint32_t*>(pool.GetElement(i)));
    EXPECT_EQ(values, (std::multiset<uint32_t>{100, 102, 104, 105}));
    EXPECT_TRUE(pool.Validate());
    // The four live elements now fill slots 0 to 3, so the next Alloc takes slot 4.
    EXPECT_EQ(pool.Alloc(), pool.GetElement(4));
}

TEST(MemoryManager, RoutesBySizeAndCategory)
{
    CMemoryManager mm;
    ASSERT_TRUE(mm.Init());
    // Pool 0 holds elements of up to 32 bytes (see the statistics line below), so 33 bytes goes to
    // pool 1. A category tag, or a size of 513, keeps a block out of every pool.
    void* p33 = mm.Alloc(33, 0);
    EXPECT_TRUE(mm.GetPool(1).OwnsElement(p33));
    void* tagged = mm.Alloc(33, MEMCAT_TEXTURES);
    for (int i = 0; i < CMemoryManager::kPoolCount; ++i)
        EXPECT_FALSE(mm.GetPool(i).Contains(tagged));
    void* big = mm.Alloc(513, 0);
    for (int i = 0; i < CMemoryManager::kPoolCount; ++i)
        EXPECT_FALSE(mm.GetPool(i).Contains(big));
    mm.Free(p33);
    mm.Free(tagged);
    mm.Free(big);
    // Freeing null must do nothing.
    mm.Free(nullptr);
    EXPECT_EQ(mm.GetPool(1).GetCount(), 0u);
}

TEST(MemoryManager, FullPoolFallsThroughAndFlagsForTheFrame)
{
    CMemoryManager mm;
    ASSERT_TRUE(mm.Init());
    std::vector<void*> held;
    for (uint32_t i = 0; i < mm.GetPool(0).GetCapacity(); ++i)
        held.push_back(mm.Alloc(16, 0));
    // Filling pool 0 exactly does not set the flag; only a request that finds the pool full does.
    EXPECT_FALSE(mm.IsPoolExhausted(0));
    void* next = mm.Alloc(16, 0);
    // That request falls through to pool 1.
    EXPECT_TRUE(mm.GetPool(1).OwnsElement(next));
    EXPECT_TRUE(mm.IsPoolExhausted(0));
    // ResetFrameCounters clears the flag, so it reports only the current frame.
    mm.ResetFrameCounters();
    EXPECT_FALSE(mm.IsPoolExhausted(0));
    auto lines = mm.GetStatisticsLines();
    ASSERT_FALSE(lines.empty());
    // Pool 0 shows 32-byte elements at full use, 512 KB of 512 KB. It is flagged as a warning, and
    // the second line reports the highest usage.
    EXPECT_EQ(lines[0].text, "POOL 032 bytes ( 512 KB / 512 KB ) 100.00 %");
    EXPECT_TRUE(lines[0].warning);
    EXPECT_EQ(lines[1].text, "MAX: 100.00 %");
    for (void* p : held)
        mm.Free(p);
    mm.Free(next);
}

TEST(MemoryManager, ReallocGrowsIntoLargerPoolsAndNeverShrinks)
{
    CMemoryManager mm;
    ASSERT_TRUE(mm.Init());
    auto* p = static_cast<uint8_t*>(mm.Alloc(32, 0));
    for (int i = 0; i < 32; ++i)
        p[i] = static_cast<uint8_t>(i);
    // 20 bytes still fit in the existing 32-byte element, so the pointer stays the same; Realloc
    // never moves a block down to a smaller pool.
    EXPECT_EQ(mm.Realloc(p, 20), p);
    // 100 bytes need pool 2. The first 32 bytes are copied over and the old element in pool 0 is
    // released.
    auto* q = static_cast<uint8_t*>(mm.Realloc(p, 100));
    EXPECT_TRUE(mm.GetPool(2).OwnsElement(q));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(q[i], i);
    EXPECT_EQ(mm.GetPool(0).GetCount(), 0u);
    auto* h = static_cast<uint8_t*>(mm.Realloc(q, 4000)); // to the heap
    EXPECT_EQ(h[31], 31);
    // Size zero frees the block and returns null, while a null pointer with a size acts as a fresh
    // Alloc.
    EXPECT_EQ(mm.Realloc(h, 0), nullptr);
    void* fresh = mm.Realloc(nullptr, 10);
    EXPECT_TRUE(mm.GetPool(0).OwnsElement(fresh));
    mm.Free(fresh);
}
