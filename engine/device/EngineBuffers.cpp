// Engine side of the geometry buffers: creation, loading, the dynamic list,
// bindings and indexed drawing.

#include "engine/device/Engine.h"

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/device/GLCalls.h"
#include "engine/device/GLMapping.h"

#include <algorithm>
#include <climits>

namespace Engine
{
namespace
{
// Where one attribute lies in a vertex buffer's data.
struct SAttributeSource
{
    const uint8_t* data = nullptr;
    GLsizei stride = 0;
    uint32_t vertexCount = 0;
};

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

// False when the buffer is not a vertex buffer or lacks the attribute.
bool FindAttribute(IBuffer* buffer, uint32_t flag, int32_t bufferIndex, SAttributeSource& out)
{
    if (!buffer) return false;
    if (buffer->GetType() == CVertexBuffer::kType)
    {
        auto* vertices = static_cast<CVertexBuffer*>(buffer);
        const uint8_t* data = vertices->GetStreamData(flag, bufferIndex);
        if (!data) return false;
        out = SAttributeSource{data, GLsizei(GetAttributeSize(flag)), vertices->GetVertexCount()};
        return true;
    }
    if (buffer->GetType() == CInterleavedVertexBuffer::kType)
    {
        auto* vertices = static_cast<CInterleavedVertexBuffer*>(buffer);
        const uint8_t* data = vertices->GetData(bufferIndex);
        int32_t offset = AttributeOffset(GetVertexLayout(vertices->GetFormat()), flag);
        if (!data || offset < 0) return false;
        out = SAttributeSource{data + offset, GLsizei(vertices->GetStride()), vertices->GetVertexCount()};
        return true;
    }
    return false;
}

uint32_t VertexCountOf(IBuffer* buffer)
{
    if (!buffer) return 0;
    if (buffer->GetType() == CVertexBuffer::kType)
        return static_cast<CVertexBuffer*>(buffer)->GetVertexCount();
    if (buffer->GetType() == CInterleavedVertexBuffer::kType)
        return static_cast<CInterleavedVertexBuffer*>(buffer)->GetVertexCount();
    return 0;
}

template <class T, class... Args> T* NewBuffer(CEngine* engine, bool dynamic, Args... args)
{
    T* buffer = new (std::nothrow) T(engine);
    if (!buffer) return nullptr;
    if (!buffer->Create(args..., dynamic))
    {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}
} // namespace

CVertexBuffer* CEngine::CreateVertexBuffer(uint32_t format, uint32_t vertexCount, bool dynamic)
{
    CVertexBuffer* buffer = NewBuffer<CVertexBuffer>(this, dynamic, format, vertexCount);
    if (buffer && dynamic) m_dynamicBuffers.push_back(buffer);
    return buffer;
}

CInterleavedVertexBuffer* CEngine::CreateInterleavedVertexBuffer(uint32_t format, uint32_t vertexCount,
                                                                 bool dynamic)
{
    CInterleavedVertexBuffer* buffer =
        NewBuffer<CInterleavedVertexBuffer>(this, dynamic, format, vertexCount);
    if (buffer && dynamic) m_dynamicBuffers.push_back(buffer);
    return buffer;
}

CIndexBuffer* CEngine::CreateIndexBuffer(uint32_t indexFormat, uint32_t primitive, uint32_t indexCount,
                                         bool dynamic)
{
    CIndexBuffer* buffer = NewBuffer<CIndexBuffer>(this, dynamic, indexFormat, primitive, indexCount);
    if (buffer && dynamic) m_dynamicBuffers.push_back(buffer);
    return buffer;
}

CPrimitiveBuffer* CEngine::CreatePrimitiveBuffer(uint32_t format, uint32_t primitive, uint32_t capacity,
                                                 bool dynamic)
{
    CPrimitiveBuffer* buffer = NewBuffer<CPrimitiveBuffer>(this, dynamic, format, primitive, capacity);
    if (buffer && dynamic) m_dynamicBuffers.push_back(buffer);
    return buffer;
}

CVertexBuffer* CEngine::LoadVertexBuffer(IFile* file)
{
    return LoadEngineResource<CVertexBuffer>(this, file);
}

CIndexBuffer* CEngine::LoadIndexBuffer(IFile* file)
{
    return LoadEngineResource<CIndexBuffer>(this, file);
}

CPrimitiveBuffer* CEngine::LoadPrimitiveBuffer(IFile* file)
{
    return LoadEngineResource<CPrimitiveBuffer>(this, file);
}

void CEngine::DestroyBuffer(IBuffer* buffer)
{
    if (!buffer) return;
    m_dynamicBuffers.erase(std::remove(m_dynamicBuffers.begin(), m_dynamicBuffers.end(), buffer),
                           m_dynamicBuffers.end());
    // A binding keeps its own reference until the end of the frame.
    buffer->Release();
}

void CEngine::SetVertexBuffers(IBuffer* primary, IBuffer* secondary)
{
    auto bind = [this](IBuffer*& slot, IBuffer* buffer)
    {
        if (slot == buffer) return;
        if (buffer) buffer->AddRef();
        if (slot) slot->Release();
        slot = buffer;
        m_buffersChanged = true;
    };
    bind(m_primaryBuffer, primary);
    bind(m_secondaryBuffer, secondary);
}

bool CEngine::BindBufferArrays()
{
    // Every source must hold at least the primary buffer's vertices: the
    // indices were checked against those.
    uint32_t needed = VertexCountOf(m_primaryBuffer);
    auto find = [&](uint32_t flag, SAttributeSource& source)
    {
        if (!FindAttribute(m_secondaryBuffer, flag, m_bufferIndex, source) &&
            !FindAttribute(m_primaryBuffer, flag, m_bufferIndex, source))
            return false;
        return source.vertexCount >= needed;
    };
    SAttributeSource position, normal, color;
    // An enabled array without a source would be read through a stale pointer.
    if ((m_vertexFormat & VF_POSITION) && !find(VF_POSITION, position)) return false;
    if ((m_vertexFormat & VF_NORMAL) && !find(VF_NORMAL, normal)) return false;
    if ((m_vertexFormat & VF_COLOR) && !find(VF_COLOR, color)) return false;
    if (position.data) HGL(glVertexPointer(3, GL_FLOAT, position.stride, position.data));
    if (normal.data) HGL(glNormalPointer(GL_FLOAT, normal.stride, normal.data));
    if (color.data) HGL(glColorPointer(4, GL_UNSIGNED_BYTE, color.stride, color.data));

    // Each unit reads the coordinate set its generator names.
    uint32_t mask = 0;
    uint32_t units = std::min(m_texGenCount, m_fixedUnits);
    for (uint32_t unit = 0; unit < units; ++unit)
    {
        uint32_t set = m_texGens[unit].sourceSet;
        SAttributeSource coords;
        if (set >= 4 || !find(VF_TEXCOORD0 << set, coords)) continue;
        SelectClientUnit(unit);
        HGL(glTexCoordPointer(2, GL_FLOAT, coords.stride, coords.data));
        mask |= 1u << unit;
    }
    SetTexCoordArrayMask(mask);
    m_arraysBase = nullptr;
    return true;
}

void CEngine::DrawIndexed(CIndexBuffer* indexBuffer)
{
    if (!m_primaryBuffer || !indexBuffer) return;
    const uint8_t* indices = indexBuffer->GetIndices(m_bufferIndex);
    uint32_t count = indexBuffer->GetIndexCount();
    if (!indices || count == 0 || count > uint32_t(INT_MAX)) return;
    if (m_arraysDirty || m_buffersChanged)
    {
        if (!BindBufferArrays()) return;
        m_arraysDirty = false;
        m_buffersChanged = false;
    }
    GLenum type = indexBuffer->GetIndexFormat() == 1 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    HGL(glDrawElements(ToGLPrimitive(indexBuffer->GetPrimitive()), GLsizei(count), type, indices));
}

void CEngine::DrawPrimitiveBuffer(CPrimitiveBuffer* buffer)
{
    if (!buffer) return;
    const uint8_t* vertices = buffer->GetBlockVertices(m_bufferIndex);
    uint32_t count = buffer->GetBlockVertexCount(m_bufferIndex);
    if (!vertices || count == 0) return;
    SetVertexFormat(buffer->GetFormat());
    // Draws as an array and leaves the arrays dirty.
    DrawVertices(buffer->GetPrimitive(), vertices, count);
}

void CEngine::ReleaseBufferBindings()
{
    if (m_primaryBuffer) m_primaryBuffer->Release();
    if (m_secondaryBuffer) m_secondaryBuffer->Release();
    m_primaryBuffer = m_secondaryBuffer = nullptr;
    m_buffersChanged = true;
}

void CEngine::ResetDynamicBuffers()
{
    for (IBuffer* buffer : m_dynamicBuffers)
        buffer->ResetWriteState(m_bufferIndex);
}
} // namespace Engine
