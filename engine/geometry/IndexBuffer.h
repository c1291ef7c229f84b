#pragma once
// Engine::CIndexBuffer: one indexed primitive list. The data starts with a
// 4-byte header (byte 0: 0, byte 1: the primitive code, bytes 2-3: the index
// count as u16); the indices follow, 8-bit for index format 0 and 16-bit for
// index format 1 (any other format reads as 8-bit).
//
// Body of a record (type 8): u32 index format; u32 primitive code; u32 index
// count; u32 data size; the data, used in place. A body is accepted only when
// the data's byte 1 equals the primitive code and the indices fit in the
// data. Whether every index names a vertex is checked by the mesh that pairs
// the indices with its vertex buffer.

#include "engine/geometry/Buffer.h"

#include <cstdint>

namespace Engine
{
class CIndexBuffer : public IBuffer
{
  public:
    static constexpr int kType = 8;
    static constexpr uint32_t kHeaderSize = 4;

    explicit CIndexBuffer(CEngine* engine) : IBuffer(engine) {}
    ~CIndexBuffer() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;
    uint32_t GetHeaderSize() const override { return kHeaderSize; }

    // Allocates room for indexCount indices and writes the header into each copy.
    bool Create(uint32_t indexFormat, uint32_t primitive, uint32_t indexCount, bool dynamic);

    uint32_t GetIndexFormat() const { return m_indexFormat; }
    uint32_t GetIndexSize() const { return m_indexFormat == 1 ? 2 : 1; }
    uint32_t GetPrimitive() const { return m_primitive; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    // The first index of a buffer index's data (past the header).
    uint8_t* GetIndices(int32_t bufferIndex) const;
    bool GetIndexArray(int32_t bufferIndex, SIndexArray& out) const override;
    uint32_t GetIndex(uint32_t i, int32_t bufferIndex = 0) const;
    // True when every index is below vertexCount.
    bool IndicesBelow(uint32_t vertexCount, int32_t bufferIndex = 0) const;

  private:
    uint32_t m_indexFormat = 0;
    uint32_t m_primitive = 0x90;
    uint32_t m_indexCount = 0;
};
} // namespace Engine
