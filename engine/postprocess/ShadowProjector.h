#pragma once
// Engine::CShadowProjector: one dynamic shadow. It renders its caster's
// silhouette, seen along the shadow direction through an orthographic
// camera framing the caster's world sphere, into a small render target that
// starts white; the render queue's projected-shadow pass then multiplies the
// texture onto the receivers through the same camera.
//
// Contract:
// - Init (index) creates the "DynamicShadow<index>" target (with render
//   targets only) and the camera; Shutdown releases them and the caster.
// - SetCaster holds a reference until replaced or Shutdown.
// - RenderCaster leaves the device's clear colour, constant colour and
//   current camera as it found them. It returns false, drawing nothing, when
//   there is nothing to draw: no caster, no target, or a caster whose world
//   sphere is empty (zero or invalid radius) and so cannot be framed.

#include "core/math/Vector.h"
#include "core/refcount/RefPtr.h"
#include "engine/device/EngineManaged.h"
#include "engine/renderqueue/Renderable.h"
#include "engine/scene/Camera.h"

#include <cstdint>

namespace Engine
{
class CShadowProjector : public IEngineManaged
{
  public:
    static constexpr uint32_t kTextureSize = 256;
    // Receivers up to this far beyond the caster's centre get its shadow.
    static constexpr float kShadowReach = 5.0f;

    explicit CShadowProjector(CEngine* engine);
    ~CShadowProjector() override;
    CShadowProjector(const CShadowProjector&) = delete;
    CShadowProjector& operator=(const CShadowProjector&) = delete;

    bool Init(uint32_t index);
    void Shutdown();
    void SetCaster(IRenderable* caster);
    bool RenderCaster(SVector3 direction);

    bool IsOk() const { return m_ok; }
    uint32_t GetIndex() const { return m_index; }
    IRenderable* GetCaster() const { return m_caster.Get(); }
    int32_t GetTexture() const { return m_texture; }
    CCamera* GetCamera() const { return m_camera.Get(); }

  private:
    bool m_ok = false;
    uint32_t m_index = 0;
    TRefPtr<IRenderable> m_caster;
    int32_t m_texture = -1;
    TRefPtr<CCamera> m_camera;
};
} // namespace Engine
