#pragma once
// Engine::CInterleavedVertexBuffer: whole vertices of one format, each the
// format's stride long. Bound as the secondary vertex buffer it overrides the
// attributes it has (skinned positions and normals, for example).
//
// Body of a record (type 6): u32 vertex format; u32 vertex count; u32 data
// size (at least stride x count, inside the body); the data, used in place.

#include "engine/geometry/Buffer.h"

#include <cstdint>

namespace Engine
{
class CInterleavedVertexBuffer : public IBuffer
{
  public:
    static constexpr int kType = 6;

    explicit CInterleavedVertexBuffer(CEngine* engine) : IBuffer(engine) {}
    ~CInterleavedVertexBuffer() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;
    uint32_t GetHeaderSize() const override { return 0; }

    bool Create(uint32_t format, uint32_t vertexCount, bool dynamic);

    uint32_t GetFormat() const { return m_format; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetStride() const { return m_stride; }
    bool GetVertexArray(uint32_t flag, int32_t bufferIndex, SVertexArray& out) const override;
    uint32_t GetVertexArrayCount() const override { return m_vertexCount; }

  private:
    uint32_t m_format = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_stride = 0;
};
} // namespace Engine
