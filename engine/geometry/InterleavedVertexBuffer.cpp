/*
 * Creates, loads and exposes interleaved vertex buffers. The stride always comes from
 * GetVertexLayout for the stored format. GetVertexArray turns one attribute flag into a pointer at
 * that attribute inside vertex 0, with the full stride as the step, so each attribute is walked
 * across every vertex of the chosen buffer index.
 */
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
    // The size is stride times count, computed in 64 bits. For example, 1000 vertices with a
    // stride of 24 need 24000 bytes, which is already a multiple of 32.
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
    // The data range must lie inside the body and cover every vertex; extra trailing bytes are
    // accepted.
    if (dataSize > m_stream.GetRemaining() || uint64_t(stride) * vertexCount > dataSize) return false;
    UseBodyData(m_stream.GetCurrent(), dataSize);
    m_format = format;
    m_vertexCount = vertexCount;
    m_stride = stride;
    return true;
}

namespace
{
// Maps a flag to its offset in the layout; any flag not listed here, such as the bone flags or a
// combined flag, gives -1.
int32_t AttributeOffset(const SVertexLayout& layout, uint32_t flag)
{
    switch (flag)
    {
    case VF_POSITION:
        return layout.position;
    case VF_NORMAL:
        return layout.normal;
    case VF_COLOR:
        return layout.color;
    case VF_TEXCOORD0:
        return layout.texCoord[0];
    case VF_TEXCOORD1:
        return layout.texCoord[1];
    case VF_TEXCOORD2:
        return layout.texCoord[2];
    case VF_TEXCOORD3:
        return layout.texCoord[3];
    default:
        return -1;
    }
}
} // namespace

bool CInterleavedVertexBuffer::GetVertexArray(uint32_t flag, int32_t bufferIndex, SVertexArray& out) const
{
    const uint8_t* data = GetData(bufferIndex);
    int32_t offset = AttributeOffset(GetVertexLayout(m_format), flag);
    // A null buffer index or a negative offset reports that there is no array for this flag.
    if (!data || offset < 0) return false;
    // Each array starts at its attribute inside vertex 0 and advances by the whole vertex stride.
    out = SVertexArray{data + offset, int32_t(m_stride), m_vertexCount};
    return true;
}
} // namespace Engine
