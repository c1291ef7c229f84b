/*
 * Creates the engine's managers in a fixed order. After every creation it publishes the table of
 * current manager pointers to the engine, so each Init can reach the managers made before it, and
 * it then wires cross-references between them. DestroyManagers runs in nearly the reverse order:
 * it clears those cross-references and republishes the table with each manager removed before that
 * manager is destroyed. Between the two, the device's per-frame calls are forwarded to whichever
 * managers exist. The factory methods build shader programs and geometry buffers, and register
 * dynamic buffers with the engine.
 */
#include "engine/EngineManagers.h"

#include "engine/anim/Anim.h"
#include "engine/anim/AnimGraph.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/draw2d/Font.h"
#include "engine/fx/FXManager.h"
#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/models/ModelManager.h"
#include "engine/postprocess/PostProcessManager.h"
#include "engine/postprocess/ShadowsAndLightmaps.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/LightManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/TextureManager.h"

#include <new>

namespace Engine
{
namespace
{
// Set by SetParticleManagerFactory and read only in CreateManagers; null means no particle manager
// is created.
EngineExtensionFactory g_particleManagerFactory = nullptr;

// Constructs the buffer, then calls Create with the given arguments followed by dynamic, so
// CreateVertexBuffer ends in Create(format, vertexCount, dynamic). A failed Create releases the
// new buffer and returns null. Only a dynamic buffer whose Create succeeded is passed to
// AddDynamicBuffer.
template <class T, class... Args> T* NewBuffer(CEngine* engine, bool dynamic, Args... args)
{
    T* buffer = new (std::nothrow) T(engine);
    if (!buffer) return nullptr;
    if (!buffer->Create(args..., dynamic))
    {
        buffer->Release();
        return nullptr;
    }
    if (dynamic) engine->AddDynamicBuffer(buffer);
    return buffer;
}
} // namespace

void SetParticleManagerFactory(EngineExtensionFactory factory)
{
    g_particleManagerFactory = factory;
}

CEngine* CreateEngine()
{
    // The owner is handed to CEngine::Create as a unique_ptr.
    std::unique_ptr<IManagerOwner> owner(new (std::nothrow) CEngineManagers());
    if (!owner) return nullptr;
    return CEngine::Create(std::move(owner));
}

CEngineManagers::CEngineManagers() = default;

CEngineManagers::~CEngineManagers()
{
    // CreateManagers sets m_engine and DestroyManagers clears it, so this tears down only managers
    // that were created and not yet destroyed, including after a CreateManagers that failed part
    // way.
    if (m_engine) DestroyManagers(m_engine);
}

bool CEngineManagers::CreateManagers(CEngine* engine, const SEngineConfig& config)
{
    // Set before any make call, so the Publish inside make reaches the engine.
    m_engine = engine;
    // Each manager is in the engine's table from the moment it exists, so its
    // own Init already finds itself and the ones before it.
    auto make = [this](auto& slot, auto* created)
    {
        // The slot is reset and published even when the allocation returned null; make then
        // returns false and the step fails before Init is tried.
        slot.reset(created);
        Publish();
        return slot != nullptr;
    };
    // A failing step names itself (unless something inside it already said
    // more, such as the file it could not load).
    auto fail = [engine](const char* step)
    {
        engine->ReportInitFailure(step);
        return false;
    };
    // Created in the order later managers rely on; the ones still to come
    // take their places in this sequence (particles after the material types,
    // post-processing last).
    if (!make(m_textureManager, new (std::nothrow) CTextureManager(engine)) || !m_textureManager->Init())
        return fail("texture manager");
    // The texture manager is handed over only after its Init succeeds; DestroyManagers clears it
    // after the manager's Shutdown.
    engine->SetTextureBindings(m_textureManager.get());
    if (!make(m_vertexShaderManager, new (std::nothrow) CVertexShaderManager(engine)) ||
        !m_vertexShaderManager->Init())
        return fail("vertex shader manager");
    if (!make(m_pixelShaderManager, new (std::nothrow) CPixelShaderManager(engine)) ||
        !m_pixelShaderManager->Init())
        return fail("pixel shader manager");
    if (!make(m_fontManager, new (std::nothrow) CFontManager(engine)) || !m_fontManager->Init())
        return fail("font manager");
    if (!make(m_2DRenderer, new (std::nothrow) C2DRenderer(engine)) || !m_2DRenderer->Init())
        return fail("2D renderer");
    // The font link is set after the 2D renderer's own Init, so that Init cannot reach the font
    // manager through this link.
    m_2DRenderer->SetFontManager(m_fontManager.get());
    if (!make(m_dbgLineRenderer, new (std::nothrow) CDbgLineRenderer(engine)) || !m_dbgLineRenderer->Init())
        return fail("debug line renderer");
    if (!make(m_modelManager, new (std::nothrow) CModelManager(engine)) || !m_modelManager->Init())
        return fail("model manager");
    if (!make(m_animManager, new (std::nothrow) CAnimManager(engine)) || !m_animManager->Init())
        return fail("animation manager");
    // The graph manager is constructed with the clip manager, so clips must already exist.
    if (!make(m_animGraphManager, new (std::nothrow) CAnimGraphManager(engine, m_animManager.get())) ||
        !m_animGraphManager->Init())
        return fail("animation graph manager");
    if (!make(m_materialTypesManager, new (std::nothrow) CMaterialTypesManager(engine)) ||
        !m_materialTypesManager->Build())
        return fail("material types");
    // The particle manager is not created through make and has no field in the published table, so
    // the engine's table never lists it. It exists only when a factory was installed.
    if (g_particleManagerFactory)
    {
        m_particleManager.reset(g_particleManagerFactory(engine));
        if (!m_particleManager || !m_particleManager->Init()) return fail("particle system manager");
    }
    if (!make(m_fxManager, new (std::nothrow) CFXManager(engine)) || !m_fxManager->Init())
        return fail("effects manager");
    // The light manager is published now, but its Init waits until its extension is attached
    // below.
    if (!make(m_lightManager, new (std::nothrow) CLightManager(engine)))
        return fail("light manager");
    // Projectors and lightmaps draw renderables and feed model instances:
    // they come from above the scene.
    std::unique_ptr<CShadowsAndLightmaps> shadows(new (std::nothrow) CShadowsAndLightmaps(engine, m_lightManager.get()));
    // The raw pointer is taken before ownership moves into the light manager; the render queue
    // receives this pointer after its own Init.
    CShadowsAndLightmaps* projectorSource = shadows.get();
    // A failed allocation of the shadows object is reported under the light manager step.
    if (!shadows) return fail("light manager");
    m_lightManager->SetExtension(std::move(shadows));
    if (!m_lightManager->Init(config.compressLightmaps))
        return fail("light manager");
    if (!make(m_renderQueue, new (std::nothrow) CRenderQueue(engine)) || !m_renderQueue->Init())
        return fail("render queue");
    // DestroyManagers clears this link before it drops the queue.
    m_renderQueue->SetShadowProjectorSource(projectorSource);
    m_modelManager->SetRenderQueue(m_renderQueue.get());
    if (!make(m_dbgDraw, new (std::nothrow) CDbgDraw(engine, m_2DRenderer.get(), m_dbgLineRenderer.get(),
                                                     m_fontManager.get())) ||
        !m_dbgDraw->Init())
        return fail("debug draw");
    // The light manager gets the debug draw only after the debug draw's Init succeeds.
    m_lightManager->SetDebugDraw(m_dbgDraw.get());
    if (!make(m_postProcessManager, new (std::nothrow) CPostProcessManager(engine)) ||
        !m_postProcessManager->Init())
        return fail("post-process manager");
    // When any step above returns false, the managers already made stay in their slots, and stay
    // published, until DestroyManagers or the destructor runs.
    return true;
}

void CEngineManagers::Publish()
{
    // The table copies every slot, with null for empty ones. It is sent after each change so the
    // engine sees exactly the current slots; nothing is sent while m_engine is null.
    SEngineManagers table;
    table.textureManager = m_textureManager.get();
    table.vertexShaderManager = m_vertexShaderManager.get();
    table.pixelShaderManager = m_pixelShaderManager.get();
    table.materialTypesManager = m_materialTypesManager.get();
    table.fontManager = m_fontManager.get();
    table.renderer2D = m_2DRenderer.get();
    table.dbgLineRenderer = m_dbgLineRenderer.get();
    table.modelManager = m_modelManager.get();
    table.animManager = m_animManager.get();
    table.animGraphManager = m_animGraphManager.get();
    table.fxManager = m_fxManager.get();
    table.lightManager = m_lightManager.get();
    table.renderQueue = m_renderQueue.get();
    table.dbgDraw = m_dbgDraw.get();
    table.postProcessManager = m_postProcessManager.get();
    if (m_engine) m_engine->SetManagers(table);
}

void CEngineManagers::DestroyManagers(CEngine* engine)
{
    // The given engine is stored so that Publish reports each removal to it.
    m_engine = engine;
    // A manager leaves the engine's table before it is destroyed, so nothing
    // reaches it half-torn-down.
    auto drop = [this](auto& slot)
    {
        // Moving out empties the slot before Publish runs. The manager itself is destroyed when
        // doomed leaves scope at the end of the lambda, after the engine already has the new
        // table.
        auto doomed = std::move(slot);
        Publish();
    };
    // Users before what they use.
    drop(m_postProcessManager);
    drop(m_dbgDraw);
    // The light manager's link to the debug draw just dropped is cleared here.
    if (m_lightManager) m_lightManager->SetDebugDraw(nullptr);
    // Elements hold references on renderables and lights: the queue goes first.
    if (m_modelManager) m_modelManager->SetRenderQueue(nullptr);
    if (m_renderQueue) m_renderQueue->SetShadowProjectorSource(nullptr);
    drop(m_renderQueue);
    drop(m_lightManager);
    drop(m_fxManager);
    // The particle manager is shut down and destroyed before the material types, the reverse of
    // creation. It is reset directly because it is not in the table.
    if (m_particleManager) m_particleManager->Shutdown();
    m_particleManager.reset();
    drop(m_materialTypesManager);
    // Graph nodes hold clips: graphs before clips.
    if (m_animGraphManager) m_animGraphManager->Shutdown();
    drop(m_animGraphManager);
    if (m_animManager) m_animManager->Shutdown();
    drop(m_animManager);
    if (m_modelManager) m_modelManager->Shutdown();
    drop(m_modelManager);
    drop(m_dbgLineRenderer);
    drop(m_2DRenderer);
    if (m_fontManager) m_fontManager->Shutdown();
    drop(m_fontManager);
    if (m_pixelShaderManager) m_pixelShaderManager->Shutdown();
    drop(m_pixelShaderManager);
    if (m_vertexShaderManager) m_vertexShaderManager->Shutdown();
    drop(m_vertexShaderManager);
    if (m_textureManager) m_textureManager->Shutdown();
    // The texture bindings are cleared after the texture manager's Shutdown and before the manager
    // is destroyed.
    engine->SetTextureBindings(nullptr);
    drop(m_textureManager);
    // Cleared so that the destructor does not run this teardown a second time.
    m_engine = nullptr;
}

void CEngineManagers::Update(float dt)
{
    if (m_lightManager) m_lightManager->Update(dt);
}

void CEngineManagers::EndFrame(int32_t bufferIndex)
{
    // Per-frame contents go back to empty for this buffer index.
    if (m_renderQueue) m_renderQueue->Reset();
    // The render queue resets as a whole, while the line and 2D renderers reset only the contents
    // of the given buffer index.
    if (m_dbgLineRenderer) m_dbgLineRenderer->Reset(bufferIndex);
    if (m_2DRenderer) m_2DRenderer->Reset(bufferIndex);
}

// True when there is no post-process manager, otherwise the result of running its Init again;
// width and height are not used.
bool CEngineManagers::Resize(uint32_t, uint32_t)
{
    // The screen-sized buffers follow the window; a failed rebuild leaves
    // the manager uninitialised, and its stages then stay off.
    return !m_postProcessManager || m_postProcessManager->Init();
}

int32_t CEngineManagers::GetScreenCopy()
{
    // -1 when there is no post-process manager.
    return m_postProcessManager ? m_postProcessManager->GetScreenCopy() : -1;
}

void CEngineManagers::ApplyQuality(const SQualityRow& row)
{
    // Without the material types manager, the post-process switches are not applied either.
    if (!m_materialTypesManager) return;
    m_materialTypesManager->SetRimSwitch(row.materialRim);
    m_materialTypesManager->SetDistortionSwitch(row.materialDistortion);
    if (!m_postProcessManager) return;
    m_postProcessManager->SetBloomSwitch(row.postBloom);
    m_postProcessManager->SetDepthOfFieldSwitch(row.postDepthOfField);
}

void CEngineManagers::DrawStats(bool showFPS, float fps)
{
    // The FPS text is drawn in white at (10, 10). The light and render queue stats print whenever
    // the debug draw exists, whatever showFPS says.
    if (!m_dbgDraw) return;
    if (showFPS)
        DrawTextFormat(m_dbgDraw.get(), SVector3{10, 10, 0}, 1.0f, MakeColor(1, 1, 1, 1), true, "%.1f FPS",
                       fps);
    if (m_lightManager) m_lightManager->PrintLights();
    if (m_renderQueue) m_renderQueue->PrintStats();
}

CShaderProgram* CEngineManagers::CreateShaderProgram(CEngine* engine, const char* vertexShader,
                                                     const char* pixelShader)
{
    // Same create-or-release pattern as NewBuffer, but a shader program is never registered as
    // dynamic.
    CShaderProgram* program = new (std::nothrow) CShaderProgram(engine);
    if (!program) return nullptr;
    if (!program->Create(vertexShader, pixelShader))
    {
        program->Release();
        return nullptr;
    }
    return program;
}

CVertexBuffer* CEngineManagers::CreateVertexBuffer(CEngine* engine, uint32_t format, uint32_t vertexCount,
                                                   bool dynamic)
{
    // NewBuffer appends dynamic after format and vertexCount.
    return NewBuffer<CVertexBuffer>(engine, dynamic, format, vertexCount);
}

CInterleavedVertexBuffer* CEngineManagers::CreateInterleavedVertexBuffer(CEngine* engine, uint32_t format,
                                                                         uint32_t vertexCount, bool dynamic)
{
    return NewBuffer<CInterleavedVertexBuffer>(engine, dynamic, format, vertexCount);
}

CIndexBuffer* CEngineManagers::CreateIndexBuffer(CEngine* engine, uint32_t indexFormat, uint32_t primitive,
                                                 uint32_t indexCount, bool dynamic)
{
    return NewBuffer<CIndexBuffer>(engine, dynamic, indexFormat, primitive, indexCount);
}

CPrimitiveBuffer* CEngineManagers::CreatePrimitiveBuffer(CEngine* engine, uint32_t format, uint32_t primitive,
                                                         uint32_t capacity, bool dynamic)
{
    return NewBuffer<CPrimitiveBuffer>(engine, dynamic, format, primitive, capacity);
}

CVertexBuffer* CEngineManagers::LoadVertexBuffer(CEngine* engine, IFile* file)
{
    // Loaded buffers go through LoadEngineResource and are not passed to AddDynamicBuffer.
    return LoadEngineResource<CVertexBuffer>(engine, file);
}

CIndexBuffer* CEngineManagers::LoadIndexBuffer(CEngine* engine, IFile* file)
{
    return LoadEngineResource<CIndexBuffer>(engine, file);
}

CPrimitiveBuffer* CEngineManagers::LoadPrimitiveBuffer(CEngine* engine, IFile* file)
{
    return LoadEngineResource<CPrimitiveBuffer>(engine, file);
}
} // namespace Engine
