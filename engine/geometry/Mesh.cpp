/*
 * Loads a mesh and its buffers as one unit. ParseBody reads only the mesh record: slot, flags,
 * bounds, the optional extra block and the part materials. ReadFile then reads the vertex buffer
 * and one index buffer per part from the same file and checks them against each other. Any failure
 * calls Unload, which drops every buffer reference and resets the fields, so a mesh is either
 * fully loaded or empty.
 */
#include "engine/geometry/Mesh.h"

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/VertexBuffer.h"

#include <cstring>

namespace Engine
{
CMesh::CMesh(CEngine* engine) : IEngineResource(engine) {}

CMesh::~CMesh()
{
    CMesh::Unload();
}

void CMesh::ReleaseBuffers()
{
    for (SPart& part : m_parts)
        part.indexBuffer.Reset();
    m_vertexBuffer.Reset();
}

void CMesh::Unload()
{
    ReleaseBuffers();
    m_parts.clear();
    m_materialSlot = -1;
    m_flags = 0;
    m_boundsMin = m_boundsMax = SVector3();
    m_extra = nullptr;
    // The base Unload runs last, after m_extra, which points into the parsed data, has been
    // cleared.
    IResource::Unload();
}

bool CMesh::ParseBody()
{
    uint32_t slot = 0, flags = 0, partCount = 0;
    float bounds[6];
    if (!m_stream.ReadValue(slot) || !m_stream.ReadValue(flags) || !m_stream.Read(bounds, sizeof bounds))
        return false;
    const uint8_t* extra = nullptr;
    if (flags & kFlagExtraBlock)
    {
        extra = m_stream.GetCurrent();
        // The block is only skipped here; its bytes are read later through m_extra by
        // GetInfluenceRange.
        if (!m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, kExtraBlockSize)) return false;
    }
    if (!m_stream.ReadValue(partCount)) return false;
    // This is checked before reserve so that a huge count cannot request a huge vector. For
    // example, 3 parts need at least 24 bytes left.
    if (uint64_t(partCount) * 8 > m_stream.GetRemaining()) return false;
    std::vector<SPart> parts;
    parts.reserve(partCount);
    for (uint32_t i = 0; i < partCount; ++i)
    {
        uint32_t material = 0, unused = 0;
        // These reads go unchecked because the size check above already covers 8 bytes per part.
        m_stream.ReadValue(material);
        m_stream.ReadValue(unused);
        parts.push_back(SPart{material, nullptr});
    }
    // The fields change only after the whole body has parsed; a slot of 0xFFFFFFFF becomes -1.
    m_materialSlot = int32_t(slot);
    m_flags = flags;
    m_boundsMin = SVector3{bounds[0], bounds[1], bounds[2]};
    m_boundsMax = SVector3{bounds[3], bounds[4], bounds[5]};
    m_extra = extra;
    m_parts = std::move(parts);
    return true;
}

bool CMesh::GetInfluenceRange(uint32_t i, uint32_t* first, uint32_t* count) const
{
    if (!m_extra || i >= 4) return false;
    uint32_t range[2];
    // Range i occupies bytes i*8 to i*8+7. For example, range 2, for three influences, starts at
    // byte 16.
    std::memcpy(range, m_extra + i * 8, sizeof range);
    if (first) *first = range[0];
    if (count) *count = range[1];
    return true;
}

bool CMesh::ReadFile(IFile* file)
{
    if (!IResource::ReadFile(file)) return false;
    bool ok = true;
    // The vertex buffer record comes first because the part checks below need its vertex count.
    m_vertexBuffer = TRefPtr<CVertexBuffer>::Adopt(LoadEngineResource<CVertexBuffer>(m_engine, file));
    ok = static_cast<bool>(m_vertexBuffer);
    // The loop stops at the first bad part; parts read before it keep their buffers until Unload
    // releases them.
    for (size_t i = 0; ok && i < m_parts.size(); ++i)
    {
        CIndexBuffer* indices = LoadEngineResource<CIndexBuffer>(m_engine, file);
        m_parts[i].indexBuffer = TRefPtr<CIndexBuffer>::Adopt(indices);
        // Indices are drawn against this vertex buffer through client arrays:
        // one past its vertices would read outside them.
        ok = indices && indices->IndicesBelow(m_vertexBuffer->GetVertexCount());
    }
    for (uint32_t i = 0; ok && m_extra && i < 4; ++i)
    {
        uint32_t first = 0, count = 0;
        GetInfluenceRange(i, &first, &count);
        // The sum is taken in 64 bits so it cannot wrap past the check. For example, first 90 with
        // count 20 fails on 100 vertices.
        ok = uint64_t(first) + count <= m_vertexBuffer->GetVertexCount();
    }
    if (!ok)
    {
        // Releases the buffers read so far and clears the parsed fields, leaving an empty mesh.
        Unload();
        return false;
    }
    return true;
}
} // namespace Engine
