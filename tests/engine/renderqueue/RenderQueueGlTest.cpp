// The render queue against the device: what a group sets up around its
// elements, the begin/draw/end bracketing per mesh, the layers' blend and
// depth state, the rim and projected-shadow passes, the capability rules of
// the distortion layer and the shadow casters, and a golden image of a
// blended layer over an opaque one.

#include "engine/device/GLCalls.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LightManager.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"
#include "tests/engine/renderqueue/FakeRenderable.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
// Projectors made by the test: cameras and textures it owns.
class CTestProjectors : public IShadowProjectorSource
{
  public:
    void ResetProjectors() override
    {
        // The queue calls this in Prepare before projecting any caster; the shadow test expects
        // {"Reset", "Project C"}.
        calls.push_back("Reset");
        active = 0;
    }
    void ProjectShadowCaster(IRenderable* caster) override
    {
        // Every caster passed in must be a CFakeRenderable, because the cast is unchecked.
        calls.push_back("Project " + static_cast<CFakeRenderable*>(caster)->GetName());
        // Active grows by one per caster until it reaches views.size(): with one view and two
        // casters it stops at 1.
        if (active < views.size()) ++active;
    }
    uint32_t GetActiveProjectorCount() const override { return active; }
    bool GetActiveProjector(uint32_t index, SShadowProjectorView& out) const override
    {
        // An index of active or more returns false and leaves out unchanged.
        if (index >= active) return false;
        out = views[index];
        return true;
    }

    // Each view pairs a camera with a texture handle; the test owns both and releases them itself.
    std::vector<SShadowProjectorView> views;
    uint32_t active = 0;
    std::vector<std::string> calls;
};

// What the device looked like at one draw.
struct SSeen
{
    // Look fills every field, so these defaults only show in an SSeen built without it.
    uint32_t blendSource = 99, blendDestination = 99;
    bool depthWrite = false, alphaTest = false;
    uint32_t lights = 99;
    uint32_t materialType = 99;
    const Engine::IDeviceProgram* program = nullptr;
    int32_t texture0 = -2;
};

class RenderQueueGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        // When the base fixture fails, m_lights and m_queue stay null; TearDown tests them before
        // use.
        if (HasFailure()) return;
        m_lights = std::make_unique<CLightManager>(&E());
        ASSERT_TRUE(m_lights->Init(true));
        m_queue = std::make_unique<CRenderQueue>(&E());
        ASSERT_TRUE(m_queue->Init());
        m_queue->SetLightManager(m_lights.get());
        // Every test therefore draws inside a frame, which TearDown ends.
        E().BeginFrame();
    }

    void TearDown() override
    {
        // Reset drops the queue's references before the frame ends; EndFrame runs only if the
        // environment still has an engine.
        if (m_queue) m_queue->Reset();
        if (m_env.GetEngine()) E().EndFrame();
        // The queue goes before the light manager it was given by SetLightManager.
        m_queue.reset();
        m_lights.reset();
        CEngineFixture::TearDown();
    }

    SSeen Look()
    {
        SSeen s;
        s.blendSource = E().GetBlendSource();
        s.blendDestination = E().GetBlendDestination();
        s.depthWrite = E().GetDepthWrite();
        s.alphaTest = E().GetAlphaTest();
        s.lights = E().GetLightCount();
        s.materialType = M().GetCurrentType();
        s.program = E().GetShaderProgram();
        s.texture0 = E().GetTexture(0);
        return s;
    }

    // Records the device at every DrawPart of r.
    void Watch(CFakeRenderable& r, std::vector<SSeen>& seen)
    {
        // seen is captured by reference and must outlive every draw; this replaces any earlier
        // onDrawPart on r.
        r.onDrawPart = [this, &seen](uint32_t, uint32_t) { seen.push_back(Look()); };
    }

    CMaterialTypesManager& M() { return *E().GetMaterialTypesManager(); }
    CRenderQueue& Q() { return *m_queue; }

    std::unique_ptr<CLightManager> m_lights;
    std::unique_ptr<CRenderQueue> m_queue;
};

TEST_F(RenderQueueGl, GroupsLoadTheirLightsAndMaterialAndBeginEachMeshOnce)
{
    CDirectionalLight* sun = m_lights->CreateDirectionalLight();
    CFakeRenderable::Log log;
    CFakeRenderable a("A", &log), b("B", &log);
    std::vector<SSeen> seen;
    Watch(a, seen);
    // Only a is watched, so seen gets three entries: A 0/0, A 0/1 and A 1/0, in that order.
    Q().AddElement(0, MakeElem(&a, 0, 0, 0, 0, 1));
    Q().AddElement(0, MakeElem(&b, 0, 0, 0, 0, 1));
    Q().AddElement(0, MakeElem(&a, 0, 1, 0, 0, 1)); // A's mesh again, after B
    Q().AddElement(0, MakeElem(&a, 1, 0, 0, 0, 3));
    Q().Prepare();
    // The two groups match the two material types 1 and 3 used by the four elements.
    ASSERT_EQ(Q().GetGroups(0).size(), 2u);
    // Clearing drops the Prepare entries so that only the draw calls are compared.
    log.clear();
    Q().DrawLayer(0);

    // B sits between A's two parts of mesh 0, so mesh 0 is bracketed twice in the first group;
    // mesh 1 with material 3 forms the second group.
    const std::vector<std::string> expected = {"A.Begin 0",  "A.Draw 0/0", "A.End 0",    "B.Begin 0",
                                               "B.Draw 0/0", "B.End 0",    "A.Begin 0",  "A.Draw 0/1",
                                               "A.End 0",    "A.Begin 1",  "A.Draw 1/0", "A.End 1"};
    EXPECT_EQ(log, expected);
    ASSERT_EQ(seen.size(), 3u);
    // The single directional light created above is the one loaded for the group.
    EXPECT_EQ(seen[0].lights, 1u);
    EXPECT_EQ(seen[0].materialType, 1u);
    EXPECT_EQ(seen[2].materialType, 3u);
    // Everything is put back after the layer.
    EXPECT_EQ(E().GetLightCount(), 0u);
    EXPECT_EQ(M().GetCurrentType(), CMaterialTypesManager::kNoType);
    Q().Reset();
    // Only after Reset is the sun unbound; the test then drops its own reference.
    EXPECT_EQ(sun->GetBoundCount(), 0);
    sun->Release();
}

TEST_F(RenderQueueGl, TwoPartsOfOneMaterialAreDrawnWithTheMeshBoundOnce)
{
    CFakeRenderable::Log log;
    CFakeRenderable a("A", &log), other("O", &log);
    // The parts of one mesh are submitted one after the other, as a model
    // instance does; another renderable with the same state follows.
    Q().AddElement(2, MakeElem(&a, 0, 0, 0, 4.0f, 5));
    Q().AddElement(2, MakeElem(&a, 0, 1, 0, 4.0f, 5));
    Q().AddElement(2, MakeElem(&other, 0, 0, 0, 1.0f, 5));
    Q().Prepare();
    // All three elements share material 5 and state, so they form one group despite their
    // different depths.
    ASSERT_EQ(Q().GetGroups(2).size(), 1u);
    log.clear();
    // Layer 2 is not drawn before depth of field, so nothing is logged.
    Q().DrawBeforeDOF(); // not this layer
    EXPECT_TRUE(log.empty());
    Q().DrawAfterDOF();
    // Two parts of mesh 0 cost one Prepare and one Begin; O is drawn after A even though O has the
    // smaller depth.
    EXPECT_EQ(a.begun[0], 1);
    EXPECT_EQ(a.prepared[0], 1);
    const std::vector<std::string> expected = {"A.Begin 0", "A.Draw 0/0", "A.Draw 0/1", "A.End 0",
                                               "O.Begin 0", "O.Draw 0/0", "O.End 0"};
    EXPECT_EQ(log, expected);
    Q().Reset(); // the fakes go before the fixture
}

TEST_F(RenderQueueGl, LayersDrawWithTheirElementsBlendAndDepthState)
{
    // A null log keeps these fakes silent; only the Watch hooks record anything.
    CFakeRenderable solid("S", nullptr), blended("B", nullptr), tinted("T", nullptr);
    std::vector<SSeen> seenSolid, seenBlended, seenTinted;
    Watch(solid, seenSolid);
    Watch(blended, seenBlended);
    Watch(tinted, seenTinted);
    Q().AddElement(0, MakeElem(&solid, 0, 0, 0, 0, 1));
    // A blended material without depth writes.
    Q().AddElement(1, MakeElem(&blended, 0, 0, 0, 0, 1, 0, 0x14, 4, 5));
    // An opaque material over which the instance's tint alpha blends.
    Q().AddElement(CRenderQueue::ChooseLayer(1, 0, 0, 0x05), MakeElem(&tinted, 0, 0, 0, 0, 1, 0x05));
    Q().Prepare();
    Q().DrawBeforeDOF();

    ASSERT_EQ(seenSolid.size(), 1u);
    EXPECT_EQ(seenSolid[0].blendSource, 1u);
    EXPECT_EQ(seenSolid[0].blendDestination, 0u);
    EXPECT_TRUE(seenSolid[0].depthWrite);
    EXPECT_FALSE(seenSolid[0].alphaTest);
    ASSERT_EQ(seenBlended.size(), 1u);
    EXPECT_EQ(seenBlended[0].blendSource, 4u);
    EXPECT_EQ(seenBlended[0].blendDestination, 5u);
    EXPECT_FALSE(seenBlended[0].depthWrite);
    EXPECT_TRUE(seenBlended[0].alphaTest);
    ASSERT_EQ(seenTinted.size(), 1u);
    EXPECT_EQ(seenTinted[0].blendSource, 4u);
    EXPECT_EQ(seenTinted[0].blendDestination, 5u);
    EXPECT_TRUE(seenTinted[0].depthWrite);

    // Afterwards the device is back at the values seenSolid saw: blend 1/0, depth writes on, alpha
    // test off.
    EXPECT_EQ(E().GetBlendSource(), 1u);
    EXPECT_EQ(E().GetBlendDestination(), 0u);
    EXPECT_TRUE(E().GetDepthWrite());
    EXPECT_FALSE(E().GetAlphaTest());
    Q().Reset(); // the fakes go before the fixture
}

TEST_F(RenderQueueGl, AnUnknownMaterialTypeFromAModelFileDrawsWithTheCurrentState)
{
    CFakeRenderable::Log log;
    CFakeRenderable r("R", &log);
    std::vector<SSeen> seen;
    Watch(r, seen);
    // Every property is out of range, and the second element also uses negative and all-ones
    // values.
    Q().AddElement(0, MakeElem(&r, 0, 0, 0, 0, 99, 0x7F, 0xFFFFFFFF, 77, 77));
    Q().AddElement(1, MakeElem(&r, 1, 0, 0, 0, 0xFFFFFFFF, -1, 0x10, -5, 0xFFFFFFFF));
    Q().Prepare();
    Q().DrawBeforeDOF();
    ASSERT_EQ(seen.size(), 4u); // both carry the rim flag: drawn twice
    // No material type is loaded for these, and the first draw keeps blend source 1.
    EXPECT_EQ(seen[0].materialType, CMaterialTypesManager::kNoType);
    EXPECT_EQ(seen[0].blendSource, 1u);
    EXPECT_EQ(E().GetBlendSource(), 1u);
    EXPECT_EQ(E().GetBlendDestination(), 0u);
    EXPECT_TRUE(E().GetDepthWrite());
    Q().Reset(); // the fakes go before the fixture
}

TEST_F(RenderQueueGl, RimGroupsAreDrawnAgainAdditivelyWithTheRimPrograms)
{
    // Both the shader and rim-switch preconditions must hold, or the test stops here.
    ASSERT_TRUE(E().HasShaders());
    ASSERT_TRUE(M().GetRimSwitch());
    CFakeRenderable rim("R", nullptr), rimLightmap("L", nullptr), plain("P", nullptr);
    std::vector<SSeen> seenRim, seenLightmap, seenPlain;
    Watch(rim, seenRim);
    Watch(rimLightmap, seenLightmap);
    Watch(plain, seenPlain);
    // The rim element blends (2, 0) on its own; the rim pass adds instead.
    Q().AddElement(0, MakeElem(&rim, 0, 0, 0, 0, 1, 0x20, 0x10, 2, 0));
    Q().AddElement(0, MakeElem(&rimLightmap, 0, 0, 0, 0, 1, 0x30));
    Q().AddElement(0, MakeElem(&plain, 0, 0, 0, 0, 1));
    Q().Prepare();
    Q().DrawLayer(0);

    // The first draw uses the element's own blend 2 and no program; the second is the rim pass,
    // with the rim program and blend 4/1.
    ASSERT_EQ(seenRim.size(), 2u);
    EXPECT_EQ(seenRim[0].blendSource, 2u);
    EXPECT_EQ(seenRim[0].program, nullptr);
    EXPECT_EQ(seenRim[1].program, M().GetRimProgram());
    EXPECT_EQ(seenRim[1].blendSource, 4u);
    EXPECT_EQ(seenRim[1].blendDestination, 1u);
    EXPECT_FALSE(seenRim[1].alphaTest); // the element's own blending is off in the rim pass
    ASSERT_EQ(seenLightmap.size(), 2u);
    // The element with material flags 0x30 rather than 0x20 gets the lightmap variant of the rim
    // program.
    EXPECT_EQ(seenLightmap[1].program, M().GetRimLightmapProgram());
    EXPECT_EQ(seenPlain.size(), 1u);
    EXPECT_EQ(E().GetShaderProgram(), nullptr);
    EXPECT_EQ(E().GetBlendSource(), 1u);
    EXPECT_EQ(E().GetBlendDestination(), 0u);

    // With the rim switch off the surfaces are drawn once.
    M().SetRimSwitch(false);
    seenRim.clear();
    // Prepare is not called again, so the groups built earlier are redrawn.
    Q().DrawLayer(0);
    EXPECT_EQ(seenRim.size(), 1u);
    Q().Reset(); // the fakes go before the fixture
}

TEST_F(RenderQueueGl, TheDistortionLayerIsDrawnBetweenTheLayersAfterDepthOfField)
{
    CFakeRenderable::Log log;
    CFakeRenderable solid("S", &log), distortion("D", &log), alpha("A", &log);
    Q().AddElement(2, MakeElem(&solid, 0, 0));
    // Material 20 on layer 4; the expected log places it between layer 2 and layer 3.
    Q().AddElement(4, MakeElem(&distortion, 0, 0, 0, 0, 20));
    Q().AddElement(3, MakeElem(&alpha, 0, 0, 0, 0, 15, 0x40, 0x15, 4, 1));
    Q().Prepare();
    log.clear();
    Q().DrawAfterDOF();
    EXPECT_EQ(log, (std::vector<std::string>{"S.Begin 0", "S.Draw 0/0", "S.End 0", "D.Begin 0", "D.Draw 0/0",
                                             "D.End 0", "A.Begin 0", "A.Draw 0/0", "A.End 0"}));
    // With the switch off, layer 4 is skipped entirely and the other two layers keep their order.
    M().SetDistortionSwitch(false);
    log.clear();
    Q().DrawAfterDOF();
    EXPECT_EQ(log, (std::vector<std::string>{"S.Begin 0", "S.Draw 0/0", "S.End 0", "A.Begin 0", "A.Draw 0/0",
                                             "A.End 0"}));
    Q().Reset(); // the fakes go before the fixture
}

TEST_F(RenderQueueGl, ProjectedShadowsFallOnTheOpaqueLayersInsideTheProjector)
{
    // The projector path needs render targets; the NoTargets fixture below covers the case where
    // they are missing.
    ASSERT_TRUE(E().HasRenderTargets());
    m_env.WriteData("Textures/Shadow.tex", MakeSolidTex(2, 2, 128, 128, 128, 255));
    int32_t texture = E().GetTextureManager()->Acquire("Textures/Shadow.tex");
    ASSERT_NE(texture, -1);
    CCamera* camera = new CCamera(&E());
    camera->SetProjectionMode(CCamera::ORTHOGRAPHIC);
    camera->SetOrthoSize(20);
    camera->SetNear(1);
    // From z = -10 with far 30, the view ends at z = 20, so the default box from -1 to 1 lies
    // inside and outside's box at z = 100 lies beyond it.
    camera->SetFar(30);
    camera->SetPosition(V3(0, 0, -10)); // looks along +Z at the origin
    CTestProjectors projectors;
    projectors.views.push_back({camera, texture});
    Q().SetShadowProjectorSource(&projectors);

    CFakeRenderable::Log log;
    CFakeRenderable inside("I", &log), outside("O", &log), caster("C", &log);
    outside.box = SAABox{V3(100, 100, 100), V3(101, 101, 101)};
    std::vector<SSeen> seen;
    SMatrix worldAtBind;
    // On bind the receiver sets its own world matrix, so the projection pass draws with it.
    inside.onBind = [&](uint32_t) { E().SetWorld(worldAtBind); };
    // Only the shadow pass calls DrawPartGeometry, so seen records only projection draws.
    inside.onDrawGeometry = [&](uint32_t, uint32_t) { seen.push_back(Look()); };
    worldAtBind[12] = 2; // the receiver's world matrix is part of the projection
    for (uint32_t layer : {0u, 1u})
    {
        Q().AddElement(layer, MakeElem(&inside, 0, 0));
        Q().AddElement(layer, MakeElem(&outside, 0, 0));
    }
    Q().AddShadowCaster(&caster);
    Q().Prepare();
    // Prepare resets the source and then projects each caster added, here just C.
    EXPECT_EQ(projectors.calls, (std::vector<std::string>{"Reset", "Project C"}));
    log.clear();
    Q().DrawLayer(0);
    // After the layer's normal draws, only the receiver inside the projector gets a
    // Bind/Geometry/Unbind pass; outside is skipped.
    EXPECT_EQ(log, (std::vector<std::string>{"I.Begin 0", "I.Draw 0/0", "I.End 0", "O.Begin 0", "O.Draw 0/0",
                                             "O.End 0", "I.Bind 0", "I.Geometry 0/0", "I.Unbind 0"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].program, M().GetShadowProjectionProgram());
    // The projection pass blends 2/0 with the projector's texture on unit 0 and restores program
    // and blend afterwards.
    EXPECT_EQ(seen[0].blendSource, 2u);
    EXPECT_EQ(seen[0].blendDestination, 0u);
    EXPECT_EQ(seen[0].texture0, texture);
    EXPECT_EQ(E().GetShaderProgram(), nullptr);
    EXPECT_EQ(E().GetBlendSource(), 1u);

    // The blended layers receive no projected shadows.
    log.clear();
    // Layer 1 holds the same two receivers, but no Geometry call appears for it.
    Q().DrawLayer(1);
    for (const std::string& call : log)
        EXPECT_EQ(call.find("Geometry"), std::string::npos) << call;

    Q().Reset();
    // Reset gives back the reference the queue took on the caster.
    EXPECT_EQ(caster.references, 0);
    // The frame ends before the camera and texture the projector used are released.
    E().EndFrame();
    camera->Release();
    E().GetTextureManager()->Release(texture);
}

class RenderQueueNoTargetsGl : public RenderQueueGl
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        // The mask leaves out render targets while keeping multitexture and shaders.
        options.capabilityMask = CAP_MULTITEXTURE | CAP_SHADERS;
        return options;
    }
};

TEST_F(RenderQueueNoTargetsGl, NoDistortionLayerNorShadowsButTheOtherLayersDraw)
{
    ASSERT_FALSE(E().HasRenderTargets());
    CCamera* camera = new CCamera(&E());
    CTestProjectors projectors;
    projectors.views.push_back({camera, -1});
    // The projector is marked active without any Project call, so drawing must not depend on
    // Prepare having projected.
    projectors.active = 1; // even a projector left active draws nothing
    Q().SetShadowProjectorSource(&projectors);
    CFakeRenderable::Log log;
    CFakeRenderable r("R", &log);
    for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
        Q().AddElement(layer, MakeElem(&r, layer, 0, 0, 0, layer == 4 ? 6 : 1));
    Q().AddShadowCaster(&r);
    Q().Prepare();
    // Without render targets, Prepare still resets the source but never projects the caster.
    EXPECT_EQ(projectors.calls, (std::vector<std::string>{"Reset"}));
    log.clear();
    Q().DrawBeforeDOF();
    Q().DrawAfterDOF();
    // Meshes 0 to 3 are drawn; mesh 4 on layer 4 never appears, and no Bind or Geometry pass runs.
    EXPECT_EQ(log, (std::vector<std::string>{"R.Begin 0", "R.Draw 0/0", "R.End 0", "R.Begin 1", "R.Draw 1/0",
                                             "R.End 1", "R.Begin 2", "R.Draw 2/0", "R.End 2", "R.Begin 3",
                                             "R.Draw 3/0", "R.End 3"}));
    Q().Reset();
    camera->Release();
}

// Quads in pixels of a 64 x 64 frame, one colour per renderable.
#pragma pack(push, 1)
struct SQuadVertex
{
    // Packing to 1 keeps each vertex at 16 bytes, 12 for position and 4 for colour, the layout
    // drawn with VF_POSITION | VF_COLOR.
    float x, y, z;
    uint8_t rgba[4];
};
#pragma pack(pop)

class CQuadRenderable : public CFakeRenderable
{
  public:
    CQuadRenderable(CEngine& engine, float x0, float y0, float x1, float y1, const uint8_t (&rgba)[4])
        : CFakeRenderable("Q", nullptr), m_engine(engine)
    {
        // The corners go around the rectangle in order, so the quad's edges never cross.
        const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        for (int i = 0; i < 4; ++i)
        {
            m_vertices[i] = {corners[i][0], corners[i][1], 0, {}};
            std::memcpy(m_vertices[i].rgba, rgba, 4);
        }
    }
    // These overrides replace the logging versions, so a quad writes no log and runs no hooks.
    void BeginMesh(uint32_t) override { m_engine.SetVertexFormat(VF_POSITION | VF_COLOR); }
    void DrawPart(uint32_t, uint32_t) override { m_engine.DrawVertices(PRIM_QUADS, m_vertices, 4); }

  private:
    CEngine& m_engine;
    SQuadVertex m_vertices[4];
};

TEST_F(RenderQueueGl, GoldenBlendedLayerOverAnOpaqueOne)
{
    E().SetClearColor(MakeColor(0.1f, 0.1f, 0.15f, 1));
    // The frame is begun again after setting the clear colour above.
    E().BeginFrame();
    E().SetLighting(false);
    E().SetWorld(SMatrix::Identity());
    E().SetView(SMatrix::Identity());
    E().SetProjection(E().Get2DProjectionReal(), 1, 0.0f, 10.0f);
    // With DEPTH_ALWAYS, the order in which the queue draws decides what ends up on top.
    E().SetDepth(false, false, DEPTH_ALWAYS);

    // Green and blue carry alpha 128, so each shows what lies beneath it.
    const uint8_t red[4] = {230, 40, 30, 255}, green[4] = {40, 220, 60, 128}, blue[4] = {30, 60, 240, 128};
    CQuadRenderable opaque(E(), 8, 8, 40, 56, red);
    CQuadRenderable farther(E(), 24, 16, 56, 40, blue);
    CQuadRenderable nearer(E(), 32, 4, 60, 28, green);
    // Submitted nearest first: the queue draws the opaque layer, then the
    // blended one back to front (blue, then green over it).
    Q().AddElement(1, MakeElem(&nearer, 0, 0, 0, 2.0f, 30, 0, 0x10, 4, 5));
    Q().AddElement(1, MakeElem(&farther, 0, 0, 0, 8.0f, 30, 0, 0x10, 4, 5));
    Q().AddElement(0, MakeElem(&opaque, 0, 0, 0, 5.0f, 30));
    Q().Prepare();
    Q().DrawBeforeDOF();

    std::vector<uint8_t> frame;
    ASSERT_TRUE(E().ReadBackBuffer(frame));
    EXPECT_TRUE(MatchesGolden("render-queue-layers", E().GetScreenWidth(), E().GetScreenHeight(), frame));
    // Spot check independent of the file: green over blue over red.
    SPixel p = ReadPixel(E(), 36, 24);
    EXPECT_GT(p.g, p.r);
    EXPECT_GT(p.b, 60);
    Q().Reset(); // the fakes go before the fixture
}
} // namespace
