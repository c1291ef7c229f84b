// Model instances in the render queue: submission, the skinning level of
// detail, skinning and the drawing protocol.

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/models/MeshAccess.h"
#include "engine/models/Model.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/models/Skinning.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"

#include <cmath>

namespace Engine
{
namespace
{
// Projects a point through a view-projection into 0 .. 1 screen coordinates;
// false when the point lies in the camera's plane.
bool ProjectToScreen(const SMatrix& viewProjection, SVector3 p, float& x, float& y)
{
    // The point gets w = 1 so the matrix's translation applies.
    SVector4 v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.w = 1.0f;
    SVector4 q = viewProjection * v;
    // A w near zero means the point lies in the camera's plane, where the divide would blow up.
    // The caller then keeps its default decision.
    if (std::fabs(q.w) < 1e-6f) return false;
    // Perspective divide, then -1 .. 1 is mapped to 0 .. 1: an NDC x of -1 gives 0, 0 gives 0.5
    // and 1 gives 1.
    x = q.x / q.w * 0.5f + 0.5f;
    y = q.y / q.w * 0.5f + 0.5f;
    return true;
}
} // namespace

CRenderQueue* CModelInstance::GetRenderQueue() const
{
    // Without a manager, or until SetRenderQueue gives the manager a queue, this is null and
    // Submit queues nothing.
    return m_manager ? m_manager->GetRenderQueue() : nullptr;
}

void CModelInstance::Submit()
{
    if (!m_loaded) return;
    // Poses and bounds are brought up to date first, so the mesh spheres read below for depth and
    // skinning quality are current.
    EnsureBones();
    CRenderQueue* queue = GetRenderQueue();
    CCamera* camera = CCamera::GetCurrent();
    CMaterialTypesManager* types = m_engine ? m_engine->GetMaterialTypesManager() : nullptr;
    CMultiMaterial* materials = m_model->GetMultiMaterial();
    if (queue)
    {
        for (uint32_t i = 0; i < m_meshes.size(); ++i)
        {
            const SMeshInstance& mi = m_meshes[i];
            uint32_t f = GetMeshFlags(i);
            uint32_t meshFlags = MeshAccess::GetFlags(mi.mesh);
            // The view depth of the mesh's sphere centre is the sort key for every element of this
            // mesh. With no current camera they all get 0.
            float depth = camera ? camera->ViewDepth(mi.sphere.center) : 0.0f;
            // Only skinned meshes get a quality decision. The result is not used here; it is
            // stored per mesh for PrepareMesh to pick up at draw time.
            if (meshFlags & MESH_SKINNED) DecideSkinningQuality(i, camera);
            for (uint32_t j = 0; j < MeshAccess::GetPartCount(mi.mesh); ++j)
            {
                MeshAccess::SMaterialView m;
                // A part whose material is not found in the model's multi-material is not queued.
                if (!MeshAccess::GetMaterial(materials, MeshAccess::GetPartMaterial(mi.mesh, j), m)) continue;
                uint32_t layer = CRenderQueue::ChooseLayer(m.type, m.renderFlags, meshFlags, f);
                SRenderElem element(this, i, j, m.drawOrder, depth);
                // The material type is swapped for its unlit variant chosen by the mesh flags.
                // Without a material types manager the part's own type is kept.
                element.properties.materialType = types ? types->GetUnlitVariant(m.type, meshFlags) : m.type;
                element.properties.materialFlags = int32_t(f);
                element.properties.renderFlags = m.renderFlags;
                element.properties.blendSource = int32_t(m.blendSource);
                element.properties.blendDestination = m.blendDestination;
                queue->AddElement(layer, element);
            }
        }
        // The instance is added as a shadow caster once, not per element, and only when this flag
        // is set.
        if (m_flags & FLAG_DYNAMIC_SHADOW_CASTER) queue->AddShadowCaster(this);
    }
    // Debug lines are drawn even when there is no queue.
    if (m_engine && m_engine->GetShowDebugGeometry()) DrawDebugGeometry();
}

bool CModelInstance::DecideSkinningQuality(uint32_t mesh, CCamera* camera)
{
    // An unknown mesh index counts as full quality.
    if (mesh >= m_meshes.size()) return true;
    EnsureBones();
    SMeshInstance& mi = m_meshes[mesh];
    bool full = true;
    // Meshes marked for full skinning, and calls without a camera, skip the projection and keep
    // full = true.
    if (!(MeshAccess::GetFlags(mi.mesh) & MESH_FULL_SKINNING) && camera)
    {
        const SMatrix& cameraWorld = camera->GetWorldMatrix();
        // Elements 4 to 6 of the camera's world matrix give its up axis. Scaled by the sphere
        // radius, it marks the sphere's top and bottom as the camera sees them.
        SVector3 up = Normalize(V3(cameraWorld[4], cameraWorld[5], cameraWorld[6])) * mi.sphere.radius;
        const SMatrix& viewProjection = camera->GetViewProjection();
        float x0, y0, x1, y1;
        // The screen distance between the two projected ends decides. With equal x, ends at y 0.30
        // and 0.75 give 0.45 >= 0.4, so full; ends at 0.30 and 0.60 give 0.30, so one influence.
        // If either projection fails, full is kept.
        if (ProjectToScreen(viewProjection, mi.sphere.center + up, x0, y0) &&
            ProjectToScreen(viewProjection, mi.sphere.center - up, x1, y1))
            full = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) >= kFullSkinningExtent;
    }
    // Decisions in the same engine frame are merged with OR, so a full result from any camera
    // sticks. A new frame starts over.
    uint32_t frame = m_engine ? m_engine->GetFrameNumber() : 0;
    if (mi.lodFrame == frame)
        mi.lodFull = mi.lodFull || full;
    else
    {
        mi.lodFrame = frame;
        mi.lodFull = full;
    }
    return mi.lodFull;
}

void CModelInstance::SkinMesh(uint32_t mesh, bool full)
{
    // Unskinned meshes have no skin buffer and are left alone.
    if (mesh >= m_meshes.size() || !m_meshes[mesh].skin) return;
    SMeshInstance& mi = m_meshes[mesh];
    uint32_t frame = m_engine ? m_engine->GetFrameNumber() : 0;
    // A mesh is skinned once per frame however many passes draw it, and later calls that frame
    // keep the first quality.
    if (mi.skinFrame == frame) return;
    EnsureBones();
    SSkinInput input;
    const CVertexBuffer* vb = MeshAccess::GetVertexBuffer(mi.mesh);
    MeshAccess::SStreamView p, n, idx, w;
    MeshAccess::GetStream(vb, VF_POSITION, p);
    MeshAccess::GetStream(vb, VF_NORMAL, n);
    MeshAccess::GetStream(vb, VF_BONE_INDICES, idx);
    MeshAccess::GetStream(vb, VF_BONE_WEIGHTS, w);
    input.positions = p.data;
    input.normals = n.data;
    input.boneIndices = idx.data;
    input.weights = w.data;
    // Output goes to the skin buffer's copy for the engine's current buffer index. If that copy or
    // any input stream is missing, skinFrame is left unchanged, so the next call tries again.
    uint8_t* out = mi.skin->GetData(m_engine ? m_engine->GetBufferIndex() : 0);
    if (!out || !input.positions || !input.normals || !input.boneIndices || !input.weights) return;
    const SMatrix* matrices = m_skinningMatrices.data();
    if (full)
    {
        // The load checked the ranges against the vertex count and the bone
        // indices they read against the bone count.
        const uint32_t* extra = MeshAccess::GetExtra(mi.mesh);
        // Each of the four ranges is a first vertex and a count. Range r is skinned with r + 1
        // influences, so range 0 uses one bone and range 3 uses four. Without a range table
        // nothing is written.
        for (uint32_t range = 0; extra && range < 4; ++range)
            SkinVertices(matrices, input, extra[2 * range], extra[2 * range + 1], range + 1, out);
    }
    else
        SkinVertices(matrices, input, 0, p.vertexCount, 1, out);
    // Recording the frame makes later calls this frame return early, and skinnedFull keeps the
    // quality actually used.
    mi.skinFrame = frame;
    mi.skinnedFull = full;
}

void CModelInstance::PrepareMesh(uint32_t mesh)
{
    if (!m_loaded || mesh >= m_meshes.size() || !m_meshes[mesh].skin) return;
    const SMeshInstance& mi = m_meshes[mesh];
    uint32_t frame = m_engine ? m_engine->GetFrameNumber() : 0;
    // Undecided this frame (drawn outside the queue): full quality.
    SkinMesh(mesh, mi.lodFrame == frame ? mi.lodFull : true);
}

void CModelInstance::BeginMesh(uint32_t mesh)
{
    if (!m_loaded || mesh >= m_meshes.size() || !m_engine) return;
    SMeshInstance& mi = m_meshes[mesh];
    uint32_t f = GetMeshFlags(mesh);
    uint32_t meshFlags = MeshAccess::GetFlags(mi.mesh);
    CMaterialTypesManager* types = m_engine->GetMaterialTypesManager();
    // The lightmap is bound only when the mesh receives shadows and a lightmap texture was set.
    // Its texgen carries the stored offset and scale.
    if ((f & FLAG_RECEIVE_SHADOWS) && mi.lightmapTexture != -1 && types)
    {
        uint32_t unit = types->GetLightmapGenerator();
        m_engine->SetTexGen(unit, STexGen::Make(1, TEXGEN_FIXED, mi.lightmap[0], mi.lightmap[1],
                                                mi.lightmap[2], mi.lightmap[3]));
        m_engine->SetTexture(unit, mi.lightmapTexture);
    }
    // The flags are kept so EndMesh restores exactly what changed here, even if the instance flags
    // change in between. The saved values live in members, so Begin and End must pair up mesh by
    // mesh without nesting.
    m_beginFlags = f;
    m_beginMeshFlags = meshFlags;
    if (f & FLAG_TINT)
    {
        m_savedConstant = m_engine->GetConstantColor();
        m_engine->SetConstantColor(m_tint);
    }
    if (f & FLAG_AMBIENT)
    {
        m_savedAmbient1 = m_engine->GetAmbientFactor1();
        m_engine->SetAmbientFactor1(m_ambient);
    }
    if (meshFlags & MESH_UNLIT)
    {
        m_savedLighting = m_engine->GetLighting();
        m_engine->SetLighting(false);
    }
    if (meshFlags & MESH_NO_FOG)
    {
        m_savedFog = m_engine->GetFogEnabled();
        m_engine->SetFogEnabled(false);
    }
    // Geometry is bound last, which also skins the mesh if it has not been skinned this frame.
    BindMeshGeometry(mesh);
}

void CModelInstance::EndMesh(uint32_t mesh)
{
    if (!m_loaded || mesh >= m_meshes.size() || !m_engine) return;
    // State is restored in the reverse order BeginMesh changed it.
    if (m_beginMeshFlags & MESH_NO_FOG) m_engine->SetFogEnabled(m_savedFog);
    if (m_beginMeshFlags & MESH_UNLIT) m_engine->SetLighting(m_savedLighting);
    if (m_beginFlags & FLAG_AMBIENT) m_engine->SetAmbientFactor1(m_savedAmbient1);
    if (m_beginFlags & FLAG_TINT) m_engine->SetConstantColor(m_savedConstant);
    m_beginFlags = 0;
    m_beginMeshFlags = 0;
}

void CModelInstance::BindMeshGeometry(uint32_t mesh)
{
    if (!m_loaded || mesh >= m_meshes.size() || !m_engine) return;
    PrepareMesh(mesh);
    const SMeshInstance& mi = m_meshes[mesh];
    int32_t bone = MeshAccess::GetBone(mi.mesh);
    // Each mesh is drawn in the space of the bone it hangs on.
    m_engine->SetWorld(GetBoneMatrix(bone));
    CVertexBuffer* vb = MeshAccess::GetVertexBuffer(mi.mesh);
    m_engine->SetVertexFormat(MeshAccess::GetFormat(vb));
    // The skin buffer, null for unskinned meshes, is bound next to the mesh's own buffer.
    m_engine->SetVertexBuffers(vb, mi.skin);
}

void CModelInstance::UnbindMeshGeometry(uint32_t) {}

void CModelInstance::DrawPart(uint32_t mesh, uint32_t part)
{
    if (!m_loaded || mesh >= m_meshes.size() || part >= MeshAccess::GetPartCount(m_meshes[mesh].mesh)) return;
    CMultiMaterial* materials = m_model->GetMultiMaterial();
    // The part's material is in effect only around its draw.
    MeshAccess::ApplyMaterial(materials, MeshAccess::GetPartMaterial(m_meshes[mesh].mesh, part));
    DrawPartGeometry(mesh, part);
    MeshAccess::RestoreMaterial(materials);
}

void CModelInstance::DrawPartGeometry(uint32_t mesh, uint32_t part)
{
    if (!m_loaded || mesh >= m_meshes.size() || !m_engine) return;
    const CMesh* m = m_meshes[mesh].mesh;
    if (part >= MeshAccess::GetPartCount(m)) return;
    m_engine->DrawIndexed(MeshAccess::GetPartIndices(m, part));
}

void CModelInstance::DrawAll()
{
    for (uint32_t i = 0; i < m_meshes.size(); ++i)
    {
        BeginMesh(i);
        for (uint32_t j = 0; j < MeshAccess::GetPartCount(m_meshes[i].mesh); ++j)
            DrawPart(i, j);
        EndMesh(i);
    }
}

void CModelInstance::DrawAllGeometry()
{
    for (uint32_t i = 0; i < m_meshes.size(); ++i)
    {
        BindMeshGeometry(i);
        for (uint32_t j = 0; j < MeshAccess::GetPartCount(m_meshes[i].mesh); ++j)
            DrawPartGeometry(i, j);
        UnbindMeshGeometry(i);
    }
}

bool CModelInstance::IsMeshLit(uint32_t mesh)
{
    return mesh < m_meshes.size() && !(MeshAccess::GetFlags(m_meshes[mesh].mesh) & MESH_UNLIT);
}

bool CModelInstance::HasSpecular(uint32_t mesh, uint32_t part)
{
    if (!m_model || mesh >= m_meshes.size() || part >= MeshAccess::GetPartCount(m_meshes[mesh].mesh))
        return false;
    MeshAccess::SMaterialView m;
    return MeshAccess::GetMaterial(m_model->GetMultiMaterial(),
                                   MeshAccess::GetPartMaterial(m_meshes[mesh].mesh, part), m) &&
           (m.renderFlags & RENDER_SPECULAR);
}

SSphere CModelInstance::GetWorldSphere()
{
    // The bounds are computed lazily along with the pose, so EnsureBones runs before they are
    // read.
    EnsureBones();
    return m_sphere;
}

SSphere CModelInstance::GetMeshWorldSphere(uint32_t mesh)
{
    EnsureBones();
    // An out-of-range mesh index gets the whole instance's bounds, and the same holds for the
    // boxes below.
    return mesh < m_meshes.size() ? m_meshes[mesh].sphere : m_sphere;
}

SAABox CModelInstance::GetWorldBox()
{
    EnsureBones();
    return m_box;
}

SAABox CModelInstance::GetMeshWorldBox(uint32_t mesh)
{
    EnsureBones();
    return mesh < m_meshes.size() ? m_meshes[mesh].box : m_box;
}

void CModelInstance::DrawDebugGeometry()
{
    CDbgLineRenderer* lines = m_engine ? m_engine->GetDbgLineRenderer() : nullptr;
    if (!lines) return;
    const STransform& world = GetWorldTransform();
    lines->AddAxes(world.position, V3(0.25f, 0.25f, 0.25f), world.rotation);
    const SColor boneColor = MakeColor(1, 1, 0, 1), boxColor = MakeColor(0, 1, 1, 1);
    const float cross = 0.05f;
    const SBoneRecord* records = m_model->GetBones();
    for (uint32_t b = 0; b < m_bones.size(); ++b)
    {
        // Each bone is drawn as a line to its parent, or to the node origin for a root, plus a
        // cross 0.1 units across at its position.
        SVector3 p = m_bones[b].world.position;
        int32_t parent = records[b].parent;
        lines->AddLine(p, parent >= 0 ? m_bones[parent].world.position : world.position, boneColor);
        lines->AddLine(p - V3(cross, 0, 0), p + V3(cross, 0, 0), boneColor);
        lines->AddLine(p - V3(0, cross, 0), p + V3(0, cross, 0), boneColor);
        lines->AddLine(p - V3(0, 0, cross), p + V3(0, 0, cross), boneColor);
    }
    for (const SMeshInstance& mi : m_meshes)
        lines->AddBox(mi.box, boxColor);
}
} // namespace Engine
