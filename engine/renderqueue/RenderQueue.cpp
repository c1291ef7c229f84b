/*
 * Collects each frame's render elements into five layers, prepares them for drawing and draws
 * them. AddElement copies each element with its lights and sequence numbers, and AddShadowCaster
 * keeps a reference on each caster. Prepare sorts every layer: IsStateSorted layers by state rank,
 * the others by draw order and depth. It then forms groups of equal state, prepares each mesh run
 * once and hands the casters to the projector source. The draw calls then walk the groups (main
 * pass, rim pass, and the projected-shadow pass on state-sorted layers). Reset ends the frame,
 * dropping all elements and caster references but keeping their memory.
 */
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
// Indexed by layer id, so the order must match the layer constants ChooseLayer returns.
const char* const kLayerNames[LAYER_COUNT] = {"Solid (before DOF)", "Alpha (before DOF)", "Solid (after DOF)",
                                              "Alpha (after DOF)", "Ditorsion"};

constexpr float kStatsX = 50, kStatsGroupX = 60, kStatsY = 50, kStatsLineStep = 16;

// Rim pass: additive.
constexpr uint32_t kRimBlendSource = 4, kRimBlendDestination = 1;
// Projected shadows multiply the frame by the shadow texture.
constexpr uint32_t kShadowBlendSource = 2, kShadowBlendDestination = 0;

// These four material types go to the distortion layer whatever their flags.
bool IsDistortionType(uint32_t type)
{
    return type == 6 || type == 7 || type == 20 || type == 21;
}

bool BoxesTouch(const SAABox& a, const SAABox& b)
{
    // Closed intervals on all three axes: boxes that only share a face count as touching.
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
        // Same renderable and mesh as the previous element: still inside the current stretch.
        if (element.GetRenderable() == m_renderable && element.mesh == m_mesh) return false;
        if (m_renderable) end(m_renderable, m_mesh);
        m_renderable = element.GetRenderable();
        m_mesh = element.mesh;
        return true;
    }
    template <class End> void Finish(End end)
    {
        // With no open stretch this does nothing, so an empty group costs no end call.
        if (m_renderable) end(m_renderable, m_mesh);
        m_renderable = nullptr;
    }

  private:
    IRenderable* m_renderable = nullptr;
    uint32_t m_mesh = 0;
};

// Used with CMeshTracker to close a stretch opened with BeginMesh.
void EndMesh(IRenderable* renderable, uint32_t mesh)
{
    renderable->EndMesh(mesh);
}

// Used with CMeshTracker to close a stretch opened with BindMeshGeometry in the shadow pass.
void UnbindMesh(IRenderable* renderable, uint32_t mesh)
{
    renderable->UnbindMeshGeometry(mesh);
}

// Returned for out-of-range layers, so GetElements and GetGroups can always hand back a reference.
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
    // Shutdown first, so Init on a running queue drops the previous frame's elements.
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
        layer.spare = {};
        layer.groups.shrink_to_fit();
    }
    m_shadowCasters.shrink_to_fit();
    m_order = {};
    m_items = {};
    m_itemScratch = {};
    m_stateFirst = {};
    m_stateSlots = {};
    m_stateRank = {};
    m_stateIds = {};
    m_initialised = false;
}

uint32_t CRenderQueue::ChooseLayer(uint32_t materialType, uint32_t materialRenderFlags, uint32_t meshFlags,
                                   uint32_t materialFlags)
{
    // Distortion types are checked first, so a blended or near-plane distortion material still
    // lands in the distortion layer.
    if (IsDistortionType(materialType)) return LAYER_DISTORTION;
    uint32_t translucent =
        ((materialRenderFlags & RENDER_BLEND) != 0 || (materialFlags & MATERIAL_ALPHA_OVER) != 0) ? 1 : 0;
    bool nearPlane = (meshFlags & kMeshNearPlane) != 0 || (materialFlags & kMaterialNearPlane) != 0;
    // Example: a blended material on a near-plane mesh gives 1 + 2 = 3, "Alpha (after DOF)"; an
    // opaque, ordinary mesh gives 0.
    return translucent + (nearPlane ? 2 : 0);
}

const char* CRenderQueue::GetLayerName(uint32_t layer)
{
    return layer < LAYER_COUNT ? kLayerNames[layer] : "xx ERROR xx";
}

CLightManager* CRenderQueue::GetLightManager() const
{
    // An explicitly set light manager wins; otherwise the engine's is used, if there is an engine.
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
    // Elements without a renderable or with an out-of-range layer are dropped silently.
    if (layer >= LAYER_COUNT || !renderable) return;
    std::vector<SRenderElem>& elements = m_layers[layer].elements;
    // The sequence is the element's index at submission, which SubmissionOrder and the sort
    // tie-breaks rely on.
    const uint32_t sequence = uint32_t(elements.size());
    // Read everything first: the element may live in this very list.
    const uint32_t mesh = element.mesh, part = element.part, drawOrder = element.drawOrder;
    const SRenderElemProperties& source = element.properties;
    const uint32_t materialType = source.materialType, renderFlags = source.renderFlags;
    const int32_t materialFlags = source.materialFlags, blendSource = source.blendSource;
    const uint32_t blendDestination = source.blendDestination;
    // A depth that is not a number would break the back-to-front order.
    const float depth = std::isnan(element.depth) ? -std::numeric_limits<float>::infinity() : element.depth;
    // Consecutive parts of one mesh share the first one's number: parts submitted at 5, 6 and 7
    // all get mesh sequence 5.
    uint32_t meshSequence = sequence;
    if (sequence > 0)
    {
        const SRenderElem& previous = elements[sequence - 1];
        if (previous.GetRenderable() == renderable && previous.mesh == mesh)
            meshSequence = previous.m_meshSequence;
    }

    // The stored element starts with no lights; any lights on the submitted element are ignored
    // and replaced by ChooseLights.
    SRenderElem& stored = elements.emplace_back(renderable, mesh, part, drawOrder, depth);
    SRenderElemProperties& properties = stored.properties;
    properties.materialType = materialType;
    properties.materialFlags = materialFlags;
    properties.renderFlags = renderFlags;
    properties.blendSource = blendSource;
    properties.blendDestination = blendDestination;
    stored.m_sequence = sequence;
    stored.m_meshSequence = meshSequence;
    ChooseLights(properties, renderable, mesh, part);
}

// Chooses the element's lights, caching the choice for the last (renderable, mesh, light manager,
// revision). Consecutive parts of one mesh reuse the selection, or just the sphere and lit flag
// when the specular need differs.
void CRenderQueue::ChooseLights(SRenderElemProperties& properties, IRenderable* renderable, uint32_t mesh,
                                uint32_t part)
{
    CLightManager* lights = GetLightManager();
    if (!lights) return;
    SLightChoice& choice = m_lightChoice;
    const bool known = choice.renderable == renderable && choice.mesh == mesh && choice.manager == lights &&
                       choice.revision == lights->GetRevision();
    if (!known)
    {
        choice.renderable = renderable;
        choice.mesh = mesh;
        choice.manager = lights;
        choice.revision = lights->GetRevision();
        choice.count = 0;
        // An unlit mesh is cached as such; its elements get no lights until the key changes.
        choice.lit = renderable->IsMeshLit(mesh);
        if (!choice.lit) return;
        choice.sphere = renderable->GetMeshWorldSphere(mesh);
    }
    else if (!choice.lit)
        return;
    // Only a specular light makes the part's own switch matter.
    const bool specular = lights->HasSpecularLights() && renderable->HasSpecular(mesh, part);
    // Cached lights are copied with SetLights, which adds a bound reference for this record.
    if (known && specular == choice.specular)
    {
        properties.SetLights(choice.lights, choice.count);
        return;
    }
    SLightRequest request;
    request.hasSpecular = specular;
    request.sphere = choice.sphere;
    ILight* chosen[kMaxElementLights] = {};
    const uint32_t count = lights->SelectLights(request, chosen);
    // SelectLights returns lights whose bound references the caller holds, so they are adopted
    // rather than referenced again.
    properties.AdoptLights(chosen, count);
    choice.specular = specular;
    // The count comes from the record, which may hold fewer lights than SelectLights returned.
    choice.count = properties.GetLightCount();
    std::copy(properties.GetLights(), properties.GetLights() + choice.count, choice.lights);
}

void CRenderQueue::AddShadowCaster(IRenderable* caster)
{
    if (!caster) return;
    // The reference keeps the caster alive until Reset, after Prepare has projected it.
    m_shadowCasters.push_back(TRefPtr<IRenderable>::Acquire(caster));
}

namespace
{
uint64_t Mix(uint64_t hash, uint64_t value)
{
    // Xor-then-multiply mixing, one whole value per step.
    return (hash ^ value) * 0x100000001B3ull;
}

// Hashes exactly the fields operator== compares, so equal states always land in the same probe
// chain.
uint64_t HashState(const SRenderElemProperties& p)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = Mix(hash, p.materialType);
    hash = Mix(hash, uint32_t(p.materialFlags));
    hash = Mix(hash, p.renderFlags);
    hash = Mix(hash, uint32_t(p.blendSource));
    hash = Mix(hash, p.blendDestination);
    for (uint32_t i = 0; i < p.GetLightCount(); ++i)
        hash = Mix(hash, reinterpret_cast<uintptr_t>(p.GetLight(i)));
    // Folds high bits into the low ones, since only the low bits pick the table slot.
    return hash ^ (hash >> 29);
}
} // namespace

void CRenderQueue::SubmissionOrder(const SLayer& layer)
{
    const std::vector<SRenderElem>& elements = layer.elements;
    const uint32_t count = uint32_t(elements.size());
    m_order.resize(count);
    bool inOrder = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Normally the identity: m_sequence equals the index until Permute has reordered the list.
        m_order[i] = i;
        inOrder = inOrder && elements[i].m_sequence == i;
    }
    // Only a second Prepare in one frame finds the list shuffled.
    if (!inOrder)
        std::sort(m_order.begin(), m_order.end(),
                  [&](uint32_t a, uint32_t b) { return elements[a].m_sequence < elements[b].m_sequence; });
}

void CRenderQueue::StateKeys(const SLayer& layer)
{
    // Every distinct state gets an id (found through a hash table, or from
    // the previous element, which often shares it), the ids are ranked in
    // the state order, and the rank is the key: ties keep submission order.
    const std::vector<SRenderElem>& elements = layer.elements;
    const uint32_t count = uint32_t(elements.size());
    // A power of two at least twice the element count, with a minimum of 16. For 20 elements: 16,
    // 32, then 64, since 32 < 40. The table is never over half full, so probing finds an empty
    // slot.
    uint32_t tableSize = 16;
    while (tableSize < 2 * count)
        tableSize *= 2;
    // UINT32_MAX marks an empty slot.
    m_stateSlots.assign(tableSize, UINT32_MAX);
    m_stateFirst.clear();
    m_stateIds.resize(count);
    const SRenderElemProperties* previous = nullptr;
    uint32_t previousId = 0;
    for (uint32_t position : m_order)
    {
        const SRenderElemProperties& p = elements[position].properties;
        // A run of equal states is hashed only once: each further element reuses previousId.
        if (!previous || p != *previous)
        {
            uint32_t slot = uint32_t(HashState(p)) & (tableSize - 1);
            for (;; slot = (slot + 1) & (tableSize - 1))
            {
                const uint32_t id = m_stateSlots[slot];
                if (id == UINT32_MAX)
                {
                    previousId = m_stateSlots[slot] = uint32_t(m_stateFirst.size());
                    m_stateFirst.push_back(position);
                    break;
                }
                // A slot holding another state is a collision; the probe moves on linearly.
                if (elements[m_stateFirst[id]].properties == p)
                {
                    previousId = id;
                    break;
                }
            }
            previous = &p;
        }
        m_stateIds[position] = previousId;
    }
    const uint32_t states = uint32_t(m_stateFirst.size());
    m_stateRank.resize(states);
    for (uint32_t i = 0; i < states; ++i)
        m_stateRank[i] = i;
    std::sort(m_stateRank.begin(), m_stateRank.end(),
              [&](uint32_t a, uint32_t b)
              {
                  // States are ranked by comparing each id's representative, the first element
                  // seen with that state.
                  return elements[m_stateFirst[a]].properties.StateLess(elements[m_stateFirst[b]].properties);
              });
    // m_stateRank holds ids by rank; turn it into ranks by id (the
    // representatives are not needed any more).
    for (uint32_t rank = 0; rank < states; ++rank)
        m_stateFirst[m_stateRank[rank]] = rank;
    m_items.clear();
    for (uint32_t position : m_order)
        m_items.push_back({m_stateFirst[m_stateIds[position]], position});
}

void CRenderQueue::BackToFrontKeys(const SLayer& layer)
{
    // Ties of draw order and depth go to the mesh's first submission, then
    // part, then submission: put the positions in that order first, and the
    // stable key sort keeps it among equal keys. Parts usually arrive in
    // order, so that is mostly a check.
    const std::vector<SRenderElem>& elements = layer.elements;
    auto tieLess = [&](uint32_t a, uint32_t b)
    {
        const SRenderElem& x = elements[a];
        const SRenderElem& y = elements[b];
        if (x.m_meshSequence != y.m_meshSequence) return x.m_meshSequence < y.m_meshSequence;
        if (x.part != y.part) return x.part < y.part;
        return x.m_sequence < y.m_sequence;
    };
    if (!std::is_sorted(m_order.begin(), m_order.end(), tieLess))
        std::sort(m_order.begin(), m_order.end(), tieLess);
    // Higher draw order first, then the farther element.
    m_items.clear();
    for (uint32_t position : m_order)
    {
        const SRenderElem& e = elements[position];
        // Inverting both halves sorts higher draw orders and greater depths first: draw order 2
        // gets a smaller key than 1. A NaN depth, stored as -infinity, comes last within its draw
        // order.
        const uint64_t key = (uint64_t(~e.drawOrder) << 32) | uint64_t(~FloatOrderKey(e.depth));
        m_items.push_back({key, position});
    }
}

void CRenderQueue::SortLayer(SLayer& layer, bool byState)
{
    // m_items holds only the current layer's keys; BuildGroups reads them right after this call.
    m_items.clear();
    if (layer.elements.empty()) return;
    SubmissionOrder(layer);
    if (byState)
        StateKeys(layer);
    else
        BackToFrontKeys(layer);
    SortByKey(m_items, m_itemScratch);
    // After Permute, m_items[i] describes elements[i], which BuildGroups depends on.
    Permute(layer);
}

void CRenderQueue::Permute(SLayer& layer)
{
    // The elements are big: move each once, into the spare list in sorted
    // order, and swap the lists (both keep their memory for the next frame).
    std::vector<SRenderElem>& elements = layer.elements;
    std::vector<SRenderElem>& sorted = layer.spare;
    sorted.clear();
    // Reserving the full capacity keeps both lists the same size, so swapping them each frame
    // allocates nothing new.
    sorted.reserve(elements.capacity());
    for (const SSortItem& item : m_items)
        sorted.push_back(std::move(elements[item.position]));
    // The moved-from elements are cleared here; their references have already moved into the
    // sorted list.
    elements.clear();
    elements.swap(sorted);
}

void CRenderQueue::BuildGroups(SLayer& layer, bool byState)
{
    // In the state-sorted layers the sort keys are the states' ranks: a new
    // rank is a new state.
    layer.groups.clear();
    const std::vector<SRenderElem>& elements = layer.elements;
    for (uint32_t i = 0; i < elements.size(); ++i)
    {
        // Back-to-front layers compare neighbours only, so one state split by another forms two
        // groups.
        const bool same = i > 0 && (byState ? m_items[i].key == m_items[i - 1].key
                                            : elements[i].properties == elements[i - 1].properties);
        if (!same)
        {
            SRenderElemGroup& group = layer.groups.emplace_back();
            group.first = i;
            // The group copies the state, adding its own bound references on the lights.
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
        // Groups are built right after sorting because byState grouping reads the keys left in
        // m_items.
        SortLayer(layer, IsStateSorted(index));
        BuildGroups(layer, IsStateSorted(index));
        // Skinning and the like, once per run of one mesh (the renderable
        // itself makes sure it happens once per frame).
        IRenderable* previous = nullptr;
        uint32_t previousMesh = 0;
        for (const SRenderElem& element : layer.elements)
        {
            if (element.GetRenderable() == previous && element.mesh == previousMesh) continue;
            previous = element.GetRenderable();
            previousMesh = element.mesh;
            // Each renderable gets one PrepareMesh call per consecutive run of one mesh.
            previous->PrepareMesh(previousMesh);
        }
    }

    if (!m_projectorSource) return;
    // Projectors are reset even when no shadows will be drawn, so a stale count from an earlier
    // frame never reaches the shadow pass.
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
    // The distortion layer is drawn between the solid and alpha layers after DOF, and only with
    // shaders, render targets and the distortion switch on.
    if (types && m_engine->HasShaders() && m_engine->HasRenderTargets() && types->GetDistortionSwitch())
        DrawLayer(LAYER_DISTORTION);
    DrawLayer(LAYER_ALPHA_AFTER_DOF);
}

void CRenderQueue::DrawLayer(uint32_t index)
{
    if (index >= LAYER_COUNT || !m_engine || !m_engine->GetMaterialTypesManager()) return;
    const SLayer& layer = m_layers[index];
    DrawGroups(layer);
    // An empty layer skips the rim and shadow passes.
    if (layer.groups.empty()) return;
    DrawRimPass(layer);
    // Projected shadows are drawn only onto state-sorted layers.
    if (IsStateSorted(index)) DrawShadowPass(layer);
}

void CRenderQueue::DrawGroups(const SLayer& layer)
{
    CEngine& engine = *m_engine;
    CMaterialTypesManager& types = *engine.GetMaterialTypesManager();
    // Lights are cleared before the first group and after each one, so no group draws with
    // another's lights.
    engine.ClearLights();
    for (const SRenderElemGroup& group : layer.groups)
    {
        const SRenderElemProperties& p = group.properties;
        for (uint32_t i = 0; i < p.GetLightCount(); ++i)
            engine.AddLight(p.GetLight(i));
        // Each group applies its material state once, and RestoreMaterialType below undoes it
        // before the next group.
        types.ApplyMaterialType(p.materialType, uint32_t(p.materialFlags), p.renderFlags,
                                uint32_t(p.blendSource), p.blendDestination);
        CMeshTracker tracker;
        for (uint32_t i = group.first; i < group.first + group.count; ++i)
        {
            const SRenderElem& element = layer.elements[i];
            // BeginMesh runs once per stretch of one mesh; EndMesh closes it when the mesh changes
            // or the group ends.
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
    // The pass is skipped when no group uses the rim flag, which saves the program and blend
    // changes.
    bool any = std::any_of(layer.groups.begin(), layer.groups.end(),
                           [](const SRenderElemGroup& g)
                           { return (uint32_t(g.properties.materialFlags) & MATERIAL_RIM) != 0; });
    if (!any) return;

    const SColor fresnel = engine.GetFresnelColor();
    engine.SetShaderProgram(rim);
    // Both rim programs get the fresnel colour up front; later only the per-mesh uniforms change.
    engine.SetUniformColor("rim_color", fresnel);
    engine.SetShaderProgram(rimLightmap);
    engine.SetUniformColor("rim_color", fresnel);
    // The current blend is saved so the restore below leaves the layer's state as the rim pass
    // found it.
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
                // Lightmapped materials take the rim program variant that also samples the
                // lightmap.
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
                // constant_color is set after BeginMesh and before the mesh's parts are drawn.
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

// Multiplies each active projector's shadow texture onto the layer's receivers. Runs for every
// group and every projector, drawing only the geometry of elements inside that projector's frustum
// and culling bounds.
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
            // The same handedness matrix goes between view and projection here as for the
            // direction below.
            const SMatrix viewProjection = camera.GetProjection() * GetHandedness() * camera.GetView();
            const SFrustum& frustum = camera.GetFrustum();
            const SAABox bounds = camera.GetCullingBounds();
            SVector3 direction = Normalize(V3(cameraWorld[8], cameraWorld[9], cameraWorld[10]));
            // The projector's +Z axis, taken into the engine's view space to match the receivers'
            // shading.
            direction = TransformVector(GetHandedness() * engine.GetView(), direction);
            engine.SetUniformVector("shadow_dir", SVector4{direction.x, direction.y, direction.z, 0});
            engine.SetTexture(0, view.texture);

            CMeshTracker tracker;
            for (uint32_t i = group.first; i < group.first + group.count; ++i)
            {
                const SRenderElem& element = layer.elements[i];
                IRenderable* renderable = element.GetRenderable();
                const SAABox box = renderable->GetMeshWorldBox(element.mesh);
                // Culling is per element, so the tracker opens a stretch only for elements that
                // are drawn.
                if (!frustum.TestBox(box) || !BoxesTouch(box, bounds)) continue;
                if (tracker.Enter(element, UnbindMesh)) renderable->BindMeshGeometry(element.mesh);
                // Set per element, after binding, from the engine's current world matrix.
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
    // The light-choice cache holds raw pointers; clearing it keeps the next frame from matching a
    // renderable freed in between.
    m_lightChoice = SLightChoice();
    for (SLayer& layer : m_layers)
    {
        layer.groups.clear();
        // Clearing the elements gives back their renderable and light references; the capacity
        // stays for the next frame.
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
    // Drawn only with stats printing switched on and a debug drawer available.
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
    // Group details are listed for the first layer only.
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
