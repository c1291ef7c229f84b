/*
 * Loads a model from a memory buffer with no engine or manager. It copies each mesh's bone, flags,
 * position, normal and texture-coordinate set 1 streams, and its triangle-list indices, into plain
 * vectors, then releases the model. Every stream is cut to the mesh's smallest vertex count. A
 * triangle is kept only when all three of its indices fall below that count.
 */
#include "engine/models/ModelTriangles.h"

#include "engine/device/RenderTypes.h"
#include "engine/geometry/IndexBuffer.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/MeshAccess.h"
#include "engine/models/Model.h"

#include <cstring>

namespace Engine
{
namespace
{
// A part's index buffer must carry this primitive code for the part to be read as triangles.
constexpr uint32_t kTriangleList = 0x90;

template <typename T, size_t N>
void ReadStream(const CVertexBuffer* buffer, uint32_t flag, uint32_t count, std::vector<T>& out)
{
    MeshAccess::SStreamView view;
    // A missing stream, or one shorter than count, leaves out empty. Elements are read with memcpy
    // at a tight stride of N floats.
    if (!MeshAccess::GetStream(buffer, flag, view) || view.vertexCount < count) return;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        float f[N];
        std::memcpy(f, view.data + size_t(i) * N * sizeof(float), sizeof f);
        if constexpr (N == 3) out[i] = {f[0], f[1], f[2]};
        else out[i] = {f[0], f[1]};
    }
}

void ReadMesh(const CMesh* mesh, SModelTriangles::SMesh& out)
{
    out.bone = MeshAccess::GetBone(mesh);
    out.flags = MeshAccess::GetFlags(mesh);
    const CVertexBuffer* buffer = MeshAccess::GetVertexBuffer(mesh);
    if (!buffer) return;
    const uint32_t count = MeshAccess::GetMinVertexCount(buffer);
    ReadStream<Math::SVector3, 3>(buffer, VF_POSITION, count, out.positions);
    // Without positions there is nothing to index, so normals, lightmap coordinates and triangles
    // are skipped.
    if (out.positions.empty()) return;
    ReadStream<Math::SVector3, 3>(buffer, VF_NORMAL, count, out.normals);
    ReadStream<Math::SVector2, 2>(buffer, VF_TEXCOORD1, count, out.lightmapUvs);
    for (uint32_t p = 0; p < MeshAccess::GetPartCount(mesh); ++p)
    {
        const CIndexBuffer* indices = MeshAccess::GetPartIndices(mesh, p);
        MeshAccess::SIndexView view;
        if (!indices || !MeshAccess::GetIndices(indices, view)) continue;
        if (indices->GetPrimitive() != kTriangleList) continue;
        // Trailing indices short of a full triangle are ignored. For example, with count 5 the
        // triple 3, 4, 5 is dropped because 5 is not below 5.
        for (uint32_t i = 0; i + 2 < view.count; i += 3)
        {
            const uint32_t a = MeshAccess::ReadIndex(view, i), b = MeshAccess::ReadIndex(view, i + 1),
                           c = MeshAccess::ReadIndex(view, i + 2);
            if (a < count && b < count && c < count) out.indices.insert(out.indices.end(), {a, b, c});
        }
    }
}
} // namespace

bool ReadModelTriangles(const uint8_t* data, size_t size, SModelTriangles& out)
{
    // Reset first, so a refused file leaves out empty.
    out = SModelTriangles();
    CMemoryFile file(data, size);
    CModel* model = new CModel(nullptr, nullptr, -1);
    const bool ok = model->ReadFile(&file);
    if (ok)
    {
        for (uint32_t i = 0; i < model->GetMeshCount(); ++i)
        {
            out.meshes.emplace_back();
            ReadMesh(model->GetMesh(i), out.meshes.back());
        }
        out.surfaceArea = model->GetSurfaceArea();
    }
    // The model is released whether the read succeeded or not.
    model->Release();
    return ok;
}
} // namespace Engine
