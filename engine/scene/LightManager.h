#pragma once
// Engine::CLightManager: creates and lists the scene's lights and picks, for
// every render element, the (at most eight) lights that matter most to it.
//
// Contract:
// - Lights are picked in list order among the enabled ones, scored by
//   GetInfluence, sorted highest first and taken while the slot cost stays
//   below eight; each picked light gets a bound reference, which the element's
//   owner gives back. Picking allocates nothing (a reused scratch list).
// - The combined directional colour is cached until a light is created,
//   removed or changed.
// - Dynamic shadow projectors and lightmaps are done by the extension the
//   engine plugs in (LightManagerExtension.h); the calls below forward to it.
//
// Lightmaps while a level loads (one loading step, spread over frames):
//   first call:  SetStaticLightingFactor (kLightmapLightingFactor);
//                BeginLightmaps ();
//   every call:  n = ProcessLightmaps (progress, kLightmapItemsPerCall, levelName);
//                progress += n (only when n > 0);
//                when n is 0 or -1: EndLightmaps () and the step is done.
// A level without a shadow-casting directional light, or whose lightmap
// file is missing, gets -1 and loads on without (those instances have none).
// Loaded lightmaps live until the next BeginLightmaps or Shutdown.

#include "engine/device/EngineManaged.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManagerExtension.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Engine
{
class IDbgDraw;

// What light selection needs of a render element.
struct SLightRequest
{
    bool unlit = false;
    bool hasSpecular = false;
    SSphere sphere; // the mesh's world sphere
};

constexpr uint32_t kMaxElementLights = 8;

class CLightManager : public IEngineManaged
{
  public:
    // The level loader's lightmap step (see above).
    static constexpr float kLightmapLightingFactor = 0.15f;
    static constexpr uint32_t kLightmapItemsPerCall = 10;

    explicit CLightManager(CEngine* engine);
    ~CLightManager() override;

    bool Init(bool compressLightmaps);
    void Shutdown();
    void Update(float dt);

    CDirectionalLight* CreateDirectionalLight();
    CPointLight* CreatePointLight();
    CSpecularLight* CreateSpecularLight();

    // Fills lights[0 .. count - 1]; returns count (0 for an unlit mesh).
    uint32_t SelectLights(const SLightRequest& request, ILight* (&lights)[kMaxElementLights]);

    SColor GetDirectionalColor();
    void SetShadowColor(const SColor& color) { m_shadowColor = color; }
    const SColor& GetShadowColor() const { return m_shadowColor; }
    void SetStaticLightingFactor(float value) { m_staticLightingFactor = value; }
    float GetStaticLightingFactor() const { return m_staticLightingFactor; }
    void SetPrintLights(bool on) { m_printLights = on; }
    bool GetPrintLights() const { return m_printLights; }
    void SetShowLightmaps(bool on) { m_showLightmaps = on; }
    bool GetShowLightmaps() const { return m_showLightmaps; }
    bool GetCompressLightmaps() const { return m_compressLightmaps; }
    bool IsInitialised() const { return m_initialised; }

    // Plugged in by the engine's owner before Init; owned from then on.
    void SetExtension(std::unique_ptr<ILightManagerExtension> extension);
    ILightManagerExtension* GetExtension() const { return m_extension.get(); }

    // Dynamic shadows: the render queue's Prepare resets the projectors and
    // hands over the frame's casters (at most four get a projector).
    void ResetProjectors();
    void ProjectShadowCaster(IRenderable* caster);

    bool BeginLightmaps();
    // Number of items processed (0 when none are left), or -1.
    int32_t ProcessLightmaps(uint32_t firstItem, uint32_t itemCount, const char* levelName);
    void EndLightmaps();
    void ReleaseAllLightmaps();
    // Lightmaps are made offline: nothing to write at run time.
    void SaveLightmaps() {}
    void NextDebugLightmap();
    // Prints the light list through the debug draw when printing is on.
    void PrintLights();

    const std::vector<ILight*>& GetLights() const { return m_lights; }
    // Called by lights.
    void RemoveLight(ILight* light);
    void InvalidateDirectionalColor()
    {
        m_directionalValid = false;
        ++m_revision;
    }
    // Changes whenever a light is created, removed or recoloured: a choice
    // of lights made at one revision may be reused while it stays the same.
    uint32_t GetRevision() const { return m_revision; }
    // Whether the list holds a specular light (only then does a part's
    // specular switch change its choice).
    bool HasSpecularLights() const { return m_specularCount > 0; }
    IDbgDraw* GetDebugDraw() const { return m_debugDraw; }
    void SetDebugDraw(IDbgDraw* draw) { m_debugDraw = draw; }

  private:
    template <class T> T* Add(T* light);

    std::vector<ILight*> m_lights;
    std::vector<std::pair<ILight*, float>> m_scratch;
    bool m_printLights = false, m_showLightmaps = false;
    SColor m_shadowColor = MakeColor(0, 0, 0, 1);
    float m_staticLightingFactor = 0;
    SColor m_directionalColor;
    bool m_directionalValid = false;
    uint32_t m_revision = 0;
    uint32_t m_specularCount = 0;
    bool m_compressLightmaps = true;
    IDbgDraw* m_debugDraw = nullptr;
    bool m_initialised = false;
    std::unique_ptr<ILightManagerExtension> m_extension;
};
} // namespace Engine
