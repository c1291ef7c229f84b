#pragma once
// Engine::ILightManagerExtension: the light manager's work on things above
// the scene. Dynamic shadow projectors draw renderables (the render queue's
// interface) and lightmaps are handed to model instances; neither is visible
// from engine/scene, so the engine's owner plugs an implementation from
// engine/postprocess into the light manager before its Init. The light
// manager owns it and forwards its own calls; without one those calls answer
// "nothing there" (false, -1, no projectors).

#include <cstdint>

namespace Engine
{
class IRenderable;

class ILightManagerExtension
{
  public:
    virtual ~ILightManagerExtension() = default;

    // Projectors and the expand program; false makes the light manager's Init fail.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;

    virtual void ResetProjectors() = 0;
    virtual void ProjectShadowCaster(IRenderable* caster) = 0;

    virtual bool BeginLightmaps() = 0;
    virtual int32_t ProcessLightmaps(uint32_t firstItem, uint32_t itemCount, const char* levelName) = 0;
    virtual void EndLightmaps() = 0;
    virtual void ReleaseAllLightmaps() = 0;
    virtual void NextDebugLightmap() = 0;
    // The lightmap debug view (the light manager decides when).
    virtual void DrawLightmapDebug() = 0;
};
} // namespace Engine
