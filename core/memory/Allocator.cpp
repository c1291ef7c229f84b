/*
 * Maps memory categories to display names and groups through a table indexed by id, and implements
 * the category-blind allocator on malloc, realloc and free.
 */
#include "core/memory/Allocator.h"

#include <cstdlib>

namespace
{
struct SCategoryName
{
    const char* name;
    const char* group;
};

// Indexed by category id, so the order must match EMemoryCategory; missing initialisers would
// leave trailing entries null.
constexpr SCategoryName kCategories[MEMCAT_COUNT] = {
    {"Default", "MEM1"},          {"Default", "MEM2"},       {"Textures", "MEM2"},
    {"Lightmaps", "MEM2"},        {"Post Process", "MEM2"},  {"Index Buffers", "MEM2"},
    {"Vertex Buffers", "MEM2"},   {"Primitive Buffers", "MEM2"}, {"GX FIFO", "MEM1"},
    {"XFB", "MEM2"},              {"Animations", "MEM1"},    {"Anim. Graphs", "MEM1"},
    {"Input", "MEM2"},            {"File system", "MEM2"},   {"Audio", "MEM2"},
    {"Particle Systems", "MEM2"}, {"Bullet Collisions", "MEM2"}, {"Fonts", "MEM2"},
    {"Shaders", "MEM2"},
};
} // namespace

const char* GetMemoryCategoryName(int category)
{
    return category >= 0 && category < MEMCAT_COUNT ? kCategories[category].name : "?";
}

const char* GetMemoryCategoryGroup(int category)
{
    return category >= 0 && category < MEMCAT_COUNT ? kCategories[category].group : "?";
}

void* CNoControlledAllocator::Alloc(size_t size, int)
{
    return std::malloc(size);
}

void* CNoControlledAllocator::Realloc(void* ptr, size_t size)
{
    // Size 0 frees and returns null explicitly, because realloc's result for a zero size is
    // implementation-defined.
    if (size == 0)
    {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

void CNoControlledAllocator::Free(void* ptr)
{
    std::free(ptr);
}

CNoControlledAllocator& CNoControlledAllocator::Instance()
{
    // A function-local static, created on the first call.
    static CNoControlledAllocator instance;
    return instance;
}
