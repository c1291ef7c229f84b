/*
 * Runs the frame's two full-screen stages, depth of field and bloom, and keeps the screen copy
 * that other materials sample. Init first tears everything down, then creates the render targets,
 * the gradient texture and the shader programs; on any failure it calls Shutdown, so no partial
 * set survives. Each stage copies the back buffer into the frame-buffer target and saves the
 * device state in a CSavedFrameState. It then downsamples, blurs with two separable passes that
 * alternate between the paired buffers, and composes the result with a final full-screen quad.
 * GetScreenCopy shares that frame-buffer target, and m_stats counts quads and copies.
 */
#include "engine/postprocess/PostProcessManager.h"

#include "engine/device/Engine.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TextureManager.h"

namespace Engine
{
namespace
{
constexpr uint32_t kColorFormat = 6, kDepthFormat = 12;
constexpr uint32_t kTexturedType = 29;
const char* const kGradientName = "Textures/FX/GradientDOF.tex";

// What both stages put back: the wireframe switch and the transforms.
class CSavedFrameState
{
  public:
    // Captures the state here and turns wireframe off for the stage's quads. The destructor puts
    // the state back when the stage's scope ends, so every exit after construction restores it.
    explicit CSavedFrameState(CEngine& engine)
        : m_engine(engine), m_wireframe(engine.GetWireframe()), m_world(engine.GetWorld()),
          m_view(engine.GetView()), m_projection(engine.GetProjection()), m_kind(engine.GetProjectionKind()),
          m_near(engine.GetNear()), m_far(engine.GetFar())
    {
        engine.SetWireframe(false);
    }
    ~CSavedFrameState()
    {
        // The shader program is reset to none, not to the one that was bound before the stage.
        m_engine.SetShaderProgram(nullptr);
        m_engine.SetWireframe(m_wireframe);
        m_engine.SetWorld(m_world);
        m_engine.SetView(m_view);
        m_engine.SetProjection(m_projection, m_kind, m_near, m_far);
    }
    CSavedFrameState(const CSavedFrameState&) = delete;
    CSavedFrameState& operator=(const CSavedFrameState&) = delete;

  private:
    CEngine& m_engine;
    bool m_wireframe;
    SMatrix m_world, m_view, m_projection;
    int32_t m_kind;
    float m_near, m_far;
};
} // namespace

CPostProcessManager::CPostProcessManager(CEngine* engine) : IEngineManaged(engine) {}

CPostProcessManager::~CPostProcessManager()
{
    Shutdown();
}

void CPostProcessManager::ReleaseTexture(int32_t& handle)
{
    // A handle of -1 means none. The handle is set back to -1 below, so a second call returns here
    // at once.
    if (handle == -1) return;
    // A texture still bound would outlive the release, and a rebuild under
    // the same name would then get the old size back.
    for (uint32_t unit = 0; unit < uint32_t(CEngine::kTextureUnits); ++unit)
        if (m_engine->GetTexture(unit) == handle) m_engine->SetTexture(unit, -1);
    if (CTextureManager* textures = m_engine->GetTextureManager()) textures->Release(handle);
    handle = -1;
}

void CPostProcessManager::Shutdown()
{
    m_initialised = false;
    m_blurH = m_blurV = m_depthOfField = m_bloom = m_contrast = nullptr;
    // Programs are dropped even without an engine, but textures can only be released through it.
    if (!m_engine) return;
    ReleaseTexture(m_frameBuffer);
    for (int32_t& handle : m_halfBuffers)
        ReleaseTexture(handle);
    for (int32_t& handle : m_quarterBuffers)
        ReleaseTexture(handle);
    ReleaseTexture(m_gradient);
    // Any frame number other than this value makes the next GetScreenCopy copy.
    m_screenCopyFrame = 0xFFFFFFFFu;
}

bool CPostProcessManager::CreateTargets()
{
    CTextureManager& textures = *m_engine->GetTextureManager();
    const uint32_t w = m_engine->GetScreenWidth(), h = m_engine->GetScreenHeight();
    struct STarget
    {
        int32_t* handle;
        const char* name;
        uint32_t width, height, depth;
    };
    // Only the frame buffer gets a depth image. Half and quarter sizes round down, so an 800 x 600
    // screen gives 400 x 300 and 200 x 150.
    const STarget targets[] = {{&m_frameBuffer, "--- FRAME BUFFER ---", w, h, kDepthFormat},
                               {&m_halfBuffers[0], "--- HALF BUFFER 1 ---", w / 2, h / 2, 0},
                               {&m_halfBuffers[1], "--- HALF BUFFER 2 ---", w / 2, h / 2, 0},
                               {&m_quarterBuffers[0], "--- QUARTER  BUFFER 1 ---", w / 4, h / 4, 0},
                               {&m_quarterBuffers[1], "--- QUARTER  BUFFER 2 ---", w / 4, h / 4, 0}};
    for (const STarget& target : targets)
    {
        // A screen narrower or lower than 4 pixels gives a zero quarter size and fails. Targets
        // created before the failure are released by Init's Shutdown.
        if (target.width == 0 || target.height == 0) return false;
        *target.handle = textures.CreateRenderTarget(target.name, target.width, target.height, kColorFormat,
                                                     target.depth);
        if (*target.handle == -1) return false;
    }
    return true;
}

bool CPostProcessManager::BuildPrograms()
{
    auto create = [this](const char* vs, const char* fs)
    { return TRefPtr<CShaderProgram>::Adopt(m_engine->CreateShaderProgram(vs, fs)); };
    m_blurH = create("Shaders/BlurH.vs", "Shaders/Blur.fs");
    m_blurV = create("Shaders/BlurV.vs", "Shaders/Blur.fs");
    m_depthOfField = create("Shaders/DOF.vs", "Shaders/DOF.fs");
    m_bloom = create("Shaders/Bloom.vs", "Shaders/Bloom.fs");
    m_contrast = create("Shaders/Contrast.vs", "Shaders/Contrast.fs");
    // The blur programs are not required here; each stage checks them itself.
    return m_depthOfField && m_bloom && m_contrast;
}

bool CPostProcessManager::Init()
{
    Shutdown();
    if (!m_engine || !m_engine->GetTextureManager()) return false;
    CTextureManager& textures = *m_engine->GetTextureManager();
    const bool targets = m_engine->HasRenderTargets();
    // Without render targets Init can still succeed with just the gradient and the programs, but
    // CanDraw then keeps both stages off.
    m_initialised = !targets || CreateTargets();
    if (m_initialised)
    {
        m_gradient = textures.Acquire(kGradientName);
        m_initialised = m_gradient != -1;
        if (!m_initialised) m_engine->ReportInitFailure("post-process manager", kGradientName);
    }
    // Clamp wrap stops full-screen samples at a border from reading the opposite edge.
    if (m_initialised && targets)
    {
        for (int32_t handle : {m_frameBuffer, m_halfBuffers[0], m_halfBuffers[1], m_quarterBuffers[0],
                               m_quarterBuffers[1], m_gradient})
            textures.SetTextureWrap(handle, TEXTURE_WRAP_CLAMP);
    }
    // Without shaders no programs are built, yet Init succeeds; the stages stay off through their
    // HasShaders check.
    if (m_initialised && m_engine->HasShaders()) m_initialised = BuildPrograms();
    if (!m_initialised) Shutdown();
    return m_initialised;
}

bool CPostProcessManager::IsInFocusRange(const SSphere& sphere)
{
    return CRenderQueue::GetNearPlaneFlag(sphere.center) != 0;
}

bool CPostProcessManager::HasTargets() const
{
    return m_frameBuffer != -1 && m_halfBuffers[0] != -1 && m_halfBuffers[1] != -1 && m_quarterBuffers[0] != -1 &&
           m_quarterBuffers[1] != -1;
}

bool CPostProcessManager::CanDrawDepthOfField() const
{
    // The current camera and the material-types manager are included because DrawDepthOfField
    // dereferences both without checking them again.
    return m_initialised && m_enabled && m_depthOfFieldSwitch && m_engine && m_engine->HasShaders() &&
           m_engine->HasRenderTargets() && HasTargets() && CCamera::GetCurrent() && m_blurH && m_blurV &&
           m_depthOfField && m_engine->GetMaterialTypesManager();
}

bool CPostProcessManager::CanDrawBloom() const
{
    return m_initialised && m_enabled && m_bloomSwitch && m_engine && m_engine->HasShaders() &&
           m_engine->HasRenderTargets() && HasTargets() && m_contrast && m_bloom;
}

void CPostProcessManager::CopyFrame(bool withDepth)
{
    const int32_t w = int32_t(m_engine->GetScreenWidth()), h = int32_t(m_engine->GetScreenHeight());
    m_engine->CopyBackBufferToTexture(m_frameBuffer, 0, 0, w, h, false);
    // With depth, the copy also fills the target's second texture, which the depth-of-field
    // composite binds at unit 2 with the extra flag.
    if (withDepth) m_engine->CopyBackBufferToSecondTexture(m_frameBuffer, 0, 0, w, h, false);
    ++m_stats.copies;
}

void CPostProcessManager::Quad(float width, float height, bool flip)
{
    m_engine->DrawScreenQuadTextured(V3(0, 0, 0), V3(width, height, 0), V3(0, 0, 0), V3(1, 1, 0),
                                     MakeColor(1, 1, 1, 1), flip);
    ++m_stats.passes;
}

void CPostProcessManager::SetBlurUniforms(float s)
{
    m_engine->SetUniformVector("vOffsets1", SVector4{-s, -2 * s, -3 * s, -4 * s});
    m_engine->SetUniformVector("vOffsets2", SVector4{s, 2 * s, 3 * s, 4 * s});
    m_engine->SetUniformVector("vWeights1",
                               SVector4{kSideWeights[0], kSideWeights[1], kSideWeights[2], kSideWeights[3]});
    m_engine->SetUniformVector("vWeights2", SVector4{kCentreWeight, 0, 0, 0});
}

void CPostProcessManager::BlurPass(CShaderProgram* program, int32_t target, int32_t source, float step,
                                   float width, float height)
{
    // A missing program or a failed push skips the pass without drawing anything.
    if (!program || !m_engine->PushRenderTarget(target, false)) return;
    m_engine->SetShaderProgram(program);
    SetBlurUniforms(step);
    m_engine->SetTexture(0, source);
    Quad(width, height, false);
    m_engine->PopRenderTarget();
}

void CPostProcessManager::DrawDepthOfField()
{
    if (!CanDrawDepthOfField()) return;
    CEngine& engine = *m_engine;
    const float W = float(engine.GetScreenWidth()), H = float(engine.GetScreenHeight());
    CopyFrame(true);
    CSavedFrameState saved(engine);
    // The steps are in screen UV. On an 800-wide screen, 2 / W is 0.0025, exactly one texel of the
    // 400-wide half buffer, so the taps sit one texel apart.
    const float stepX = 2 / W, stepY = 2 / H;

    // Downsample the frame into the first half buffer.
    if (engine.PushRenderTarget(m_halfBuffers[0], false))
    {
        CMaterialTypesManager& types = *engine.GetMaterialTypesManager();
        types.ApplyMaterialType(kTexturedType, 0, 0, 1, 0);
        engine.SetTexture(0, m_frameBuffer);
        Quad(W / 2, H / 2, true);
        types.RestoreMaterialType();
        engine.PopRenderTarget();
    }
    // The horizontal pass writes half buffer 1 and the vertical pass writes back into half buffer
    // 0, so the blurred frame ends in half buffer 0, which the composite binds at unit 1.
    BlurPass(m_blurH.Get(), m_halfBuffers[1], m_halfBuffers[0], stepX, W / 2, H / 2);
    BlurPass(m_blurV.Get(), m_halfBuffers[0], m_halfBuffers[1], stepY, W / 2, H / 2);

    // Mix the sharp and the blurred frame by depth into the current target.
    CCamera& camera = *CCamera::GetCurrent();
    const SMatrix& p = camera.GetProjection();
    const float range = camera.GetFar() - camera.GetNear();
    // A zero near-to-far range gives 0 instead of dividing by zero.
    const float inverse = range != 0 ? 1 / range : 0;
    engine.SetShaderProgram(m_depthOfField.Get());
    engine.SetUniformVector("vCamData", SVector4{p[10], p[14], 8 * inverse, 400 * inverse});
    engine.SetTexture(0, m_frameBuffer);
    engine.SetTexture(1, m_halfBuffers[0]);
    engine.SetTexture(2, m_frameBuffer, true);
    // This quad draws into whichever target is current after the pops; the saved state is restored
    // only after it, when the function returns.
    Quad(W, H, true);
}

void CPostProcessManager::DrawBloom()
{
    if (!CanDrawBloom()) return;
    CEngine& engine = *m_engine;
    const float W = float(engine.GetScreenWidth()), H = float(engine.GetScreenHeight());
    CopyFrame(false);
    CSavedFrameState saved(engine);
    // 4 / W is one texel of the quarter-width buffer: 0.005 = 1 / 200 on an 800-wide screen.
    const float stepX = 4 / W, stepY = 4 / H;

    // Keep the bright parts at quarter size.
    engine.SetShaderProgram(m_contrast.Get());
    if (engine.PushRenderTarget(m_quarterBuffers[0], false))
    {
        engine.SetTexture(0, m_frameBuffer);
        Quad(W / 4, H / 4, true);
        engine.PopRenderTarget();
    }
    // Without both blur programs the glow stays unblurred: a vertical pass
    // alone would read a buffer nothing wrote this frame.
    if (m_blurH && m_blurV)
    {
        BlurPass(m_blurH.Get(), m_quarterBuffers[1], m_quarterBuffers[0], stepX, W / 4, H / 4);
        BlurPass(m_blurV.Get(), m_quarterBuffers[0], m_quarterBuffers[1], stepY, W / 4, H / 4);
    }

    engine.SetShaderProgram(m_bloom.Get());
    engine.SetUniformColor("vBloomColor", m_bloomColor);
    engine.SetTexture(0, m_frameBuffer);
    engine.SetTexture(1, m_quarterBuffers[0]);
    // The unblurred or blurred glow in quarter buffer 0 is combined with the frame copy at full
    // size.
    Quad(W, H, true);
}

int32_t CPostProcessManager::GetScreenCopy()
{
    // Without a frame-buffer target, -1 comes back and nothing is copied.
    if (!m_engine || m_frameBuffer == -1) return m_frameBuffer;
    // Later calls in the same frame return the same texture without copying. The stages' own
    // copies do not update m_screenCopyFrame, so a first call after a stage still copies.
    if (m_engine->GetFrameNumber() != m_screenCopyFrame)
    {
        CopyFrame(false);
        m_screenCopyFrame = m_engine->GetFrameNumber();
    }
    return m_frameBuffer;
}
} // namespace Engine
