#pragma once
// Engine::CModel: a shared, immutable model (resource type 3, `Models/*.mdl`):
// a skeleton of bones, one multi-material and a set of meshes, each mesh with
// its vertex buffer and one index buffer per part.
//
// File: the resource header (its link id is what animation clips are matched
// against), the model body, then in the same file the nested records: one
// multi-material, then every mesh followed by its buffers.
//
// Contract:
// - Bone records and the child list are used in place in the loaded body.
// - A model loads only when pose evaluation and skinning of every instance
//   stay inside its tables: every bone's parent is an earlier bone (or -1),
//   every bone's child range lies inside the child list, whose entries are
//   all bones of the model; every mesh follows -1 or an
//   existing bone; every skinned mesh's four influence ranges lie inside its
//   vertices and every bone index its skinning reads is below the bone count;
//   every index of every part is below its mesh's vertex count. Anything else
//   fails the load and leaves the model empty.
// - The bounding box covers every mesh box (rigid meshes moved by the
//   model-space bind pose of their bone); the surface area is computed on
//   first request.
// - Parsing touches no GL: a model can be loaded without a GL context (tools,
//   fuzzers); only its multi-material's textures need the texture manager,
//   and without one their handles stay -1.

#include "core/math/Bounds.h"
#include "core/math/Transform.h"
#include "engine/device/EngineResourceManager.h"

#include <cstdint>
#include <vector>

class IFile;

namespace Engine
{
class CMesh;
class CMultiMaterial;

// A bone record of the model body (160 bytes, used in place).
struct SBoneRecord
{
    char name[64];
    uint32_t unused;
    STransform bindLocal; // relative to the parent
    STransform bindModel; // in model space
    int32_t parent;       // -1 for a root
    uint32_t firstChild;  // into the child list
    uint32_t childCount;
};
static_assert(sizeof(SBoneRecord) == 160, "bone records are 160 bytes in files");

class CModel : public IManagedEngineResource
{
  public:
    static constexpr int kType = 3;
    static constexpr uint32_t kBoneNameLength = 64;

    CModel(CEngine* engine, IResourceManager* manager, int32_t handle);
    ~CModel() override;

    int GetType() const override { return kType; }
    // Reads the open file given by SetSourceFile instead of opening name.
    bool Load(std::string_view name) override;
    bool ReadFile(IFile* file) override;
    void SetSourceFile(IFile* file) { m_sourceFile = file; }
    void Unload() override;
    bool ParseBody() override;

    // Index of the first bone whose name matches on at most 64 characters; -1.
    int32_t FindBone(const char* name) const;
    uint32_t GetBoneCount() const { return m_boneCount; }
    const SBoneRecord& GetBone(uint32_t index) const { return m_bones[index]; }
    const SBoneRecord* GetBones() const { return m_bones; }
    // inverse(matrix of the bind pose in model space), per bone.
    const SMatrix& GetInverseBindMatrix(uint32_t index) const { return m_inverseBind[index]; }
    uint32_t GetChildListLength() const { return m_childCount; }
    const uint32_t* GetChildList() const { return m_children; }
    uint32_t GetMeshCount() const { return uint32_t(m_meshes.size()); }
    CMesh* GetMesh(uint32_t index) const { return index < m_meshes.size() ? m_meshes[index] : nullptr; }
    CMultiMaterial* GetMultiMaterial() const { return m_multiMaterial; }
    const SAABox& GetBoundingBox() const { return m_box; }
    // Sum of the areas of every triangle of every part (indices read three at
    // a time against the mesh positions); computed on first request.
    float GetSurfaceArea() const;

  private:
    bool LoadNested(IFile* file);
    bool ValidateMeshes() const;
    void ComputeBounds();

    uint32_t m_boneCount = 0;
    const SBoneRecord* m_bones = nullptr;
    uint32_t m_childCount = 0;
    const uint32_t* m_children = nullptr;
    uint32_t m_meshCount = 0; // as the body announces it
    std::vector<CMesh*> m_meshes;
    CMultiMaterial* m_multiMaterial = nullptr;
    std::vector<SMatrix> m_inverseBind;
    SAABox m_box;
    mutable float m_surfaceArea = -1.0f;
    IFile* m_sourceFile = nullptr;
};
} // namespace Engine
