#pragma once
// Engine::CEngine: the one engine object of the process. It is the render
// device (fixed-function GL with texture-environment combiners, client-side
// vertex arrays, optional GLSL programs and framebuffer objects) and the door
// to the engine-wide managers. The managers live above the device: the
// manager owner at the top of the engine (engine/EngineManagers.h) creates
// them during Init, fills the table the getters read, and drives them from
// the device's frame calls; textures, programs and buffers are bound through
// the small interfaces of DeviceObjects.h.
//
// Contract:
// - The shell creates it once a GL context is current (CreateEngine, then Init with
//   the display settings), drives it every frame (Update, BeginFrame, the
//   passes, EndFrame) and destroys it at exit. It must outlive every engine
//   resource and node.
// - Every setter keeps the value it last sent to GL and returns at once when
//   called with an equal one: an unchanged value issues no GL call.
// - Bindings hold references: a bound texture, shader program or light cannot
//   be freed while bound. EndFrame lets go of all of them.
// - Viewport and render-target pushes must be balanced within a frame.
// - Failures are results: Init returns false (after tearing down what it
//   built), a missing capability lowers the quality level silently.
// Main thread only.

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "core/platform/Service.h"
#include "engine/device/Color.h"
#include "engine/device/DeviceLight.h"
#include "engine/device/DeviceObjects.h"
#include "engine/device/EngineResourceManager.h"
#include "engine/device/ManagerOwner.h"
#include "engine/device/RenderTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IFile;

namespace Engine
{
class CTextureManager;
class CVertexShader;
class CPixelShader;
class CShaderProgram;
class CMaterialTypesManager;
class CVertexBuffer;
class CInterleavedVertexBuffer;
class CIndexBuffer;
class CPrimitiveBuffer;
class CFont;
class C2DRenderer;
class CDbgLineRenderer;
class CFXManager;
class CLightManager;
class CDbgDraw;
class CModel;
class CModelManager;
class CAnimManager;
class CAnimGraphManager;
class CRenderQueue;
class CPostProcessManager;

using CVertexShaderManager = CEngineResourceManager<CVertexShader, 15>;
using CPixelShaderManager = CEngineResourceManager<CPixelShader, 16>;
using CFontManager = CEngineResourceManager<CFont, 2>;

// Capability bits (SEngineConfig::capabilityMask, GetCapabilities).
enum ECapability : uint32_t
{
    CAP_MULTITEXTURE = 0x1,
    CAP_SHADERS = 0x2,
    CAP_RENDER_TARGETS = 0x4,
    CAP_ALL = 0x7
};

// The display settings the engine starts from.
struct SEngineConfig
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool anamorphic = false;
    uint32_t quality = 2; // values above 2 are taken as 2
    bool compressLightmaps = true;
    // Capabilities the engine may use even when GL offers them: clearing a
    // bit makes the engine behave as on a GL without those extensions.
    uint32_t capabilityMask = CAP_ALL;
};

// The managers the getters hand out, filled by the manager owner; all null
// before Init and after Shutdown.
struct SEngineManagers
{
    CTextureManager* textureManager = nullptr;
    CVertexShaderManager* vertexShaderManager = nullptr;
    CPixelShaderManager* pixelShaderManager = nullptr;
    CMaterialTypesManager* materialTypesManager = nullptr;
    CFontManager* fontManager = nullptr;
    C2DRenderer* renderer2D = nullptr;
    CDbgLineRenderer* dbgLineRenderer = nullptr;
    CModelManager* modelManager = nullptr;
    CAnimManager* animManager = nullptr;
    CAnimGraphManager* animGraphManager = nullptr;
    CFXManager* fxManager = nullptr;
    CLightManager* lightManager = nullptr;
    CRenderQueue* renderQueue = nullptr;
    CDbgDraw* dbgDraw = nullptr;
    CPostProcessManager* postProcessManager = nullptr;
};

// Why the last Init failed: the first step that said so and, when that step
// could not load a file it cannot start without, the file's data path ("" when
// the failure was something else). Kept until the next Init.
struct SEngineInitFailure
{
    std::string step;
    std::string file;
};

// Where the quality level sends its four switches.
struct SQualityRow
{
    bool materialRim, materialDistortion, postBloom, postDepthOfField;
    bool needsShaders, needsRenderTargets;
};
const SQualityRow& GetQualityRow(int level);

class CEngine
{
  public:
    static constexpr int kTextureUnits = 8;
    static constexpr int kStageCount = 16;
    static constexpr int kLightSlots = 8;
    static constexpr int kNoQuality = 4;

    // owner may be null: a bare device. An engine that is never initialised
    // still parses buffers and models through its owner's factories (tools,
    // fuzzers and tests use one without GL).
    explicit CEngine(std::unique_ptr<IManagerOwner> owner = nullptr);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Process-wide instance; the owner (may be null: a bare device) is kept
    // until Destroy. Code outside the engine calls CreateEngine
    // (engine/EngineManagers.h), which passes the engine's own owner.
    static CEngine* Create(std::unique_ptr<IManagerOwner> owner);
    static CEngine* Get() { return TService<CEngine>::Get(); }
    static void Destroy();

    // Lifecycle.
    bool Init(const SEngineConfig& config);
    void Shutdown();
    bool IsInitialised() const { return m_initialised; }
    const SEngineInitFailure& GetInitFailure() const { return m_initFailure; }
    // For the steps of Init (the device and the managers): the first report
    // is kept, later ones and reports outside Init are ignored.
    void ReportInitFailure(const char* step, const char* file = "");
    void SetQuality(int level);
    int GetQuality() const { return m_quality; }
    bool IsQualitySupported(int level) const;
    bool Resize(uint32_t width, uint32_t height);
    bool HasMultitexture() const { return m_hasMultitexture; }
    bool HasShaders() const { return m_hasShaders; }
    bool HasRenderTargets() const { return m_hasRenderTargets; }
    // The post-processing switches of the current quality level, kept here
    // for the post-process manager.
    bool GetBloomSwitch() const { return m_bloomSwitch; }
    bool GetDepthOfFieldSwitch() const { return m_depthOfFieldSwitch; }
    // This frame's copy of the back buffer that distortion materials sample
    // (taken at most once per frame); -1 without post-processing.
    int32_t GetScreenCopy();

    // Frame.
    void Update(float dt);
    void BeginFrame();
    void EndFrame();
    float GetTime() const { return m_totalTime; }
    uint32_t GetFrameNumber() const { return m_frameNumber; }
    float GetFPS() const { return m_fps; }
    void SetShowFPS(bool show) { m_showFPS = show; }
    bool GetShowFPS() const { return m_showFPS; }
    void SetWireframe(bool on);
    bool GetWireframe() const { return m_wireframe; }
    void SetAnamorphic(bool on);
    bool GetAnamorphic() const { return m_anamorphic; }
    void SetShowDebugGeometry(bool on) { m_showDebugGeometry = on; }
    bool GetShowDebugGeometry() const { return m_showDebugGeometry; }
    void DrawStats();
    // The device state after a reset (BeginFrame's, without the clear).
    void ResetDeviceState();

    // Managers.
    CTextureManager* GetTextureManager() const { return m_managers.textureManager; }
    CVertexShaderManager* GetVertexShaderManager() const { return m_managers.vertexShaderManager; }
    CPixelShaderManager* GetPixelShaderManager() const { return m_managers.pixelShaderManager; }
    CMaterialTypesManager* GetMaterialTypesManager() const { return m_managers.materialTypesManager; }
    CFontManager* GetFontManager() const { return m_managers.fontManager; }
    C2DRenderer* Get2DRenderer() const { return m_managers.renderer2D; }
    CDbgLineRenderer* GetDbgLineRenderer() const { return m_managers.dbgLineRenderer; }
    CModelManager* GetModelManager() const { return m_managers.modelManager; }
    CAnimManager* GetAnimManager() const { return m_managers.animManager; }
    CAnimGraphManager* GetAnimGraphManager() const { return m_managers.animGraphManager; }
    CRenderQueue* GetRenderQueue() const { return m_managers.renderQueue; }
    CFXManager* GetFXManager() const { return m_managers.fxManager; }
    CLightManager* GetLightManager() const { return m_managers.lightManager; }
    CDbgDraw* GetDbgDraw() const { return m_managers.dbgDraw; }
    CPostProcessManager* GetPostProcessManager() const { return m_managers.postProcessManager; }
    // For the manager owner: the table above, and who answers for texture
    // handles the device binds (the texture manager).
    void SetManagers(const SEngineManagers& managers) { m_managers = managers; }
    void SetTextureBindings(ITextureBindings* textures) { m_textures = textures; }

    // Screen, viewports and targets.
    uint32_t GetScreenWidth() const { return m_screenWidth; }
    uint32_t GetScreenHeight() const { return m_screenHeight; }
    const SViewport& GetViewport() const { return m_viewport; }
    void PushViewport();
    void PushViewport(const SViewport& viewport);
    void SetViewport(const SViewport& viewport);
    void PopViewport();
    size_t GetViewportDepth() const { return m_viewportStack.size(); }
    bool PushRenderTarget(int32_t texture, bool clear);
    void PopRenderTarget();
    int32_t GetRenderTarget() const { return m_renderTarget; }
    size_t GetRenderTargetDepth() const { return m_renderTargetStack.size(); }
    void CopyBackBufferToTexture(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                 bool clearAfter);
    void CopyBackBufferToSecondTexture(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                       bool clearAfter);
    void SetClearColor(const SColor& color);
    const SColor& GetClearColor() const { return m_clearColor; }
    // Reads the window's back buffer as RGBA rows, top row first (screenshots,
    // golden images). False without a valid size or on a GL error.
    bool ReadBackBuffer(std::vector<uint8_t>& pixels);

    // Matrices.
    void SetProjection(const SMatrix& projection, int32_t kind, float nearZ, float farZ);
    void SetView(const SMatrix& view);
    void SetWorld(const SMatrix& world);
    const SMatrix& GetProjection() const { return m_projection; }
    int32_t GetProjectionKind() const { return m_projectionKind; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    const SMatrix& GetView() const { return m_view; }
    const SMatrix& GetInverseView() const { return m_inverseView; }
    const SMatrix& GetWorld() const { return m_world; }
    const SMatrix& GetModelView() const { return m_modelView; }
    const SMatrix& Get2DProjection();
    const SMatrix& Get2DProjectionReal();
    float GetVirtualViewportWidth() const;
    float GetVirtualScreenWidth() const;
    float GetWidthFactor() const { return m_anamorphic ? m_widthFactorAnamorphic : m_widthFactorNormal; }
    const SMatrix& GetHandednessMatrix() const { return GetHandedness(); }

    // Render state.
    void SetBlend(uint32_t source, uint32_t destination);
    uint32_t GetBlendSource() const { return m_blendSource; }
    uint32_t GetBlendDestination() const { return m_blendDestination; }
    void SetDepth(bool test, bool write, uint32_t function);
    bool GetDepthTest() const { return m_depthTest; }
    bool GetDepthWrite() const { return m_depthWrite; }
    uint32_t GetDepthFunction() const { return m_depthFunction; }
    void SetCull(uint32_t mode);
    uint32_t GetCull() const { return m_cullMode; }
    void SetAlphaTest(bool enabled, uint8_t reference);
    bool GetAlphaTest() const { return m_alphaTest; }
    uint8_t GetAlphaReference() const { return m_alphaReference; }
    void SetStageCount(uint32_t count) { m_stageCount = count; }
    uint32_t GetStageCount() const { return m_stageCount; }
    void SetLighting(bool on);
    bool GetLighting() const { return m_lighting; }
    void SetSpecular(bool on);
    bool GetSpecular() const { return m_specular; }
    void SetFogEnabled(bool on);
    bool GetFogEnabled() const { return m_fogEnabled; }
    void SetFog(const SFogParams& fog);
    const SFogParams& GetFog() const { return m_fog; }
    void SetConstantColor(const SColor& color);
    const SColor& GetConstantColor() const { return m_constantColor; }
    void SetAmbientColor(const SColor& color);
    void SetAmbientFactor1(const SColor& color);
    void SetAmbientFactor2(const SColor& color);
    const SColor& GetAmbientColor() const { return m_ambient; }
    const SColor& GetAmbientFactor1() const { return m_ambientFactor1; }
    const SColor& GetAmbientFactor2() const { return m_ambientFactor2; }
    void SetSpecularColor(const SColor& color);
    const SColor& GetSpecularColor() const { return m_specularColor; }
    void SetFresnelColor(const SColor& color) { m_fresnelColor = color; }
    const SColor& GetFresnelColor() const { return m_fresnelColor; }

    void SetTextureStage(uint32_t unit, const STextureStageOp& op);
    const STextureStageOp& GetTextureStage(uint32_t unit) const;
    void SetTexGenCount(uint32_t count);
    uint32_t GetTexGenCount() const { return m_texGenCount; }
    uint32_t GetViewDependentTexGenCount() const { return m_viewDependentCount; }
    void SetTexGen(uint32_t unit, const STexGen& generator);
    const STexGen& GetTexGen(uint32_t unit) const;
    // The texture matrix the generator of a unit produces now.
    SMatrix ComputeTexGenMatrix(const STexGen& generator) const;

    void SetTexture(uint32_t unit, int32_t texture, bool useSecondImage = false);
    int32_t GetTexture(uint32_t unit) const { return unit < kTextureUnits ? m_boundTextures[unit] : -1; }
    void SetVertexFormat(uint32_t format);
    uint32_t GetVertexFormat() const { return m_vertexFormat; }

    // Shaders.
    CShaderProgram* CreateShaderProgram(const char* vertexShader, const char* pixelShader);
    void SetShaderProgram(IDeviceProgram* program);
    IDeviceProgram* GetShaderProgram() const { return m_program; }
    void SetUniformMatrix(const char* name, const SMatrix& matrix);
    void SetUniformColor(const char* name, const SColor& color);
    void SetUniformVector(const char* name, const SVector4& vector);
    void SetUniformInt(const char* name, int32_t value);

    // Lights.
    void AddLight(IDeviceLight* light);
    void ClearLights();
    uint32_t GetLightCount() const { return m_lightCount; }
    uint32_t GetDiffuseLightMask() const { return m_diffuseMask; }
    uint32_t GetSpecularLightMask() const { return m_specularMask; }

    // Drawing.
    void DrawVertices(uint32_t primitive, const void* vertices, uint32_t vertexCount);
    void DrawScreenQuadColor(const SVector3& topLeft, const SVector3& bottomRight, const SColor& color);
    void DrawScreenQuadTextured(const SVector3& topLeft, const SVector3& bottomRight,
                                const SVector3& uvTopLeft, const SVector3& uvBottomRight, const SColor& color,
                                bool flipV);
    void DrawScreenQuadTextured2(const SVector3& topLeft, const SVector3& bottomRight,
                                 const SVector3& uv0TopLeft, const SVector3& uv0BottomRight,
                                 const SVector3& uv1TopLeft, const SVector3& uv1BottomRight,
                                 const SColor& color, bool flipV0, bool flipV1);
    bool GetVertexArraysDirty() const { return m_arraysDirty; }

    // Buffers. Creation returns null when the memory cannot be had; a dynamic
    // buffer is on the dynamic list (reset at the end of every frame) until
    // DestroyBuffer. Load* read one nested buffer record from a model file.
    CVertexBuffer* CreateVertexBuffer(uint32_t format, uint32_t vertexCount, bool dynamic);
    CInterleavedVertexBuffer* CreateInterleavedVertexBuffer(uint32_t format, uint32_t vertexCount, bool dynamic);
    CIndexBuffer* CreateIndexBuffer(uint32_t indexFormat, uint32_t primitive, uint32_t indexCount, bool dynamic);
    CPrimitiveBuffer* CreatePrimitiveBuffer(uint32_t format, uint32_t primitive, uint32_t capacity, bool dynamic);
    CVertexBuffer* LoadVertexBuffer(IFile* file);
    CIndexBuffer* LoadIndexBuffer(IFile* file);
    CPrimitiveBuffer* LoadPrimitiveBuffer(IFile* file);
    void DestroyBuffer(IDeviceBuffer* buffer);
    // For the factories: puts a new dynamic buffer on the list.
    void AddDynamicBuffer(IDeviceBuffer* buffer);
    size_t GetDynamicBufferCount() const { return m_dynamicBuffers.size(); }
    int32_t GetBufferIndex() const { return m_bufferIndex; }
    // Binds one or two vertex buffers (the secondary may be null); each
    // binding holds a reference until replaced or until the end of the frame.
    void SetVertexBuffers(IDeviceBuffer* primary, IDeviceBuffer* secondary);
    IDeviceBuffer* GetPrimaryVertexBuffer() const { return m_primaryBuffer; }
    IDeviceBuffer* GetSecondaryVertexBuffer() const { return m_secondaryBuffer; }
    // Draws an index buffer's indices over the bound vertex buffers.
    void DrawIndexed(IDeviceBuffer* indexBuffer);
    // Draws the current block of a primitive buffer.
    void DrawPrimitiveBuffer(IDeviceBuffer* buffer);
    // Waits until GL has finished every command issued so far (a primitive
    // buffer about to overwrite vertices GL may still read).
    void Finish();

    // Statistics: nesting of viewport and render-target pushes.
    uint32_t GetViewportNesting() const { return m_viewportNesting; }
    uint32_t GetRenderTargetNesting() const { return m_renderTargetNesting; }

  private:
    struct SRenderTargetEntry
    {
        int32_t texture;
        SViewport viewport;
    };

    bool InitDevice(uint32_t width, uint32_t height, uint32_t capabilityMask);
    void ReleaseBindings();
    void ReleaseTextureBinding(uint32_t unit);
    void SelectUnit(uint32_t unit);
    void SelectClientUnit(uint32_t unit);
    void SetMatrixMode(uint32_t mode);
    void SendViewport();
    uint32_t GetTargetHeight() const;
    void SendTextureStage(uint32_t unit, const STextureStageOp& op);
    void SendConstantColor();
    void SendAmbient();
    void SendModelView();
    void SendBlend();
    void SendDepth();
    void SendCull();
    void SendAlphaTest();
    void ApplyFog();
    void ApplyTexGen(uint32_t unit);
    void RefreshViewDependentTexGens();
    void BindArrays(const uint8_t* base, uint32_t format);
    void SetTexCoordArrayMask(uint32_t mask);
    const SMatrix& Build2DProjection(bool real);
    void DrawQuad(uint32_t format, const float* positions, const float* uv0, const float* uv1,
                  const SColor& color);
    void BindFramebuffer(int32_t texture);
    void ReleaseBufferBindings();
    // Points the client arrays at the bound vertex buffers; false (nothing
    // pointed) when an enabled attribute has no source or a source is short.
    bool BindBufferArrays();
    void ResetDynamicBuffers();

    bool m_initialised = false;
    bool m_initialising = false;
    SEngineInitFailure m_initFailure;
    uint32_t m_screenWidth = 0, m_screenHeight = 0;
    bool m_anamorphic = false;
    SViewport m_viewport;
    int32_t m_projectionKind = 0;
    SMatrix m_projection, m_view, m_viewSpare, m_inverseView, m_world, m_modelView;
    SMatrix m_2DProjection, m_2DProjectionReal;
    bool m_2DValid = false;
    float m_near = 1.0f, m_far = 10.0f;
    uint32_t m_vertexFormat = 0;
    IDeviceLight* m_lights[kLightSlots] = {};
    uint32_t m_lightCount = 0, m_diffuseMask = 0, m_specularMask = 0;
    bool m_lighting = true;
    bool m_specular = false;
    SColor m_clearColor = MakeColor(0, 0, 0, 1);
    SColor m_constantColor = MakeColor(1, 1, 1, 1);
    SColor m_ambient = MakeColor(0, 0, 0, 1), m_ambientFactor1 = MakeColor(0, 0, 0, 1),
           m_ambientFactor2 = MakeColor(0, 0, 0, 1);
    SColor m_specularColor = MakeColor(0, 0, 0, 1);
    uint32_t m_blendSource = BLEND_ONE, m_blendDestination = BLEND_ZERO;
    bool m_depthTest = true, m_depthWrite = true;
    uint32_t m_depthFunction = DEPTH_LEQUAL;
    uint32_t m_cullMode = CULL_BACK;
    bool m_alphaTest = false;
    uint8_t m_alphaReference = 0;
    uint32_t m_stageCount = 1;
    STextureStageOp m_stages[kStageCount];
    uint32_t m_texGenCount = 1, m_viewDependentCount = 0;
    STexGen m_texGens[kTextureUnits];
    int32_t m_boundTextures[kTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
    SFogParams m_fog;
    bool m_fogEnabled = true;
    std::vector<SViewport> m_viewportStack;
    SColor m_fresnelColor = MakeColor(0, 0, 0, 1);
    IDeviceProgram* m_program = nullptr;
    bool m_hasMultitexture = false, m_hasShaders = false, m_hasRenderTargets = false;
    uint32_t m_frameNumber = 0;
    uint32_t m_viewportNesting = 0, m_renderTargetNesting = 0;
    bool m_showDebugGeometry = false;
    bool m_wireframe = false;
    float m_totalTime = 0.0f;
    float m_fps = 0.0f;
    float m_fpsWindowTime = 0.0f;
    uint32_t m_fpsWindowFrames = 0;
    bool m_showFPS = false;
    int32_t m_bufferIndex = 0;
    float m_widthFactorAnamorphic = 4.0f / 3.0f, m_widthFactorNormal = 1.0f;
    int m_quality = kNoQuality;
    bool m_bloomSwitch = false, m_depthOfFieldSwitch = false;
    bool m_arraysDirty = true;
    std::vector<SRenderTargetEntry> m_renderTargetStack;
    int32_t m_renderTarget = -1;
    SViewport m_renderTargetViewport;
    std::vector<IDeviceBuffer*> m_dynamicBuffers;
    IDeviceBuffer* m_primaryBuffer = nullptr;
    IDeviceBuffer* m_secondaryBuffer = nullptr;
    bool m_buffersChanged = true;

    std::unique_ptr<IManagerOwner> m_owner;
    SEngineManagers m_managers;
    ITextureBindings* m_textures = nullptr;

    // GL-side bookkeeping the cache needs beyond the engine's own values.
    uint32_t m_fixedUnits = 0;   // texture units the fixed-function pipe has (at most 8)
    uint32_t m_whiteTexture = 0; // what an unbound unit samples
    uint32_t m_activeUnit = ~0u;
    uint32_t m_clientUnit = ~0u;
    uint32_t m_matrixMode = 0;
    uint32_t m_texCoordArrayMask = 0; // units whose coordinate array is enabled
    bool m_blendEnabled = false;
    bool m_cullEnabled = true;
    uint32_t m_cullFace = 0;
    const uint8_t* m_arraysBase = nullptr;

};

// The engine for code outside it; null before Create and after Destroy.
inline CEngine* GetEngine()
{
    return CEngine::Get();
}
} // namespace Engine
