// The render device: initialisation and quality levels, the state cache (an
// unchanged value issues no GL call), bindings holding references, the
// viewport and render-target stacks, lights, matrices and generators.

#include "engine/device/GLCalls.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"

#include <cmath>
#include <functional>

using namespace Engine;

namespace
{
// Adds nothing to CEngineFixture. The tests reach the running engine through E() and restart it
// with other options through m_env.
class DeviceGl : public CEngineFixture
{
};

// Takes the difference of the global GL call counter before and after fn runs. The state-cache
// tests expect a count of 0 when a setter is given the value it already holds.
template <class F> uint64_t CallsDuring(F&& fn)
{
    uint64_t before = GetGLCallCount();
    fn();
    return GetGLCallCount() - before;
}

// Reads the viewport that GL itself holds (x, y, width, height). The tests therefore check the
// converted values and not the engine's own copy.
std::vector<GLint> GLViewport()
{
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// Builds a viewport whose y counts down from the top of the target. The device converts it to GL's
// bottom-up y: y 6 and height 10 on the 64-high window become GL y 64 - 6 - 10 = 48.
SViewport MakeViewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    SViewport v;
    v.x = x;
    v.y = y;
    v.width = w;
    v.height = h;
    return v;
}

// A light that counts in bound how many device slots hold it. Each AddLight that takes a slot adds
// one, and EndFrame is expected to bring the count back to zero.
class CFakeLight : public IDeviceLight
{
  public:
    explicit CFakeLight(EDeviceLightKind kind, bool useSpecular = false)
    {
        m_params.kind = kind;
        m_params.useSpecular = useSpecular;
        m_params.color = MakeColor(1, 0.5f, 0.25f, 1);
        m_params.direction.z = 1.0f;
        // The point-light test expects a quadratic attenuation of 32 / 16 from this radius of 4.
        m_params.radius = 4.0f;
    }
    void AddBoundReference() override { ++bound; }
    void ReleaseBoundReference() override { --bound; }
    void GetDeviceParams(SDeviceLightParams& out) const override { out = m_params; }
    int bound = 0;

  private:
    SDeviceLightParams m_params;
};
} // namespace

TEST_F(DeviceGl, InitialisesAtQualityTwoWithEveryCapability)
{
    EXPECT_TRUE(E().HasMultitexture() && E().HasShaders() && E().HasRenderTargets());
    // With every capability present and no quality requested, the engine settles on level 2.
    EXPECT_EQ(E().GetQuality(), 2);
    ASSERT_NE(E().GetMaterialTypesManager(), nullptr);
    EXPECT_NE(E().GetMaterialTypesManager()->GetRimProgram(), nullptr);
    EXPECT_NE(E().GetMaterialTypesManager()->GetGradientTexture(), -1);
    // The cache's identity view and world already reach GL through the handedness flip.
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // Element 10 is the z scale. With an identity view and world, only the flip is left, and it
    // negates z.
    EXPECT_FLOAT_EQ(modelView[10], -1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceGl, QualityFallsBackWhenCapabilitiesAreMissing)
{
    // Each case pairs a capability mask with a requested level and the level expected. A request
    // of 7 is clamped to 2. Levels 1 and 2 both need shaders and render targets, so losing either
    // drops the engine to 0.
    const struct
    {
        uint32_t mask, requested;
        int expected;
    } cases[] = {
        {CAP_ALL, 2, 2},
        {CAP_ALL, 7, 2},
        {CAP_ALL, 1, 1},
        {CAP_ALL, 0, 0},
        {CAP_MULTITEXTURE | CAP_SHADERS, 2, 0},        // no framebuffer objects
        {CAP_MULTITEXTURE | CAP_RENDER_TARGETS, 2, 0}, // no shaders
        {CAP_MULTITEXTURE | CAP_SHADERS, 1, 0},        // level 1 needs what level 2 needs
        {CAP_MULTITEXTURE, 2, 0},
    };
    for (const auto& c : cases)
    {
        SEngineTestOptions options;
        options.capabilityMask = c.mask;
        options.quality = c.requested;
        // StartEngine builds a new engine for each case, so nothing from the previous mask carries
        // over.
        ASSERT_TRUE(m_env.StartEngine(options)) << "mask " << c.mask;
        CEngine& e = E();
        EXPECT_EQ(e.GetQuality(), c.expected) << "mask " << c.mask << " requested " << c.requested;
        // The quality table row for the level reached decides the rim, distortion, bloom and
        // depth-of-field switches. The expected values are read from that same row rather than
        // written out by hand.
        const SQualityRow& row = GetQualityRow(c.expected);
        EXPECT_EQ(e.GetMaterialTypesManager()->GetRimSwitch(), row.materialRim);
        EXPECT_EQ(e.GetMaterialTypesManager()->GetDistortionSwitch(), row.materialDistortion);
        EXPECT_EQ(e.GetBloomSwitch(), row.postBloom);
        EXPECT_EQ(e.GetDepthOfFieldSwitch(), row.postDepthOfField);
        // Without shaders nothing builds programs, yet the table is complete.
        EXPECT_EQ(e.GetMaterialTypesManager()->GetRimProgram() != nullptr, (c.mask & CAP_SHADERS) != 0);
        for (uint32_t type = 0; type < CMaterialTypesManager::kTypeCount; ++type)
            EXPECT_NE(e.GetMaterialTypesManager()->GetType(type), nullptr) << type;
    }
}

TEST_F(DeviceGl, InitFailsWithoutMultitextureOrGradient)
{
    SEngineTestOptions options;
    options.capabilityMask = CAP_SHADERS | CAP_RENDER_TARGETS;
    // Without multitexture, start-up fails before the texture manager exists.
    EXPECT_FALSE(m_env.StartEngine(options));
    EXPECT_FALSE(E().IsInitialised());
    EXPECT_EQ(E().GetTextureManager(), nullptr);

    // With the gradient texture file gone, start-up fails and the material types manager is left
    // null.
    std::remove(m_env.DataPath("Textures/FX/Gradient.tex").c_str());
    EXPECT_FALSE(m_env.StartEngine(SEngineTestOptions()));
    EXPECT_EQ(E().GetMaterialTypesManager(), nullptr);
    // The restart loop creates the engine again in the same process.
    m_env.WriteData("Textures/FX/Gradient.tex", MakeSolidTex(2, 1, 9, 9, 9, 9));
    // Writing a 2 x 1 solid gradient back lets the next start succeed.
    EXPECT_TRUE(m_env.StartEngine(SEngineTestOptions()));
}

TEST_F(DeviceGl, RedundantSettersIssueNoGLCall)
{
    int32_t texture = E().GetTextureManager()->CreateCopyTarget("copy", 8, 8, 6);
    ASSERT_NE(texture, -1);
    CShaderProgram* program = E().CreateShaderProgram("Shaders/Bloom.vs", "Shaders/Bloom.fs");
    ASSERT_NE(program, nullptr);
    SFogParams fog;
    fog.type = FOG_LINEAR;
    fog.end = 20.0f;
    SMatrix moved;
    // Differs from the default matrix only in element 12, so each of the projection, view and
    // world setters sees a change.
    moved[12] = 3.0f;
    const STextureStageOp add = STextureStageOp::Make(STAGE_ADD, 8, 0, 10, STAGE_REPLACE, 0, 5, 5, 1);
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"blend", [&] { E().SetBlend(4, 5); }},
        {"depth", [&] { E().SetDepth(false, false, 7); }},
        {"cull", [&] { E().SetCull(1); }},
        {"alpha test", [&] { E().SetAlphaTest(true, 128); }},
        {"lighting", [&] { E().SetLighting(false); }},
        {"specular", [&] { E().SetSpecular(true); }},
        {"fog switch", [&] { E().SetFogEnabled(false); }},
        {"fog", [&] { E().SetFog(fog); }},
        {"constant colour", [&] { E().SetConstantColor(MakeColor(0.5f, 0.5f, 0.5f, 1)); }},
        {"ambient", [&] { E().SetAmbientColor(MakeColor(0.2f, 0.2f, 0.2f, 1)); }},
        {"ambient factor 1", [&] { E().SetAmbientFactor1(MakeColor(1, 1, 1, 1)); }},
        {"specular colour", [&] { E().SetSpecularColor(MakeColor(1, 1, 1, 1)); }},
        {"clear colour", [&] { E().SetClearColor(MakeColor(0.1f, 0.2f, 0.3f, 1)); }},
        {"texture stage", [&] { E().SetTextureStage(1, add); }},
        {"generator", [&] { E().SetTexGen(2, STexGen::Make(1, TEXGEN_FIXED, 0, 0, 2, 2)); }},
        {"texture", [&] { E().SetTexture(3, texture); }},
        {"vertex format", [&] { E().SetVertexFormat(VF_POSITION | VF_COLOR); }},
        {"viewport", [&] { E().SetViewport(MakeViewport(1, 2, 30, 40)); }},
        {"projection", [&] { E().SetProjection(moved, 0, 1.0f, 50.0f); }},
        {"view", [&] { E().SetView(moved); }},
        {"world", [&] { E().SetWorld(moved); }},
        {"program", [&] { E().SetShaderProgram(program); }},
        {"wireframe", [&] { E().SetWireframe(true); }},
    };
    // Each setter runs twice in a row. The second run must find the value cached by the first and
    // issue no GL call.
    for (const auto& [name, set] : setters)
    {
        EXPECT_GT(CallsDuring(set), 0u) << name << ": the first call changes the value";
        EXPECT_EQ(CallsDuring(set), 0u) << name << ": the same value again";
    }
    // Wireframe goes back off so later tests do not start in line mode. EndFrame then drops the
    // bindings' references before the program and texture are released.
    E().SetWireframe(false);
    E().EndFrame();
    program->Release();
    E().GetTextureManager()->Release(texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceGl, BlendOneZeroDisablesBlendingWithOneCall)
{
    // Blending is switched on first so that the one/zero request that follows is a real change.
    E().SetBlend(4, 5);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    uint64_t calls = CallsDuring(
        [&]
        {
            E().SetBlend(1, 0);
            E().SetBlend(1, 0);
        });
    // The first one/zero call only disables GL_BLEND, which is one GL call. The repeat finds the
    // cached state and adds none.
    EXPECT_EQ(calls, 1u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(DeviceGl, TextureBindingsHoldReferencesUntilEndFrame)
{
    CTextureManager& textures = *E().GetTextureManager();
    int32_t texture = textures.CreateCopyTarget("bound", 4, 4, 6);
    ASSERT_NE(texture, -1);
    E().SetTexture(0, texture);
    // The count is two: one reference for the owner and one for the unit 0 binding.
    EXPECT_EQ(textures.Get(texture)->GetRefCount(), 2);
    // The owner lets go while it is bound: the binding keeps it alive.
    EXPECT_EQ(textures.Release(texture), 1);
    ASSERT_NE(textures.Get(texture), nullptr);
    // EndFrame drops the binding's reference. The count reaches zero, the handle stops resolving,
    // and unit 0 reads as unbound (-1).
    E().EndFrame();
    EXPECT_EQ(textures.Get(texture), nullptr);
    EXPECT_EQ(E().GetTexture(0), -1);

    texture = textures.CreateCopyTarget("again", 4, 4, 6);
    E().SetTexture(0, texture);
    E().EndFrame();
    // After EndFrame only the owner's reference is left. The cache is cleared as well, so the next
    // SetTexture binds again.
    EXPECT_EQ(textures.Get(texture)->GetRefCount(), 1);
    EXPECT_GT(CallsDuring([&] { E().SetTexture(0, texture); }), 0u) << "a new frame binds again";
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Confirms that GL's unit 0 really holds this texture's GL name after the rebind.
    EXPECT_EQ(GLuint(bound), textures.Get(texture)->GetGLTexture());
    E().EndFrame();
    textures.Release(texture);
}

TEST_F(DeviceGl, EnablingAStageReleasesTheUnitsBinding)
{
    CTextureManager& textures = *E().GetTextureManager();
    int32_t texture = textures.CreateCopyTarget("stage", 4, 4, 6);
    E().SetTexture(1, texture);
    EXPECT_EQ(textures.Get(texture)->GetRefCount(), 2);
    // Setting a stage operation on unit 1 clears that unit's texture binding, and the binding's
    // reference goes with it (2 -> 1).
    E().SetTextureStage(1, STextureStageOp::Make(STAGE_MODULATE, 8, 0, 10, STAGE_REPLACE, 0, 5, 5, 1));
    EXPECT_EQ(E().GetTexture(1), -1);
    EXPECT_EQ(textures.Get(texture)->GetRefCount(), 1);
    textures.Release(texture);
}

TEST_F(DeviceGl, RenderTargetStackKeepsCountsAndConvertsEachViewport)
{
    CTextureManager& textures = *E().GetTextureManager();
    int32_t big = textures.CreateRenderTarget("big", 256, 256, 6, 12);
    int32_t small = textures.CreateRenderTarget("small", 128, 128, 6, 0);
    ASSERT_NE(big, -1);
    ASSERT_NE(small, -1);
    int32_t copy = textures.CreateCopyTarget("not a target", 8, 8, 6);
    // A copy target is not a render target and 99 is no handle, so both pushes fail and the stack
    // stays empty.
    EXPECT_FALSE(E().PushRenderTarget(copy, false));
    EXPECT_FALSE(E().PushRenderTarget(99, false));
    EXPECT_EQ(E().GetRenderTarget(), -1);

    // Three rounds check that a full push and pop leaves reference counts and viewports as they
    // were, so later rounds see the same numbers.
    for (int round = 0; round < 3; ++round)
    {
        E().SetViewport(MakeViewport(4, 6, 20, 10));
        // The window is 64 high: GL y = 64 - 6 - 10 = 48.
        EXPECT_EQ(GLViewport(), (std::vector<GLint>{4, 64 - 6 - 10, 20, 10}));
        // The push takes a reference (count 2) and sets the viewport to the whole 256 x 256
        // target.
        ASSERT_TRUE(E().PushRenderTarget(big, true));
        EXPECT_EQ(textures.Get(big)->GetRefCount(), 2);
        EXPECT_EQ(GLViewport(), (std::vector<GLint>{0, 0, 256, 256}));
        E().PushViewport(MakeViewport(10, 20, 100, 50));
        // Pushed viewports convert against the current target's height: 256 - 20 - 50 = 186.
        EXPECT_EQ(GLViewport(), (std::vector<GLint>{10, 256 - 20 - 50, 100, 50}));
        ASSERT_TRUE(E().PushRenderTarget(small, false));
        EXPECT_EQ(GLViewport(), (std::vector<GLint>{0, 0, 128, 128}));
        E().PopRenderTarget();
        // Back on the 256-high target: the viewport converts against it.
        EXPECT_EQ(GLViewport(), (std::vector<GLint>{10, 256 - 20 - 50, 100, 50}));
        E().PopViewport();
        E().PopRenderTarget();
        // Popping both the viewport and the target restores the window viewport set at the start
        // of the round.
        EXPECT_EQ(GLViewport(), (std::vector<GLint>{4, 64 - 6 - 10, 20, 10}));
        EXPECT_EQ(E().GetRenderTarget(), -1);
        EXPECT_EQ(textures.Get(big)->GetRefCount(), 1);
        EXPECT_EQ(textures.Get(small)->GetRefCount(), 1);
    }
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    // With the stack empty, the window framebuffer (0) is bound again.
    EXPECT_EQ(framebuffer, 0);
    for (int32_t handle : {big, small, copy})
        textures.Release(handle);
}

TEST_F(DeviceGl, FPSChangesOnlyAfterASecondHasAccumulated)
{
    // Each update adds a quarter second. The reading stays 0 for the first five frames and shows
    // 4, four quarter-second frames per second, from the sixth.
    const float expected[] = {0, 0, 0, 0, 0, 4.0f, 4.0f};
    for (float fps : expected)
    {
        E().Update(0.25f);
        EXPECT_FLOAT_EQ(E().GetFPS(), fps);
    }
    EXPECT_EQ(E().GetFrameNumber(), 7u);
    // Seven frames of 0.25 add up to 1.75.
    EXPECT_FLOAT_EQ(E().GetTime(), 1.75f);
}

TEST_F(DeviceGl, LightsFillSlotsAndAreReleased)
{
    CFakeLight directional(DEVICE_LIGHT_DIRECTIONAL, true), point(DEVICE_LIGHT_POINT),
        specular(DEVICE_LIGHT_SPECULAR);
    E().AddLight(&directional);
    E().AddLight(&point);
    E().AddLight(&specular);
    EXPECT_EQ(E().GetLightCount(), 3u);
    // The directional and point lights fill slots 0 and 1 as diffuse (0b011). Slot 0's useSpecular
    // flag and slot 2's specular kind give the specular mask 0b101.
    EXPECT_EQ(E().GetDiffuseLightMask(), 0b011u);
    EXPECT_EQ(E().GetSpecularLightMask(), 0b101u);
    // Slot 1 is the point light, so GL_LIGHT1 carries its attenuation.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    GLfloat attenuation = 0;
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &attenuation);
    EXPECT_FLOAT_EQ(attenuation, 32.0f / 16.0f);
    // Three slots are in use, so only five of these six adds find room. The point light's count
    // goes from 1 to 6.
    for (int i = 0; i < 6; ++i)
        E().AddLight(&point);
    EXPECT_EQ(E().GetLightCount(), 8u) << "eight slots at most";
    EXPECT_EQ(point.bound, 6);
    // EndFrame empties every slot, and each release brings the fake lights' counts back to zero.
    E().EndFrame();
    EXPECT_EQ(E().GetLightCount(), 0u);
    EXPECT_EQ(directional.bound + point.bound + specular.bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(DeviceGl, MatricesReachGLThroughTheHandednessFlip)
{
    SMatrix view, world;
    view[12] = 1.0f;
    view[14] = 5.0f;
    world[0] = 2.0f;
    world[13] = -3.0f;
    E().SetView(view);
    E().SetWorld(world);
    // View translates by (1, 0, 5); world doubles x and moves y by -3. GL should receive flip *
    // view * world, element for element.
    SMatrix expected = GetHandedness() * view * world;
    GLfloat gl[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(gl[i], expected[i]) << i;
    // The cached inverse view must undo the view to within 1e-6.
    SMatrix identity = E().GetView() * E().GetInverseView();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity[i], SMatrix::Identity()[i], 1e-6) << i;

    const SMatrix& projection = E().Get2DProjectionReal();
    // The pixel projection for the 64 x 64 window is 2 / 64 in x and -2 / 64 in y, with y pointing
    // down. Offsets of -1 and 1 put pixel (0, 0) at the top-left of clip space.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 64);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 64);
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
    EXPECT_FLOAT_EQ(projection[13], 1.0f);
    // Anamorphic mode widens the virtual screen to 64 * 4 / 3, about 85.3. Only Get2DProjection
    // follows it; the Real projection keeps 64.
    E().SetAnamorphic(true);
    EXPECT_FLOAT_EQ(E().Get2DProjection()[0], 2.0f / (64 * 4.0f / 3.0f));
    EXPECT_FLOAT_EQ(E().Get2DProjectionReal()[0], 2.0f / 64);
    EXPECT_FLOAT_EQ(E().GetVirtualScreenWidth(), 64 * 4.0f / 3.0f);
}

TEST_F(DeviceGl, GeneratorsLoadTheirTextureMatrices)
{
    E().Update(0.5f); // t = 0.5
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The expected matrix elements at t = 0.5. Scroll moves by rate times t: (0.2, -0.4) * 0.5 =
    // (0.1, -0.2). Rotate turns 1.0 * 0.5 = 0.5 radians about (0.5, 0.5). Fixed takes offset
    // (0.25, 0.5) and scale (2, 3). The unknown kind 42 gives identity.
    const struct
    {
        STexGen generator;
        float m0, m1, m4, m5, m12, m13;
    } cases[] = {
        {STexGen::Make(0, TEXGEN_IDENTITY), 1, 0, 0, 1, 0, 0},
        {STexGen::Make(0, TEXGEN_SCROLL, 0.2f, -0.4f), 1, 0, 0, 1, 0.1f, -0.2f},
        {STexGen::Make(0, TEXGEN_ROTATE, 1.0f), c, s, -s, c, 0.5f - 0.5f * (c - s), 0.5f - 0.5f * (s + c)},
        // sin(2 pi t p1) at t = 0.5, p1 = 0.5 is sin(pi / 2) = 1: scale 1.5 about the centre.
        {STexGen::Make(0, TEXGEN_PULSE, 0.5f, 0.5f, 0.0f), 1.5f, 0, 0, 1.5f, -0.25f, -0.25f},
        {STexGen::Make(0, TEXGEN_FIXED, 0.25f, 0.5f, 2.0f, 3.0f), 2, 0, 0, 3, 0.25f, 0.5f},
        {STexGen::Make(0, 42), 1, 0, 0, 1, 0, 0},
    };
    for (const auto& k : cases)
    {
        // Setting none first guarantees that the cached generator changes, so GL is given the
        // case's matrix even if unit 1 already held it.
        E().SetTexGen(1, STexGen::Make(0, TEXGEN_NONE));
        E().SetTexGen(1, k.generator);
        // GL's matrix is first checked against the engine's own computation, then that computation
        // is checked against the hand-worked elements.
        SMatrix expected = E().ComputeTexGenMatrix(k.generator);
        glActiveTexture(GL_TEXTURE1);
        GLfloat gl[16];
        glGetFloatv(GL_TEXTURE_MATRIX, gl);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(gl[i], expected[i]) << "kind " << k.generator.kind << " element " << i;
        EXPECT_NEAR(expected[0], k.m0, 1e-5) << k.generator.kind;
        EXPECT_NEAR(expected[1], k.m1, 1e-5) << k.generator.kind;
        EXPECT_NEAR(expected[4], k.m4, 1e-5) << k.generator.kind;
        EXPECT_NEAR(expected[5], k.m5, 1e-5) << k.generator.kind;
        EXPECT_NEAR(expected[12], k.m12, 1e-5) << k.generator.kind;
        EXPECT_NEAR(expected[13], k.m13, 1e-5) << k.generator.kind;
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(DeviceGl, ViewDependentGeneratorsFollowTheView)
{
    E().SetTexGen(2, STexGen::Make(0, TEXGEN_PROJECTIVE));
    E().SetTexGen(3, STexGen::Make(0, TEXGEN_VIEW));
    // Projective and view generators depend on the view, so both are counted.
    EXPECT_EQ(E().GetViewDependentTexGenCount(), 2u);
    SMatrix view;
    view[14] = 7.0f;
    // Changing the view must reload the matrices of the view-dependent units.
    E().SetView(view);
    SMatrix expected = E().ComputeTexGenMatrix(E().GetTexGen(2));
    glActiveTexture(GL_TEXTURE2);
    GLfloat gl[16];
    glGetFloatv(GL_TEXTURE_MATRIX, gl);
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(gl[i], expected[i]) << i;
    // Worked by hand, rows first. A projection and a view that turns 90
    // degrees about Y, scales by 2 and moves by (3, 0, 7); eye space is
    // flipped in Z. The projective generator maps clip space to [0, 1]:
    // bias(0.5) * P * flip * view.
    const float projection[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 5, 0, 0, 1, 0};
    const float turned[16] = {0, 0, 2, 3, 0, 2, 0, 0, -2, 0, 0, 7, 0, 0, 0, 1};
    E().SetProjection(SMatrix::FromRows(projection), 0, 1.0f, 10.0f);
    E().SetView(SMatrix::FromRows(turned));
    const float projective[16] = {1, 0, 2, -0.5f, 1, -3, 0, -3.5f, 2, 0, 0, -7, 2, 0, 0, -7};
    // The view generator: the view's rotation alone (its scale and move
    // dropped), flipped, with the eye z picked into s.
    const float viewGen[16] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Units 2 and 3 are read back against the two hand-worked matrices, in row order, to within
    // 1e-5.
    for (const auto& [unit, rows] : {std::pair{2u, projective}, std::pair{3u, viewGen}})
    {
        const SMatrix want = SMatrix::FromRows(rows);
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetFloatv(GL_TEXTURE_MATRIX, gl);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(gl[i], want[i], 1e-5) << "unit " << unit << " element " << i;
    }
    glActiveTexture(GL_TEXTURE0);
    E().SetTexGen(3, STexGen::Make(0, TEXGEN_NONE));
    // Switching unit 3 to none takes it off the view-dependent count.
    EXPECT_EQ(E().GetViewDependentTexGenCount(), 1u);
    E().BeginFrame();
    // BeginFrame resets the generators, and none of the reset ones depends on the view.
    EXPECT_EQ(E().GetViewDependentTexGenCount(), 0u);
}

TEST_F(DeviceGl, BeginFrameResetsTheDeviceAndClears)
{
    // Every value here differs from what BeginFrame restores, so each reset below is observable.
    E().SetBlend(4, 1);
    E().SetDepth(false, false, 7);
    E().SetCull(0);
    E().SetTextureStage(3, STextureStageOp::Default(3));
    E().SetTexGenCount(4);
    E().SetClearColor(MakeColor(0, 1, 0, 1));
    E().BeginFrame();
    SDeviceSnapshot s = Snapshot(E());
    // After BeginFrame: blend one/zero (off), depth test and write with function 3, cull 2, and
    // one stage and one generator in use.
    EXPECT_EQ(s.blendSource, 1u);
    EXPECT_EQ(s.blendDestination, 0u);
    EXPECT_TRUE(s.depthTest && s.depthWrite);
    EXPECT_EQ(s.depthFunction, 3u);
    EXPECT_EQ(s.cull, 2u);
    EXPECT_EQ(s.stageCount, 1u);
    EXPECT_EQ(s.texGenCount, 1u);
    EXPECT_TRUE(StageOpsEqual(s.stages[0], STextureStageOp::Default(0)));
    // Stages past the count are cleared (colour op 0), and generators past the first are none.
    EXPECT_EQ(s.stages[3].colorOp, 0u);
    EXPECT_EQ(s.texGens[0].kind, uint32_t(TEXGEN_IDENTITY));
    EXPECT_EQ(s.texGens[5].kind, uint32_t(TEXGEN_NONE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // The clear used the green set before BeginFrame, so pixel (10, 10) reads r 0 and g 255.
    SPixel p = ReadPixel(E(), 10, 10);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceGl, ResizeMovesTheWholeWindowViewport)
{
    // Resizing to 32 x 48 sets GL's viewport to the whole new window.
    EXPECT_TRUE(E().Resize(32, 48));
    EXPECT_EQ(E().GetScreenWidth(), 32u);
    EXPECT_EQ(GLViewport(), (std::vector<GLint>{0, 0, 32, 48}));
    // Resizing to the size already held issues no GL call.
    EXPECT_EQ(CallsDuring([&] { E().Resize(32, 48); }), 0u);
}
