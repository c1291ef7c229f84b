#pragma once
// Engine::CShadowsAndLightmaps: the light manager's dynamic shadow
// projectors and its lightmaps (the light manager owns it; see
// engine/scene/LightManagerExtension.h). It is also the render queue's
// source of projectors.
//
// Projectors: four, made by Init; each frame the queue's Prepare resets them
// and hands over casters; the first four casters that have something to draw
// become the active projectors in order, later ones get no shadow.
//
// Lightmaps (driven by the level loader, see CLightManager):
// - BeginLightmaps collects every shadow-receiving model instance (holding a
//   reference) with its packing size, sorted largest first, and creates the
//   working textures; false without a directional light that casts shadows.
// - ProcessLightmaps places at most `count` items from `first` into 512 x 512
//   atlases (AtlasPacker.h). Whenever an atlas is full, and after the last
//   item, the atlas's texture "Textures/Lightmaps/Lightmap_<level>_<n>.tex"
//   is loaded and its items get their lightmap, offset measured from the
//   atlas's bottom. Returns the items processed (0 once all are done) or -1
//   (no working set, or a missing lightmap file: instances flushed earlier
//   keep theirs).
// - EndLightmaps drops the working set; loaded lightmaps stay until
//   ReleaseAllLightmaps (next BeginLightmaps, Shutdown).

#include "core/refcount/RefPtr.h"
#include "engine/device/EngineManaged.h"
#include "engine/postprocess/AtlasPacker.h"
#include "engine/postprocess/ShadowProjector.h"
#include "engine/renderqueue/ShadowProjectorSource.h"
#include "engine/scene/LightManagerExtension.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine
{
class CLightManager;
class CModelInstance;
class CShaderProgram;

class CShadowsAndLightmaps final : public IEngineManaged,
                                   public ILightManagerExtension,
                                   public IShadowProjectorSource
{
  public:
    static constexpr uint32_t kProjectorCount = 4;
    static constexpr uint32_t kWorkingTextureCount = 5;
    static constexpr uint32_t kAtlasSize = 512;

    struct SItem
    {
        TRefPtr<CModelInstance> instance;
        float size = 0;
        // In units of the atlas size.
        float u = 0, v = 0, width = 0, height = 0;
    };

    CShadowsAndLightmaps(CEngine* engine, CLightManager* lights);
    ~CShadowsAndLightmaps() override;

    // ILightManagerExtension
    bool Init() override;
    void Shutdown() override;
    void ResetProjectors() override;
    void ProjectShadowCaster(IRenderable* caster) override;
    bool BeginLightmaps() override;
    int32_t ProcessLightmaps(uint32_t firstItem, uint32_t itemCount, const char* levelName) override;
    void EndLightmaps() override;
    void ReleaseAllLightmaps() override;
    void NextDebugLightmap() override;
    void DrawLightmapDebug() override;

    // IShadowProjectorSource
    uint32_t GetActiveProjectorCount() const override { return m_activeCount; }
    bool GetActiveProjector(uint32_t index, SShadowProjectorView& out) const override;

    CShadowProjector* GetProjector(uint32_t index) const
    {
        return index < kProjectorCount ? m_projectors[index].get() : nullptr;
    }
    CShaderProgram* GetExpandProgram() const { return m_expandProgram.Get(); }
    int32_t GetWorkingTexture(uint32_t index) const
    {
        return index < kWorkingTextureCount ? m_workingTextures[index] : -1;
    }
    const std::vector<SItem>& GetItems() const { return m_items; }
    const std::vector<int32_t>& GetLightmaps() const { return m_lightmaps; }
    uint32_t GetDebugLightmapIndex() const { return m_debugIndex; }
    // The direction shadows fall along: the first shadow-casting directional
    // light's +Z axis, straight down without one.
    SVector3 GetShadowDirection() const;

  private:
    bool HasShadowLight() const;
    bool CreateWorkingSet();
    void CollectItems();
    bool PlaceItem(size_t index, const char* levelName);
    bool FlushAtlas(size_t end, const char* levelName);
    void ReleaseWorkingSet();

    CLightManager* m_lights;
    std::array<std::unique_ptr<CShadowProjector>, kProjectorCount> m_projectors;
    uint32_t m_activeCount = 0;
    TRefPtr<CShaderProgram> m_expandProgram;

    std::array<int32_t, kWorkingTextureCount> m_workingTextures;
    TRefPtr<CCamera> m_workingCamera;
    std::vector<SItem> m_items;
    CAtlasPacker m_packer;
    size_t m_atlasStart = 0;
    std::vector<int32_t> m_lightmaps;
    uint32_t m_debugIndex = 0;
};
} // namespace Engine
