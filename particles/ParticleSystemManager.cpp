/*
 * Owns the particle-system resources, the billboard and trail renderers, and two lists. m_live
 * holds every existing instance; each is added by CreateInstance and removes itself in its
 * destructor. m_effects holds fire-and-forget instances, each with one reference held by the
 * manager. Update advances every live instance and releases effects that have nothing left, while
 * Submit sends visible live instances to the render queue. Emitters call back through the
 * load-context and draw methods for renderers, textures, layers and render state, and the
 * engine-dependent ones do nothing without an engine.
 */
#include "particles/ParticleSystemManager.h"

#include "engine/device/Engine.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/LightManager.h"
#include "engine/textures/TextureManager.h"
#include "particles/ParticleRenderer.h"

#include <algorithm>
#include <new>

namespace Engine
{
namespace
{
// Set by a successful Init and cleared by Shutdown of the same manager.
CParticleSystemManager* g_current = nullptr;

// Material types: unlit vertex colour, unlit vertex colour times texture, and
// the two distortion types.
constexpr uint32_t kTypeVertexColor = 14;
constexpr uint32_t kTypeTextured = 15;
constexpr uint32_t kTypeDistortionOnly = 6;
constexpr uint32_t kTypeDistortionTextured = 7;
} // namespace

CParticleSystemManager::CParticleSystemManager(CEngine* engine) : CEngineResourceManager(engine) {}

CParticleSystemManager::~CParticleSystemManager()
{
    Shutdown();
}

CParticleSystemManager* CParticleSystemManager::GetCurrent()
{
    return g_current;
}

IEngineExtension* CParticleSystemManager::CreateForEngine(CEngine* engine)
{
    return new (std::nothrow) CParticleSystemManager(engine);
}

bool CParticleSystemManager::Init()
{
    // Calling Shutdown first makes Init repeatable, releasing the renderers and effects of an
    // earlier Init.
    Shutdown();
    CEngineResourceManager::Init();
    m_billboard = new (std::nothrow) CParticleBillboardRenderer(m_engine);
    m_trail = new (std::nothrow) CParticleTrailRenderer(m_engine);
    // Either renderer failing to allocate or initialise undoes everything and leaves the manager
    // not ready.
    if (!m_billboard || !m_trail || !m_billboard->Init() || !m_trail->Init())
    {
        Shutdown();
        return false;
    }
    m_ready = true;
    g_current = this;
    return true;
}

void CParticleSystemManager::Shutdown()
{
    ReleaseEffects();
    if (m_billboard) m_billboard->Release();
    if (m_trail) m_trail->Release();
    m_billboard = m_trail = nullptr;
    m_ready = false;
    if (g_current == this) g_current = nullptr;
}

void CParticleSystemManager::ReleaseEffects()
{
    // m_effects is emptied before any instance is released, so nothing being released can still be
    // reached through it.
    std::vector<SEffect> effects;
    effects.swap(m_effects);
    for (SEffect& effect : effects)
        effect.instance->Release();
}

CParticleSysInst* CParticleSystemManager::CreateInstance(std::string_view path)
{
    int32_t handle = Acquire(path);
    if (handle == -1) return nullptr;
    CParticleSysInst* instance = CreateInstance(handle);
    // Acquire took a reference only for this lookup; the instance took its own in its constructor,
    // so this one goes.
    CEngineResourceManager::Release(handle); // the instance holds its own
    return instance;
}

CParticleSysInst* CParticleSystemManager::CreateInstance(int32_t handle)
{
    if (!Get(handle)) return nullptr;
    auto* instance = new (std::nothrow) CParticleSysInst(m_engine, this, handle);
    if (!instance) return nullptr;
    // Listed before Init so that a failed Init's Release reaches the destructor's Unregister, and
    // the list keeps no dead pointer.
    m_live.push_back(instance);
    if (!instance->Init())
    {
        instance->Release();
        return nullptr;
    }
    return instance;
}

std::unique_ptr<CParticleSysPool> CParticleSystemManager::CreatePool(std::string_view path, uint32_t count)
{
    int32_t handle = Acquire(path);
    if (handle == -1) return nullptr;
    auto pool = std::make_unique<CParticleSysPool>();
    for (uint32_t i = 0; i < count; ++i)
        pool->Add(CreateInstance(handle));
    CEngineResourceManager::Release(handle);
    return pool;
}

void CParticleSystemManager::Unregister(CParticleSysInst* instance)
{
    auto it = std::find(m_live.begin(), m_live.end(), instance);
    if (it != m_live.end()) m_live.erase(it);
}

void CParticleSystemManager::SpawnEffect(std::string_view path, SVector3 position, SVector3 scale,
                                         const SQuat& rotation, const SQuat& emitterRotation, float life)
{
    int32_t handle = Acquire(path);
    if (handle == -1) return;
    SpawnEffect(handle, position, scale, rotation, emitterRotation, life);
    CEngineResourceManager::Release(handle);
}

void CParticleSystemManager::SpawnEffect(int32_t handle, SVector3 position, SVector3 scale,
                                         const SQuat& rotation, const SQuat& emitterRotation, float life)
{
    AddEffect(handle, position, scale, rotation, emitterRotation, life);
}

uint32_t CParticleSystemManager::AddEffect(int32_t handle, SVector3 position, SVector3 scale, const SQuat& rotation,
                                           const SQuat& emitterRotation, float life)
{
    CParticleSysInst* instance = CreateInstance(handle);
    if (!instance) return 0;
    instance->SetPosition(position);
    instance->SetScale(scale);
    instance->SetRotation(rotation);
    instance->SetEmitterRotation(emitterRotation);
    // A negative life leaves the system's own life unchanged.
    if (life >= 0) instance->SetLife(life);
    // Ids start at 1 and skip 0 on wrap, e.g. after 0xFFFFFFFF the next is 1, so 0 can mean no
    // effect.
    const uint32_t id = m_nextEffect++;
    if (m_nextEffect == 0) m_nextEffect = 1;
    m_effects.push_back({id, instance});
    return id;
}

uint32_t CParticleSystemManager::StartEffect(std::string_view path, SVector3 position, CEngineNode* attachTo,
                                             const char* bone)
{
    int32_t handle = Acquire(path);
    if (handle == -1) return 0;
    uint32_t id = AddEffect(handle, position, V3(1, 1, 1), SQuat(), SQuat(), -1);
    CEngineResourceManager::Release(handle);
    // Attaching happens only once AddEffect succeeded; GetEffect finds the instance just added by
    // its id.
    if (id != 0 && attachTo) attachTo->Attach(GetEffect(id), bone, 0);
    return id;
}

void CParticleSystemManager::StopEffect(uint32_t id)
{
    // Stale or zero ids find nothing and are ignored.
    if (CParticleSysInst* instance = GetEffect(id)) instance->SetState(EMITTER_STOPPED);
}

CParticleSysInst* CParticleSystemManager::GetEffect(uint32_t id) const
{
    for (const SEffect& effect : m_effects)
        if (effect.id == id) return effect.instance;
    return nullptr;
}

void CParticleSystemManager::Update(float dt)
{
    ++m_frame;
    for (size_t i = 0; i < m_live.size(); ++i)
        m_live[i]->Update(dt);
    // Effects with nothing left go; the vector keeps its storage.
    size_t kept = 0;
    // Compacts in place: with effects A (alive), B (done) and C (alive), B is released and the
    // list ends as A, C.
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        if (m_effects[i].instance->HasAnything())
            m_effects[kept++] = m_effects[i];
        else
            m_effects[i].instance->Release();
    }
    m_effects.resize(kept);
}

void CParticleSystemManager::Submit()
{
    for (CParticleSysInst* instance : m_live)
        instance->SubmitIfVisible();
}

void CParticleSystemManager::ReloadAll()
{
    for (size_t handle = 0; handle < GetSlotCount(); ++handle)
        if (CParticleSystem* system = Get(int32_t(handle)))
        {
            // Load ends with SetName(name), so the name is copied rather than viewed inside the
            // resource that Load rewrites.
            std::string name = system->GetName();
            // Instances point into the old tree: they are rebuilt right after.
            system->Load(name);
        }
    // Each instance releases its old tree and builds a new one against the reloaded definition.
    for (CParticleSysInst* instance : m_live)
        instance->Reinit();
}

IParticleRenderer* CParticleSystemManager::GetRenderer(int32_t kind)
{
    IParticleRenderer* renderer = kind == PARTICLE_RENDERER_BILLBOARD ? m_billboard
                                  : kind == PARTICLE_RENDERER_TRAIL   ? m_trail
                                                                      : nullptr;
    // The caller receives its own reference.
    if (renderer) renderer->AddRef();
    return renderer;
}

int32_t CParticleSystemManager::AcquireTexture(const char* path)
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    // Null or empty paths give -1, the handle used for no texture.
    return textures && path && *path ? textures->Acquire(path) : -1;
}

void CParticleSystemManager::ReleaseTexture(int32_t handle)
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (textures && handle != -1) textures->Release(handle);
}

uint32_t CParticleSystemManager::GetParticleLightColor()
{
    CLightManager* lights = m_engine ? m_engine->GetLightManager() : nullptr;
    // White when there is no light manager.
    if (!lights) return 0xFFFFFFFFu;
    SColor c = lights->GetDirectionalColor();
    return PackParticleColor(c.r, c.g, c.b, c.a);
}

uint32_t CParticleSystemManager::GetFrameNumber() const
{
    // Without an engine this is the manager's own counter, which Update advances.
    return m_engine ? m_engine->GetFrameNumber() : m_frame;
}

SCameraDepth CParticleSystemManager::GetCameraDepth() const
{
    SCameraDepth depth;
    depth.camera = CCamera::GetCurrent();
    return depth;
}

uint32_t CParticleSystemManager::GetLayer(const SParticleMaterial& material)
{
    // Distortion wins over blending; e.g. a blended material with noDof goes to
    // LAYER_ALPHA_AFTER_DOF.
    if (material.distortion) return LAYER_DISTORTION;
    if (material.blending) return material.noDof ? LAYER_ALPHA_AFTER_DOF : LAYER_ALPHA_BEFORE_DOF;
    return material.noDof ? LAYER_SOLID_AFTER_DOF : LAYER_SOLID_BEFORE_DOF;
}

void CParticleSystemManager::FillProperties(const SParticleMaterial& material, SRenderElemProperties& out)
{
    // Four types by distortion and texture: distortion with a texture gives 7 and without gives 6;
    // otherwise textured gives 15 and untextured gives 14.
    if (material.distortion)
        out.materialType = material.texture != -1 ? kTypeDistortionTextured : kTypeDistortionOnly;
    else
        out.materialType = material.texture != -1 ? kTypeTextured : kTypeVertexColor;
    out.materialFlags = MATERIAL_UNLIT;
    out.renderFlags = RENDER_NO_CULL;
    if (material.blending) out.renderFlags |= RENDER_BLEND | RENDER_DEPTH_NO_WRITE;
    if (material.noZTest) out.renderFlags |= RENDER_DEPTH_ALWAYS;
    out.blendSource = int32_t(material.blendSource);
    out.blendDestination = material.blendDestination;
}

bool CParticleSystemManager::SubmitEmitter(IRenderable* renderable, const CParticleEmitter& emitter)
{
    CRenderQueue* queue = m_engine ? m_engine->GetRenderQueue() : nullptr;
    if (!queue || !emitter.renderer) return false;
    SSphere sphere = renderable->GetWorldSphere();
    // The element's depth is the view depth of the bounding sphere's centre, or its z when there
    // is no camera.
    SRenderElem element(renderable, 0, 0, 0, GetCameraDepth()(sphere.center));
    FillProperties(emitter.material, element.properties);
    queue->AddElement(GetLayer(emitter.material), element);
    return true;
}

void CParticleSystemManager::BeginEmitterDraw(const CParticleEmitter& emitter, bool& savedLighting, bool& savedFog)
{
    if (!m_engine) return;
    // The saved values are written only with an engine; EndEmitterDraw must be given back what
    // this call filled.
    savedLighting = m_engine->GetLighting();
    savedFog = m_engine->GetFogEnabled();
    m_engine->SetLighting(false);
    if (emitter.material.noFog) m_engine->SetFogEnabled(false);
    BindWorld();
}

void CParticleSystemManager::EndEmitterDraw(bool savedLighting, bool savedFog)
{
    if (!m_engine) return;
    m_engine->SetLighting(savedLighting);
    m_engine->SetFogEnabled(savedFog);
}

void CParticleSystemManager::BindWorld()
{
    if (m_engine) m_engine->SetWorld(SMatrix::Identity());
}

void CParticleSystemManager::BindEmitterTextures(const CParticleEmitter& emitter)
{
    if (!m_engine) return;
    uint32_t unit = 0;
    if (emitter.material.texture != -1) m_engine->SetTexture(unit++, emitter.material.texture);
    // The distortion texture goes to unit 1 after a main texture, or to unit 0 when there is none.
    if (emitter.material.distortionTexture != -1) m_engine->SetTexture(unit, emitter.material.distortionTexture);
}
} // namespace Engine
