// Engine side of the geometry buffers: creation through the manager owner,
// the dynamic list, bindings and indexed drawing.

#include "engine/device/Engine.h"

#include "engine/device/GLCalls.h"
#include "engine/device/GLMapping.h"

#include <algorithm>
#include <climits>

namespace Engine
{
// Each create or load call hands the work to the owner and passes this engine along. Without an
// owner it returns null and creates nothing.
CVertexBuffer* CEngine::CreateVertexBuffer(uint32_t format, uint32_t vertexCount, bool dynamic)
{
    return m_owner ? m_owner->CreateVertexBuffer(this, format, vertexCount, dynamic) : nullptr;
}

CInterleavedVertexBuffer* CEngine::CreateInterleavedVertexBuffer(uint32_t format, uint32_t vertexCount,
                                                                 bool dynamic)
{
    return m_owner ? m_owner->CreateInterleavedVertexBuffer(this, format, vertexCount, dynamic) : nullptr;
}

CIndexBuffer* CEngine::CreateIndexBuffer(uint32_t indexFormat, uint32_t primitive, uint32_t indexCount,
                                         bool dynamic)
{
    return m_owner ? m_owner->CreateIndexBuffer(this, indexFormat, primitive, indexCount, dynamic) : nullptr;
}

CPrimitiveBuffer* CEngine::CreatePrimitiveBuffer(uint32_t format, uint32_t primitive, uint32_t capacity,
                                                 bool dynamic)
{
    return m_owner ? m_owner->CreatePrimitiveBuffer(this, format, primitive, capacity, dynamic) : nullptr;
}

CVertexBuffer* CEngine::LoadVertexBuffer(IFile* file)
{
    return m_owner ? m_owner->LoadVertexBuffer(this, file) : nullptr;
}

CIndexBuffer* CEngine::LoadIndexBuffer(IFile* file)
{
    return m_owner ? m_owner->LoadIndexBuffer(this, file) : nullptr;
}

CPrimitiveBuffer* CEngine::LoadPrimitiveBuffer(IFile* file)
{
    return m_owner ? m_owner->LoadPrimitiveBuffer(this, file) : nullptr;
}

// Null is ignored. Duplicates are not checked, so a buffer added twice is listed twice and reset
// twice by ResetDynamicBuffers.
void CEngine::AddDynamicBuffer(IDeviceBuffer* buffer)
{
    if (buffer) m_dynamicBuffers.push_back(buffer);
}

void CEngine::DestroyBuffer(IDeviceBuffer* buffer)
{
    if (!buffer) return;
    // Erasing through std::remove drops every copy of the buffer from the dynamic list before the
    // caller's reference is released, so ResetDynamicBuffers no longer visits it.
    m_dynamicBuffers.erase(std::remove(m_dynamicBuffers.begin(), m_dynamicBuffers.end(), buffer),
                           m_dynamicBuffers.end());
    // A binding keeps its own reference until the end of the frame.
    buffer->ReleaseRef();
}

void CEngine::SetVertexBuffers(IDeviceBuffer* primary, IDeviceBuffer* secondary)
{
    // Each slot holds one reference on its buffer. Binding the same buffer again changes nothing.
    // Any real change sets m_buffersChanged, so the next DrawIndexed rebinds the arrays.
    auto bind = [this](IDeviceBuffer*& slot, IDeviceBuffer* buffer)
    {
        if (slot == buffer) return;
        if (buffer) buffer->AcquireRef();
        if (slot) slot->ReleaseRef();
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
    uint32_t needed = m_primaryBuffer ? m_primaryBuffer->GetVertexArrayCount() : 0;
    // The secondary buffer is searched first, so its arrays override the primary's. A source that
    // is found but too short still fails. For example, a primary with 100 vertices and a secondary
    // colour array of 80 makes BindBufferArrays return false, and nothing is drawn.
    auto find = [&](uint32_t flag, SVertexArray& source)
    {
        if (!(m_secondaryBuffer && m_secondaryBuffer->GetVertexArray(flag, m_bufferIndex, source)) &&
            !(m_primaryBuffer && m_primaryBuffer->GetVertexArray(flag, m_bufferIndex, source)))
            return false;
        return source.vertexCount >= needed;
    };
    SVertexArray position, normal, color;
    // An enabled array without a source would be read through a stale pointer.
    if ((m_vertexFormat & VF_POSITION) && !find(VF_POSITION, position)) return false;
    if ((m_vertexFormat & VF_NORMAL) && !find(VF_NORMAL, normal)) return false;
    if ((m_vertexFormat & VF_COLOR) && !find(VF_COLOR, color)) return false;
    if (position.data) HGL(glVertexPointer(3, GL_FLOAT, position.stride, position.data));
    if (normal.data) HGL(glNormalPointer(GL_FLOAT, normal.stride, normal.data));
    if (color.data) HGL(glColorPointer(4, GL_UNSIGNED_BYTE, color.stride, color.data));

    // Each unit reads the coordinate set its generator names.
    uint32_t mask = 0;
    // Only units that have both a generator and a fixed-function slot are bound. A set of 4 or
    // more, or a set with no usable array, leaves that unit's coordinate array disabled instead of
    // failing the draw.
    uint32_t units = std::min(m_texGenCount, m_fixedUnits);
    for (uint32_t unit = 0; unit < units; ++unit)
    {
        uint32_t set = m_texGens[unit].sourceSet;
        SVertexArray coords;
        if (set >= 4 || !find(VF_TEXCOORD0 << set, coords)) continue;
        // The client unit is selected first because glTexCoordPointer applies to the active client
        // unit.
        SelectClientUnit(unit);
        HGL(glTexCoordPointer(2, GL_FLOAT, coords.stride, coords.data));
        mask |= 1u << unit;
    }
    SetTexCoordArrayMask(mask);
    // A null base records that the pointers now come from the bound buffers rather than a
    // client-side block.
    m_arraysBase = nullptr;
    return true;
}

void CEngine::DrawIndexed(IDeviceBuffer* indexBuffer)
{
    SIndexArray indices;
    // Nothing is drawn without a primary buffer or an index array for the current buffer index.
    if (!m_primaryBuffer || !indexBuffer || !indexBuffer->GetIndexArray(m_bufferIndex, indices)) return;
    uint32_t count = indices.count;
    // A count above INT_MAX would turn negative in the GLsizei cast.
    if (!indices.indices || count == 0 || count > uint32_t(INT_MAX)) return;
    // Arrays are rebound only after a format change or a binding change. The flags are cleared
    // only on success, so a failed bind is tried again on the next draw.
    if (m_arraysDirty || m_buffersChanged)
    {
        if (!BindBufferArrays()) return;
        m_arraysDirty = false;
        m_buffersChanged = false;
    }
    // Index format 1 selects 16-bit indices. Every other value is read as bytes.
    GLenum type = indices.indexFormat == 1 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    HGL(glDrawElements(ToGLPrimitive(indices.primitive), GLsizei(count), type, indices.indices));
}

void CEngine::DrawPrimitiveBuffer(IDeviceBuffer* buffer)
{
    SPrimitiveBlock block;
    if (!buffer || !buffer->GetPrimitiveBlock(m_bufferIndex, block)) return;
    if (!block.vertices || block.vertexCount == 0) return;
    // Changing the format marks the arrays dirty, so a later DrawIndexed restores the buffer
    // pointers.
    SetVertexFormat(block.format);
    // Draws as an array and leaves the arrays dirty.
    DrawVertices(block.primitive, block.vertices, block.vertexCount);
}

void CEngine::ReleaseBufferBindings()
{
    // Both references are dropped and the change is flagged, so a later indexed draw rebinds
    // before use.
    if (m_primaryBuffer) m_primaryBuffer->ReleaseRef();
    if (m_secondaryBuffer) m_secondaryBuffer->ReleaseRef();
    m_primaryBuffer = m_secondaryBuffer = nullptr;
    m_buffersChanged = true;
}

void CEngine::ResetDynamicBuffers()
{
    // Write state is reset only for the current m_bufferIndex.
    for (IDeviceBuffer* buffer : m_dynamicBuffers)
        buffer->ResetWriteState(m_bufferIndex);
}
} // namespace Engine
