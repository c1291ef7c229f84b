#pragma once
// Engine::CVertexBuffer: one array (stream) per vertex attribute. The streams
// follow the attribute flags of the vertex format in increasing order; each
// holds vertex count x attribute size bytes, rounded up to 32, at its own
// offset in the data.
//
// Body of a record (type 5): u32 vertex format; u32 stream count (the number
// of attributes in the format); the 16-byte stream records; u32 data size;
// the data. The stream table and the data are used in place. A body is
// accepted only when every stream names the next attribute of the format,
// all streams have the same vertex count, and each stream lies inside the
// data (4-byte aligned) with room for all its vertices: the arrays are handed
// to GL as they are.

#include "engine/geometry/Buffer.h"

#include <cstdint>
#include <memory>

namespace Engine
{
struct SVertexStream
{
    uint32_t flag;        // one attribute flag of the format
    uint32_t vertexCount; //
    uint32_t offset;      // bytes from the start of the data
    uint32_t size;        // bytes, a multiple of 32
};
static_assert(sizeof(SVertexStream) == 16);

class CVertexBuffer : public IBuffer
{
  public:
    static constexpr int kType = 5;

    explicit CVertexBuffer(CEngine* engine) : IBuffer(engine) {}
    ~CVertexBuffer() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;
    uint32_t GetHeaderSize() const override { return 0; }

    // Builds the streams of a format for vertexCount vertices and allocates them.
    bool Create(uint32_t format, uint32_t vertexCount, bool dynamic);

    uint32_t GetFormat() const { return m_format; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetStreamCount() const { return m_streamCount; }
    const SVertexStream* GetStreamAt(uint32_t index) const
    {
        return index < m_streamCount ? &m_streams[index] : nullptr;
    }
    // The stream of an attribute flag, or null when the format lacks it.
    const SVertexStream* GetStream(uint32_t flag) const;
    // Where the stream of an attribute starts in a buffer index's data.
    uint8_t* GetStreamData(uint32_t flag, int32_t bufferIndex) const;
    bool GetVertexArray(uint32_t flag, int32_t bufferIndex, SVertexArray& out) const override;
    uint32_t GetVertexArrayCount() const override { return m_vertexCount; }
    bool OwnsStreamTable() const { return m_ownsStreams; }

  private:
    uint32_t m_format = 0;
    uint32_t m_streamCount = 0;
    uint32_t m_vertexCount = 0;
    const SVertexStream* m_streams = nullptr;
    bool m_ownsStreams = false;
    std::unique_ptr<SVertexStream[]> m_ownStreams;
};
} // namespace Engine
