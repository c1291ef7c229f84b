#pragma once
// GLSL shader sources as managed resources: Engine::CVertexShader (`.vs`,
// resource type 15) and Engine::CPixelShader (`.fs`, type 16). A shader is
// loaded once by name and shared by handle; loading compiles it, printing
// the compiler's log to standard output when there is one. A shader that does
// not compile is not loaded. The source is untrusted text handed to the GL
// compiler with its exact length; nothing else reads it.

#include "engine/device/EngineResourceManager.h"

#include <cstdint>
#include <string_view>

namespace Engine
{
class CShader : public IManagedEngineResource
{
  public:
    CShader(CEngine* engine, IResourceManager* manager, int32_t handle, uint32_t glKind, int type);
    ~CShader() override;

    int GetType() const override { return m_type; }
    bool Load(std::string_view name) override;
    // Shaders are never read through the resource-file path.
    bool ParseBody() override { return true; }
    void Unload() override;

    uint32_t GetShaderObject() const { return m_shader; }
    bool IsCompiled() const { return m_compiled; }

  private:
    uint32_t m_glKind;
    int m_type;
    uint32_t m_shader = 0; // 0 when none
    bool m_compiled = false;
};

class CVertexShader : public CShader
{
  public:
    CVertexShader(CEngine* engine, IResourceManager* manager, int32_t handle);
};

class CPixelShader : public CShader
{
  public:
    CPixelShader(CEngine* engine, IResourceManager* manager, int32_t handle);
};
} // namespace Engine
