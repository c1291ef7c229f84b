// Lifecycle, managers, quality levels and the frame of the engine.

#include "engine/device/Engine.h"

#include "engine/anim/Anim.h"
#include "engine/anim/AnimGraph.h"
#include "engine/device/GLCalls.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/draw2d/Font.h"
#include "engine/scene/FXManager.h"
#include "engine/scene/LightManager.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/models/ModelManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/TextureManager.h"

#include <new>

namespace Engine
{
CEngine* CEngine::s_instance = nullptr;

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
    return kQualityRows[level < 0 ? 0 : (level > 2 ? 2 : level)];
}

CEngine::CEngine()
{
    m_stages[0] = STextureStageOp::Default(0);
    for (uint32_t i = 1; i < kStageCount; ++i)
        m_stages[i] = STextureStageOp::Disabled(i);
}

CEngine::~CEngine()
{
    Shutdown();
}

CEngine* CEngine::Create()
{
    if (!s_instance) s_instance = new (std::nothrow) CEngine();
    return s_instance;
}

void CEngine::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

bool CEngine::Init(const SEngineConfig& config)
{
    Shutdown();
    m_anamorphic = config.anamorphic;
    m_2DValid = false;
    bool ok = InitDevice(config.width, config.height, config.capabilityMask) && CreateManagers(config);
    if (!ok)
    {
        Shutdown();
        return false;
    }
    m_initialised = true;
    m_quality = kNoQuality;
    SetQuality(int(config.quality > 2 ? 2 : config.quality));
    return true;
}

bool CEngine::CreateManagers(const SEngineConfig& config)
{
    // Created in the order later managers rely on; the ones still to come
    // take their places in this sequence (particles after the material types,
    // post-processing last).
    m_textureManager.reset(new (std::nothrow) CTextureManager(this));
    if (!m_textureManager || !m_textureManager->Init()) return false;
    m_vertexShaderManager.reset(new (std::nothrow) CVertexShaderManager(this));
    if (!m_vertexShaderManager || !m_vertexShaderManager->Init()) return false;
    m_pixelShaderManager.reset(new (std::nothrow) CPixelShaderManager(this));
    if (!m_pixelShaderManager || !m_pixelShaderManager->Init()) return false;
    m_fontManager.reset(new (std::nothrow) CFontManager(this));
    if (!m_fontManager || !m_fontManager->Init()) return false;
    m_2DRenderer.reset(new (std::nothrow) C2DRenderer(this));
    if (!m_2DRenderer || !m_2DRenderer->Init()) return false;
    m_2DRenderer->SetFontManager(m_fontManager.get());
    m_dbgLineRenderer.reset(new (std::nothrow) CDbgLineRenderer(this));
    if (!m_dbgLineRenderer || !m_dbgLineRenderer->Init()) return false;
    m_modelManager.reset(new (std::nothrow) CModelManager(this));
    if (!m_modelManager || !m_modelManager->Init()) return false;
    m_animManager.reset(new (std::nothrow) CAnimManager(this));
    if (!m_animManager || !m_animManager->Init()) return false;
    m_animGraphManager.reset(new (std::nothrow) CAnimGraphManager(this, m_animManager.get()));
    if (!m_animGraphManager || !m_animGraphManager->Init()) return false;
    m_materialTypesManager.reset(new (std::nothrow) CMaterialTypesManager(this));
    if (!m_materialTypesManager || !m_materialTypesManager->Build()) return false;
    m_fxManager.reset(new (std::nothrow) CFXManager(this));
    if (!m_fxManager || !m_fxManager->Init()) return false;
    m_lightManager.reset(new (std::nothrow) CLightManager(this));
    if (!m_lightManager || !m_lightManager->Init(config.compressLightmaps)) return false;
    m_renderQueue.reset(new (std::nothrow) CRenderQueue(this));
    if (!m_renderQueue || !m_renderQueue->Init()) return false;
    m_modelManager->SetRenderQueue(m_renderQueue.get());
    m_dbgDraw.reset(new (std::nothrow)
                        CDbgDraw(this, m_2DRenderer.get(), m_dbgLineRenderer.get(), m_fontManager.get()));
    if (!m_dbgDraw || !m_dbgDraw->Init()) return false;
    m_lightManager->SetDebugDraw(m_dbgDraw.get());
    return true;
}

void CEngine::DestroyManagers()
{
    // Users before what they use.
    m_dbgDraw.reset();
    if (m_lightManager) m_lightManager->SetDebugDraw(nullptr);
    // Elements hold references on renderables and lights: the queue goes first.
    if (m_modelManager) m_modelManager->SetRenderQueue(nullptr);
    m_renderQueue.reset();
    m_lightManager.reset();
    m_fxManager.reset();
    m_materialTypesManager.reset();
    // Graph nodes hold clips: graphs before clips.
    if (m_animGraphManager) m_animGraphManager->Shutdown();
    m_animGraphManager.reset();
    if (m_animManager) m_animManager->Shutdown();
    m_animManager.reset();
    if (m_modelManager) m_modelManager->Shutdown();
    m_modelManager.reset();
    m_dbgLineRenderer.reset();
    m_2DRenderer.reset();
    if (m_fontManager) m_fontManager->Shutdown();
    m_fontManager.reset();
    if (m_pixelShaderManager) m_pixelShaderManager->Shutdown();
    m_pixelShaderManager.reset();
    if (m_vertexShaderManager) m_vertexShaderManager->Shutdown();
    m_vertexShaderManager.reset();
    if (m_textureManager) m_textureManager->Shutdown();
    m_textureManager.reset();
}

void CEngine::Shutdown()
{
    bool hadDevice = m_fixedUnits != 0;
    if (hadDevice)
    {
        HGL(glFinish());
        ReleaseBindings();
        // Leave no framebuffer object bound behind us.
        while (!m_renderTargetStack.empty())
            PopRenderTarget();
    }
    m_viewportStack.clear();
    DestroyManagers();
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
    if (level == m_quality) return;
    if (level > 2) level = 2;
    if (level < 0) level = 0;
    while (level > 0 && !IsQualitySupported(level))
        --level;
    const SQualityRow& row = GetQualityRow(level);
    if (m_materialTypesManager)
    {
        m_materialTypesManager->SetRimSwitch(row.materialRim);
        m_materialTypesManager->SetDistortionSwitch(row.materialDistortion);
    }
    m_bloomSwitch = row.postBloom;
    m_depthOfFieldSwitch = row.postDepthOfField;
    m_quality = level;
}

bool CEngine::Resize(uint32_t width, uint32_t height)
{
    if (width == m_screenWidth && height == m_screenHeight) return true;
    m_screenWidth = width;
    m_screenHeight = height;
    SViewport whole;
    whole.width = int32_t(width);
    whole.height = int32_t(height);
    m_viewport = whole;
    m_2DValid = false;
    if (m_fixedUnits) SendViewport();
    // The post-process manager rebuilds its screen-sized buffers here once it exists.
    return true;
}

void CEngine::Update(float dt)
{
    ++m_frameNumber;
    m_totalTime += dt;
    if (m_lightManager) m_lightManager->Update(dt);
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
    // Per-frame contents go back to empty for this buffer index.
    if (m_renderQueue) m_renderQueue->Reset();
    if (m_dbgLineRenderer) m_dbgLineRenderer->Reset(m_bufferIndex);
    if (m_2DRenderer) m_2DRenderer->Reset(m_bufferIndex);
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
    m_2DValid = false;
}

void CEngine::DrawStats()
{
    if (!m_dbgDraw) return;
    if (m_showFPS)
        DrawTextFormat(m_dbgDraw.get(), SVector3{10, 10, 0}, 1.0f, MakeColor(1, 1, 1, 1), true, "%.1f FPS", m_fps);
    if (m_lightManager) m_lightManager->PrintLights();
    if (m_renderQueue) m_renderQueue->PrintStats();
}

CShaderProgram* CEngine::CreateShaderProgram(const char* vertexShader, const char* pixelShader)
{
    if (!m_hasShaders) return nullptr;
    CShaderProgram* program = new (std::nothrow) CShaderProgram(this);
    if (!program) return nullptr;
    if (!program->Create(vertexShader, pixelShader))
    {
        program->Release();
        return nullptr;
    }
    return program;
}
} // namespace Engine
