#pragma once
// Engine::CFXManager: creates and owns the live electric rays and their
// shared default texture, Textures/ElectricRay.tex.

#include "engine/device/EngineManaged.h"
#include "engine/scene/ElectricRay.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CFXManager : public IEngineManaged
{
  public:
    static constexpr const char* kDefaultTexture = "Textures/ElectricRay.tex";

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

  private:
    int32_t m_texture = -1;
    std::vector<CElectricRay*> m_rays;
    std::vector<SFXVertex> m_vertices;
};
} // namespace Engine
