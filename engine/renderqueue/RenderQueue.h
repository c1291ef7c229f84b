#pragma once
// Engine::CRenderQueue: collects the frame's render elements in five layers,
// sorts and groups them, and draws the layers around depth of field.
//
// Contract:
// - Per frame: AddElement / AddShadowCaster during the game and GUI update;
//   Prepare once after the last submission; DrawBeforeDOF (layers 0, 1);
//   depth of field; DrawAfterDOF (layers 2, 4 when distortion may run, 3);
//   Reset at the end of the frame. Nothing survives Reset.
// - The opaque layers (0, 2) are sorted by state so that material setup and
//   light loading happen once per group; elements of equal state keep their
//   submission order, so the parts of one mesh stay together and the mesh is
//   begun once per group. The blended layers (1, 3, 4) are drawn back to
//   front: higher draw order first, then the farther element; elements of
//   one renderable and mesh at the same depth go in part order.
// - Elements hold references on their renderables and lights until Reset;
//   the lists keep their memory from frame to frame.
// - An element whose depth is not a number sorts as the nearest one.
// - Both orders are total, so the result is the same whatever the sort:
//   layers are sorted by compact keys (a state's rank among the frame's
//   distinct states; draw order and depth) with ties already in place.
// Main thread only.

#include "core/math/Vector.h"
#include "engine/device/EngineManaged.h"
#include "engine/renderqueue/KeySort.h"
#include "engine/renderqueue/RenderElem.h"
#include "engine/renderqueue/ShadowProjectorSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
class CLightManager;
class IDbgDraw;
class IRenderable;

enum ERenderLayer : uint32_t
{
    LAYER_SOLID_BEFORE_DOF = 0,
    LAYER_ALPHA_BEFORE_DOF = 1,
    LAYER_SOLID_AFTER_DOF = 2,
    LAYER_ALPHA_AFTER_DOF = 3,
    LAYER_DISTORTION = 4,
    LAYER_COUNT = 5
};

class CRenderQueue : public IEngineManaged
{
  public:
    // Mesh flag and material flags that decide the layer.
    static constexpr uint32_t kMeshNearPlane = 0x08;
    static constexpr uint32_t kMaterialNearPlane = 0x40;
    static constexpr float kNearPlaneRange = 10.0f;

    explicit CRenderQueue(CEngine* engine);
    ~CRenderQueue() override;
    CRenderQueue(const CRenderQueue&) = delete;
    CRenderQueue& operator=(const CRenderQueue&) = delete;

    bool Init();
    void Shutdown();
    bool IsInitialised() const { return m_initialised; }

    // The layer of a model part: distortion types (6, 7, 20, 21) go to layer
    // 4; otherwise blended (render flag 0x10 of the material, or material
    // flag 0x04) goes to an alpha layer, and near the gameplay plane (mesh
    // flag 0x08 or material flag 0x40) to a layer after depth of field.
    static uint32_t ChooseLayer(uint32_t materialType, uint32_t materialRenderFlags, uint32_t meshFlags,
                                uint32_t materialFlags);
    static const char* GetLayerName(uint32_t layer);
    // Material flag 0x40 when a mesh's world sphere centre lies near the
    // gameplay plane (z within -10 ... 10, both included), else 0.
    static uint32_t GetNearPlaneFlag(SVector3 sphereCenter)
    {
        return sphereCenter.z >= -kNearPlaneRange && sphereCenter.z <= kNearPlaneRange ? kMaterialNearPlane
                                                                                       : 0;
    }

    // Chooses the element's lights through the light manager and keeps a
    // copy on the layer. An unknown layer or an element without renderable
    // is ignored.
    void AddElement(uint32_t layer, const SRenderElem& element);
    // The caster's silhouette is projected onto the opaque layers (at most
    // as many casters as there are projectors, in submission order).
    void AddShadowCaster(IRenderable* caster);

    void Prepare();
    void DrawBeforeDOF();
    void DrawAfterDOF();
    void DrawLayer(uint32_t layer);
    void Reset();

    void SetPrintStats(bool on) { m_printStats = on; }
    bool GetPrintStats() const { return m_printStats; }
    // One line per layer and one per group of layer 0, through the debug
    // draw, when the statistics switch is on.
    void PrintStats();

    // Collaborators. By default the engine's light manager and debug draw;
    // these override them (tools and tests). The shadow projectors come from
    // the source given here; without one there are no projected shadows.
    void SetLightManager(CLightManager* lights) { m_lightManager = lights; }
    void SetDebugDraw(IDbgDraw* draw) { m_debugDraw = draw; }
    void SetShadowProjectorSource(IShadowProjectorSource* source) { m_projectorSource = source; }
    CLightManager* GetLightManager() const;
    IDbgDraw* GetDebugDraw() const;
    IShadowProjectorSource* GetShadowProjectorSource() const { return m_projectorSource; }

    // Inspection.
    const std::vector<SRenderElem>& GetElements(uint32_t layer) const;
    const std::vector<SRenderElemGroup>& GetGroups(uint32_t layer) const;
    size_t GetShadowCasterCount() const { return m_shadowCasters.size(); }
    IRenderable* GetShadowCaster(size_t index) const
    {
        return index < m_shadowCasters.size() ? m_shadowCasters[index].Get() : nullptr;
    }

  private:
    struct SLayer
    {
        std::vector<SRenderElem> elements;
        std::vector<SRenderElemGroup> groups;
        std::vector<SRenderElem> spare; // the sorted copy is built here

    };

    static bool IsStateSorted(uint32_t layer) { return layer == 0 || layer == 2; }
    void ChooseLights(SRenderElemProperties& properties, IRenderable* renderable, uint32_t mesh,
                      uint32_t part);
    void SortLayer(SLayer& layer, bool byState);
    void SubmissionOrder(const SLayer& layer);
    void StateKeys(const SLayer& layer);
    void BackToFrontKeys(const SLayer& layer);
    void Permute(SLayer& layer);
    void BuildGroups(SLayer& layer, bool byState);
    void DrawGroups(const SLayer& layer);
    void DrawRimPass(const SLayer& layer);
    void DrawShadowPass(const SLayer& layer);

    // The lights chosen for the last (renderable, mesh) submitted: its
    // other parts reuse them (a mesh's sphere does not move while its parts
    // are submitted). The pointers hold no references of their own; the
    // elements that got them do, until Reset, which forgets the choice.
    struct SLightChoice
    {
        IRenderable* renderable = nullptr;
        uint32_t mesh = 0;
        const CLightManager* manager = nullptr;
        uint32_t revision = 0;
        bool lit = false, specular = false;
        SSphere sphere;
        ILight* lights[kMaxElementLights] = {};
        uint32_t count = 0;
    };

    bool m_initialised = false;
    SLayer m_layers[LAYER_COUNT];
    SLightChoice m_lightChoice;
    // Sorting scratch, kept from frame to frame: the elements' positions in
    // submission order, their sort keys, one representative position per
    // distinct state and an open-addressing table to find them, the states'
    // ranks in the state order.
    std::vector<uint32_t> m_order;
    std::vector<SSortItem> m_items, m_itemScratch;
    std::vector<uint32_t> m_stateFirst, m_stateSlots, m_stateRank, m_stateIds;
    std::vector<TRefPtr<IRenderable>> m_shadowCasters;
    bool m_printStats = false;
    CLightManager* m_lightManager = nullptr;
    IDbgDraw* m_debugDraw = nullptr;
    IShadowProjectorSource* m_projectorSource = nullptr;
};
} // namespace Engine
