#pragma once
// Engine::CPrimitiveBuffer: a stream of small vertex blocks written at run
// time (particles, effects, 2D text, debug lines). A block is byte 0: 0,
// byte 1: the primitive code, bytes 2-3: its vertex count (u16), then whole
// vertices of the buffer's format; blocks take multiples of 32 bytes.
//
// Use: BeginBlock (primitives wanted, granularity) grants up to that many
// primitives and returns where to write their vertices; EndBlock closes the
// block; DrawBlock draws it. Blocks are appended within a frame; the engine
// resets dynamic buffers at the end of every frame. When the free space
// cannot take one granule the writer waits for GL to finish with the data
// (CEngine::Finish) and starts again at offset 0.
//
// Body of a record (type 7): u32 vertex format; u32 primitive code; u32 data
// size; the data, a sequence of blocks of that primitive inside the body.
// A loaded buffer's current block is its first block.

#include "engine/geometry/Buffer.h"

#include <cstdint>

namespace Engine
{
class CPrimitiveBuffer : public IBuffer
{
  public:
    static constexpr int kType = 7;
    static constexpr uint32_t kHeaderSize = 4;

    // Where writing stands in one buffer index's data.
    struct SWriteState
    {
        uint8_t* block = nullptr; // current block (null when none)
        uint32_t blockOffset = 0; // of the current block in the data
        uint32_t blockSize = 0;   // bytes reserved for it (multiple of 32)
        uint32_t nextWrite = 0;   // where the next block starts
        uint32_t vertexCount = 0; // vertices of the current block
    };

    explicit CPrimitiveBuffer(CEngine* engine) : IBuffer(engine) {}
    ~CPrimitiveBuffer() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;
    uint32_t GetHeaderSize() const override { return kHeaderSize; }
    void ResetWriteState(int32_t bufferIndex) override;

    // capacity bytes, rounded up to 32.
    bool Create(uint32_t format, uint32_t primitive, uint32_t capacity, bool dynamic);

    // Reserves a block for up to count primitives, in whole granules when the
    // space is short. Returns the primitives granted (0 opens no block) and
    // sets *vertices to their memory.
    uint32_t BeginBlock(uint32_t count, uint32_t granularity, uint8_t** vertices);
    // Zero-fills the block's padding and moves the write offset past it.
    void EndBlock();
    // Sets the vertex format and draws the current block.
    void DrawBlock();

    uint32_t GetFormat() const { return m_format; }
    uint32_t GetPrimitive() const { return m_primitive; }
    uint32_t GetVerticesPerPrimitive() const { return m_verticesPerPrimitive; }
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetBytesPerPrimitive() const { return m_bytesPerPrimitive; }
    const SWriteState& GetWriteState(int32_t bufferIndex) const;
    // Vertices of the current block (null when there is none).
    const uint8_t* GetBlockVertices(int32_t bufferIndex) const;
    uint32_t GetBlockVertexCount(int32_t bufferIndex) const;
    bool GetPrimitiveBlock(int32_t bufferIndex, SPrimitiveBlock& out) const override;
    // How often a full buffer made the writer wait for GL and start over.
    uint32_t GetWrapCount() const { return m_wrapCount; }

  private:
    void SetPrimitive(uint32_t format, uint32_t primitive);
    int32_t CurrentIndex() const;

    uint32_t m_format = 0;
    uint32_t m_primitive = 0x80;
    uint32_t m_verticesPerPrimitive = 0;
    uint32_t m_stride = 0;
    uint32_t m_bytesPerPrimitive = 0;
    SWriteState m_write[kBufferIndexCount];
    uint32_t m_wrapCount = 0;
};
} // namespace Engine
