// Model instances with the engine running: loading by name through the
// manager, animation layers driving the pose, the drawing protocol's device
// state, lightmaps, and a golden image of a lit, textured, skinned model
// drawn through the render queue.

#include "core/refcount/RefPtr.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimInstance.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"
#include "tests/engine/models/ModelTestData.h"
#include "tools/assetlib/AnimWriter.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Engine;

namespace
{
// The test model drawn without culling (the strip is seen from either side).
SModelSource DrawableSource()
{
    SModelSource source = MakeTestModelSource();
    for (SMaterialDesc& m : source.materials.materials)
        m.renderFlags = RENDER_NO_CULL;
    return source;
}

// A clip for the test skeleton that bends "Arm" a further 40 degrees about +Z
// and pushes "Spine" 0.5 towards +Z.
std::vector<uint8_t> BendClip(uint32_t linkId)
{
    SAnimDesc clip;
    clip.linkId = linkId;
    clip.frameCount = 2;
    clip.bones.resize(4);
    const float half = 20.0f * 3.14159265f / 180.0f;
    clip.bones[1].keys[ANIM_KEYS_POSITION] = {{0, {0, 0, 0.5f}}};
    clip.bones[2].keys[ANIM_KEYS_ROTATION] = {MakeRotationKey(0, 0, 0, std::sin(half), std::cos(half))};
    return BuildAnim(clip);
}

class ModelInstanceGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        if (HasFailure()) return;
        std::vector<uint8_t> checker;
        for (int i = 0; i < 16; ++i)
        {
            bool dark = ((i % 4) + (i / 4)) % 2;
            checker.insert(checker.end(), {uint8_t(dark ? 60 : 250), uint8_t(dark ? 90 : 220),
                                           uint8_t(dark ? 200 : 120), 255});
        }
        m_env.WriteData("Textures/ModelTest.tex", MakeTexFile(4, 4, 6, checker, 0, 1, 0, 0));
        m_env.WriteData("Models/Test.mdl", BuildModelFromSource(DrawableSource()));
        m_env.WriteData("Anims/Bend.anim", BendClip(0x600D));
        m_env.WriteData("Anims/Other.anim", BendClip(0x1234));
        m_models = std::make_unique<CModelManager>(&E());
        ASSERT_TRUE(m_models->Init());
        m_anims = std::make_unique<CAnimManager>(&E());
        ASSERT_TRUE(m_anims->Init());
        m_queue = std::make_unique<CRenderQueue>(&E());
        ASSERT_TRUE(m_queue->Init());
        m_models->SetRenderQueue(m_queue.get());
    }

    void TearDown() override
    {
        if (m_queue) m_queue->Reset();
        if (m_models) m_models->Shutdown();
        if (m_anims) m_anims->Shutdown();
        m_queue.reset();
        m_models.reset();
        m_anims.reset();
        CEngineFixture::TearDown();
    }

    CAnimInstance* PlayClip(const char* name)
    {
        int32_t clip = m_anims->Acquire(name);
        CAnimInstance* instance = m_anims->CreateInstance(clip, ANIM_LOOP, ANIM_ADVANCE_TIME, 1.0f);
        m_anims->Release(clip); // the instance holds its own reference
        return instance;
    }

    // A camera at (x, 0, 5) looking down -Z at the strip's face, over a dark
    // background; the caller releases it.
    CCamera* FacingCamera(float x)
    {
        CCamera* camera = new CCamera(&E());
        camera->SetPosition(V3(x, 0, 5));
        SQuat back;
        back.y = 1;
        back.w = 0;
        camera->SetRotation(back);
        E().SetClearColor(MakeColor(0.1f, 0.1f, 0.15f, 1));
        return camera;
    }

    std::unique_ptr<CModelManager> m_models;
    std::unique_ptr<CAnimManager> m_anims;
    std::unique_ptr<CRenderQueue> m_queue;
};
} // namespace

TEST_F(ModelInstanceGl, CreateInstanceLoadsByNameAndSharesTheModel)
{
    TRefPtr<CModelInstance> a = TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    TRefPtr<CModelInstance> b = TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("MODELS\\test.mdl"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetModel(), b->GetModel());
    EXPECT_EQ(a->GetModelHandle(), b->GetModelHandle());
    EXPECT_EQ(m_models->GetInstances().size(), 2u);
    EXPECT_EQ(m_models->CreateInstance("Models/Missing.mdl"), nullptr);
    EXPECT_EQ(m_models->GetInstances().size(), 2u);
    // The model's texture came from the texture manager.
    int32_t texture = E().GetTextureManager()->Find("Textures/ModelTest.tex");
    EXPECT_NE(texture, -1);
    a.Reset();
    b.Reset();
    EXPECT_EQ(m_models->GetLoadedCount(), 0u);
    EXPECT_EQ(E().GetTextureManager()->Find("Textures/ModelTest.tex"), -1);
}

TEST_F(ModelInstanceGl, AnimationLayersPoseTheBonesLazily)
{
    TRefPtr<CModelInstance> model =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    ASSERT_TRUE(model);
    CEngineNode hat(&E());
    model->Attach(&hat, "Hand", 0.0f);
    ExpectNear(hat.GetWorldTransform().position, V3(0, 3, 0));

    ASSERT_EQ(model->AddLayer(-1, 1.0f), 0);
    // A clip of another skeleton is refused and leaves the layer at rest.
    EXPECT_FALSE(model->SetLayerAnim(0, PlayClip("Anims/Other.anim")));
    ASSERT_TRUE(model->SetLayerAnim(0, PlayClip("Anims/Bend.anim")));
    // Nothing moves until the instance updates.
    ExpectNear(model->GetBoneTransform(1).position, V3(0, 1, 0));
    model->Update(1.0f / 60);
    // Spine pushed by 0.5 along +Z; Arm turned 90 + 40 degrees, so Hand lies
    // one unit from Arm along (cos 130, sin 130).
    ExpectNear(model->GetBoneTransform(1).position, V3(0, 1, 0.5f), 2e-3f);
    const float angle = 130.0f * 3.14159265f / 180.0f;
    ExpectNear(model->GetBoneTransform(3).position, V3(std::cos(angle), 2 + std::sin(angle), 0.5f), 2e-3f);
    ExpectNear(hat.GetWorldTransform().position, model->GetBoneTransform(3).position, 1e-5f);

    // Ray tests keep to the bind pose: the strip still answers at z = 0.
    SVector3 hit;
    ASSERT_TRUE(model->RayTest(V3(0, 2.5f, -1), V3(0, 2.5f, 1), hit));
    ExpectNear(hit, V3(0, 2.5f, 0));
    model->Detach(&hat);
}

TEST_F(ModelInstanceGl, BeginMeshSetsAndEndMeshRestoresTheInstanceState)
{
    SModelSource source = DrawableSource();
    source.meshes[0].flags |= CModelInstance::MESH_UNLIT | CModelInstance::MESH_NO_FOG;
    m_env.WriteData("Models/Unlit.mdl", BuildModelFromSource(source));
    TRefPtr<CModelInstance> model =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Unlit.mdl"));
    ASSERT_TRUE(model);
    model->SetPosition(V3(1, 0, 4));
    const SColor tint = MakeColor(0.5f, 0.25f, 1, 1), ambient = MakeColor(0.2f, 0.3f, 0.4f, 1);
    model->SetTintColor(tint);
    model->SetAmbientTint(ambient);
    EXPECT_FALSE(model->IsMeshLit(0));
    EXPECT_TRUE(model->IsMeshLit(1));

    E().BeginFrame();
    const SColor constantBefore = E().GetConstantColor(), ambientBefore = E().GetAmbientFactor1();
    model->BeginMesh(0);
    EXPECT_TRUE(ColorsEqual(E().GetConstantColor(), tint));
    EXPECT_TRUE(ColorsEqual(E().GetAmbientFactor1(), ambient));
    EXPECT_FALSE(E().GetLighting());
    EXPECT_FALSE(E().GetFogEnabled());
    EXPECT_TRUE(MatricesEqual(E().GetWorld(), model->GetWorldMatrix()));
    EXPECT_EQ(E().GetVertexFormat(), 0x11Eu);
    EXPECT_EQ(E().GetSecondaryVertexBuffer(), model->GetSkinningBuffer(0));
    model->EndMesh(0);
    EXPECT_TRUE(ColorsEqual(E().GetConstantColor(), constantBefore));
    EXPECT_TRUE(ColorsEqual(E().GetAmbientFactor1(), ambientBefore));
    EXPECT_TRUE(E().GetLighting());
    EXPECT_TRUE(E().GetFogEnabled());

    // The rigid cube draws with its bone's matrix and no secondary buffer.
    model->BeginMesh(1);
    EXPECT_TRUE(MatricesEqual(E().GetWorld(), model->GetBoneMatrix(3)));
    EXPECT_EQ(E().GetSecondaryVertexBuffer(), nullptr);
    EXPECT_TRUE(E().GetLighting());
    model->EndMesh(1);
    E().EndFrame();
}

TEST_F(ModelInstanceGl, LightmapStageNeedsTheFlagAndATexture)
{
    TRefPtr<CModelInstance> model =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    ASSERT_TRUE(model);
    CTextureManager* textures = E().GetTextureManager();
    int32_t lightmap = textures->Acquire("Textures/ModelTest.tex");
    ASSERT_NE(lightmap, -1);
    const int32_t references = textures->Get(lightmap)->GetRefCount();
    const uint32_t unit = E().GetMaterialTypesManager()->GetLightmapGenerator();

    E().BeginFrame();
    const STexGen untouched = E().GetTexGen(unit);
    model->SetReceiveShadows(true);
    model->BeginMesh(1); // no lightmap yet: the unit keeps its state
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(unit), untouched));
    model->EndMesh(1);

    model->SetLightmap(lightmap, 0.25f, 0.5f, 0.5f, 0.125f);
    EXPECT_EQ(textures->Get(lightmap)->GetRefCount(), references + 2); // one per mesh
    model->SetReceiveShadows(false);
    model->BeginMesh(1); // a lightmap but no flag: nothing either
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(unit), untouched));
    model->EndMesh(1);
    model->SetReceiveShadows(true);
    model->BeginMesh(1);
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(unit), STexGen::Make(1, TEXGEN_FIXED, 0.25f, 0.5f, 0.5f, 0.125f)));
    EXPECT_EQ(E().GetTexture(unit), lightmap);
    model->EndMesh(1);
    E().EndFrame();

    model->SetLightmap(lightmap, 0, 0, 1, 1); // replacing keeps one reference per mesh
    EXPECT_EQ(textures->Get(lightmap)->GetRefCount(), references + 2);
    model->ReleaseLightmaps();
    EXPECT_EQ(textures->Get(lightmap)->GetRefCount(), references);
    textures->Release(lightmap);
}

TEST_F(ModelInstanceGl, DebugGeometryDrawsBonesAndMeshBoxes)
{
    TRefPtr<CModelInstance> model =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    ASSERT_TRUE(model);
    CDbgLineRenderer* lines = E().GetDbgLineRenderer();
    ASSERT_NE(lines, nullptr);
    uint32_t before = lines->GetLineCount();
    model->Submit();
    EXPECT_EQ(lines->GetLineCount(), before); // switch off: nothing
    E().SetShowDebugGeometry(true);
    model->Submit();
    uint32_t drawn = lines->GetLineCount() - before;
    // Per bone a line to its parent and a three-line cross, twelve edges per
    // mesh box, plus the node's axes.
    EXPECT_GE(drawn, 4u * 4u + 2u * 12u + 3u);
    bool crossAtHand = false;
    for (uint32_t i = before; i < lines->GetLineCount(); ++i)
    {
        const SDbgLine& l = lines->GetLines()[i];
        if (std::fabs(l.from.x + 0.05f) < 1e-5f && std::fabs(l.to.x - 0.05f) < 1e-5f &&
            std::fabs(l.from.y - 3) < 1e-4f)
            crossAtHand = true;
    }
    EXPECT_TRUE(crossAtHand);
    E().SetShowDebugGeometry(false);
    m_queue->Reset();
}

// The frustum test of a model instance uses the box of the frame being drawn:
// an instance far from the origin whose pose nothing has asked for yet, or
// one that has just moved, is judged where it stands now.
TEST_F(ModelInstanceGl, CullingUsesThePoseOfTheFrameBeingDrawn)
{
    CCamera* camera = FacingCamera(200); // the origin is far outside the view
    auto place = [](CModelInstance& model, float x)
    {
        model.SetPosition(V3(x, -1.5f, 0));
        model.Update(1.0f / 60);
    };
    // One frame through the queue: the elements the instance submitted and
    // whether any pixel differs from the background (the corner's colour).
    auto draw = [&](CModelInstance& model, size_t& elements, bool& covered)
    {
        E().Update(1.0f / 60);
        E().BeginFrame();
        camera->Activate();
        model.SubmitIfVisible();
        elements = 0;
        for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
            elements += m_queue->GetElements(layer).size();
        m_queue->Prepare();
        m_queue->DrawBeforeDOF();
        m_queue->DrawAfterDOF();
        std::vector<uint8_t> frame;
        covered = false;
        if (E().ReadBackBuffer(frame))
            for (size_t i = 0; i + 3 < frame.size() && !covered; i += 4)
                covered = std::abs(int(frame[i]) - int(frame[0])) + std::abs(int(frame[i + 1]) - int(frame[1])) +
                              std::abs(int(frame[i + 2]) - int(frame[2])) >
                          6;
        m_queue->Reset();
        E().EndFrame();
    };
    size_t elements = 0;
    bool covered = false;

    TRefPtr<CModelInstance> fresh =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    ASSERT_TRUE(fresh);
    place(*fresh, 200);
    draw(*fresh, elements, covered);
    EXPECT_EQ(elements, 2u) << "a new instance is drawn on its first frame"; // one part per mesh
    EXPECT_TRUE(covered);
    fresh.Reset();

    TRefPtr<CModelInstance> model =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->AddLayer(-1, 1.0f), 0);
    ASSERT_TRUE(model->SetLayerAnim(0, PlayClip("Anims/Bend.anim")));
    const struct
    {
        float x;
        bool asked; // a bone read before drawing, as an attached node does
        bool drawn;
    } frames[] = {
        {200, true, true},
        {-200, false, false}, // gone out of view
        {200, false, true},   // back: drawn the frame it arrives
        {210, false, false},  // just out to the side
        {201, false, true},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.x);
        place(*model, f.x);
        if (f.asked) model->GetBoneTransform(3);
        draw(*model, elements, covered);
        EXPECT_EQ(elements, f.drawn ? 2u : 0u);
        EXPECT_EQ(covered, f.drawn);
    }
    camera->Release();
}

TEST_F(ModelInstanceGl, GoldenLitTexturedSkinnedModel)
{
    TRefPtr<CModelInstance> model =
        TRefPtr<CModelInstance>::Adopt(m_models->CreateInstance("Models/Test.mdl"));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->AddLayer(-1, 1.0f), 0);
    ASSERT_TRUE(model->SetLayerAnim(0, PlayClip("Anims/Bend.anim")));
    model->SetPosition(V3(0.3f, -1.6f, 0));
    model->Update(1.0f / 60);

    CLightManager* lights = E().GetLightManager();
    ASSERT_NE(lights, nullptr);
    CDirectionalLight* sun = lights->CreateDirectionalLight();
    // The strip faces +Z: camera and light look at it from that side.
    sun->SetDirection(V3(-0.3f, -0.4f, -1));
    sun->SetColor(MakeColor(1, 0.95f, 0.9f, 1));
    CCamera* camera = FacingCamera(0);
    E().Update(1.0f / 60);
    E().BeginFrame();
    camera->Activate();
    model->SubmitIfVisible();
    EXPECT_EQ(m_queue->GetElements(LAYER_SOLID_AFTER_DOF).size(), 2u);
    m_queue->Prepare();
    m_queue->DrawBeforeDOF();
    m_queue->DrawAfterDOF();
    std::vector<uint8_t> frame;
    ASSERT_TRUE(E().ReadBackBuffer(frame));
    EXPECT_TRUE(MatchesGolden("model-skinned-lit", E().GetScreenWidth(), E().GetScreenHeight(), frame));
    m_queue->Reset();
    E().EndFrame();
    camera->Release();
    sun->Release();
}
