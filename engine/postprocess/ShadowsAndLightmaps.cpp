/*
 * Owns the light manager's shadow projectors and drives lightmap assignment for a level. Init
 * builds four projectors and, when the engine has shaders, the expand program. Each frame
 * ResetProjectors and ProjectShadowCaster fill the projectors in order, and GetActiveProjector
 * hands them to the render queue. Lightmaps run as BeginLightmaps (working textures, camera and
 * the sorted item list), then ProcessLightmaps in batches, then EndLightmaps. Across batches,
 * PlaceItem and FlushAtlas share m_items, m_packer and m_atlasStart, so one atlas can span several
 * ProcessLightmaps calls. ReleaseAllLightmaps gives the loaded lightmap textures back.
 */
#include "engine/postprocess/ShadowsAndLightmaps.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/models/Model.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/scene/IDbgDraw.h"
#include "engine/scene/LightManager.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TextureManager.h"

#include <algorithm>
#include <new>

namespace Engine
{
namespace
{
// A working texture's debug name and the pixel format code passed to CreateCopyTarget.
struct SWorkingTexture
{
    const char* name;
    uint32_t format;
};
// In creation order; the depth maps and the first scratch texture take the
// bake's depth and colour, the other two its filtered results.
constexpr SWorkingTexture kWorkingTextures[CShadowsAndLightmaps::kWorkingTextureCount] = {
    {"--- LightManager Depth map 1 ---", 12}, {"--- LightManager Depth map 2 ---", 12},
    {"--- LightManager Tmp Tex 1 ---", 6},    {"--- LightManager Tmp Tex 2 ---", 5},
    {"--- LightManager Tmp Tex 3 ---", 5}};
// Indices into kWorkingTextures and m_workingTextures; indices 0 and 1 are the two depth maps.
constexpr uint32_t kTmpTex1 = 2, kTmpTex2 = 3, kTmpTex3 = 4;
// The atlas side as a float, dividing packer pixels into atlas units: x = 128 gives 0.25.
constexpr float kAtlasUnits = float(CShadowsAndLightmaps::kAtlasSize);
// The debug overlay covers a kDebugSize square from the screen origin, and its caption sits at
// (kDebugTextX, kDebugTextY).
constexpr uint32_t kDebugBlendSource = 4, kDebugBlendDestination = 5;
constexpr float kDebugSize = 512, kDebugTextX = 50, kDebugTextY = 440;
} // namespace

CShadowsAndLightmaps::CShadowsAndLightmaps(CEngine* engine, CLightManager* lights)
    : IEngineManaged(engine), m_lights(lights)
{
    // -1 marks "no texture"; every reader of m_workingTextures checks for it.
    m_workingTextures.fill(-1);
}

CShadowsAndLightmaps::~CShadowsAndLightmaps()
{
    // Releases projectors, the working set and every loaded lightmap, as an explicit Shutdown
    // would.
    Shutdown();
}

bool CShadowsAndLightmaps::Init()
{
    // Shutdown first so that a second Init rebuilds everything instead of leaking the old
    // projectors.
    Shutdown();
    for (uint32_t i = 0; i < kProjectorCount; ++i)
    {
        m_projectors[i].reset(new (std::nothrow) CShadowProjector(m_engine));
        // Stops at the first projector that cannot be allocated or initialised. Projectors made
        // before it stay until the next Shutdown.
        if (!m_projectors[i] || !m_projectors[i]->Init(i)) return false;
    }
    if (m_engine && m_engine->HasShaders())
    {
        m_expandProgram =
            TRefPtr<CShaderProgram>::Adopt(m_engine->CreateShaderProgram("Shaders/Expand.vs", "Shaders/Expand.fs"));
        // With shaders, a missing expand program fails Init; without shaders it is never created.
        return m_expandProgram != nullptr;
    }
    return true;
}

void CShadowsAndLightmaps::Shutdown()
{
    m_expandProgram = nullptr;
    m_activeCount = 0;
    for (auto& projector : m_projectors)
        projector.reset();
    // EndLightmaps runs before ReleaseAllLightmaps so the item references are gone before the
    // lightmap textures are returned.
    EndLightmaps();
    ReleaseAllLightmaps();
}

void CShadowsAndLightmaps::ResetProjectors()
{
    // Only the count goes back to zero; the projectors and their textures are reused by the next
    // ProjectShadowCaster.
    m_activeCount = 0;
}

bool CShadowsAndLightmaps::HasShadowLight() const
{
    // Without a light manager there is no shadow light, which makes BeginLightmaps fail.
    if (!m_lights) return false;
    for (ILight* light : m_lights->GetLights())
        if (light->GetKind() == ILight::DIRECTIONAL && static_cast<CDirectionalLight*>(light)->GetUseShadows())
            return true;
    return false;
}

SVector3 CShadowsAndLightmaps::GetShadowDirection() const
{
    if (m_lights)
        for (ILight* light : m_lights->GetLights())
        {
            if (light->GetKind() != ILight::DIRECTIONAL || !static_cast<CDirectionalLight*>(light)->GetUseShadows())
                continue;
            const SMatrix& world = light->GetWorldMatrix();
            // Elements 8, 9 and 10 of the world matrix are the light's +Z axis.
            const SVector3 axis = Normalize(V3(world[8], world[9], world[10]));
            if (Length(axis) > 0) return axis;
            // Only the first shadow-casting directional light is considered: a degenerate axis
            // falls back to straight down rather than trying the next light.
            break;
        }
    return V3(0, -1, 0);
}

void CShadowsAndLightmaps::ProjectShadowCaster(IRenderable* caster)
{
    // At most kProjectorCount casters get a projector per frame; later ones are dropped here.
    if (!caster || m_activeCount >= kProjectorCount) return;
    CShadowProjector* projector = m_projectors[m_activeCount].get();
    if (!projector) return;
    // The caster goes into the next free slot; if RenderCaster reports nothing drawn, the count
    // stays and the next caster overwrites this slot.
    projector->SetCaster(caster);
    // A caster that draws nothing (an empty sphere, no target) takes no
    // projector: its texture would be left over from an earlier frame.
    if (projector->RenderCaster(GetShadowDirection())) ++m_activeCount;
}

bool CShadowsAndLightmaps::GetActiveProjector(uint32_t index, SShadowProjectorView& out) const
{
    // Only slots below the active count are valid; slots beyond it may hold textures from an
    // earlier frame.
    if (index >= m_activeCount || !m_projectors[index]) return false;
    const CShadowProjector& projector = *m_projectors[index];
    if (!projector.GetCamera() || projector.GetTexture() == -1) return false;
    out.camera = projector.GetCamera();
    out.texture = projector.GetTexture();
    return true;
}

bool CShadowsAndLightmaps::CreateWorkingSet()
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (!textures) return false;
    for (uint32_t i = 0; i < kWorkingTextureCount; ++i)
    {
        // On failure the handles created so far stay in m_workingTextures, and ReleaseWorkingSet
        // gives them back later.
        m_workingTextures[i] =
            textures->CreateCopyTarget(kWorkingTextures[i].name, kAtlasSize, kAtlasSize, kWorkingTextures[i].format);
        if (m_workingTextures[i] == -1) return false;
    }
    // The two scratch textures use nearest filtering for both minification and magnification.
    textures->SetTextureFilter(m_workingTextures[kTmpTex1], TEXTURE_FILTER_NEAREST, TEXTURE_FILTER_NEAREST);
    textures->SetTextureFilter(m_workingTextures[kTmpTex2], TEXTURE_FILTER_NEAREST, TEXTURE_FILTER_NEAREST);
    m_workingCamera = TRefPtr<CCamera>::Adopt(new (std::nothrow) CCamera(m_engine));
    return m_workingCamera != nullptr;
}

// Rebuilds m_items from every instance that has FLAG_RECEIVE_SHADOWS. An instance without a model
// counts with a surface area of 0.
void CShadowsAndLightmaps::CollectItems()
{
    CModelManager* models = m_engine ? m_engine->GetModelManager() : nullptr;
    if (!models) return;
    std::vector<SItem> collected;
    std::vector<float> sizes;
    for (CModelInstance* instance : models->GetInstances())
    {
        if (!instance || (instance->GetFlags() & CModelInstance::FLAG_RECEIVE_SHADOWS) == 0) continue;
        const STransform& world = instance->GetWorldTransform();
        const float area = instance->GetModel() ? instance->GetModel()->GetSurfaceArea() : 0.0f;
        SItem item;
        item.instance = TRefPtr<CModelInstance>::Acquire(instance);
        item.size = LightmapItemSize(area, world.scale.x, world.position.z);
        sizes.push_back(item.size);
        collected.push_back(std::move(item));
    }
    // m_items is replaced only after the scan, with items ordered by the index list
    // SortLightmapItems returns for the sizes.
    m_items.clear();
    m_items.reserve(collected.size());
    for (uint32_t index : SortLightmapItems(sizes))
        m_items.push_back(std::move(collected[index]));
}

bool CShadowsAndLightmaps::BeginLightmaps()
{
    // Drops any earlier run and its lightmaps before starting, so instances never keep handles
    // from a previous level.
    EndLightmaps();
    ReleaseAllLightmaps();
    bool ok = HasShadowLight() && CreateWorkingSet();
    // Items are collected only when the working set exists; otherwise m_items stays empty.
    if (ok) CollectItems();
    // The packer and the atlas start are reset even on failure, so a later ProcessLightmaps begins
    // from a clean atlas.
    m_packer.Reset();
    m_atlasStart = 0;
    return ok;
}

bool CShadowsAndLightmaps::FlushAtlas(size_t end, const char* levelName)
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (!textures || m_workingTextures[kTmpTex2] == -1 || m_workingTextures[kTmpTex3] == -1) return false;
    // The file index is the number of lightmaps loaded so far, so successive atlases get 0, 1, 2
    // and so on.
    const std::string name = LightmapFileName(levelName, uint32_t(m_lightmaps.size()));
    const int32_t handle = textures->Acquire(name);
    if (handle == -1) return false;
    m_lightmaps.push_back(handle);
    // Assigns the atlas to items [m_atlasStart, end). The caller moves m_atlasStart afterwards;
    // this function does not.
    for (size_t i = m_atlasStart; i < end && i < m_items.size(); ++i)
    {
        const SItem& item = m_items[i];
        // Texture rows start at the bottom: v is measured from there.
        if (item.instance) item.instance->SetLightmap(handle, item.u, 1 - item.v - item.height, item.width, item.height);
    }
    // On any failure above, the packer keeps its placements.
    m_packer.Reset();
    return true;
}

bool CShadowsAndLightmaps::PlaceItem(size_t index, const char* levelName)
{
    SItem& item = m_items[index];
    // Items are packed as squares whose side comes from the item's size.
    const int32_t side = LightmapSide(item.size);
    SAtlasRect rect;
    if (!m_packer.Allocate(side, side, rect))
    {
        // A full atlas is flushed up to, but not including, this item, which is then retried in an
        // empty atlas. If it still does not fit (larger than the atlas), placement fails.
        if (!FlushAtlas(index, levelName) || !m_packer.Allocate(side, side, rect)) return false;
        // This item is the first of the new atlas.
        m_atlasStart = index;
    }
    // Converts the packer's pixel rectangle to atlas units: x = 256 and width = 128 give u = 0.5
    // and width = 0.25.
    item.u = float(rect.x) / kAtlasUnits;
    item.v = float(rect.y) / kAtlasUnits;
    item.width = float(rect.width) / kAtlasUnits;
    item.height = float(rect.height) / kAtlasUnits;
    return true;
}

int32_t CShadowsAndLightmaps::ProcessLightmaps(uint32_t firstItem, uint32_t itemCount, const char* levelName)
{
    // Needs all five working textures; without them (no BeginLightmaps, or it failed) nothing is
    // processed.
    for (int32_t texture : m_workingTextures)
        if (texture == -1) return -1;
    if (!m_workingCamera || !m_engine) return -1;
    CEngine& engine = *m_engine;
    const bool wireframe = engine.GetWireframe();
    // Wireframe is switched off for the duration and restored below. The early returns above leave
    // it untouched.
    engine.SetWireframe(false);
    engine.ResetDeviceState();

    const size_t count = m_items.size();
    const size_t first = std::min<size_t>(firstItem, count);
    // Clamps the batch to the list. With 10 items, first = 8 and itemCount = 5 give end = 10 and 2
    // items processed; first >= 10 returns 0.
    const size_t end = std::min<size_t>(count, first + itemCount);
    bool ok = true;
    size_t i = first;
    // Stops at the first item that cannot be placed; the loop's i then tells whether the list's
    // end was reached.
    for (; i < end && ok; ++i)
        ok = PlaceItem(i, levelName);
    // The last atlas is flushed only when this batch reached the final item and something is
    // placed. Earlier batches leave a partly filled atlas for the next call.
    if (ok && !m_packer.GetPlaced().empty() && i == count) ok = FlushAtlas(count, levelName);

    engine.SetWireframe(wireframe);
    return ok ? int32_t(end - first) : -1;
}

void CShadowsAndLightmaps::ReleaseWorkingSet()
{
    m_workingCamera = nullptr;
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    // Every slot returns to -1 even without a texture manager, so no handle is released twice.
    for (int32_t& texture : m_workingTextures)
    {
        if (texture != -1 && textures) textures->Release(texture);
        texture = -1;
    }
}

void CShadowsAndLightmaps::EndLightmaps()
{
    ReleaseWorkingSet();
    // Each item leaves the list before its reference goes.
    std::vector<SItem> items = std::move(m_items);
    // A moved-from vector is left valid but unspecified; clear makes m_items empty before the
    // local copy drops its references.
    m_items.clear();
    items.clear();
    // The packer is not reset here; BeginLightmaps does that.
    m_atlasStart = 0;
}

void CShadowsAndLightmaps::ReleaseAllLightmaps()
{
    if (!m_engine) return;
    // Finish is called before any lightmap texture is released, and only on an initialised engine.
    if (m_engine->IsInitialised()) m_engine->Finish();
    if (CModelManager* models = m_engine->GetModelManager())
        for (CModelInstance* instance : models->GetInstances())
            if (instance) instance->ReleaseLightmaps();
    CTextureManager* textures = m_engine->GetTextureManager();
    for (int32_t handle : m_lightmaps)
        if (textures) textures->Release(handle);
    m_lightmaps.clear();
    // The debug index goes back to 0 so it cannot point past the emptied list.
    m_debugIndex = 0;
}

void CShadowsAndLightmaps::NextDebugLightmap()
{
    // Wraps around: with 3 lightmaps, index 2 becomes 0.
    if (!m_lightmaps.empty()) m_debugIndex = uint32_t((m_debugIndex + 1) % m_lightmaps.size());
}

void CShadowsAndLightmaps::DrawLightmapDebug()
{
    // Draws nothing unless the light manager's show-lightmaps switch is on and the debug index
    // names a loaded lightmap.
    if (!m_lights || !m_lights->GetShowLightmaps() || m_debugIndex >= m_lightmaps.size() || !m_engine) return;
    C2DRenderer* renderer = m_engine->Get2DRenderer();
    if (!renderer) return;
    const float f = m_lights->GetStaticLightingFactor();
    const SVector2 topLeft{0, 0}, bottomRight{kDebugSize, kDebugSize};
    // First a square in the static lighting factor's grey, then the lightmap over it with the same
    // blend factors.
    renderer->AddRectBlend(topLeft, bottomRight, MakeColor(f, f, f, 1), kDebugBlendSource, kDebugBlendDestination);
    renderer->AddTexturedRect(topLeft, bottomRight, m_lightmaps[m_debugIndex], MakeColor(1, 1, 1, 1), false,
                              kDebugBlendSource, kDebugBlendDestination);
    if (IDbgDraw* draw = m_lights->GetDebugDraw())
        DrawTextFormat(draw, V3(kDebugTextX, kDebugTextY, 0), 1, MakeColor(0, 1, 0, 1), false, "Lightmap: %u",
                       m_debugIndex);
}
} // namespace Engine
