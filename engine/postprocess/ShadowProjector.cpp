/*
 * Owns one dynamic shadow: a render target, a camera and a reference to the caster. Init must
 * succeed before RenderCaster can draw. RenderCaster draws the caster with a silhouette material
 * type in a constant colour taken from the light manager, then moves the camera's near and far
 * planes onto the receivers' range. The projected-shadow pass reads the result through GetTexture
 * and GetCamera.
 */
#include "engine/postprocess/ShadowProjector.h"

#include "engine/device/Engine.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/scene/LightManager.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TextureManager.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace Engine
{
namespace
{
constexpr uint32_t kTargetFormat = 6;
constexpr uint32_t kSilhouetteType = 14, kSilhouetteMaterialFlags = 0x01;
} // namespace

CShadowProjector::CShadowProjector(CEngine* engine) : IEngineManaged(engine) {}

CShadowProjector::~CShadowProjector()
{
    Shutdown();
}

bool CShadowProjector::Init(uint32_t index)
{
    // Starting from Shutdown means a second Init releases the previous target and camera first.
    Shutdown();
    m_ok = true;
    m_index = index;
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    // Without render targets Init still succeeds with texture -1, and RenderCaster then returns
    // false.
    if (m_engine && m_engine->HasRenderTargets())
    {
        char name[32];
        std::snprintf(name, sizeof(name), "%s%d", "DynamicShadow", int(index));
        m_texture = textures ? textures->CreateRenderTarget(name, kTextureSize, kTextureSize, kTargetFormat, 0) : -1;
        m_ok = m_texture != -1;
    }
    if (m_ok)
    {
        if (m_texture != -1) textures->SetTextureWrap(m_texture, TEXTURE_WRAP_CLAMP);
        // With nothrow, a failed allocation gives a null camera and Init returns false instead of
        // throwing.
        m_camera = TRefPtr<CCamera>::Adopt(new (std::nothrow) CCamera(m_engine));
        m_ok = m_camera != nullptr;
    }
    return m_ok;
}

void CShadowProjector::Shutdown()
{
    m_camera = nullptr;
    if (m_texture != -1 && m_engine && m_engine->GetTextureManager())
        m_engine->GetTextureManager()->Release(m_texture);
    m_texture = -1;
    m_caster = nullptr;
    m_ok = false;
}

void CShadowProjector::SetCaster(IRenderable* caster)
{
    m_caster = TRefPtr<IRenderable>::Acquire(caster);
}

bool CShadowProjector::RenderCaster(SVector3 direction)
{
    if (!m_caster || !m_camera || m_texture == -1 || !m_engine || !m_engine->HasRenderTargets()) return false;
    CMaterialTypesManager* types = m_engine->GetMaterialTypesManager();
    const SSphere sphere = m_caster->GetWorldSphere();
    const float r = sphere.radius;
    // An empty sphere puts the eye on the centre: no view can be built.
    if (!types || !(r > 0) || !std::isfinite(r)) return false;
    CEngine& engine = *m_engine;

    const SColor savedConstant = engine.GetConstantColor(), savedClear = engine.GetClearColor();
    CCamera* previous = CCamera::GetCurrent();
    // White fills every texel the silhouette does not cover.
    engine.SetClearColor(MakeColor(1, 1, 1, 1));
    if (!engine.PushRenderTarget(m_texture, true))
    {
        engine.SetClearColor(savedClear);
        return false;
    }
    // With a unit direction, the eye sits two radii back: centre (0,0,0), direction (0,0,1) and r
    // 1.5 give (0,0,-3), so later near = 3 and far = 8.
    const SVector3 eye = sphere.center - direction * (2 * r);
    m_camera->SetProjectionMode(CCamera::ORTHOGRAPHIC);
    m_camera->FrameSphere(sphere, eye, CCamera::FRAME_NEAR | CCamera::FRAME_FAR);
    m_camera->Activate();

    types->ApplyMaterialType(kSilhouetteType, kSilhouetteMaterialFlags, 0, 1, 0);
    CLightManager* lights = engine.GetLightManager();
    SColor shadow = lights ? lights->GetShadowColor() : MakeColor(0, 0, 0, 1);
    const float factor = lights ? lights->GetStaticLightingFactor() : 0.0f;
    // Every channel, alpha included, is scaled by the static lighting factor; without a light
    // manager the factor 0 gives (0,0,0,0).
    engine.SetConstantColor(MakeColor(shadow.r * factor, shadow.g * factor, shadow.b * factor, shadow.a * factor));
    m_caster->DrawAllGeometry();
    types->RestoreMaterialType();
    engine.PopRenderTarget();

    engine.SetClearColor(savedClear);
    engine.SetConstantColor(savedConstant);
    // The previous camera is reactivated only when there was one; otherwise the projector's camera
    // stays current.
    if (previous) previous->Activate();

    // The receivers' range: from the caster's centre to kShadowReach beyond it.
    const float distance = Length(sphere.center - eye);
    // The planes are set after drawing, so the silhouette uses the planes FrameSphere chose.
    m_camera->SetNear(distance);
    m_camera->SetFar(distance + kShadowReach);
    return true;
}
} // namespace Engine
