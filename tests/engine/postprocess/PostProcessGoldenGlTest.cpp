// Golden images at quality 2 of this folder's effects on small scenes of
// boxes: depth of field over near and far boxes, bloom of a bright box,
// projected shadows of a box onto a floor, and a lightmapped corner.
// The tolerance is wider than the device goldens': blur and bilinear
// sampling round differently across Mesa versions.

#include "engine/device/Engine.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/postprocess/PostProcessManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LightManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"
#include "tools/assetlib/ModelWriter.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
// A box of half-size 0.5 around its origin: eight shared corners, texture
// set 0 and the lightmap set 1 both spread over the faces, one material of
// type 1 (textured, lit) with the given texture.
SModelSource BoxSource(const char* texture)
{
    SModelSource source;
    SModelBone root;
    root.name = "Root";
    source.bones = {root};
    SMeshDesc box;
    SVertexArrays& v = box.vertices;
    // Shifting the set-0 flag one bit left adds the second texture set, which carries the lightmap
    // coordinates.
    v.format = kVertexPosition | kVertexNormal | kVertexTexCoord0 | (kVertexTexCoord0 << 1);
    v.vertexCount = 8;
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of the corner index pick the sign of x, y and z; corner 6, for example,
        // is (-0.5, 0.5, 0.5).
        const float x = i & 1 ? 0.5f : -0.5f, y = i & 2 ? 0.5f : -0.5f, z = i & 4 ? 0.5f : -0.5f;
        v.positions.insert(v.positions.end(), {x, y, z});
        // The corner direction has length 0.5 x sqrt(3), about 0.866, and 0.866 x 1.1547 is about
        // 1, so each normal is a unit vector pointing out through its corner.
        v.normals.insert(v.normals.end(), {x * 1.1547f, y * 1.1547f, z * 1.1547f});
        v.texCoords[0].insert(v.texCoords[0].end(), {float(i & 1), float((i >> 1) & 1)});
        // The lightmap u adds half the x bit and half the z bit, so it is 0, 0.5 or 1 (corner 5
        // has both bits and gets 1); v is the y bit.
        v.texCoords[1].insert(v.texCoords[1].end(), {float(i & 1) * 0.5f + float((i >> 2) & 1) * 0.5f,
                                                     float((i >> 1) & 1)});
    }
    SMeshPartDesc faces;
    faces.materialIndex = 0;
    // Twelve triangles, two per face, over the eight shared corners.
    faces.indices.indices = {0, 3, 2, 0, 1, 3, 4, 7, 5, 4, 6, 7, 0, 5, 1, 0, 4, 5,
                             2, 7, 6, 2, 3, 7, 0, 6, 4, 0, 2, 6, 1, 7, 3, 1, 5, 7};
    box.parts = {faces};
    // The bounds come from the filled positions, so this call must follow the vertex loop.
    ComputeMeshBounds(box);
    source.meshes = {box};
    SMaterialDesc material;
    material.type = 1;
    // One texture slot, matched by the single texture reference below.
    material.textureCount = 1;
    source.materials.materials = {material};
    STextureRefDesc ref;
    ref.name = texture;
    source.materials.textures = {ref};
    return source;
}

class PostProcessGoldenGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        // A 96 x 64 frame keeps every golden small.
        options.width = 96;
        options.height = 64;
        return options;
    }

    void SetUp() override
    {
        CEngineFixture::SetUp();
        // If the base set-up failed there may be no engine, so nothing below may run.
        if (HasFailure()) return;
        const struct
        {
            const char* name;
            uint8_t r, g, b;
        } colours[] = {{"Grey", 150, 150, 150}, {"Red", 220, 60, 40}, {"Blue", 50, 90, 220},
                       {"White", 255, 255, 250}, {"Sand", 200, 180, 130}};
        // Each colour gets a 4 x 4 solid texture and a box model that names it, both under the
        // colour's name.
        for (const auto& c : colours)
        {
            const std::string texture = std::string("Textures/") + c.name + ".tex";
            m_env.WriteData(texture, MakeSolidTex(4, 4, c.r, c.g, c.b, 255));
            m_env.WriteData(std::string("Models/") + c.name + ".mdl", BuildModelFromSource(BoxSource(texture.c_str())));
        }
        // m_camera holds this camera until TearDown clears it.
        m_camera = TRefPtr<CCamera>::Adopt(new CCamera(&E()));
        m_camera->SetNear(1);
        m_camera->SetFar(200);
        E().SetClearColor(MakeColor(0.08f, 0.08f, 0.12f, 1));
        // A default sun lights every scene; tests that want shadows add a second, shadow-casting
        // one.
        CDirectionalLight* sun = NewSun();
        sun->SetDirection(Normalize(V3(-0.4f, -0.8f, -0.5f)));
        sun->SetColor(MakeColor(1, 0.95f, 0.85f, 1));
    }

    void TearDown() override
    {
        // The test holds the one reference of every light it made.
        for (CDirectionalLight* light : m_lights)
            light->Release();
        m_lights.clear();
        // The light manager is shut down before the boxes and the camera are dropped, and only
        // while an engine is still there.
        if (m_env.GetEngine())
        {
            E().GetLightManager()->Shutdown();
            m_boxes.clear();
            m_camera = nullptr;
        }
        CEngineFixture::TearDown();
    }

    CModelInstance* Box(const char* colour, SVector3 position, SVector3 scale, uint32_t flags = 0)
    {
        CModelInstance* box = E().GetModelManager()->CreateInstance((std::string("Models/") + colour + ".mdl").c_str());
        // Tests assert on the result, so a model that cannot be made stops them at once.
        if (!box) return nullptr;
        m_boxes.push_back(TRefPtr<CModelInstance>::Adopt(box));
        box->SetPosition(position);
        box->SetScale(scale);
        // Only these two flag bits are read, each turned into a plain on or off.
        box->SetReceiveShadows((flags & CModelInstance::FLAG_RECEIVE_SHADOWS) != 0);
        box->SetDynamicShadowCaster((flags & CModelInstance::FLAG_DYNAMIC_SHADOW_CASTER) != 0);
        return box;
    }

    // The camera at eye, its +Z axis (the way it looks) turned to the target.
    void Look(SVector3 eye, SVector3 target)
    {
        m_camera->SetPosition(eye);
        m_camera->SetRotation(QuatFromDirection(Normalize(target - eye)));
    }

    // One frame as the shell runs it.
    std::vector<uint8_t> Frame(bool depthOfField, bool bloom)
    {
        CPostProcessManager& post = *E().GetPostProcessManager();
        CRenderQueue& queue = *E().GetRenderQueue();
        // The order matters: update, begin, camera, submission of every box, then the queue's two
        // halves, with depth of field between them and bloom after both.
        E().Update(1.0f / 60);
        E().BeginFrame();
        E().PushViewport();
        m_camera->Activate();
        for (auto& box : m_boxes)
        {
            box->Update(1.0f / 60);
            box->SubmitIfVisible();
        }
        queue.Prepare();
        queue.DrawBeforeDOF();
        if (depthOfField) post.DrawDepthOfField();
        queue.DrawAfterDOF();
        if (bloom) post.DrawBloom();
        std::vector<uint8_t> frame;
        // The read comes before EndFrame, while the drawn frame is still in the back buffer.
        E().ReadBackBuffer(frame);
        E().PopViewport();
        E().EndFrame();
        return frame;
    }

    ::testing::AssertionResult Matches(const char* name, const std::vector<uint8_t>& frame)
    {
        SGoldenTolerance tolerance;
        // These channel and differing-fraction limits apply to every golden compared through this
        // fixture.
        tolerance.channel = 6;
        tolerance.differingFraction = 0.02;
        return MatchesGolden(name, E().GetScreenWidth(), E().GetScreenHeight(), frame, tolerance);
    }

    // Pixels of a darker than the same pixel of b by more than a trace.
    static size_t CountDarker(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        size_t count = 0;
        // Pixels are four bytes, RGBA, with alpha ignored, and the loop stops at the shorter
        // buffer; for example, sums of 300 in a and 333 in b count, since 300 + 30 < 333.
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            if (int(a[i]) + a[i + 1] + a[i + 2] + 30 < int(b[i]) + b[i + 1] + b[i + 2]) ++count;
        return count;
    }

    CDirectionalLight* NewSun()
    {
        CDirectionalLight* light = E().GetLightManager()->CreateDirectionalLight();
        // Kept in m_lights so that TearDown releases it.
        m_lights.push_back(light);
        return light;
    }

    TRefPtr<CCamera> m_camera;
    std::vector<TRefPtr<CModelInstance>> m_boxes;
    std::vector<CDirectionalLight*> m_lights;
};
} // namespace

TEST_F(PostProcessGoldenGl, DepthOfFieldKeepsThePlaneSharpAndBlursTheDistance)
{
    // At quality 2 both depth of field and bloom are switched on.
    ASSERT_EQ(E().GetQuality(), 2);
    // The red and sand boxes lie within 10 of z = 0, inside the focus slab; the blue and grey ones
    // lie 40 and 70 behind and are scaled up to stay visible.
    ASSERT_TRUE(Box("Red", V3(-0.8f, 0, 0), V3(1, 1, 1)));
    ASSERT_TRUE(Box("Sand", V3(1.2f, 0.3f, 2), V3(1, 1.5f, 1)));
    ASSERT_TRUE(Box("Blue", V3(-6, 2, -40), V3(6, 6, 6)));
    ASSERT_TRUE(Box("Grey", V3(14, -2, -70), V3(10, 14, 10)));
    // The camera stands at z 8 and looks down -z, across the plane toward the far boxes.
    Look(V3(0, 1, 8), V3(0, 0, -10));
    EXPECT_TRUE(Matches("postprocess-depth-of-field", Frame(true, false)));
}

TEST_F(PostProcessGoldenGl, BloomGlowsAroundABrightBox)
{
    ASSERT_TRUE(Box("White", V3(0, 0, 0), V3(1.2f, 1.2f, 1.2f)));
    ASSERT_TRUE(Box("Blue", V3(-2.2f, -0.3f, -1), V3(1, 1, 1)));
    // The bloom colour tints the glow added around the white box.
    E().GetPostProcessManager()->SetBloomColor(MakeColor(0.9f, 0.7f, 0.5f, 1));
    Look(V3(0.5f, 1.5f, 6), V3(0, 0, 0));
    EXPECT_TRUE(Matches("postprocess-bloom", Frame(false, true)));
}

TEST_F(PostProcessGoldenGl, ABoxCastsItsShadowOntoTheFloor)
{
    CLightManager& lights = *E().GetLightManager();
    CDirectionalLight* sun = NewSun();
    // A second sun, this one casting shadows, set nearly straight down.
    sun->SetUseShadows(true);
    sun->SetDirection(Normalize(V3(0.3f, -1, 0.2f)));
    lights.SetShadowColor(MakeColor(0.3f, 0.3f, 0.45f, 1));
    lights.SetStaticLightingFactor(1);
    // The floor slab's top is at -1.25 + 0.25 = -1, and the red box spans y 0.1 to 1.1, so it
    // floats 1.1 above the floor.
    ASSERT_TRUE(Box("Sand", V3(0, -1.25f, 0), V3(8, 0.5f, 6), CModelInstance::FLAG_RECEIVE_SHADOWS));
    ASSERT_TRUE(Box("Red", V3(0, 0.6f, 0), V3(1, 1, 1), CModelInstance::FLAG_DYNAMIC_SHADOW_CASTER));
    Look(V3(0, 3.5f, 6), V3(0, -0.5f, 0));
    const std::vector<uint8_t> shadowed = Frame(false, false);
    EXPECT_TRUE(Matches("postprocess-projected-shadow", shadowed));
    // The same frame without the projector: the shadow is what darkened the floor.
    m_boxes[1]->SetDynamicShadowCaster(false);
    // More than 20 pixels must be darker with the shadow by over 30 in summed RGB.
    EXPECT_GT(CountDarker(shadowed, Frame(false, false)), 20u);
}

TEST_F(PostProcessGoldenGl, ALightmappedCorner)
{
    CLightManager& lights = *E().GetLightManager();
    NewSun()->SetUseShadows(true);
    const uint32_t receive = CModelInstance::FLAG_RECEIVE_SHADOWS;
    // Three receivers: thin, scaled boxes make a floor and two walls meeting at one corner.
    ASSERT_TRUE(Box("Grey", V3(0, -1.1f, 0), V3(4, 0.2f, 4), receive));     // floor
    ASSERT_TRUE(Box("Grey", V3(0, 0.9f, -2.1f), V3(4, 4, 0.2f), receive));  // back wall
    ASSERT_TRUE(Box("Grey", V3(-2.1f, 0.9f, 0), V3(0.2f, 4, 4), receive));  // side wall
    // The atlas: a warm light pool fading into blue shade, row by row.
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
        {
            // t runs from 0 at (0, 0) to 1 at (31, 31), so red falls from 255 to 85, green from
            // 230 to 80, and blue rises from 170 to 210.
            const float t = float(x + y) / 62.0f;
            pixels.insert(pixels.end(), {uint8_t(255 - 170 * t), uint8_t(230 - 150 * t), uint8_t(170 + 40 * t), 255});
        }
    // Only atlas 0 of level Corner is written, so the step succeeds only when all three receivers
    // land in the first atlas.
    m_env.WriteData("Textures/Lightmaps/Lightmap_Corner_0.tex", MakeTexFile(32, 32, 6, pixels));
    lights.SetStaticLightingFactor(0.15f);
    ASSERT_TRUE(lights.BeginLightmaps());
    uint32_t progress = 0;
    int32_t n = 0;
    // Each call handles up to 10 items from progress onward; a positive result is the count
    // handled, and 0 or a negative result ends the loop.
    while ((n = lights.ProcessLightmaps(progress, 10, "Corner")) > 0)
        progress += uint32_t(n);
    lights.EndLightmaps();
    // Ending on 0 rather than -1 means every item was processed, and the count of three is the
    // three receivers.
    ASSERT_EQ(n, 0);
    ASSERT_EQ(progress, 3u);
    Look(V3(2.5f, 2.5f, 5), V3(-0.5f, -0.2f, -0.5f));
    const std::vector<uint8_t> lit = Frame(false, false);
    EXPECT_TRUE(Matches("postprocess-lightmapped-corner", lit));
    lights.ReleaseAllLightmaps();
    const std::vector<uint8_t> plain = Frame(false, false);
    // With the lightmaps released the walls change, and a lightmap may brighten or darken a pixel,
    // so darker pixels are counted both ways.
    EXPECT_GT(CountDarker(lit, plain) + CountDarker(plain, lit), 500u);
}
