#include "engine/renderqueue/RenderQueue.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/scene/IDbgDraw.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/renderqueue/Renderable.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LightManager.h"
#include "engine/shaders/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace Engine
{
namespace
{
const char* const kLayerNames[LAYER_COUNT] = {"Solid (before DOF)", "Alpha (before DOF)", "Solid (after DOF)",
                                              "Alpha (after DOF)", "Ditorsion"};

constexpr float kStatsX = 50, kStatsGroupX = 60, kStatsY = 50, kStatsLineStep = 16;

// Rim pass: additive.
constexpr uint32_t kRimBlendSource = 4, kRimBlendDestination = 1;
// Projected shadows multiply the frame by the shadow texture.
constexpr uint32_t kShadowBlendSource = 2, kShadowBlendDestination = 0;

bool IsDistortionType(uint32_t type)
{
    return type == 6 || type == 7 || type == 20 || type == 21;
}

bool BoxesTouch(const SAABox& a, const SAABox& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// Walks a run of elements and brackets each stretch of one (renderable,
// mesh) with its begin and end calls.
class CMeshTracker
{
  public:
    // True when the element starts a new stretch (after ending the previous).
    template <class End> bool Enter(const SRenderElem& element, End end)
    {
        if (element.GetRenderable() == m_renderable && element.mesh == m_mesh) return false;
        if (m_renderable) end(m_renderable, m_mesh);
        m_renderable = element.GetRenderable();
        m_mesh = element.mesh;
        return true;
    }
    template <class End> void Finish(End end)
    {
        if (m_renderable) end(m_renderable, m_mesh);
        m_renderable = nullptr;
    }

  private:
    IRenderable* m_renderable = nullptr;
    uint32_t m_mesh = 0;
};

void EndMesh(IRenderable* renderable, uint32_t mesh)
{
    renderable->EndMesh(mesh);
}

void UnbindMesh(IRenderable* renderable, uint32_t mesh)
{
    renderable->UnbindMeshGeometry(mesh);
}

const std::vector<SRenderElem> kNoElements;
const std::vector<SRenderElemGroup> kNoGroups;
} // namespace

CRenderQueue::CRenderQueue(CEngine* engine) : IEngineManaged(engine) {}

CRenderQueue::~CRenderQueue()
{
    Shutdown();
}

bool CRenderQueue::Init()
{
    Shutdown();
    m_initialised = true;
    return true;
}

void CRenderQueue::Shutdown()
{
    Reset();
    // Give the memory back too; Reset keeps it for the next frame.
    for (SLayer& layer : m_layers)
    {
        layer.elements.shrink_to_fit();
        layer.groups.shrink_to_fit();
    }
    m_shadowCasters.shrink_to_fit();
    m_order = {};
    m_keys = {};
    m_stateKeys = {};
    m_initialised = false;
}

uint32_t CRenderQueue::ChooseLayer(uint32_t materialType, uint32_t materialRenderFlags, uint32_t meshFlags,
                                   uint32_t materialFlags)
{
    if (IsDistortionType(materialType)) return LAYER_DISTORTION;
    uint32_t translucent =
        ((materialRenderFlags & RENDER_BLEND) != 0 || (materialFlags & MATERIAL_ALPHA_OVER) != 0) ? 1 : 0;
    bool nearPlane = (meshFlags & kMeshNearPlane) != 0 || (materialFlags & kMaterialNearPlane) != 0;
    return translucent + (nearPlane ? 2 : 0);
}

const char* CRenderQueue::GetLayerName(uint32_t layer)
{
    return layer < LAYER_COUNT ? kLayerNames[layer] : "xx ERROR xx";
}

CLightManager* CRenderQueue::GetLightManager() const
{
    if (m_lightManager) return m_lightManager;
    return m_engine ? m_engine->GetLightManager() : nullptr;
}

IDbgDraw* CRenderQueue::GetDebugDraw() const
{
    if (m_debugDraw) return m_debugDraw;
    return m_engine ? static_cast<IDbgDraw*>(m_engine->GetDbgDraw()) : nullptr;
}

const std::vector<SRenderElem>& CRenderQueue::GetElements(uint32_t layer) const
{
    return layer < LAYER_COUNT ? m_layers[layer].elements : kNoElements;
}

const std::vector<SRenderElemGroup>& CRenderQueue::GetGroups(uint32_t layer) const
{
    return layer < LAYER_COUNT ? m_layers[layer].groups : kNoGroups;
}

void CRenderQueue::AddElement(uint32_t layer, const SRenderElem& element)
{
    IRenderable* renderable = element.GetRenderable();
    if (layer >= LAYER_COUNT || !renderable) return;
    std::vector<SRenderElem>& elements = m_layers[layer].elements;
    const uint32_t sequence = uint32_t(elements.size());
    // Read everything first: the element may live in this very list.
    SRenderElem stored(renderable, element.mesh, element.part, element.drawOrder, element.depth);
    SRenderElemProperties& properties = stored.properties;
    properties.materialType = element.properties.materialType;
    properties.materialFlags = element.properties.materialFlags;
    properties.renderFlags = element.properties.renderFlags;
    properties.blendSource = element.properties.blendSource;
    properties.blendDestination = element.properties.blendDestination;
    // A depth that is not a number would break the back-to-front order.
    if (std::isnan(stored.depth)) stored.depth = -std::numeric_limits<float>::infinity();
    stored.m_sequence = sequence;
    stored.m_meshSequence = sequence;
    if (sequence > 0)
    {
        const SRenderElem& previous = elements[sequence - 1];
        if (previous.GetRenderable() == renderable && previous.mesh == stored.mesh)
            stored.m_meshSequence = previous.m_meshSequence;
    }

    if (CLightManager* lights = GetLightManager())
    {
        SLightRequest request;
        request.unlit = !renderable->IsMeshLit(stored.mesh);
        if (!request.unlit)
        {
            request.hasSpecular = renderable->HasSpecular(stored.mesh, stored.part);
            request.sphere = renderable->GetMeshWorldSphere(stored.mesh);
            ILight* chosen[kMaxElementLights] = {};
            uint32_t count = lights->SelectLights(request, chosen);
            properties.AdoptLights(chosen, count);
        }
    }
    elements.push_back(std::move(stored));
}

void CRenderQueue::AddShadowCaster(IRenderable* caster)
{
    if (!caster) return;
    m_shadowCasters.push_back(TRefPtr<IRenderable>::Acquire(caster));
}

void CRenderQueue::SortLayer(SLayer& layer, bool byState)
{
    // The elements are big: sort small keys or positions, then move every
    // element into its place once.
    std::vector<SRenderElem>& elements = layer.elements;
    const uint32_t count = uint32_t(elements.size());
    if (count < 2) return;
    m_order.clear();
    if (byState)
    {
        // The state order of SRenderElemProperties::StateCompare, with the
        // fields copied next to each other; only lists of more than two
        // lights are read from the elements.
        m_stateKeys.clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            const SRenderElem& e = elements[i];
            const SRenderElemProperties& p = e.properties;
            m_stateKeys.push_back({p.GetLights(),
                                   {p.GetLight(0), p.GetLight(1)},
                                   p.GetLightCount(),
                                   p.materialType,
                                   p.renderFlags,
                                   p.blendSource,
                                   p.blendDestination,
                                   p.materialFlags,
                                   e.m_sequence,
                                   i});
        }
        std::sort(m_stateKeys.begin(), m_stateKeys.end(),
                  [](const SStateKey& a, const SStateKey& b)
                  {
                      if (a.lightCount != b.lightCount) return a.lightCount < b.lightCount;
                      std::less<const ILight*> lightLess;
                      const uint32_t inKey = std::min(a.lightCount, 2u);
                      for (uint32_t i = 0; i < inKey; ++i)
                          if (a.firstLights[i] != b.firstLights[i])
                              return lightLess(a.firstLights[i], b.firstLights[i]);
                      for (uint32_t i = 2; i < a.lightCount; ++i)
                          if (a.lights[i] != b.lights[i]) return lightLess(a.lights[i], b.lights[i]);
                      if (a.materialType != b.materialType) return a.materialType < b.materialType;
                      if (a.renderFlags != b.renderFlags) return a.renderFlags < b.renderFlags;
                      if (a.blendSource != b.blendSource) return a.blendSource < b.blendSource;
                      if (a.blendDestination != b.blendDestination)
                          return a.blendDestination < b.blendDestination;
                      if (a.materialFlags != b.materialFlags) return a.materialFlags < b.materialFlags;
                      return a.sequence < b.sequence;
                  });
        for (const SStateKey& key : m_stateKeys)
            m_order.push_back(key.position);
    }
    else
    {
        // Back to front. Ties go to submission order, with the parts of one
        // renderable's mesh kept together and in part order, so that the
        // order is total (the sort needs that) and the same every run.
        m_keys.clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            const SRenderElem& e = elements[i];
            m_keys.push_back({e.drawOrder, e.depth, e.m_meshSequence, e.part, e.m_sequence, i});
        }
        std::sort(m_keys.begin(), m_keys.end(),
                  [](const SBackToFrontKey& a, const SBackToFrontKey& b)
                  {
                      if (a.drawOrder != b.drawOrder) return a.drawOrder > b.drawOrder;
                      if (a.depth != b.depth) return a.depth > b.depth;
                      if (a.meshSequence != b.meshSequence) return a.meshSequence < b.meshSequence;
                      if (a.part != b.part) return a.part < b.part;
                      return a.sequence < b.sequence;
                  });
        for (const SBackToFrontKey& key : m_keys)
            m_order.push_back(key.position);
    }
    // Element i takes the one at m_order[i]: follow each cycle of the
    // permutation with one temporary, marking placed slots as fixed points.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_order[i] == i) continue;
        SRenderElem held = std::move(elements[i]);
        uint32_t j = i;
        for (;;)
        {
            const uint32_t from = m_order[j];
            m_order[j] = j;
            if (from == i)
            {
                elements[j] = std::move(held);
                break;
            }
            elements[j] = std::move(elements[from]);
            j = from;
        }
    }
}

void CRenderQueue::BuildGroups(SLayer& layer)
{
    layer.groups.clear();
    const std::vector<SRenderElem>& elements = layer.elements;
    for (uint32_t i = 0; i < elements.size(); ++i)
    {
        if (layer.groups.empty() || elements[i].properties != layer.groups.back().properties)
        {
            SRenderElemGroup& group = layer.groups.emplace_back();
            group.first = i;
            group.properties = elements[i].properties;
        }
        ++layer.groups.back().count;
    }
}

void CRenderQueue::Prepare()
{
    for (uint32_t index = 0; index < LAYER_COUNT; ++index)
    {
        SLayer& layer = m_layers[index];
        SortLayer(layer, IsStateSorted(index));
        BuildGroups(layer);
        // Skinning and the like, once per run of one mesh (the renderable
        // itself makes sure it happens once per frame).
        IRenderable* previous = nullptr;
        uint32_t previousMesh = 0;
        for (const SRenderElem& element : layer.elements)
        {
            if (element.GetRenderable() == previous && element.mesh == previousMesh) continue;
            previous = element.GetRenderable();
            previousMesh = element.mesh;
            previous->PrepareMesh(previousMesh);
        }
    }

    if (!m_projectorSource) return;
    m_projectorSource->ResetProjectors();
    if (m_engine && m_engine->HasShaders() && m_engine->HasRenderTargets())
        for (const TRefPtr<IRenderable>& caster : m_shadowCasters)
            m_projectorSource->ProjectShadowCaster(caster.Get());
}

void CRenderQueue::DrawBeforeDOF()
{
    DrawLayer(LAYER_SOLID_BEFORE_DOF);
    DrawLayer(LAYER_ALPHA_BEFORE_DOF);
}

void CRenderQueue::DrawAfterDOF()
{
    DrawLayer(LAYER_SOLID_AFTER_DOF);
    CMaterialTypesManager* types = m_engine ? m_engine->GetMaterialTypesManager() : nullptr;
    if (types && m_engine->HasShaders() && m_engine->HasRenderTargets() && types->GetDistortionSwitch())
        DrawLayer(LAYER_DISTORTION);
    DrawLayer(LAYER_ALPHA_AFTER_DOF);
}

void CRenderQueue::DrawLayer(uint32_t index)
{
    if (index >= LAYER_COUNT || !m_engine || !m_engine->GetMaterialTypesManager()) return;
    const SLayer& layer = m_layers[index];
    DrawGroups(layer);
    if (layer.groups.empty()) return;
    DrawRimPass(layer);
    if (IsStateSorted(index)) DrawShadowPass(layer);
}

void CRenderQueue::DrawGroups(const SLayer& layer)
{
    CEngine& engine = *m_engine;
    CMaterialTypesManager& types = *engine.GetMaterialTypesManager();
    engine.ClearLights();
    for (const SRenderElemGroup& group : layer.groups)
    {
        const SRenderElemProperties& p = group.properties;
        for (uint32_t i = 0; i < p.GetLightCount(); ++i)
            engine.AddLight(p.GetLight(i));
        types.ApplyMaterialType(p.materialType, uint32_t(p.materialFlags), p.renderFlags,
                                uint32_t(p.blendSource), p.blendDestination);
        CMeshTracker tracker;
        for (uint32_t i = group.first; i < group.first + group.count; ++i)
        {
            const SRenderElem& element = layer.elements[i];
            if (tracker.Enter(element, EndMesh)) element.GetRenderable()->BeginMesh(element.mesh);
            element.GetRenderable()->DrawPart(element.mesh, element.part);
        }
        tracker.Finish(EndMesh);
        types.RestoreMaterialType();
        engine.ClearLights();
    }
}

void CRenderQueue::DrawRimPass(const SLayer& layer)
{
    CEngine& engine = *m_engine;
    CMaterialTypesManager& types = *engine.GetMaterialTypesManager();
    if (!engine.HasShaders() || !types.GetRimSwitch()) return;
    CShaderProgram* rim = types.GetRimProgram();
    CShaderProgram* rimLightmap = types.GetRimLightmapProgram();
    if (!rim || !rimLightmap) return;
    bool any = std::any_of(layer.groups.begin(), layer.groups.end(),
                           [](const SRenderElemGroup& g)
                           { return (uint32_t(g.properties.materialFlags) & MATERIAL_RIM) != 0; });
    if (!any) return;

    const SColor fresnel = engine.GetFresnelColor();
    engine.SetShaderProgram(rim);
    engine.SetUniformColor("rim_color", fresnel);
    engine.SetShaderProgram(rimLightmap);
    engine.SetUniformColor("rim_color", fresnel);
    const uint32_t blendSource = engine.GetBlendSource(), blendDestination = engine.GetBlendDestination();
    engine.SetBlend(kRimBlendSource, kRimBlendDestination);

    for (const SRenderElemGroup& group : layer.groups)
    {
        const SRenderElemProperties& p = group.properties;
        const uint32_t materialFlags = uint32_t(p.materialFlags);
        if (!(materialFlags & MATERIAL_RIM)) continue;
        // Drawn additively over the surface: no alpha-over, no own blending.
        const uint32_t rimFlags = materialFlags & ~uint32_t(MATERIAL_ALPHA_OVER);
        types.ApplyMaterialType(p.materialType, rimFlags, p.renderFlags & ~uint32_t(RENDER_BLEND),
                                uint32_t(p.blendSource), p.blendDestination);
        CMeshTracker tracker;
        for (uint32_t i = group.first; i < group.first + group.count; ++i)
        {
            const SRenderElem& element = layer.elements[i];
            if (tracker.Enter(element, EndMesh))
            {
                if (rimFlags & MATERIAL_LIGHTMAP)
                {
                    engine.SetShaderProgram(rimLightmap);
                    engine.SetUniformInt("tex_lm", int32_t(types.GetLightmapGenerator()));
                }
                else
                {
                    engine.SetShaderProgram(rim);
                }
                element.GetRenderable()->BeginMesh(element.mesh);
                engine.SetUniformColor("constant_color", engine.GetConstantColor());
            }
            element.GetRenderable()->DrawPart(element.mesh, element.part);
        }
        tracker.Finish(EndMesh);
        types.RestoreMaterialType();
    }
    engine.SetShaderProgram(nullptr);
    engine.SetBlend(blendSource, blendDestination);
}

void CRenderQueue::DrawShadowPass(const SLayer& layer)
{
    CEngine& engine = *m_engine;
    if (!engine.HasRenderTargets() || !m_projectorSource) return;
    const uint32_t projectors = m_projectorSource->GetActiveProjectorCount();
    if (projectors == 0) return;
    // The receivers' projection happens in the program; without it the
    // shadow texture cannot be placed.
    CShaderProgram* program = engine.GetMaterialTypesManager()->GetShadowProjectionProgram();
    if (!program) return;

    const uint32_t blendSource = engine.GetBlendSource(), blendDestination = engine.GetBlendDestination();
    engine.SetBlend(kShadowBlendSource, kShadowBlendDestination);
    engine.SetShaderProgram(program);
    for (const SRenderElemGroup& group : layer.groups)
    {
        for (uint32_t p = 0; p < projectors; ++p)
        {
            SShadowProjectorView view;
            if (!m_projectorSource->GetActiveProjector(p, view) || !view.camera) continue;
            CCamera& camera = *view.camera;
            const SMatrix& cameraWorld = camera.GetWorldMatrix();
            const SMatrix viewProjection = camera.GetProjection() * GetHandedness() * camera.GetView();
            const SFrustum& frustum = camera.GetFrustum();
            const SAABox bounds = camera.GetCullingBounds();
            SVector3 direction = Normalize(V3(cameraWorld[8], cameraWorld[9], cameraWorld[10]));
            direction = TransformVector(GetHandedness() * engine.GetView(), direction);
            engine.SetUniformVector("shadow_dir", SVector4{direction.x, direction.y, direction.z, 0});
            engine.SetTexture(0, view.texture);

            CMeshTracker tracker;
            for (uint32_t i = group.first; i < group.first + group.count; ++i)
            {
                const SRenderElem& element = layer.elements[i];
                IRenderable* renderable = element.GetRenderable();
                const SAABox box = renderable->GetMeshWorldBox(element.mesh);
                if (!frustum.TestBox(box) || !BoxesTouch(box, bounds)) continue;
                if (tracker.Enter(element, UnbindMesh)) renderable->BindMeshGeometry(element.mesh);
                engine.SetUniformMatrix("shadow_proj_matrix", viewProjection * engine.GetWorld());
                renderable->DrawPartGeometry(element.mesh, element.part);
            }
            tracker.Finish(UnbindMesh);
        }
    }
    engine.SetShaderProgram(nullptr);
    engine.SetBlend(blendSource, blendDestination);
}

void CRenderQueue::Reset()
{
    for (SLayer& layer : m_layers)
    {
        layer.groups.clear();
        layer.elements.clear();
    }
    // Each entry leaves the list before its reference goes: a release may
    // run arbitrary destruction.
    while (!m_shadowCasters.empty())
    {
        TRefPtr<IRenderable> caster = std::move(m_shadowCasters.back());
        m_shadowCasters.pop_back();
    }
}

void CRenderQueue::PrintStats()
{
    if (!m_printStats) return;
    IDbgDraw* draw = GetDebugDraw();
    if (!draw) return;
    const SColor white = MakeColor(1, 1, 1, 1);
    float y = kStatsY;
    for (uint32_t i = 0; i < LAYER_COUNT; ++i)
    {
        DrawTextFormat(draw, V3(kStatsX, y, 0), 1, white, false, "Layer %u (%s): Groups %02u - Elems. %03u",
                       i, kLayerNames[i], uint32_t(m_layers[i].groups.size()),
                       uint32_t(m_layers[i].elements.size()));
        y += kStatsLineStep;
    }
    y += kStatsLineStep; // blank line
    for (const SRenderElemGroup& group : m_layers[LAYER_SOLID_BEFORE_DOF].groups)
    {
        DrawTextFormat(draw, V3(kStatsGroupX, y, 0), 1, white, false,
                       "First: %u Count: %u Lights: %u Mat: %u Flags %u", group.first, group.count,
                       group.properties.GetLightCount(), group.properties.materialType,
                       uint32_t(group.properties.materialFlags));
        y += kStatsLineStep;
    }
}
} // namespace Engine
