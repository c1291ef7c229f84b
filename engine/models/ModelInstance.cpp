/*
 * CModelInstance is a scene node bound to one shared CModel through the model manager. It keeps
 * per-bone pose state, per-mesh boxes and, for each skinned mesh, a position and normal buffer it
 * owns. SetModel takes a reference on the handle and builds these arrays, and Unbind releases all
 * of them. Bone transforms, skinning matrices and bounds are computed lazily by EnsureBones, which
 * recomputes the pose whenever m_bonesValid has been cleared by a bind, a layer change or an
 * animated update. Children are invalidated at those same points so they follow their bones.
 */
#include "engine/models/ModelInstance.h"

#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/device/Engine.h"
#include "engine/models/MeshAccess.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelManager.h"
#include "engine/models/Skinning.h"
#include "engine/textures/TextureManager.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Engine
{
namespace
{
// The skinned output buffer holds only positions and normals.
constexpr uint32_t kSkinFormat = VF_POSITION | VF_NORMAL;

// This fails if any of the four streams is missing or the stream vertex counts differ, so skinning
// never reads past the end of a shorter stream.
bool SkinInputOf(const CMesh* mesh, SSkinInput& in, uint32_t& vertexCount)
{
    const CVertexBuffer* vb = MeshAccess::GetVertexBuffer(mesh);
    MeshAccess::SStreamView p, n, i, w;
    if (!vb || !MeshAccess::GetStream(vb, VF_POSITION, p) || !MeshAccess::GetStream(vb, VF_NORMAL, n) ||
        !MeshAccess::GetStream(vb, VF_BONE_INDICES, i) || !MeshAccess::GetStream(vb, VF_BONE_WEIGHTS, w))
        return false;
    if (p.vertexCount != n.vertexCount || p.vertexCount != i.vertexCount || p.vertexCount != w.vertexCount)
        return false;
    in.positions = p.data;
    in.normals = n.data;
    in.boneIndices = i.data;
    in.weights = w.data;
    vertexCount = p.vertexCount;
    return true;
}
} // namespace

CModelInstance::CModelInstance(CEngine* engine, CModelManager* manager)
    : CDrawableEngineNode(engine), m_manager(manager)
{
}

CModelInstance::~CModelInstance()
{
    // Children hanging from bones leave with their placement while the
    // bones still exist.
    CEngineNode::Clear();
    Unbind();
    if (m_manager) m_manager->DestroyInstance(this);
}

// Unbind runs while m_manager is still set, so the model handle goes back to the manager;
// afterwards the destructor skips DestroyInstance.
void CModelInstance::DetachFromManager()
{
    Unbind();
    m_manager = nullptr;
}

void CModelInstance::Unbind()
{
    // Lightmaps are released before m_meshes is cleared, because ReleaseLightmaps walks the mesh
    // list.
    ReleaseLightmaps();
    for (SMeshInstance& mi : m_meshes)
        if (mi.skin)
        {
            // A buffer is freed the same way SetModel created it: through the engine if there is
            // one, or released directly when owned here.
            if (m_engine)
                m_engine->DestroyBuffer(mi.skin);
            else
                mi.skin->Release();
        }
    m_meshes.clear();
    m_bones.clear();
    m_skinningMatrices.clear();
    m_layers.ClearLayers();
    if (m_modelHandle != -1 && m_manager) m_manager->Release(m_modelHandle);
    m_modelHandle = -1;
    m_model = nullptr;
    m_loaded = false;
    m_bonesValid = false;
}

bool CModelInstance::SetModel(int32_t handle)
{
    // The earlier binding is released first, so a failing call still leaves the instance empty and
    // holding nothing.
    Unbind();
    if (!m_manager || m_manager->AddRef(handle) == 0) return false;
    // The handle is stored right after the reference is taken, so each failure path below releases
    // it through Unbind.
    m_modelHandle = handle;
    CModel* model = m_manager->Get(handle);
    // The model must be loaded and belong to this instance's engine.
    if (!model || !model->IsLoaded() || model->GetEngine() != m_engine)
    {
        Unbind();
        return false;
    }
    m_model = model;
    uint32_t boneCount = model->GetBoneCount();
    m_bones.assign(boneCount, SBoneState());
    m_skinningMatrices.assign(boneCount, SMatrix());
    m_meshes.assign(model->GetMeshCount(), SMeshInstance());
    for (uint32_t i = 0; i < model->GetMeshCount(); ++i)
    {
        SMeshInstance& mi = m_meshes[i];
        mi.mesh = model->GetMesh(i);
        // Mesh boxes start as the mesh's own box until the first pose evaluation moves them.
        mi.box = MeshAccess::GetBox(mi.mesh);
        mi.sphere = SphereOfBox(mi.box);
        if (!(MeshAccess::GetFlags(mi.mesh) & MESH_SKINNED)) continue;
        SSkinInput input;
        uint32_t vertexCount = 0;
        // One skinned mesh without usable streams fails the whole bind.
        if (!SkinInputOf(mi.mesh, input, vertexCount))
        {
            Unbind();
            return false;
        }
        if (m_engine)
            mi.skin = m_engine->CreateInterleavedVertexBuffer(kSkinFormat, vertexCount, true);
        else
        {
            // Without an engine (tools) the buffer is simply owned here.
            mi.skin = new (std::nothrow) CInterleavedVertexBuffer(nullptr);
            if (mi.skin && !mi.skin->Create(kSkinFormat, vertexCount, true))
            {
                mi.skin->Release();
                mi.skin = nullptr;
            }
        }
        if (!mi.skin)
        {
            Unbind();
            return false;
        }
    }
    m_loaded = true;
    m_bonesValid = false;
    // Children placed on bones must be re-placed against the new skeleton.
    for (CEngineNode* child : m_children)
        child->Invalidate();
    return true;
}

// Scene node -------------------------------------------------------------------

void CModelInstance::Update(float dt)
{
    // The previous frame and the reset flag are read before the base update runs, so the values
    // used below are those from before this update.
    STransform last = m_lastFrame;
    bool reset = m_resetMotion;
    CDrawableEngineNode::Update(dt);
    // How the node moved since the previous update, in its previous frame.
    SVector3 displacement;
    if (!reset)
    {
        SMatrix inverse;
        Invert(ToMatrix(last), inverse);
        // This maps the new world position into the old frame. Example: an unrotated node moving
        // from x = 5 to x = 7 gives a displacement of (2, 0, 0).
        displacement = TransformPoint(inverse, m_world.position);
    }
    AdvanceLayers(dt, displacement);
}

void CModelInstance::Update(float dt, const SVector3& displacement)
{
    CDrawableEngineNode::Update(dt);
    AdvanceLayers(dt, displacement);
}

void CModelInstance::AdvanceLayers(float dt, const SVector3& displacement)
{
    // With no layers, the pose and the children are left untouched.
    if (m_layers.IsEmpty()) return;
    bool wasValid = m_bonesValid;
    m_layers.UpdateLayers(dt, displacement);
    // A layer holding an entry changes the pose every frame.
    if (wasValid && !m_layers.HasEntries()) return;
    m_bonesValid = false;
    for (CEngineNode* child : m_children)
        child->Invalidate();
}

int32_t CModelInstance::FindBone(const char* name) const
{
    return m_model ? m_model->FindBone(name) : -1;
}

STransform CModelInstance::GetBoneTransform(int32_t bone)
{
    // An unloaded instance or an out-of-range bone falls back to the node's own world transform.
    if (!m_loaded || bone < 0 || uint32_t(bone) >= m_bones.size()) return GetWorldTransform();
    EnsureBones();
    return m_bones[bone].world;
}

const SMatrix& CModelInstance::GetBoneMatrix(int32_t bone)
{
    if (!m_loaded || bone < 0 || uint32_t(bone) >= m_bones.size()) return GetWorldMatrix();
    EnsureBones();
    return m_bones[bone].worldMatrix;
}

// There is no range check here: bone must be below the model's bone count.
const CModelInstance::SBoneState& CModelInstance::GetBoneState(uint32_t bone)
{
    EnsureBones();
    return m_bones[bone];
}

const SMatrix& CModelInstance::GetSkinningMatrix(uint32_t bone)
{
    EnsureBones();
    return m_skinningMatrices[bone];
}

void CModelInstance::ComputeBones()
{
    EnsureBones();
}

void CModelInstance::UpdateCullingBounds()
{
    EnsureBones();
}

// The world transform is computed first, because root bones are composed onto the node's world.
void CModelInstance::EnsureBones()
{
    if (!m_worldValid) ComputeWorld();
    if (!m_bonesValid) EvaluatePose();
}

void CModelInstance::EvaluatePose()
{
    const STransform& nodeWorld = GetWorldTransform();
    const SMatrix& nodeMatrix = GetWorldMatrix();
    SAABox box;
    // The box is seeded with the node position, so an unloaded instance gets a zero-size box at
    // its position.
    box.min = box.max = nodeWorld.position;
    if (m_loaded)
    {
        uint32_t boneCount = uint32_t(m_bones.size());
        if (boneCount)
            m_layers.EvaluatePose(SAnimPoseSpan(&m_bones[0].animPose, boneCount, sizeof(SBoneState)));
        SMatrix inverseNode;
        Invert(nodeMatrix, inverseNode);
        const SBoneRecord* records = m_model->GetBones();
        for (uint32_t b = 0; b < boneCount; ++b)
        {
            SBoneState& state = m_bones[b];
            state.local = Compose(records[b].bindLocal, state.animPose);
            int32_t parent = records[b].parent; // an earlier bone or -1 (checked at load)
            // Parents come earlier in the list, so the parent's world transform is already current
            // in this pass.
            state.world = Compose(parent >= 0 ? m_bones[parent].world : nodeWorld, state.local);
            state.worldMatrix = ToMatrix(state.world);
            // This maps a bind-pose, model-space vertex to its posed position in node space.
            m_skinningMatrices[b] = inverseNode * state.worldMatrix * m_model->GetInverseBindMatrix(b);
            MergePoint(box, state.world.position);
        }
        for (SMeshInstance& mi : m_meshes)
        {
            int32_t bone = MeshAccess::GetBone(mi.mesh);
            // A rigid mesh follows its bone, or the node when its bone is -1.
            const SMatrix& m = bone >= 0 ? m_bones[bone].worldMatrix : nodeMatrix;
            mi.box = TransformBox(m, MeshAccess::GetBox(mi.mesh));
            mi.sphere = SphereOfBox(mi.box);
            MergeBox(box, mi.box);
        }
    }
    m_box = box;
    m_cullBounds = box;
    m_sphere = SphereOfBox(box);
    m_bonesValid = true;
}

// Colours and flags -------------------------------------------------------------

void CModelInstance::SetTintColor(const SColor& c)
{
    // Alpha alone sets ALPHA_OVER; any channel differing from 1 sets TINT. Example: (1, 1, 1, 0.5)
    // sets both.
    SetFlag(FLAG_ALPHA_OVER, std::fabs(c.a - 1.0f) > kValueEpsilon);
    SetFlag(FLAG_TINT, std::fabs(c.r - 1.0f) > kValueEpsilon || std::fabs(c.g - 1.0f) > kValueEpsilon ||
                           std::fabs(c.b - 1.0f) > kValueEpsilon || std::fabs(c.a - 1.0f) > kValueEpsilon);
    m_tint = c;
}

void CModelInstance::ResetTintColor()
{
    m_flags &= ~(FLAG_TINT | FLAG_ALPHA_OVER);
    m_tint = MakeColor(1, 1, 1, 1);
}

void CModelInstance::SetAmbientTint(const SColor& c)
{
    // The ambient flag stays off only for opaque black.
    SetFlag(FLAG_AMBIENT, !ColorsEqual(c, MakeColor(0, 0, 0, 1)));
    m_ambient = c;
}

void CModelInstance::ResetAmbientTint()
{
    m_flags &= ~FLAG_AMBIENT;
    m_ambient = MakeColor(0, 0, 0, 1);
}

uint32_t CModelInstance::GetMeshFlags(uint32_t mesh)
{
    EnsureBones();
    uint32_t f = m_flags;
    // The sphere is in world space here, because EnsureBones has just placed it.
    if (mesh < m_meshes.size() && std::fabs(m_meshes[mesh].sphere.center.z) <= kNearPlaneDistance)
        f |= FLAG_NEAR_PLANE;
    return f;
}

// Lightmaps ---------------------------------------------------------------------

void CModelInstance::SetLightmap(int32_t texture, float offsetU, float offsetV, float scaleU, float scaleV)
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    for (SMeshInstance& mi : m_meshes)
    {
        int32_t held = -1;
        // The new reference is taken before the old one is released, so setting the same texture
        // again never drops its count to zero in between. Each mesh holds its own reference.
        if (textures && texture != -1 && textures->AddRef(texture) > 0) held = texture;
        if (textures && mi.lightmapTexture != -1) textures->Release(mi.lightmapTexture);
        mi.lightmapTexture = held;
        mi.lightmap[0] = offsetU;
        mi.lightmap[1] = offsetV;
        mi.lightmap[2] = scaleU;
        mi.lightmap[3] = scaleV;
    }
}

void CModelInstance::ReleaseLightmaps()
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    for (SMeshInstance& mi : m_meshes)
    {
        if (textures && mi.lightmapTexture != -1) textures->Release(mi.lightmapTexture);
        mi.lightmapTexture = -1;
    }
}

// Ray test ----------------------------------------------------------------------

bool CModelInstance::RayTest(SVector3 start, SVector3 end, SVector3& hit)
{
    if (!m_loaded) return false;
    EnsureBones();
    // A cheap test against the whole posed box comes first; the per-mesh work below is done only
    // when it passes.
    if (!SegmentTouchesBox(start, end, m_box)) return false;
    const SMatrix& world = GetWorldMatrix();
    SMatrix inverse;
    Invert(world, inverse);
    // The segment is moved into node space to match the mesh boxes and vertex positions read
    // below.
    SVector3 a = TransformPoint(inverse, start), b = TransformPoint(inverse, end);
    for (const SMeshInstance& mi : m_meshes)
    {
        if (!SegmentTouchesBox(a, b, MeshAccess::GetBox(mi.mesh))) continue;
        MeshAccess::SStreamView positions;
        if (!MeshAccess::GetStream(MeshAccess::GetVertexBuffer(mi.mesh), VF_POSITION, positions)) continue;
        auto position = [&](uint32_t index)
        {
            float p[3];
            // Positions are read as three packed floats at a stride of 12 bytes.
            std::memcpy(p, positions.data + size_t(index) * 12, sizeof p);
            return V3(p[0], p[1], p[2]);
        };
        for (uint32_t part = 0; part < MeshAccess::GetPartCount(mi.mesh); ++part)
        {
            MeshAccess::SIndexView view;
            if (!MeshAccess::GetIndices(MeshAccess::GetPartIndices(mi.mesh, part), view)) continue;
            // Indices are taken as a triangle list, and any one or two indices left over at the
            // end are skipped.
            for (uint32_t i = 0; i + 2 < view.count; i += 3)
            {
                float t;
                if (SegmentHitsTriangle(a, b, position(MeshAccess::ReadIndex(view, i)),
                                        position(MeshAccess::ReadIndex(view, i + 1)),
                                        position(MeshAccess::ReadIndex(view, i + 2)), t))
                {
                    // t is the same in both spaces because the world transform is affine. The
                    // first hit in mesh, part and index order is returned, which is not
                    // necessarily the nearest.
                    hit = TransformPoint(world, a + (b - a) * t);
                    return true;
                }
            }
        }
    }
    return false;
}

// Animation layers ---------------------------------------------------------------

int32_t CModelInstance::AddLayer(int32_t firstBone, float weight)
{
    return m_layers.AddLayer(*this, firstBone, weight);
}

int32_t CModelInstance::AddLayerByBoneName(const char* name, float weight)
{
    return m_layers.AddLayerByBoneName(*this, name, weight);
}

void CModelInstance::RemoveLayer(int32_t index)
{
    m_layers.RemoveLayer(index);
    // Removing or clearing layers changes the pose, so the bones are recomputed on the next query.
    m_bonesValid = false;
}

void CModelInstance::ClearLayers()
{
    m_layers.ClearLayers();
    m_bonesValid = false;
}

bool CModelInstance::SetLayerAnim(int32_t layer, CAnimInstance* instance)
{
    // The model's link id goes with the clip, so the layer can match clips against this model.
    return m_layers.SetLayerAnim(layer, instance, GetAnimLinkId());
}

bool CModelInstance::FadeLayerAnim(int32_t layer, CAnimInstance* instance, float fadeTime)
{
    return m_layers.FadeLayerAnim(layer, instance, fadeTime, GetAnimLinkId());
}

bool CModelInstance::FadeLayerAnimSync(int32_t layer, CAnimInstance* instance, float fadeTime)
{
    return m_layers.FadeLayerAnimSync(layer, instance, fadeTime, GetAnimLinkId());
}

CAnimInstance* CModelInstance::GetLayerAnim(int32_t layer) const
{
    return m_layers.GetLayerAnim(layer);
}

bool CModelInstance::IsLayerAnimFinished(int32_t layer) const
{
    return m_layers.IsLayerAnimFinished(layer);
}

bool CModelInstance::HasAnimSkeleton() const
{
    return m_loaded && m_model;
}

int32_t CModelInstance::GetAnimBoneCount() const
{
    return m_loaded ? int32_t(m_bones.size()) : 0;
}

uint32_t CModelInstance::GetAnimLinkId() const
{
    // This is 0 when no model is bound.
    return m_model ? m_model->GetLinkId() : 0;
}

int32_t CModelInstance::FindAnimBone(const char* name) const
{
    return FindBone(name);
}

uint32_t CModelInstance::GetAnimChildCount(int32_t bone) const
{
    // This is 0 for no model or an out-of-range bone.
    if (!m_model || bone < 0 || uint32_t(bone) >= m_model->GetBoneCount()) return 0;
    return m_model->GetBone(uint32_t(bone)).childCount;
}

int32_t CModelInstance::GetAnimChild(int32_t bone, uint32_t index) const
{
    if (!m_model || bone < 0 || uint32_t(bone) >= m_model->GetBoneCount()) return -1;
    const SBoneRecord& record = m_model->GetBone(uint32_t(bone));
    if (index >= record.childCount) return -1;
    // The child ranges and entries were checked against the tables at load.
    return int32_t(m_model->GetChildList()[record.firstChild + index]);
}
} // namespace Engine
