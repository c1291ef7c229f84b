#pragma once
// Engine::CEngineManagers: the owner of the engine's managers, on top of the
// engine's folders. The device (engine/device) knows the managers only by
// name; this is where they are created in their order, driven from the
// device's frame, and destroyed users-first. It also builds the shared
// objects the device's factory calls stand for (shader programs, geometry
// buffers).
//
// Contract: code outside the engine starts it with CreateEngine and ends it
// with CEngine::Destroy; everything else goes through CEngine's own calls.

#include "engine/device/Engine.h"

#include <memory>

namespace Engine
{
// A manager from a layer above the engine (the particle system manager) that
// the engine still creates in its place, after the material types, and
// destroys before them. The application installs the factory before the
// engine starts; without one the place stays empty.
class IEngineExtension
{
  public:
    virtual ~IEngineExtension() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
};
using EngineExtensionFactory = IEngineExtension* (*)(CEngine* engine);
void SetParticleManagerFactory(EngineExtensionFactory factory);

class CEngineManagers final : public IManagerOwner
{
  public:
    CEngineManagers();
    ~CEngineManagers() override;

    bool CreateManagers(CEngine* engine, const SEngineConfig& config) override;
    void DestroyManagers(CEngine* engine) override;
    void Update(float dt) override;
    void EndFrame(int32_t bufferIndex) override;
    bool Resize(uint32_t width, uint32_t height) override;
    void ApplyQuality(const SQualityRow& row) override;
    void DrawStats(bool showFPS, float fps) override;
    int32_t GetScreenCopy() override;

    CShaderProgram* CreateShaderProgram(CEngine* engine, const char* vertexShader,
                                        const char* pixelShader) override;
    CVertexBuffer* CreateVertexBuffer(CEngine* engine, uint32_t format, uint32_t vertexCount,
                                      bool dynamic) override;
    CInterleavedVertexBuffer* CreateInterleavedVertexBuffer(CEngine* engine, uint32_t format,
                                                            uint32_t vertexCount, bool dynamic) override;
    CIndexBuffer* CreateIndexBuffer(CEngine* engine, uint32_t indexFormat, uint32_t primitive,
                                    uint32_t indexCount, bool dynamic) override;
    CPrimitiveBuffer* CreatePrimitiveBuffer(CEngine* engine, uint32_t format, uint32_t primitive,
                                            uint32_t capacity, bool dynamic) override;
    CVertexBuffer* LoadVertexBuffer(CEngine* engine, IFile* file) override;
    CIndexBuffer* LoadIndexBuffer(CEngine* engine, IFile* file) override;
    CPrimitiveBuffer* LoadPrimitiveBuffer(CEngine* engine, IFile* file) override;

  private:
    void Publish();

    CEngine* m_engine = nullptr;
    std::unique_ptr<CTextureManager> m_textureManager;
    std::unique_ptr<CVertexShaderManager> m_vertexShaderManager;
    std::unique_ptr<CPixelShaderManager> m_pixelShaderManager;
    std::unique_ptr<CMaterialTypesManager> m_materialTypesManager;
    std::unique_ptr<CFontManager> m_fontManager;
    std::unique_ptr<C2DRenderer> m_2DRenderer;
    std::unique_ptr<CDbgLineRenderer> m_dbgLineRenderer;
    std::unique_ptr<CModelManager> m_modelManager;
    std::unique_ptr<CAnimManager> m_animManager;
    std::unique_ptr<CAnimGraphManager> m_animGraphManager;
    std::unique_ptr<CFXManager> m_fxManager;
    std::unique_ptr<IEngineExtension> m_particleManager;
    std::unique_ptr<CLightManager> m_lightManager;
    std::unique_ptr<CRenderQueue> m_renderQueue;
    std::unique_ptr<CDbgDraw> m_dbgDraw;
    std::unique_ptr<CPostProcessManager> m_postProcessManager;
};

// The process's engine with its managers' owner; null when memory is short.
CEngine* CreateEngine();
} // namespace Engine
