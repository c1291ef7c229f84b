#pragma once
// Engine::CShaderProgram: one vertex and one pixel shader (either may be
// missing) linked into a GL program. Programs are not managed by name: the
// code that needs one creates it (CEngine::CreateShaderProgram) and shares it
// by reference count; the program holds one reference on each shader handle.
// A linked program has its samplers tex0 .. tex7 set to units 0 .. 7 once.

#include "core/refcount/RefCounted.h"
#include "engine/device/DeviceObjects.h"
#include "engine/device/EngineManaged.h"

#include <cstdint>

namespace Engine
{
class CShaderProgram : public IRefCounted, public IEngineManaged, public IDeviceProgram
{
  public:
    explicit CShaderProgram(CEngine* engine) : IEngineManaged(engine) {}
    ~CShaderProgram() override;

    // Acquires the named shaders (null names are skipped) and links them.
    bool Create(const char* vertexShader, const char* pixelShader);
    void Destroy();

    bool IsLinked() const { return m_linked; }
    uint32_t GetProgramObject() const override { return m_program; }
    void AcquireRef() override { AddRef(); }
    void ReleaseRef() override { Release(); }
    int32_t GetVertexShader() const { return m_vertexShader; }
    int32_t GetPixelShader() const { return m_pixelShader; }

  private:
    bool Link();

    bool m_linked = false;
    int32_t m_vertexShader = -1;
    int32_t m_pixelShader = -1;
    uint32_t m_program = 0; // 0 when none
};
} // namespace Engine
