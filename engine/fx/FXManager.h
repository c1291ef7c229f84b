#pragma once
// Engine::CFXManager: creates and owns the live electric rays, their shared
// default texture, Textures/ElectricRay.tex, and the dynamic primitive buffer
// (position, colour, set 0; quads; 128 KB) their strips are drawn through.

#include "engine/device/EngineManaged.h"
#include "engine/fx/ElectricRay.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CPrimitiveBuffer;

class CFXManager : public IEngineManaged
{
  public:
    static constexpr const char* kDefaultTexture = "Textures/ElectricRay.tex";
    static constexpr uint32_t kBufferFormat = 0x122;
    static constexpr uint32_t kBufferSize = 128 * 1024;

    explicit CFXManager(CEngine* engine) : IEngineManaged(engine) {}
    ~CFXManager() override { Shutdown(); }

    bool Init();
    void Shutdown();

    // textureName null: the manager's texture.
    CElectricRay* CreateRay(const char* textureName);
    void DestroyRay(CElectricRay* ray);
    int32_t GetTexture() const { return m_texture; }
    const std::vector<CElectricRay*>& GetRays() const { return m_rays; }
    std::vector<SFXVertex>& GetScratch() { return m_vertices; }
    CPrimitiveBuffer* GetPrimitiveBuffer() const { return m_buffer; }

  private:
    int32_t m_texture = -1;
    CPrimitiveBuffer* m_buffer = nullptr;
    std::vector<CElectricRay*> m_rays;
    std::vector<SFXVertex> m_vertices;
};
} // namespace Engine
