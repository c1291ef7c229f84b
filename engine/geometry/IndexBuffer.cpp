/*
 * Builds, loads and reads index buffers. Create allocates the data and stamps the 4-byte header
 * into each copy. ParseBody validates a record body and then uses that body in place. The
 * accessors skip the header to read 8- or 16-bit indices from a chosen buffer index. Unload puts
 * the fields back to their initial values before the base class frees the data.
 */
#include "engine/geometry/IndexBuffer.h"

#include <cstring>

namespace Engine
{
CIndexBuffer::~CIndexBuffer()
{
    CIndexBuffer::Unload();
}

void CIndexBuffer::Unload()
{
    m_indexFormat = 0;
    m_primitive = 0x90;
    m_indexCount = 0;
    IBuffer::Unload();
}

bool CIndexBuffer::Create(uint32_t indexFormat, uint32_t primitive, uint32_t indexCount, bool dynamic)
{
    Unload();
    m_dynamic = dynamic;
    // The size is computed in 64 bits: 4 header bytes, plus 2 bytes per index for format 1 and 1
    // byte otherwise. For example, 300 16-bit indices need 604 bytes, which Allocate rounds up to
    // 608.
    uint64_t size = kHeaderSize + uint64_t(indexCount) * (indexFormat == 1 ? 2 : 1);
    if (size > UINT32_MAX || !Allocate(uint32_t(size))) return false;
    m_indexFormat = indexFormat;
    m_primitive = primitive;
    m_indexCount = indexCount;
    for (int32_t i = 0; i < kBufferIndexCount; ++i)
    {
        uint8_t* data = GetData(i);
        // Only the low 8 bits of primitive and the low 16 bits of indexCount fit the header. A
        // count of 300 is stored as bytes 44 and 1.
        data[0] = 0;
        data[1] = uint8_t(primitive);
        data[2] = uint8_t(indexCount);
        data[3] = uint8_t(indexCount >> 8);
    }
    return true;
}

bool CIndexBuffer::ParseBody()
{
    uint32_t indexFormat = 0, primitive = 0, indexCount = 0, dataSize = 0;
    if (!m_stream.ReadValue(indexFormat) || !m_stream.ReadValue(primitive) ||
        !m_stream.ReadValue(indexCount) || !m_stream.ReadValue(dataSize))
        return false;
    // The data must lie inside the body and be at least the header long before byte 1 is read.
    if (dataSize > m_stream.GetRemaining() || dataSize < kHeaderSize) return false;
    const uint8_t* data = m_stream.GetCurrent();
    // The header's primitive byte must equal the declared code, so a code above 255 can never
    // match.
    if (data[1] != primitive) return false;
    uint32_t indexSize = indexFormat == 1 ? 2 : 1;
    // The 64-bit product keeps a huge index count from wrapping past this check.
    if (kHeaderSize + uint64_t(indexCount) * indexSize > dataSize) return false;
    UseBodyData(data, dataSize);
    m_indexFormat = indexFormat;
    m_primitive = primitive;
    m_indexCount = indexCount;
    return true;
}

uint8_t* CIndexBuffer::GetIndices(int32_t bufferIndex) const
{
    uint8_t* data = GetData(bufferIndex);
    // GetData gives null for an out-of-range buffer index, and that null is passed on.
    return data ? data + kHeaderSize : nullptr;
}

uint32_t CIndexBuffer::GetIndex(uint32_t i, int32_t bufferIndex) const
{
    const uint8_t* indices = GetIndices(bufferIndex);
    // An out-of-range request reads as index 0 instead of failing.
    if (!indices || i >= m_indexCount) return 0;
    if (m_indexFormat != 1) return indices[i];
    uint16_t value;
    // memcpy avoids an unaligned 16-bit load; the value is read in host byte order.
    std::memcpy(&value, indices + size_t(i) * 2, 2);
    return value;
}

bool CIndexBuffer::IndicesBelow(uint32_t vertexCount, int32_t bufferIndex) const
{
    const uint8_t* indices = GetIndices(bufferIndex);
    // An empty index list passes even when there is no data.
    if (m_indexCount == 0) return true;
    if (!indices) return false;
    if (m_indexFormat != 1)
    {
        for (uint32_t i = 0; i < m_indexCount; ++i)
            if (indices[i] >= vertexCount) return false;
        return true;
    }
    for (uint32_t i = 0; i < m_indexCount; ++i)
    {
        uint16_t value;
        std::memcpy(&value, indices + size_t(i) * 2, 2);
        if (value >= vertexCount) return false;
    }
    return true;
}

bool CIndexBuffer::GetIndexArray(int32_t bufferIndex, SIndexArray& out) const
{
    // This always reports success; for an out-of-range buffer index, out gets a null index
    // pointer.
    out = SIndexArray{GetIndices(bufferIndex), m_indexCount, m_indexFormat, m_primitive};
    return true;
}
} // namespace Engine
