#include "engine/geometry/InterleavedVertexBuffer.h"

#include "engine/device/RenderTypes.h"

namespace Engine
{
CInterleavedVertexBuffer::~CInterleavedVertexBuffer()
{
    CInterleavedVertexBuffer::Unload();
}

void CInterleavedVertexBuffer::Unload()
{
    m_format = 0;
    m_vertexCount = 0;
    m_stride = 0;
    IBuffer::Unload();
}

bool CInterleavedVertexBuffer::Create(uint32_t format, uint32_t vertexCount, bool dynamic)
{
    Unload();
    m_dynamic = dynamic;
    uint32_t stride = GetVertexLayout(format).stride;
    uint64_t size = uint64_t(vertexCount) * stride;
    if (size > UINT32_MAX || !Allocate(uint32_t(size))) return false;
    m_format = format;
    m_vertexCount = vertexCount;
    m_stride = stride;
    return true;
}

bool CInterleavedVertexBuffer::ParseBody()
{
    uint32_t format = 0, vertexCount = 0, dataSize = 0;
    if (!m_stream.ReadValue(format) || !m_stream.ReadValue(vertexCount) || !m_stream.ReadValue(dataSize))
        return false;
    uint32_t stride = GetVertexLayout(format).stride;
    if (dataSize > m_stream.GetRemaining() || uint64_t(stride) * vertexCount > dataSize) return false;
    UseBodyData(m_stream.GetCurrent(), dataSize);
    m_format = format;
    m_vertexCount = vertexCount;
    m_stride = stride;
    return true;
}
} // namespace Engine
