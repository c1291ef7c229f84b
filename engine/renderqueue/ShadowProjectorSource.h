#pragma once
// Engine::IShadowProjectorSource: where the render queue gets its dynamic
// shadow projectors. Each frame the queue's Prepare resets the projectors and
// hands every shadow caster over, in submission order; the projected-shadow
// pass then multiplies the texture of every active projector onto the opaque
// layers.
//
// The light manager owns the projectors; it becomes the queue's source
// through CRenderQueue::SetShadowProjectorSource. Without a source the queue
// has no projectors and draws no projected shadows.

#include <cstdint>

namespace Engine
{
class CCamera;
class IRenderable;

// One active projector as the shadow pass reads it.
struct SShadowProjectorView
{
    // Looks along its +Z axis at the caster; its view-projection and frustum
    // place the shadow, its culling bounds limit the receivers.
    CCamera* camera = nullptr;
    // Texture handle of the rendered silhouette (white where no shadow).
    int32_t texture = -1;
};

class IShadowProjectorSource
{
  public:
    virtual ~IShadowProjectorSource() = default;
    // No projector is active afterwards.
    virtual void ResetProjectors() = 0;
    // Gives the next free projector the caster (ignored when none is free).
    virtual void ProjectShadowCaster(IRenderable* caster) = 0;
    virtual uint32_t GetActiveProjectorCount() const = 0;
    // False when index is not an active projector.
    virtual bool GetActiveProjector(uint32_t index, SShadowProjectorView& out) const = 0;
};
} // namespace Engine
