#pragma once
// Engine::IManagerOwner: what the device asks of the layer above it. The
// engine's managers (textures, shaders, fonts, models, animation, material
// types, lights, effects, the render queue, 2D and debug drawing) live in
// folders above the device; the owner at the top of the engine creates,
// drives and destroys them, and builds the shared objects the device's
// factory calls name (shader programs, geometry buffers), so the device
// includes none of them.
//
// Contract:
// - CreateManagers runs inside CEngine::Init once the device is up, creates
//   the managers in their order and fills the engine's manager table; false
//   leaves Init to tear everything down. DestroyManagers empties the table
//   and frees them in reverse order; it may run after a failed create.
// - The frame calls (Update, EndFrame, Resize, ApplyQuality, DrawStats) are
//   made by the device at the matching point of its own frame.
// - The factories build for the given engine (initialised or not: an engine
//   that is never initialised still parses buffers) and return an object
//   holding the caller's reference, or null.

#include <cstdint>

class IFile;

namespace Engine
{
class CEngine;
struct SEngineConfig;
struct SQualityRow;
class CShaderProgram;
class CVertexBuffer;
class CInterleavedVertexBuffer;
class CIndexBuffer;
class CPrimitiveBuffer;

class IManagerOwner
{
  public:
    virtual ~IManagerOwner() = default;

    virtual bool CreateManagers(CEngine* engine, const SEngineConfig& config) = 0;
    virtual void DestroyManagers(CEngine* engine) = 0;

    virtual void Update(float dt) = 0;
    // Per-frame contents of the managers go back to empty for the buffer index.
    virtual void EndFrame(int32_t bufferIndex) = 0;
    // False when what depends on the screen size could not be rebuilt.
    virtual bool Resize(uint32_t width, uint32_t height) = 0;
    virtual void ApplyQuality(const SQualityRow& row) = 0;
    virtual void DrawStats(bool showFPS, float fps) = 0;
    // This frame's copy of the back buffer (-1 when nothing can take one).
    virtual int32_t GetScreenCopy() { return -1; }

    virtual CShaderProgram* CreateShaderProgram(CEngine* engine, const char* vertexShader,
                                                const char* pixelShader) = 0;
    // A dynamic buffer goes on the engine's dynamic list (AddDynamicBuffer).
    virtual CVertexBuffer* CreateVertexBuffer(CEngine* engine, uint32_t format, uint32_t vertexCount,
                                              bool dynamic) = 0;
    virtual CInterleavedVertexBuffer* CreateInterleavedVertexBuffer(CEngine* engine, uint32_t format,
                                                                    uint32_t vertexCount, bool dynamic) = 0;
    virtual CIndexBuffer* CreateIndexBuffer(CEngine* engine, uint32_t indexFormat, uint32_t primitive,
                                            uint32_t indexCount, bool dynamic) = 0;
    virtual CPrimitiveBuffer* CreatePrimitiveBuffer(CEngine* engine, uint32_t format, uint32_t primitive,
                                                    uint32_t capacity, bool dynamic) = 0;
    virtual CVertexBuffer* LoadVertexBuffer(CEngine* engine, IFile* file) = 0;
    virtual CIndexBuffer* LoadIndexBuffer(CEngine* engine, IFile* file) = 0;
    virtual CPrimitiveBuffer* LoadPrimitiveBuffer(CEngine* engine, IFile* file) = 0;
};
} // namespace Engine
