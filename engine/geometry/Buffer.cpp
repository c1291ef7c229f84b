/*
 * Implements the data handling shared by the geometry buffers, plus small helpers for vertex
 * formats and primitives. Allocate and UseBodyData both start from FreeData. Allocate then sets up
 * memory the buffer owns and records the allocator. UseBodyData instead points both buffer indices
 * at a loaded body range. FreeData frees memory only while an allocator is recorded, so a body
 * range is never handed to an allocator.
 */
#include "engine/geometry/Buffer.h"

#include "core/filesystem/ResourceHeader.h"
#include "core/memory/MemoryManager.h"
#include "engine/device/RenderTypes.h"

#include <cstring>

namespace Engine
{
IBuffer::~IBuffer()
{
    IBuffer::Unload();
}

void IBuffer::Unload()
{
    FreeData();
    IResource::Unload();
}

void IBuffer::FreeData()
{
    // Only own allocations set m_allocator; a body range belongs to the resource and is only
    // forgotten here.
    if (m_allocator) m_allocator->Free(m_data);
    m_allocator = nullptr;
    m_data = nullptr;
    m_dataSize = 0;
    for (uint8_t*& data : m_indexData)
        data = nullptr;
}

void IBuffer::ResetWriteState(int32_t) {}

bool IBuffer::Allocate(uint32_t size)
{
    FreeData();
    // Rounding is done in 64 bits so sizes near UINT32_MAX cannot wrap. For example, a size of 100
    // becomes 128, and a dynamic buffer then allocates 256 bytes.
    uint64_t rounded = (uint64_t(size) + 31u) & ~uint64_t(31);
    uint64_t total = rounded * (m_dynamic ? 2u : 1u);
    // The rounded size of one copy must fit in m_dataSize, and the doubled total must fit in
    // size_t.
    if (rounded > UINT32_MAX || total > SIZE_MAX) return false;
    IAllocator& allocator = GetAllocator();
    const SResourceTypeInfo* type = GetResourceTypeInfo(GetType());
    m_data = static_cast<uint8_t*>(allocator.Alloc(size_t(total), type ? type->memoryCategory : 0));
    if (!m_data) return false;
    std::memset(m_data, 0, size_t(total));
    m_allocator = &allocator;
    m_dataSize = uint32_t(rounded);
    m_indexData[0] = m_data;
    // The second copy starts rounded bytes in. With a size of 100, index 1 begins at m_data + 128.
    m_indexData[1] = m_dynamic ? m_data + rounded : m_data;
    return true;
}

void IBuffer::UseBodyData(const uint8_t* data, uint32_t size)
{
    FreeData();
    // The body is this resource's own block: writable memory, only read
    // through the const stream while parsing.
    m_data = const_cast<uint8_t*>(data);
    m_dataSize = size;
    m_indexData[0] = m_indexData[1] = m_data;
}

uint32_t RoundSizeTo32(uint32_t size)
{
    // For example, 33 gives 64, and 64 stays 64.
    return (size + 31u) & ~31u;
}

uint32_t GetAttributeSize(uint32_t flag)
{
    switch (flag)
    {
    case VF_POSITION:
        return 12;
    case VF_BONE_INDICES:
        return 4;
    case VF_BONE_WEIGHTS:
        return 16;
    case VF_NORMAL:
        return 12;
    case VF_COLOR:
        return 4;
    case VF_TEXCOORD0:
    case VF_TEXCOORD1:
    case VF_TEXCOORD2:
    case VF_TEXCOORD3:
        return 8;
    default:
        return 0;
    }
}

uint32_t CountAttributes(uint32_t format)
{
    uint32_t count = 0;
    // Only the flags listed in kAttributeFlags are counted; any other bits of the format are
    // ignored.
    for (uint32_t flag : kAttributeFlags)
        if (format & flag) ++count;
    return count;
}

uint32_t GetVerticesPerPrimitive(uint32_t primitive)
{
    switch (primitive)
    {
    case PRIM_QUADS:
        return 4;
    case PRIM_TRIANGLES:
        return 3;
    case PRIM_LINES:
        return 2;
    case PRIM_POINTS:
        return 1;
    default:
        return 0;
    }
}
} // namespace Engine
