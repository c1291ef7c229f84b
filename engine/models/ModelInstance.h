#pragma once
// Engine::CModelInstance: a scene node that draws one model. It owns the
// per-bone pose and matrices, the animation layers, per-mesh skinning
// buffers and bounds, an optional lightmap, and the per-instance colours and
// flags; it submits one render element per mesh part.
//
// Contract:
// - Created unloaded; SetModel binds a model handle (holding one reference).
//   A skinned mesh must carry position, normal, bone index and bone weight
//   streams of one vertex count, otherwise the instance stays unloaded.
// - Bone poses, world matrices, skinning matrices and the bounds are computed
//   lazily, at most once per invalidation (moving the node, a layer update
//   that changes the pose).
// - Skinning runs at most once per engine frame and mesh: with the mesh's
//   four influence ranges at full quality, one influence per vertex when the
//   mesh covers less than 0.4 of the screen height (unless the mesh asks for
//   full quality).
// - RayTest tests the bind pose of the model (skinning and bone attachment
//   are not applied).
// - Destruction takes the instance off its manager's list and releases the
//   lightmaps, skinning buffers, the model and the layers.
// Main thread only.

#include "engine/anim/AnimLayer.h"
#include "engine/device/Color.h"
#include "engine/renderqueue/Renderable.h"
#include "engine/scene/EngineNode.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CModel;
class CModelManager;
class CMesh;
class CInterleavedVertexBuffer;
class CCamera;
class CRenderQueue;

class CModelInstance : public CDrawableEngineNode, public IRenderable, public IAnimTarget
{
  public:
    enum EFlags : uint32_t
    {
        FLAG_TINT = 0x001,
        FLAG_AMBIENT = 0x002,
        FLAG_ALPHA_OVER = 0x004,
        FLAG_CAST_SHADOWS = 0x008,
        FLAG_RECEIVE_SHADOWS = 0x010,
        FLAG_FRESNEL = 0x020,
        FLAG_NEAR_PLANE = 0x040,
        FLAG_STATIC_GEOMETRY = 0x080,
        FLAG_DYNAMIC_SHADOW_CASTER = 0x100
    };
    enum EMeshFlags : uint32_t
    {
        MESH_SKINNED = 0x01,
        MESH_UNLIT = 0x02,
        MESH_NO_FOG = 0x04,
        MESH_FULL_SKINNING = 0x10
    };
    // Projected height (fraction of the screen) from which skinning uses
    // every influence.
    static constexpr float kFullSkinningExtent = 0.4f;
    // |z| of a mesh sphere centre up to which the mesh lies near the
    // gameplay plane.
    static constexpr float kNearPlaneDistance = 10.0f;

    struct SBoneState
    {
        STransform local;
        STransform world;
        STransform animPose; // written by the animation layers
        SMatrix worldMatrix;
    };
    static_assert(sizeof(SBoneState) == 184, "bone state records are 184 bytes");

    struct SMeshInstance
    {
        CMesh* mesh = nullptr;
        SAABox box; // world space
        SSphere sphere;
        CInterleavedVertexBuffer* skin = nullptr; // position + normal, or none
        uint32_t skinFrame = ~0u;
        uint32_t lodFrame = ~0u;
        bool lodFull = true;
        bool skinnedFull = true;          // quality of the last skinning
        float lightmap[4] = {0, 0, 1, 1}; // offset u, v, scale u, v
        int32_t lightmapTexture = -1;
    };

    CModelInstance(CEngine* engine, CModelManager* manager);
    ~CModelInstance() override;

    bool SetModel(int32_t handle);
    CModel* GetModel() const { return m_model; }
    int32_t GetModelHandle() const { return m_modelHandle; }
    bool IsLoaded() const { return m_loaded; }
    // Called by the manager's shutdown: lets go of the model and the list.
    void DetachFromManager();

    // Scene node.
    void Update(float dt) override;
    void Update(float dt, const SVector3& displacement);
    int32_t FindBone(const char* name) const override;
    STransform GetBoneTransform(int32_t bone) override;
    const SMatrix& GetBoneMatrix(int32_t bone);
    void ComputeBones() override;
    // The culling box is the posed box: the pose is evaluated here (once per
    // invalidation) and Submit finds it ready.
    void UpdateCullingBounds() override;
    void Submit() override;

    // Colours and flags.
    void SetTintColor(const SColor& color);
    void ResetTintColor();
    const SColor& GetTintColor() const { return m_tint; }
    void SetAmbientTint(const SColor& color);
    void ResetAmbientTint();
    const SColor& GetAmbientTint() const { return m_ambient; }
    void SetCastShadows(bool on) { SetFlag(FLAG_CAST_SHADOWS, on); }
    void SetReceiveShadows(bool on) { SetFlag(FLAG_RECEIVE_SHADOWS, on); }
    void SetFresnel(bool on) { SetFlag(FLAG_FRESNEL, on); }
    void SetStaticGeometry(bool on) { SetFlag(FLAG_STATIC_GEOMETRY, on); }
    void SetNearPlaneFlag(bool on) { SetFlag(FLAG_NEAR_PLANE, on); }
    void SetDynamicShadowCaster(bool on) { SetFlag(FLAG_DYNAMIC_SHADOW_CASTER, on); }
    uint32_t GetFlags() const { return m_flags; }
    // The material flags a mesh is submitted with: the instance flags plus
    // the near-plane flag when the mesh's sphere centre has |z| <= 10.
    uint32_t GetMeshFlags(uint32_t mesh);

    // Lightmaps: every mesh gets the texture (one reference each) and the
    // coordinate transform.
    void SetLightmap(int32_t texture, float offsetU, float offsetV, float scaleU, float scaleV);
    void ReleaseLightmaps();

    // First triangle of the bind pose the segment crosses; hit in world space.
    bool RayTest(SVector3 start, SVector3 end, SVector3& hit);

    // Bones and meshes.
    uint32_t GetBoneCount() const { return uint32_t(m_bones.size()); }
    const SBoneState& GetBoneState(uint32_t bone);
    const SMatrix& GetSkinningMatrix(uint32_t bone);
    uint32_t GetMeshCount() const { return uint32_t(m_meshes.size()); }
    const SMeshInstance& GetMeshInstance(uint32_t mesh) const { return m_meshes[mesh]; }
    CInterleavedVertexBuffer* GetSkinningBuffer(uint32_t mesh) const
    {
        return mesh < m_meshes.size() ? m_meshes[mesh].skin : nullptr;
    }
    // Skinning level of detail: full quality when the mesh asks for it or its
    // projected sphere covers at least 0.4 of the screen height; the larger
    // result wins when decided twice in one frame.
    bool DecideSkinningQuality(uint32_t mesh, CCamera* camera);
    // Skins the mesh now (once per engine frame).
    void SkinMesh(uint32_t mesh, bool full);

    // Animation layers.
    int32_t AddLayer(int32_t firstBone, float weight);
    int32_t AddLayerByBoneName(const char* name, float weight);
    void RemoveLayer(int32_t index);
    void ClearLayers();
    bool SetLayerAnim(int32_t layer, CAnimInstance* instance);
    bool FadeLayerAnim(int32_t layer, CAnimInstance* instance, float fadeTime);
    bool FadeLayerAnimSync(int32_t layer, CAnimInstance* instance, float fadeTime);
    CAnimInstance* GetLayerAnim(int32_t layer) const;
    bool IsLayerAnimFinished(int32_t layer) const;

    // IAnimTarget.
    bool HasAnimSkeleton() const override;
    int32_t GetAnimBoneCount() const override;
    uint32_t GetAnimLinkId() const override;
    int32_t FindAnimBone(const char* name) const override;
    uint32_t GetAnimChildCount(int32_t bone) const override;
    int32_t GetAnimChild(int32_t bone, uint32_t index) const override;
    CAnimLayers& GetAnimLayers() override { return m_layers; }
    void AddAnimTargetRef() override { IRefCounted::AddRef(); }
    void ReleaseAnimTarget() override { IRefCounted::Release(); }

    // IRenderable.
    void PrepareMesh(uint32_t mesh) override;
    void DrawAll() override;
    void DrawAllGeometry() override;
    void BeginMesh(uint32_t mesh) override;
    void DrawPart(uint32_t mesh, uint32_t part) override;
    void EndMesh(uint32_t mesh) override;
    void BindMeshGeometry(uint32_t mesh) override;
    void DrawPartGeometry(uint32_t mesh, uint32_t part) override;
    void UnbindMeshGeometry(uint32_t mesh) override;
    int32_t AddRef() override { return IRefCounted::AddRef(); }
    int32_t Release() override { return IRefCounted::Release(); }
    bool IsMeshLit(uint32_t mesh) override;
    bool HasSpecular(uint32_t mesh, uint32_t part) override;
    SSphere GetWorldSphere() override;
    SSphere GetMeshWorldSphere(uint32_t mesh) override;
    SAABox GetWorldBox() override;
    SAABox GetMeshWorldBox(uint32_t mesh) override;

  private:
    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void Unbind();
    void AdvanceLayers(float dt, const SVector3& displacement);
    void EnsureBones();
    void EvaluatePose();
    void DrawDebugGeometry();
    CRenderQueue* GetRenderQueue() const;

    bool m_loaded = false;
    CModelManager* m_manager;
    int32_t m_modelHandle = -1;
    CModel* m_model = nullptr;
    std::vector<SBoneState> m_bones;
    std::vector<SMatrix> m_skinningMatrices;
    std::vector<SMeshInstance> m_meshes;
    CAnimLayers m_layers;
    uint32_t m_flags = 0;
    SColor m_tint = MakeColor(1, 1, 1, 1);
    SColor m_ambient = MakeColor(0, 0, 0, 1);
    bool m_savedLighting = true, m_savedFog = true;
    SColor m_savedConstant, m_savedAmbient1;
    uint32_t m_beginFlags = 0, m_beginMeshFlags = 0; // what BeginMesh changed
};
} // namespace Engine
