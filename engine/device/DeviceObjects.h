#pragma once
// What the device needs of the objects it binds and draws. Textures, shader
// programs and geometry buffers live in folders above the device; they hand
// it their GL names and client-array pointers through these interfaces, so
// the device never includes them.
//
// Contract:
// - A binding holds a reference: the device calls AcquireRef when it binds an
//   object and ReleaseRef when it lets go (which may free it).
// - Pointers handed out stay valid while the object is bound and unchanged.

#include <cstdint>

namespace Engine
{
// Where one vertex attribute lies in a buffer's data.
struct SVertexArray
{
    const uint8_t* data = nullptr;
    int32_t stride = 0;
    uint32_t vertexCount = 0;
};

// Indices ready for glDrawElements.
struct SIndexArray
{
    const uint8_t* indices = nullptr;
    uint32_t count = 0;
    uint32_t indexFormat = 0; // 1: 16-bit, otherwise 8-bit
    uint32_t primitive = 0;
};

// The vertices written into a primitive buffer's current block.
struct SPrimitiveBlock
{
    const uint8_t* vertices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t format = 0;
    uint32_t primitive = 0;
};

class IDeviceBuffer
{
  public:
    virtual void AcquireRef() = 0;
    virtual void ReleaseRef() = 0;
    // False when the buffer holds no vertices or lacks the attribute.
    virtual bool GetVertexArray(uint32_t flag, int32_t bufferIndex, SVertexArray& out) const = 0;
    // Vertices of a vertex buffer, 0 for the other kinds.
    virtual uint32_t GetVertexArrayCount() const = 0;
    // False for buffers that are not index buffers or hold none.
    virtual bool GetIndexArray(int32_t bufferIndex, SIndexArray& out) const = 0;
    // False for buffers that are not primitive buffers.
    virtual bool GetPrimitiveBlock(int32_t bufferIndex, SPrimitiveBlock& out) const = 0;
    // Forgets what was written for a buffer index (dynamic buffers, at frame end).
    virtual void ResetWriteState(int32_t bufferIndex) = 0;

  protected:
    ~IDeviceBuffer() = default;
};

class IDeviceProgram
{
  public:
    virtual void AcquireRef() = 0;
    virtual void ReleaseRef() = 0;
    // The linked GL program, 0 when none.
    virtual uint32_t GetProgramObject() const = 0;

  protected:
    ~IDeviceProgram() = default;
};

// What a texture handle names on the GL side.
struct STextureBinding
{
    uint32_t glTexture = 0;
    uint32_t secondImage = 0; // 0 when the texture has none
    uint32_t framebuffer = 0; // 0 unless it is a render target
    uint32_t width = 0, height = 0;
};

// Textures are shared by handle; the texture manager answers for them.
class ITextureBindings
{
  public:
    // False for a handle that names no texture.
    virtual bool DescribeTexture(int32_t handle, STextureBinding& out) const = 0;
    virtual void AcquireTexture(int32_t handle) = 0;
    virtual void ReleaseTexture(int32_t handle) = 0;
    // The texture's image now holds what was copied into it.
    virtual void MarkTextureContentsValid(int32_t handle) = 0;

  protected:
    ~ITextureBindings() = default;
};
} // namespace Engine
