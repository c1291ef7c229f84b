#pragma once
// Engine::CMesh: one vertex buffer and a table of parts, each an index buffer
// drawn with one material of the model's multi-material.
//
// Record (type 4) body: u32 material slot (the bone the mesh follows, -1 for
// none); u32 flags; bounding box minimum and maximum (3 floats each); when
// flags bit 0 is set, a 32-byte extra block (for skinned meshes four (first
// vertex, vertex count) ranges: vertices with 1, 2, 3 and 4 influences);
// u32 part count; 8 bytes per part (u32 material index, 4 bytes filled at
// load). The same stream then holds the mesh's vertex buffer record and one
// index buffer record per part, in part order.
//
// A mesh loads only as a whole: a bad record, an index naming a vertex the
// vertex buffer lacks, or an extra-block range past the vertices fails the
// load and releases every buffer read so far.

#include "core/math/Vector.h"
#include "core/refcount/RefPtr.h"
#include "engine/geometry/EngineResource.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CVertexBuffer;
class CIndexBuffer;

class CMesh : public IEngineResource
{
  public:
    static constexpr int kType = 4;
    static constexpr uint32_t kFlagExtraBlock = 0x01;
    static constexpr uint32_t kExtraBlockSize = 32;

    struct SPart
    {
        uint32_t materialIndex = 0;
        TRefPtr<CIndexBuffer> indexBuffer;
    };

    // Out of line: the buffer holders need the buffer classes, which this header only names.
    explicit CMesh(CEngine* engine);
    ~CMesh() override;

    int GetType() const override { return kType; }
    // The mesh record, then its vertex buffer and part index buffers.
    bool ReadFile(IFile* file) override;
    void Unload() override;
    // The mesh record's body alone (no buffers are read).
    bool ParseBody() override;

    int32_t GetMaterialSlot() const { return m_materialSlot; }
    uint32_t GetFlags() const { return m_flags; }
    const SVector3& GetBoundsMin() const { return m_boundsMin; }
    const SVector3& GetBoundsMax() const { return m_boundsMax; }
    // The 32-byte extra block, or null when flags bit 0 is clear.
    const uint8_t* GetExtraBlock() const { return m_extra; }
    // Range i (0 .. 3) of the extra block: vertices with i + 1 influences.
    bool GetInfluenceRange(uint32_t i, uint32_t* first, uint32_t* count) const;
    CVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer.Get(); }
    uint32_t GetPartCount() const { return uint32_t(m_parts.size()); }
    uint32_t GetPartMaterial(uint32_t part) const
    {
        return part < m_parts.size() ? m_parts[part].materialIndex : 0;
    }
    CIndexBuffer* GetPartIndexBuffer(uint32_t part) const
    {
        return part < m_parts.size() ? m_parts[part].indexBuffer.Get() : nullptr;
    }

  private:
    void ReleaseBuffers();

    int32_t m_materialSlot = -1;
    uint32_t m_flags = 0;
    SVector3 m_boundsMin, m_boundsMax;
    const uint8_t* m_extra = nullptr;
    TRefPtr<CVertexBuffer> m_vertexBuffer;
    std::vector<SPart> m_parts;
};
} // namespace Engine
