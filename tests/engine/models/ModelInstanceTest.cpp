// Model instances without GL: bones, bounds, flags and colours, skinning and
// its level of detail, ray tests, submission and the manager's list.

#include "core/refcount/RefPtr.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "tests/engine/models/ModelTestData.h"

using namespace Engine;

namespace
{
// The test model with every bind pose in model space at the origin: the
// skinning matrices are then the bones' rest transforms, so skinning moves
// the vertices (bone 1 lifts by 1, bones 2 and 3 also turn 90 degrees about
// +Z around (0, 2, 0)).
SModelSource OffsetBindSource()
{
    SModelSource source = MakeTestModelSource();
    for (SModelBone& bone : source.bones)
        bone.hasBindModel = true;
    return source;
}

using InstancePtr = TRefPtr<CModelInstance>;

class ModelInstanceTest : public CModelTestBase
{
  protected:
    // Each call registers its own model name.
    InstancePtr Make(const SModelSource& source = MakeTestModelSource())
    {
        std::string name = "Models/Test" + std::to_string(m_made++) + ".mdl";
        return InstancePtr::Adopt(MakeInstance(BuildModelFromSource(source), name.c_str()));
    }

    std::vector<SVector3> SkinnedPositions(CModelInstance& instance, bool full)
    {
        m_engine.Update(0.016f); // a new frame: skinning runs again
        instance.SkinMesh(0, full);
        const CInterleavedVertexBuffer* skin = instance.GetSkinningBuffer(0);
        std::vector<SVector3> out;
        for (uint32_t v = 0; v < skin->GetVertexCount(); ++v)
            out.push_back(ReadVec3(skin->GetData(0) + v * 24));
        return out;
    }

    int m_made = 0;
};
} // namespace

TEST_F(ModelInstanceTest, BonesFollowTheNodeAndCarryAttachedNodes)
{
    InstancePtr instance = Make();
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->IsLoaded());
    instance->SetPosition(V3(5, 0, 0));
    EXPECT_EQ(instance->FindBone("Hand"), 3);
    EXPECT_EQ(instance->FindBone("Nope"), -1);
    ExpectNear(instance->GetBoneTransform(3).position, V3(5, 3, 0));
    ExpectNear(TransformPoint(instance->GetBoneMatrix(2), V3(1, 0, 0)), V3(5, 3, 0));
    for (int32_t bone : {-1, 4, 1000})
    {
        SCOPED_TRACE(bone);
        ExpectNear(instance->GetBoneTransform(bone).position, V3(5, 0, 0));
        EXPECT_TRUE(MatricesEqual(instance->GetBoneMatrix(bone), instance->GetWorldMatrix()));
    }
    CEngineNode child(&m_engine);
    instance->Attach(&child, "Hand", 0.0f);
    ExpectNear(child.GetWorldTransform().position, V3(5, 3, 0));
    instance->SetPosition(V3(0, 0, 2));
    ExpectNear(child.GetWorldTransform().position, V3(0, 3, 2));
    instance->Detach(&child);
}

TEST_F(ModelInstanceTest, WorldBoundsCoverBonesAndMeshes)
{
    InstancePtr instance = Make();
    ASSERT_TRUE(instance);
    instance->SetPosition(V3(1, 2, 3));
    SAABox box = instance->GetWorldBox();
    ExpectNear(box.min, V3(0.5f, 2.0f, 2.75f));
    ExpectNear(box.max, V3(1.5f, 5.25f, 3.25f));
    SAABox cube = instance->GetMeshWorldBox(1);
    ExpectNear(cube.min, V3(0.75f, 4.75f, 2.75f));
    ExpectNear(cube.max, V3(1.25f, 5.25f, 3.25f));
    ExpectNear(instance->GetMeshWorldSphere(1).center, V3(1, 5, 3));
    // The node's culling bounds are the same box.
    ExpectNear(instance->GetCullingBounds().max, box.max);
}

TEST_F(ModelInstanceTest, TintAndAmbientSetTheirFlags)
{
    InstancePtr instance = Make();
    ASSERT_TRUE(instance);
    struct SCase
    {
        SColor tint;
        uint32_t flags;
    };
    const SCase tints[] = {
        {MakeColor(1, 1, 1, 1), 0},
        {MakeColor(1, 1, 1, 0.5f), CModelInstance::FLAG_TINT | CModelInstance::FLAG_ALPHA_OVER},
        {MakeColor(1, 0.5f, 1, 1), CModelInstance::FLAG_TINT},
        {MakeColor(1, 1, 1, 1.000001f), 0},
        {MakeColor(0.99998f, 1, 1, 1), CModelInstance::FLAG_TINT},
    };
    for (const SCase& c : tints)
    {
        instance->SetTintColor(c.tint);
        EXPECT_EQ(instance->GetFlags() & 0x05u, c.flags) << c.tint.r << " " << c.tint.a;
    }
    instance->SetTintColor(MakeColor(1, 1, 1, 0.5f));
    instance->ResetTintColor();
    EXPECT_EQ(instance->GetFlags() & 0x05u, 0u);
    EXPECT_TRUE(ColorsEqual(instance->GetTintColor(), MakeColor(1, 1, 1, 1)));

    instance->SetAmbientTint(MakeColor(0, 0, 0, 1));
    EXPECT_EQ(instance->GetFlags() & CModelInstance::FLAG_AMBIENT, 0u);
    instance->SetAmbientTint(MakeColor(0.2f, 0, 0, 1));
    EXPECT_EQ(instance->GetFlags() & CModelInstance::FLAG_AMBIENT, uint32_t(CModelInstance::FLAG_AMBIENT));
    instance->SetAmbientTint(MakeColor(0, 0, 0, 0));
    EXPECT_EQ(instance->GetFlags() & CModelInstance::FLAG_AMBIENT, uint32_t(CModelInstance::FLAG_AMBIENT));
    instance->ResetAmbientTint();
    EXPECT_EQ(instance->GetFlags(), 0u);

    instance->SetReceiveShadows(true);
    instance->SetDynamicShadowCaster(true);
    instance->SetStaticGeometry(true);
    EXPECT_EQ(instance->GetFlags(), 0x190u);
    instance->SetReceiveShadows(false);
    EXPECT_EQ(instance->GetFlags(), 0x180u);
}

TEST_F(ModelInstanceTest, NearPlaneFlagFollowsTheMeshSphereDepth)
{
    InstancePtr instance = Make();
    ASSERT_TRUE(instance);
    // The strip's sphere centre lies at the node's z.
    const struct
    {
        float z;
        bool nearPlane;
    } cases[] = {{0, true}, {9.5f, true}, {10, true}, {-10, true}, {10.5f, false}, {-10.01f, false}};
    for (const auto& c : cases)
    {
        instance->SetPosition(V3(3, 1, c.z));
        EXPECT_EQ((instance->GetMeshFlags(0) & CModelInstance::FLAG_NEAR_PLANE) != 0, c.nearPlane) << c.z;
        EXPECT_EQ(instance->GetFlags() & CModelInstance::FLAG_NEAR_PLANE, 0u);
    }
    instance->SetNearPlaneFlag(true);
    EXPECT_NE(instance->GetMeshFlags(0) & CModelInstance::FLAG_NEAR_PLANE, 0u);
}

TEST_F(ModelInstanceTest, SubmissionChoosesLayersByNearPlaneAndTint)
{
    InstancePtr instance = Make();
    ASSERT_TRUE(instance);
    CRenderQueue queue(&m_engine);
    m_manager.SetRenderQueue(&queue);
    const struct
    {
        float z;
        SColor tint;
        uint32_t layer;
    } cases[] = {{9.5f, MakeColor(1, 1, 1, 1), LAYER_SOLID_AFTER_DOF},
                 {10.5f, MakeColor(1, 1, 1, 1), LAYER_SOLID_BEFORE_DOF},
                 {0, MakeColor(1, 1, 1, 0.5f), LAYER_ALPHA_AFTER_DOF},
                 {-30, MakeColor(1, 1, 1, 0.5f), LAYER_ALPHA_BEFORE_DOF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        instance->SetPosition(V3(0, -1.5f, c.z)); // both mesh spheres near the node's z
        instance->SetTintColor(c.tint);
        instance->Submit();
        const auto& elements = queue.GetElements(c.layer);
        ASSERT_EQ(elements.size(), 2u); // one part per mesh
        for (const SRenderElem& e : elements)
        {
            EXPECT_EQ(e.GetRenderable(), static_cast<IRenderable*>(instance.Get()));
            EXPECT_EQ(e.properties.materialType, 1u);
            EXPECT_EQ((uint32_t(e.properties.materialFlags) & CModelInstance::FLAG_NEAR_PLANE) != 0,
                      c.layer >= LAYER_SOLID_AFTER_DOF);
        }
        EXPECT_EQ(queue.GetShadowCasterCount(), 0u);
        queue.Reset();
    }
    instance->SetDynamicShadowCaster(true);
    instance->Submit();
    EXPECT_EQ(queue.GetShadowCasterCount(), 1u);
    queue.Reset();
    m_manager.SetRenderQueue(nullptr);
}

TEST_F(ModelInstanceTest, SkinningWithOneInfluenceMatchesAtBothQualities)
{
    InstancePtr instance = Make(OffsetBindSource());
    ASSERT_TRUE(instance);
    instance->SetPosition(V3(7, 0, 0)); // skinning is in model space: the node does not matter
    std::vector<SVector3> full = SkinnedPositions(*instance, true);
    std::vector<SVector3> reduced = SkinnedPositions(*instance, false);
    ASSERT_EQ(full.size(), 8u);
    // Row 0 (one influence, bone 1): lifted by 1 at both qualities.
    for (uint32_t v = 0; v < 2; ++v)
    {
        ExpectNear(full[v], reduced[v], 0.0f);
        ExpectNear(full[v], V3(v ? 0.5f : -0.5f, 1, 0));
    }
    // Row 1 (bones 1 and 2, half each): bone 1 gives (-0.5, 2, 0), bone 2
    // turns (-0.5, 1) to (-1, -0.5) and lifts by 2: the mean is (-0.75, 1.75).
    ExpectNear(full[2], V3(-0.75f, 1.75f, 0));
    ExpectNear(reduced[2], V3(-0.5f, 2, 0));
    // Every row reduces to its first bone.
    ExpectNear(reduced[6], V3(-0.5f, 3, 0)); // bone 0 is the identity
    EXPECT_GT(std::fabs(full[6].x - reduced[6].x), 0.1f);
    // Normals go through the same matrices (bones 2 and 3 keep +Z).
    const CInterleavedVertexBuffer* skin = instance->GetSkinningBuffer(0);
    ExpectNear(ReadVec3(skin->GetData(0) + 5 * 24 + 12), V3(0, 0, 1));
}

TEST_F(ModelInstanceTest, SkinningRunsOncePerFrame)
{
    InstancePtr instance = Make(OffsetBindSource());
    ASSERT_TRUE(instance);
    std::vector<SVector3> full = SkinnedPositions(*instance, true);
    instance->SkinMesh(0, false); // same frame: nothing happens
    const CInterleavedVertexBuffer* skin = instance->GetSkinningBuffer(0);
    ExpectNear(ReadVec3(skin->GetData(0) + 2 * 24), full[2], 0.0f);
    // PrepareMesh in a later frame without a decision skins at full quality.
    SkinnedPositions(*instance, false);
    m_engine.Update(0.016f);
    instance->PrepareMesh(0);
    ExpectNear(ReadVec3(skin->GetData(0) + 2 * 24), full[2], 0.0f);
}

TEST_F(ModelInstanceTest, SkinningQualityFollowsTheProjectedExtent)
{
    InstancePtr instance = Make();
    ASSERT_TRUE(instance);
    CCamera camera(nullptr);
    camera.SetViewportSize(640, 480);
    // The strip's sphere: centre (0, 1.5, 0), radius about 1.58; with the
    // default field of view it covers 0.4 of the height at about 12 units.
    const struct
    {
        float distance;
        bool full;
    } steps[] = {{5, true}, {30, false}, {11, true}, {13, false}, {6, true}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.distance);
        m_engine.Update(0.016f);
        camera.SetPosition(V3(0, 1.5f, -step.distance));
        EXPECT_EQ(instance->DecideSkinningQuality(0, &camera), step.full);
    }
    // Decided twice in one frame: the larger result stays.
    m_engine.Update(0.016f);
    camera.SetPosition(V3(0, 1.5f, -5));
    EXPECT_TRUE(instance->DecideSkinningQuality(0, &camera));
    camera.SetPosition(V3(0, 1.5f, -30));
    EXPECT_TRUE(instance->DecideSkinningQuality(0, &camera));
    // A mesh that asks for full quality always gets it.
    SModelSource source = MakeTestModelSource();
    source.meshes[0].flags |= 0x10;
    InstancePtr always = Make(source);
    ASSERT_TRUE(always);
    m_engine.Update(0.016f);
    EXPECT_TRUE(always->DecideSkinningQuality(0, &camera));
}

TEST_F(ModelInstanceTest, RayTestHitsTheBindPoseInWorldSpace)
{
    InstancePtr instance = Make(OffsetBindSource());
    ASSERT_TRUE(instance);
    instance->SetPosition(V3(10, 0, 0));
    SVector3 hit;
    ASSERT_TRUE(instance->RayTest(V3(10, 0.5f, -1), V3(10, 0.5f, 1), hit));
    ExpectNear(hit, V3(10, 0.5f, 0));
    // Skinning lifts the strip (bone 1 moves row 0 to y = 1), but the bind
    // pose is what is tested: y = 0.25 still hits.
    ASSERT_TRUE(instance->RayTest(V3(10.2f, 0.25f, 1), V3(10.2f, 0.25f, -1), hit));
    ExpectNear(hit, V3(10.2f, 0.25f, 0));
    EXPECT_FALSE(instance->RayTest(V3(12, 0.5f, -1), V3(12, 0.5f, 1), hit));
    EXPECT_FALSE(instance->RayTest(V3(10, 0.5f, 0.5f), V3(10, 0.5f, 1), hit)); // stops short
    // A turned node: +90 degrees about Y maps local (x, y, z) to (z, y, -x).
    const float half = std::sqrt(0.5f);
    SQuat turn;
    turn.y = half;
    turn.w = half;
    instance->SetRotation(turn);
    ASSERT_TRUE(instance->RayTest(V3(9, 0.5f, 0.2f), V3(11, 0.5f, 0.2f), hit));
    ExpectNear(hit, V3(10, 0.5f, 0.2f));
}

TEST_F(ModelInstanceTest, SkinnedMeshWithoutItsStreamsLeavesTheInstanceUnloaded)
{
    SModelSource source = MakeTestModelSource();
    source.meshes[0].vertices.format &= ~kVertexBoneWeights;
    std::vector<uint8_t> bytes = BuildModelFromSource(source);
    CModel* model = LoadModelBytes(bytes);
    ASSERT_NE(model, nullptr); // the model itself is fine
    model->Release();
    EXPECT_EQ(MakeInstance(bytes), nullptr);
    EXPECT_TRUE(m_manager.GetInstances().empty());
    EXPECT_EQ(m_manager.GetLoadedCount(), 0u); // the failed instance let go of the model
}

TEST_F(ModelInstanceTest, ManagerListsInstancesUntilTheyGo)
{
    std::vector<uint8_t> bytes = BuildModelFromSource(MakeTestModelSource());
    CModelInstance* a = MakeInstance(bytes);
    CModelInstance* b = MakeInstance(bytes);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetModel(), b->GetModel());
    a->SetLayerAnim(0, nullptr); // no layer: refused, nothing held
    EXPECT_EQ(a->AddLayer(-1, 1.0f), 0);
    EXPECT_EQ(a->AddLayer(4, 1.0f), -1);
    EXPECT_EQ(m_manager.GetLoadedCount(), 1u);
    EXPECT_EQ(m_manager.GetInstances().size(), 2u);
    a->Release();
    ASSERT_EQ(m_manager.GetInstances().size(), 1u);
    EXPECT_EQ(m_manager.GetInstances()[0], b);
    EXPECT_EQ(m_manager.GetLoadedCount(), 1u);
    // Shutdown leaves the instance alive but empty.
    m_manager.Shutdown();
    EXPECT_TRUE(m_manager.GetInstances().empty());
    EXPECT_FALSE(b->IsLoaded());
    EXPECT_EQ(b->GetModel(), nullptr);
    EXPECT_EQ(b->GetBoneCount(), 0u);
    SVector3 hit;
    EXPECT_FALSE(b->RayTest(V3(0, 0.5f, -1), V3(0, 0.5f, 1), hit));
    b->Release();
}
