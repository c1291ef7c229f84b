/*
 * Writes and loads streams of primitive blocks. Create allocates an empty buffer, and ParseBody
 * checks a loaded record's blocks and uses them in place. SetPrimitive derives the stride and
 * bytes per primitive that BeginBlock needs to grant space. Each buffer index has its own
 * SWriteState: BeginBlock opens a block at nextWrite, EndBlock pads it and moves nextWrite past
 * it, and the getters report that block for drawing. CurrentIndex picks the state from the
 * engine's buffer index.
 */
#include "engine/geometry/PrimitiveBuffer.h"

#include "engine/device/Engine.h"

#include <algorithm>
#include <cstring>

namespace Engine
{
namespace
{
// GetWriteState returns this empty state for an out-of-range index, so callers always get a
// reference whose block is null.
const CPrimitiveBuffer::SWriteState kNoWriteState;
} // namespace

CPrimitiveBuffer::~CPrimitiveBuffer()
{
    CPrimitiveBuffer::Unload();
}

void CPrimitiveBuffer::Unload()
{
    // Puts format and primitive back to their member defaults so the derived sizes match an empty
    // buffer.
    SetPrimitive(0, 0x80);
    for (SWriteState& state : m_write)
        state = SWriteState();
    IBuffer::Unload();
}

void CPrimitiveBuffer::SetPrimitive(uint32_t format, uint32_t primitive)
{
    m_format = format;
    m_primitive = primitive;
    // Example: a stride of 24 and 3 vertices per primitive give 72 bytes per primitive.
    m_verticesPerPrimitive = ::Engine::GetVerticesPerPrimitive(primitive);
    m_stride = GetVertexLayout(format).stride;
    m_bytesPerPrimitive = m_stride * m_verticesPerPrimitive;
}

bool CPrimitiveBuffer::Create(uint32_t format, uint32_t primitive, uint32_t capacity, bool dynamic)
{
    // Earlier data and write states are dropped first, so a failed Allocate leaves the buffer
    // unloaded.
    Unload();
    m_dynamic = dynamic;
    if (!Allocate(capacity)) return false;
    SetPrimitive(format, primitive);
    return true;
}

bool CPrimitiveBuffer::ParseBody()
{
    uint32_t format = 0, primitive = 0, dataSize = 0;
    if (!m_stream.ReadValue(format) || !m_stream.ReadValue(primitive) || !m_stream.ReadValue(dataSize))
        return false;
    // The data must fit in what is left of the body.
    if (dataSize > m_stream.GetRemaining()) return false;
    const uint8_t* data = m_stream.GetCurrent();
    uint32_t stride = GetVertexLayout(format).stride;
    // Every block must be one of this primitive and lie inside the data.
    uint32_t firstBlockVertices = 0;
    // Each block is its header plus vertices times stride, rounded up to 32. Example: stride 24
    // and 6 vertices give 4 + 144 = 148, so 160 bytes.
    for (uint64_t offset = 0; offset < dataSize;)
    {
        if (dataSize - offset < kHeaderSize) return false;
        const uint8_t* block = data + offset;
        // Byte 1 can only hold codes up to 0xFF, so larger primitive codes are rejected.
        if (block[0] != 0 || block[1] != uint8_t(primitive) || primitive > 0xFF) return false;
        uint32_t vertices = uint32_t(block[2]) | uint32_t(block[3]) << 8;
        uint64_t size = (kHeaderSize + uint64_t(vertices) * stride + 31u) & ~uint64_t(31);
        if (size > dataSize - offset) return false;
        // Only the first block's count is kept, because a loaded buffer's current block is its
        // first block.
        if (offset == 0) firstBlockVertices = vertices;
        offset += size;
    }
    UseBodyData(data, dataSize);
    SetPrimitive(format, primitive);
    for (int32_t i = 0; i < kBufferIndexCount; ++i)
    {
        SWriteState& state = m_write[i];
        state = SWriteState();
        // New blocks are appended after the loaded data. Empty data leaves no current block.
        state.nextWrite = dataSize;
        if (dataSize == 0) continue;
        state.block = GetData(i);
        state.blockSize = RoundSizeTo32(kHeaderSize + firstBlockVertices * stride);
        state.vertexCount = firstBlockVertices;
    }
    return true;
}

void CPrimitiveBuffer::ResetWriteState(int32_t bufferIndex)
{
    if (bufferIndex >= 0 && bufferIndex < kBufferIndexCount) m_write[bufferIndex] = SWriteState();
}

int32_t CPrimitiveBuffer::CurrentIndex() const
{
    int32_t index = m_engine ? m_engine->GetBufferIndex() : 0;
    return index >= 0 && index < kBufferIndexCount ? index : 0;
}

uint32_t CPrimitiveBuffer::BeginBlock(uint32_t count, uint32_t granularity, uint8_t** vertices)
{
    if (vertices) *vertices = nullptr;
    int32_t index = CurrentIndex();
    SWriteState& state = m_write[index];
    // The old block is cleared first, so a call that grants nothing leaves EndBlock and the
    // getters with no open block.
    state.block = nullptr;
    state.blockSize = 0;
    state.vertexCount = 0;
    uint8_t* data = GetData(index);
    // Strips, fans and unknown primitives have no fixed vertex count per
    // primitive: nothing can be granted in primitives.
    if (!data || m_verticesPerPrimitive == 0 || m_bytesPerPrimitive == 0) return 0;
    // Treating 0 as 1 keeps the granule division below from dividing by zero.
    if (granularity == 0) granularity = 1;

    // The block's vertex count is a u16.
    count = std::min(count, 65536u / m_verticesPerPrimitive);
    // Free space is counted from this index's own write offset.
    uint64_t freeSpace = GetDataSize() - state.nextWrite;
    if (freeSpace < uint64_t(granularity) * m_bytesPerPrimitive)
    {
        // GL may still read earlier blocks: wait for it before overwriting.
        if (m_engine) m_engine->Finish();
        // Clearing the state sets nextWrite to 0, so writing starts again at the start of the
        // data.
        ResetWriteState(index);
        freeSpace = GetDataSize();
        ++m_wrapCount;
    }
    uint64_t needed = (uint64_t(count) * m_bytesPerPrimitive + kHeaderSize + 31u) & ~uint64_t(31);
    if (needed > freeSpace)
    {
        // Trims count to whole granules. Example: 200 bytes free, 72 bytes per primitive and
        // granularity 2 give (200 − 4) / 72 = 2 primitives and needed = 148, rounded to 160.
        uint64_t fits = freeSpace >= kHeaderSize ? (freeSpace - kHeaderSize) / m_bytesPerPrimitive : 0;
        count = uint32_t(std::min<uint64_t>(count, fits / granularity * granularity));
        needed = (uint64_t(count) * m_bytesPerPrimitive + kHeaderSize + 31u) & ~uint64_t(31);
    }
    // Granting no primitives opens no block and leaves *vertices null.
    if (count == 0) return 0;

    uint8_t* block = data + state.nextWrite;
    uint32_t vertexCount = count * m_verticesPerPrimitive;
    block[0] = 0;
    block[1] = uint8_t(m_primitive);
    // 65536 vertices (16384 quads) wrap to 0 in the u16; the write state
    // keeps the true count for drawing.
    block[2] = uint8_t(vertexCount);
    block[3] = uint8_t(vertexCount >> 8);
    state.block = block;
    state.blockOffset = state.nextWrite;
    state.blockSize = uint32_t(needed);
    state.vertexCount = vertexCount;
    if (vertices) *vertices = block + kHeaderSize;
    return count;
}

void CPrimitiveBuffer::EndBlock()
{
    SWriteState& state = m_write[CurrentIndex()];
    // After EndBlock, nextWrite has moved past blockOffset, so a second EndBlock on the same block
    // does nothing.
    if (!state.block || state.blockOffset != state.nextWrite) return; // no open block
    uint32_t used = kHeaderSize + state.vertexCount * m_stride;
    // Zeroes the bytes between the last vertex and the 32-byte block end.
    std::memset(state.block + used, 0, state.blockSize - used);
    state.nextWrite = state.blockOffset + state.blockSize;
}

void CPrimitiveBuffer::DrawBlock()
{
    // The engine draws using this buffer's current block state.
    if (m_engine) m_engine->DrawPrimitiveBuffer(this);
}

const CPrimitiveBuffer::SWriteState& CPrimitiveBuffer::GetWriteState(int32_t bufferIndex) const
{
    return bufferIndex >= 0 && bufferIndex < kBufferIndexCount ? m_write[bufferIndex] : kNoWriteState;
}

const uint8_t* CPrimitiveBuffer::GetBlockVertices(int32_t bufferIndex) const
{
    const SWriteState& state = GetWriteState(bufferIndex);
    return state.block ? state.block + kHeaderSize : nullptr;
}

uint32_t CPrimitiveBuffer::GetBlockVertexCount(int32_t bufferIndex) const
{
    const SWriteState& state = GetWriteState(bufferIndex);
    return state.block ? state.vertexCount : 0;
}

bool CPrimitiveBuffer::GetPrimitiveBlock(int32_t bufferIndex, SPrimitiveBlock& out) const
{
    // Always returns true. When there is no block, the vertices are null and the count is 0.
    out = SPrimitiveBlock{GetBlockVertices(bufferIndex), GetBlockVertexCount(bufferIndex), m_format, m_primitive};
    return true;
}
} // namespace Engine
