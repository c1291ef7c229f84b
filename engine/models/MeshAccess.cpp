/*
 * Each function forwards to one accessor of the mesh, vertex buffer, index buffer or
 * multi-material and copies the result into a plain value or view struct. The buffer and
 * multi-material readers, GetVertexBuffer and GetPartCount answer a null argument with 0, null or
 * false. GetBone, GetFlags, GetBox, GetExtra, GetPartMaterial and GetPartIndices dereference the
 * mesh directly and need a non-null one.
 */
#include "engine/models/MeshAccess.h"

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/MultiMaterial.h"
#include "engine/geometry/VertexBuffer.h"

#include <cstring>

namespace Engine
{
namespace MeshAccess
{
CMultiMaterial* LoadMultiMaterial(CEngine* engine, IFile* file)
{
    return LoadEngineResource<CMultiMaterial>(engine, file);
}

CMesh* LoadMesh(CEngine* engine, IFile* file)
{
    return LoadEngineResource<CMesh>(engine, file);
}

void Destroy(CMultiMaterial* materials)
{
    // The object is handed back through Release rather than deleted; null is ignored.
    if (materials) materials->Release();
}

void Destroy(CMesh* mesh)
{
    if (mesh) mesh->Release();
}

int32_t GetBone(const CMesh* mesh)
{
    return mesh->GetMaterialSlot();
}

uint32_t GetFlags(const CMesh* mesh)
{
    return mesh->GetFlags();
}

SAABox GetBox(const CMesh* mesh)
{
    SAABox box;
    box.min = mesh->GetBoundsMin();
    box.max = mesh->GetBoundsMax();
    return box;
}

const uint32_t* GetExtra(const CMesh* mesh)
{
    // The extra block sits at offset 32 of the mesh body, 4-byte aligned.
    return reinterpret_cast<const uint32_t*>(mesh->GetExtraBlock());
}

CVertexBuffer* GetVertexBuffer(const CMesh* mesh)
{
    return mesh ? mesh->GetVertexBuffer() : nullptr;
}

uint32_t GetPartCount(const CMesh* mesh)
{
    return mesh ? mesh->GetPartCount() : 0;
}

uint32_t GetPartMaterial(const CMesh* mesh, uint32_t part)
{
    return mesh->GetPartMaterial(part);
}

CIndexBuffer* GetPartIndices(const CMesh* mesh, uint32_t part)
{
    return mesh->GetPartIndexBuffer(part);
}

bool GetStream(const CVertexBuffer* buffer, uint32_t flag, SStreamView& out)
{
    if (!buffer) return false;
    const SVertexStream* stream = buffer->GetStream(flag);
    // Both the stream description and its data at offset 0 must exist; on false, out is left
    // untouched.
    uint8_t* data = buffer->GetStreamData(flag, 0);
    if (!stream || !data) return false;
    out.data = data;
    out.vertexCount = stream->vertexCount;
    return true;
}

uint32_t GetFormat(const CVertexBuffer* buffer)
{
    return buffer ? buffer->GetFormat() : 0;
}

uint32_t GetMinVertexCount(const CVertexBuffer* buffer)
{
    if (!buffer || buffer->GetStreamCount() == 0) return 0;
    // The count starts at the largest value and keeps the minimum: streams of 100 and 80 vertices
    // give 80.
    uint32_t count = ~0u;
    for (uint32_t i = 0; i < buffer->GetStreamCount(); ++i)
        if (buffer->GetStreamAt(i)->vertexCount < count) count = buffer->GetStreamAt(i)->vertexCount;
    return count;
}

bool GetIndices(const CIndexBuffer* buffer, SIndexView& out)
{
    if (!buffer) return false;
    out.indices = buffer->GetIndices(0);
    out.count = buffer->GetIndexCount();
    out.indexSize = buffer->GetIndexSize();
    // A buffer without index data still returns true, but with count 0, so loops over the view do
    // nothing.
    if (!out.indices) out.count = 0;
    return true;
}

uint32_t GetMaterialCount(const CMultiMaterial* materials)
{
    return materials ? materials->GetMaterialCount() : 0;
}

bool GetMaterial(const CMultiMaterial* materials, uint32_t index, SMaterialView& out)
{
    // A null container and an index that the multi-material rejects both give false, with out left
    // untouched.
    const SMaterialRecord* m = materials ? materials->GetMaterial(index) : nullptr;
    if (!m) return false;
    out.type = m->type;
    out.blendSource = m->blendSource;
    out.blendDestination = m->blendDestination;
    out.renderFlags = m->renderFlags;
    out.drawOrder = m->drawOrder;
    return true;
}
} // namespace MeshAccess
} // namespace Engine
