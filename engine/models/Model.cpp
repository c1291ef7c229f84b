/*
 * CModel reads one file in order: the base resource header, then the multi-material, then
 * m_meshCount mesh records. ValidateMeshes then checks that every bone, material, vertex and bone
 * index that drawing and skinning read lies inside the model's tables. Only after that does
 * ComputeBounds merge the mesh boxes. Any failing step unloads everything read so far, and the
 * surface area is cached on first request until Unload resets it.
 */
#include "engine/models/Model.h"

#include "core/filesystem/File.h"
#include "core/filesystem/ResourceHeader.h"
#include "engine/device/RenderTypes.h"
#include "engine/models/MeshAccess.h"
#include "engine/models/ModelGeometry.h"

#include <cstring>

namespace Engine
{
CModel::CModel(CEngine* engine, IResourceManager* manager, int32_t handle)
    : IManagedEngineResource(engine, manager, handle)
{
}

CModel::~CModel()
{
    CModel::Unload();
}

void CModel::Unload()
{
    for (CMesh* mesh : m_meshes)
        MeshAccess::Destroy(mesh);
    m_meshes.clear();
    if (m_multiMaterial) MeshAccess::Destroy(m_multiMaterial);
    m_multiMaterial = nullptr;
    m_inverseBind.clear();
    m_boneCount = 0;
    m_bones = nullptr;
    m_childCount = 0;
    m_children = nullptr;
    m_meshCount = 0;
    m_box = SAABox();
    // -1 marks the area as not yet computed, so GetSurfaceArea computes it again after a reload.
    m_surfaceArea = -1.0f;
    IManagedEngineResource::Unload();
}

bool CModel::Load(std::string_view name)
{
    if (!m_sourceFile) return IManagedEngineResource::Load(name);
    // The source file is used once: clearing it sends any later Load through the base path.
    IFile* file = m_sourceFile;
    m_sourceFile = nullptr;
    SetName(name);
    return ReadFile(file);
}

bool CModel::ReadFile(IFile* file)
{
    // The && chain stops at the first failing step; meshes loaded before a failure are released by
    // Unload.
    bool ok = IManagedEngineResource::ReadFile(file) && LoadNested(file) && ValidateMeshes();
    if (!ok)
    {
        Unload();
        return false;
    }
    ComputeBounds();
    return true;
}

bool CModel::LoadNested(IFile* file)
{
    m_multiMaterial = MeshAccess::LoadMultiMaterial(m_engine, file);
    if (!m_multiMaterial) return false;
    // Every mesh record holds at least a header: a count the rest of the file
    // cannot hold is damage, refused before reserving anything for it.
    if (uint64_t(m_meshCount) * kResourceHeaderSize > file->GetSize()) return false;
    // The check above multiplies in 64 bits, so a huge count cannot wrap to a small product before
    // this reservation.
    m_meshes.reserve(m_meshCount);
    for (uint32_t i = 0; i < m_meshCount; ++i)
    {
        CMesh* mesh = MeshAccess::LoadMesh(m_engine, file);
        if (!mesh) return false;
        m_meshes.push_back(mesh);
    }
    return true;
}

// What pose evaluation, skinning, drawing and ray tests read of a mesh must
// lie inside the model's tables.
bool CModel::ValidateMeshes() const
{
    uint32_t materialCount = MeshAccess::GetMaterialCount(m_multiMaterial);
    for (const CMesh* mesh : m_meshes)
    {
        int32_t bone = MeshAccess::GetBone(mesh);
        // -1 means the mesh is tied to no bone, which ComputeBounds also skips; with 5 bones, bone
        // 5 and above are refused.
        if (bone < -1 || (bone >= 0 && uint32_t(bone) >= m_boneCount)) return false;
        const CVertexBuffer* vb = MeshAccess::GetVertexBuffer(mesh);
        if (!vb) return false;
        // Indices address every stream of the vertex buffer when drawn.
        uint32_t vertexCount = MeshAccess::GetMinVertexCount(vb);
        for (uint32_t p = 0; p < MeshAccess::GetPartCount(mesh); ++p)
        {
            if (MeshAccess::GetPartMaterial(mesh, p) >= materialCount) return false;
            MeshAccess::SIndexView view;
            if (!MeshAccess::GetIndices(MeshAccess::GetPartIndices(mesh, p), view)) return false;
            // Indices are compared against the smallest stream count: with streams of 100 and 80
            // vertices, index 80 is refused.
            for (uint32_t i = 0; i < view.count; ++i)
                if (MeshAccess::ReadIndex(view, i) >= vertexCount) return false;
        }
        // Flag 0x01 marks a skinned mesh; other meshes need no bone-index checks.
        if (!(MeshAccess::GetFlags(mesh) & 0x01)) continue;
        // Skinned: the influence ranges and the bone indices skinning reads.
        // Without the four skinning streams no instance can be built of the
        // mesh (SetModel refuses it), so there is nothing to read.
        MeshAccess::SStreamView indices, weights, positions, normals;
        if (!MeshAccess::GetStream(vb, VF_POSITION, positions) ||
            !MeshAccess::GetStream(vb, VF_NORMAL, normals) ||
            !MeshAccess::GetStream(vb, VF_BONE_INDICES, indices) ||
            !MeshAccess::GetStream(vb, VF_BONE_WEIGHTS, weights))
            continue;
        const uint32_t* extra = MeshAccess::GetExtra(mesh);
        if (!extra) return false;
        uint32_t count = indices.vertexCount;
        // Reduced quality reads the first bone of every vertex.
        for (uint32_t v = 0; v < count; ++v)
            if (indices.data[size_t(v) * 4] >= m_boneCount) return false;
        // Range r covers vertices that use bone slots 0 to r, so slots 1 to r are checked in it.
        // With extra[4] = 10 and extra[5] = 5, vertices 10 to 14 have slots 1 and 2 checked.
        for (uint32_t range = 0; range < 4; ++range)
        {
            uint32_t first = extra[2 * range], n = extra[2 * range + 1];
            // The 64-bit sum keeps first = 0xFFFFFFFF with n = 2 from wrapping to 1 and passing.
            if (uint64_t(first) + n > count) return false;
            for (uint32_t v = first; v < first + n; ++v)
                for (uint32_t k = 1; k <= range; ++k)
                    if (indices.data[size_t(v) * 4 + k] >= m_boneCount) return false;
        }
    }
    return true;
}

void CModel::ComputeBounds()
{
    for (size_t i = 0; i < m_meshes.size(); ++i)
    {
        SAABox box = MeshAccess::GetBox(m_meshes[i]);
        int32_t bone = MeshAccess::GetBone(m_meshes[i]);
        // A mesh on a bone has its box transformed by that bone's bindModel matrix; ValidateMeshes
        // has already kept the bone below m_boneCount.
        if (bone >= 0) box = TransformBox(ToMatrix(m_bones[bone].bindModel), box);
        // The first box seeds m_box so the previous box is not merged in; with no meshes, m_box
        // keeps its earlier value.
        if (i == 0)
            m_box = box;
        else
            MergeBox(m_box, box);
    }
}

float CModel::GetSurfaceArea() const
{
    // A cached 0 is returned too, since only negative values mean not computed.
    if (m_surfaceArea >= 0.0f) return m_surfaceArea;
    double area = 0;
    for (const CMesh* mesh : m_meshes)
    {
        MeshAccess::SStreamView positions;
        if (!MeshAccess::GetStream(MeshAccess::GetVertexBuffer(mesh), VF_POSITION, positions)) continue;
        auto position = [&](uint32_t index)
        {
            float p[3];
            // Positions are three floats, 12 bytes per vertex; memcpy reads them without any
            // alignment requirement.
            std::memcpy(p, positions.data + size_t(index) * 12, sizeof p);
            return V3(p[0], p[1], p[2]);
        };
        for (uint32_t p = 0; p < MeshAccess::GetPartCount(mesh); ++p)
        {
            MeshAccess::SIndexView view;
            if (!MeshAccess::GetIndices(MeshAccess::GetPartIndices(mesh, p), view)) continue;
            // Indices are read as a triangle list: with 7 indices, triangles start at 0 and 3 and
            // the last index is ignored.
            for (uint32_t i = 0; i + 2 < view.count; i += 3)
                area += TriangleArea(position(MeshAccess::ReadIndex(view, i)),
                                     position(MeshAccess::ReadIndex(view, i + 1)),
                                     position(MeshAccess::ReadIndex(view, i + 2)));
        }
    }
    m_surfaceArea = float(area);
    return m_surfaceArea;
}
} // namespace Engine
