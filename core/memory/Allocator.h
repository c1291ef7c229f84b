#pragma once
// Allocation interface. Every allocation carries a memory category naming the
// subsystem that owns it; the memory manager serves small untagged requests
// from its pools and everything else from the C heap.

#include <cstddef>
#include <cstdint>

enum EMemoryCategory : int
{
    MEMCAT_DEFAULT = 0,
    MEMCAT_DEFAULT2 = 1,
    MEMCAT_TEXTURES = 2,
    MEMCAT_LIGHTMAPS = 3,
    MEMCAT_POSTPROCESS = 4,
    MEMCAT_INDEX_BUFFERS = 5,
    MEMCAT_VERTEX_BUFFERS = 6,
    MEMCAT_PRIMITIVE_BUFFERS = 7,
    MEMCAT_GX_FIFO = 8,
    MEMCAT_XFB = 9,
    MEMCAT_ANIMATIONS = 10,
    MEMCAT_ANIM_GRAPHS = 11,
    MEMCAT_INPUT = 12,
    MEMCAT_FILESYSTEM = 13,
    MEMCAT_AUDIO = 14,
    MEMCAT_PARTICLES = 15,
    MEMCAT_BULLET = 16,
    MEMCAT_FONTS = 17,
    MEMCAT_SHADERS = 18,
    MEMCAT_COUNT = 19
};

// Display name and group of a category ("Textures", "MEM2"); out-of-range ids
// give "?".
const char* GetMemoryCategoryName(int category);
const char* GetMemoryCategoryGroup(int category);

class IAllocator
{
public:
    virtual ~IAllocator() = default;
    virtual void* Alloc(size_t size, int category) = 0;
    virtual void* Realloc(void* ptr, size_t size) = 0;
    virtual void Free(void* ptr) = 0;
};

// The plain C heap; the category is ignored. One static instance serves the
// whole process (the memory manager's own housekeeping, tools, tests).
class CNoControlledAllocator final : public IAllocator
{
public:
    void* Alloc(size_t size, int category) override;
    void* Realloc(void* ptr, size_t size) override;
    void Free(void* ptr) override;

    static CNoControlledAllocator& Instance();
};
