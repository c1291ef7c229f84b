// Lifecycle, managers, quality levels and the frame of the engine.

#include "engine/device/Engine.h"

#include "engine/device/GLCalls.h"

#include <new>

namespace Engine
{

namespace
{
//   level  rim  distortion  bloom  depth of field  needs shaders  needs render targets
const SQualityRow kQualityRows[3] = {
    {false, false, false, false, false, false},
    {true, true, true, false, true, true},
    {true, true, true, true, true, true},
};
} // namespace

const SQualityRow& GetQualityRow(int level)
{
    // Out-of-range levels clamp to the table, so -1 reads row 0 and 5 reads row 2.
    return kQualityRows[level < 0 ? 0 : (level > 2 ? 2 : level)];
}

CEngine::CEngine(std::unique_ptr<IManagerOwner> owner) : m_owner(std::move(owner))
{
    // Only stage 0 starts with the default operation; every higher stage stays disabled until a
    // material sets it.
    m_stages[0] = STextureStageOp::Default(0);
    for (uint32_t i = 1; i < kStageCount; ++i)
        m_stages[i] = STextureStageOp::Disabled(i);
}

CEngine::~CEngine()
{
    Shutdown();
}

CEngine* CEngine::Create(std::unique_ptr<IManagerOwner> owner)
{
    // nothrow new hands a null pointer to TService instead of throwing when allocation fails.
    return TService<CEngine>::Create(
        [&] { return std::unique_ptr<CEngine>(new (std::nothrow) CEngine(std::move(owner))); });
}

void CEngine::Destroy()
{
    TService<CEngine>::Destroy();
}

bool CEngine::Init(const SEngineConfig& config)
{
    // Tearing down first lets Init be called again on a running engine and start from nothing.
    Shutdown();
    m_anamorphic = config.anamorphic;
    m_2DValid = false;
    m_initFailure = SEngineInitFailure{};
    // The flag brackets the device and manager steps, the only window in which ReportInitFailure
    // records anything.
    m_initialising = true;
    bool ok = InitDevice(config.width, config.height, config.capabilityMask);
    if (!ok)
        ReportInitFailure("render device");
    else
        ok = !m_owner || m_owner->CreateManagers(this, config);
    m_initialising = false;
    if (!ok)
    {
        Shutdown();
        return false;
    }
    m_initialised = true;
    // Forcing kNoQuality keeps SetQuality from returning early when the configured level equals
    // the previous one.
    m_quality = kNoQuality;
    SetQuality(int(config.quality > 2 ? 2 : config.quality));
    return true;
}

void CEngine::ReportInitFailure(const char* step, const char* file)
{
    if (!m_initialising || !m_initFailure.step.empty()) return;
    m_initFailure.step = step ? step : "";
    m_initFailure.file = file ? file : "";
}

void CEngine::Shutdown()
{
    // m_fixedUnits doubles as the has-device flag: with zero, no GL call is made here.
    bool hadDevice = m_fixedUnits != 0;
    if (hadDevice)
    {
        // GL must be done with everything before bindings are released, since a release may free
        // the object.
        HGL(glFinish());
        ReleaseBindings();
        // Leave no framebuffer object bound behind us.
        while (!m_renderTargetStack.empty())
            PopRenderTarget();
    }
    m_viewportStack.clear();
    if (m_owner) m_owner->DestroyManagers(this);
    // Clearing the table makes every manager getter return null after shutdown.
    m_managers = SEngineManagers();
    m_textures = nullptr;
    if (m_whiteTexture) HGL(glDeleteTextures(1, &m_whiteTexture));
    m_whiteTexture = 0;
    m_fixedUnits = 0;
    m_hasMultitexture = m_hasShaders = m_hasRenderTargets = false;
    m_initialised = false;
    m_quality = kNoQuality;
}

bool CEngine::IsQualitySupported(int level) const
{
    if (level <= 0) return true;
    const SQualityRow& row = GetQualityRow(level);
    return (!row.needsShaders || m_hasShaders) && (!row.needsRenderTargets || m_hasRenderTargets);
}

void CEngine::SetQuality(int level)
{
    // The early return compares the unclamped request, so asking for 5 while at 2 still walks the
    // clamp below.
    if (level == m_quality) return;
    if (level > 2) level = 2;
    if (level < 0) level = 0;
    // Steps down until supported: at 2 without render targets, 1 needs them too, so the result is
    // 0.
    while (level > 0 && !IsQualitySupported(level))
        --level;
    const SQualityRow& row = GetQualityRow(level);
    if (m_owner) m_owner->ApplyQuality(row);
    m_bloomSwitch = row.postBloom;
    m_depthOfFieldSwitch = row.postDepthOfField;
    m_quality = level;
}

bool CEngine::Resize(uint32_t width, uint32_t height)
{
    // An unchanged size returns true without telling the owner.
    if (width == m_screenWidth && height == m_screenHeight) return true;
    m_screenWidth = width;
    m_screenHeight = height;
    SViewport whole;
    whole.width = int32_t(width);
    whole.height = int32_t(height);
    m_viewport = whole;
    m_2DValid = false;
    // The viewport reaches GL only when a device exists; otherwise it is just stored.
    if (m_fixedUnits) SendViewport();
    return !m_owner || m_owner->Resize(width, height);
}

int32_t CEngine::GetScreenCopy()
{
    return m_owner && m_initialised ? m_owner->GetScreenCopy() : -1;
}

void CEngine::Update(float dt)
{
    ++m_frameNumber;
    m_totalTime += dt;
    if (m_owner) m_owner->Update(dt);
    // The rate is the average over windows just past one second, checked before this frame's dt:
    // 61 frames over 1.01 s gives about 60.4.
    if (m_fpsWindowTime > 1.0f)
    {
        m_fps = float(m_fpsWindowFrames) / m_fpsWindowTime;
        m_fpsWindowTime = 0.0f;
        m_fpsWindowFrames = 0;
    }
    m_fpsWindowTime += dt;
    ++m_fpsWindowFrames;
}

void CEngine::BeginFrame()
{
    ResetDeviceState();
    HGL(glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a));
    HGL(glClearDepth(1.0));
    HGL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void CEngine::EndFrame()
{
    HGL(glFinish());
    ReleaseBindings();
    // The owner sees the frame's buffer index before the dynamic buffers forget what was written
    // for it.
    if (m_owner) m_owner->EndFrame(m_bufferIndex);
    ResetDynamicBuffers();
}

void CEngine::ReleaseBindings()
{
    SetShaderProgram(nullptr);
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit)
        ReleaseTextureBinding(unit);
    ReleaseBufferBindings();
    ClearLights();
}

void CEngine::SetWireframe(bool on)
{
    if (on == m_wireframe) return;
    m_wireframe = on;
    HGL(glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL));
}

void CEngine::SetAnamorphic(bool on)
{
    if (on == m_anamorphic) return;
    m_anamorphic = on;
    // The cached 2D projections depend on this switch and are rebuilt on next use.
    m_2DValid = false;
}

void CEngine::DrawStats()
{
    if (m_owner) m_owner->DrawStats(m_showFPS, m_fps);
}

void CEngine::Finish()
{
    HGL(glFinish());
}

CShaderProgram* CEngine::CreateShaderProgram(const char* vertexShader, const char* pixelShader)
{
    if (!m_hasShaders || !m_owner) return nullptr;
    return m_owner->CreateShaderProgram(this, vertexShader, pixelShader);
}
} // namespace Engine
