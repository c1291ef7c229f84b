#pragma once
// Engine::IBuffer: the common part of the four geometry buffers. Geometry
// stays in CPU memory and goes to GL through client arrays at draw time.
//
// A buffer's data is either its own allocation (created through the engine;
// a dynamic buffer allocates it twice, one copy per buffer index, a static
// one once with both indices naming the same copy) or a range of the record
// body it was loaded from, used in place. Sizes of own allocations are
// rounded up to 32 bytes and start zeroed.

#include "engine/device/DeviceObjects.h"
#include "engine/geometry/EngineResource.h"

#include <cstdint>

class IAllocator;

namespace Engine
{
class IBuffer : public IEngineResource, public IDeviceBuffer
{
  public:
    static constexpr int kBufferIndexCount = 2;

    explicit IBuffer(CEngine* engine) : IEngineResource(engine) {}
    ~IBuffer() override;

    // Frees an own allocation and forgets the data, then the body.
    void Unload() override;
    // Bytes that precede the elements inside the data (the index buffer's and
    // primitive blocks' 4-byte header; 0 for vertex buffers).
    virtual uint32_t GetHeaderSize() const = 0;
    // Forgets what was written for a buffer index (primitive buffers only).
    void ResetWriteState(int32_t bufferIndex) override;
    // The device's view: each kind overrides what it holds.
    void AcquireRef() override { AddRef(); }
    void ReleaseRef() override { Release(); }
    bool GetVertexArray(uint32_t, int32_t, SVertexArray&) const override { return false; }
    uint32_t GetVertexArrayCount() const override { return 0; }
    bool GetIndexArray(int32_t, SIndexArray&) const override { return false; }
    bool GetPrimitiveBlock(int32_t, SPrimitiveBlock&) const override { return false; }
    // Allocates size bytes (rounded up to 32; twice when dynamic), zeroed.
    virtual bool Allocate(uint32_t size);

    // The data of a buffer index (null for an index out of range).
    uint8_t* GetData(int32_t bufferIndex) const
    {
        return bufferIndex >= 0 && bufferIndex < kBufferIndexCount ? m_indexData[bufferIndex] : nullptr;
    }
    uint32_t GetDataSize() const { return m_dataSize; }
    bool IsDynamic() const { return m_dynamic; }

  protected:
    // Both buffer indices name data inside the loaded body.
    void UseBodyData(const uint8_t* data, uint32_t size);
    void FreeData();

    bool m_dynamic = false;

  private:
    uint8_t* m_data = nullptr; // own allocation (both copies) or body range
    uint32_t m_dataSize = 0;   // size of one copy
    uint8_t* m_indexData[kBufferIndexCount] = {};
    IAllocator* m_allocator = nullptr; // set while m_data is an own allocation
};

uint32_t RoundSizeTo32(uint32_t size);
// Byte size of one vertex-format attribute flag (0 when it is not exactly one).
uint32_t GetAttributeSize(uint32_t flag);
// Number of attribute flags in a format.
uint32_t CountAttributes(uint32_t format);
// Vertices that make up one primitive: quads 4, triangles 3, lines 2, points 1,
// strips, fans and unknown codes 0.
uint32_t GetVerticesPerPrimitive(uint32_t primitive);

// The attribute flags of a vertex format in packing order.
constexpr uint32_t kAttributeFlags[] = {0x002, 0x004, 0x008, 0x010, 0x020, 0x100, 0x200, 0x400, 0x800};
} // namespace Engine
