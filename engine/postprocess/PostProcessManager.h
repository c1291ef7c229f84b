#pragma once
// Engine::CPostProcessManager: the two full-screen stages of the frame and
// the screen copy distortion materials sample.
//
// Contract:
// - Init builds the screen-sized targets ("--- FRAME BUFFER ---" with a
//   depth image, two half- and two quarter-size buffers), loads
//   "Textures/FX/GradientDOF.tex" and, with shaders, the depth-of-field,
//   bloom and contrast programs (both blur programs are optional). Any other
//   failure releases everything and returns false. The engine calls it at
//   start-up and on every resize.
// - DrawDepthOfField runs between the queue's layers before and after depth
//   of field, DrawBloom after the last layer. Each runs only when Init
//   succeeded, the master switch and its quality switch are on, the device
//   has shaders and render targets, and what the stage binds exists; it puts
//   back the wireframe switch, the matrices and the projection it found.
//   Depth of field blurs at half resolution, bloom at quarter resolution,
//   each with a separable 9-tap kernel.
// - GetScreenCopy copies the back buffer at most once per engine frame.
// Main thread only.

#include "core/math/Bounds.h"
#include "core/refcount/RefPtr.h"
#include "engine/device/Color.h"
#include "engine/device/EngineManaged.h"

#include <cstdint>

namespace Engine
{
class CShaderProgram;

class CPostProcessManager : public IEngineManaged
{
  public:
    static constexpr float kFocusRange = 10.0f;
    // The blur kernel (both stages): weights of the taps at distance 1 to 4
    // on either side, and of the centre.
    static constexpr float kSideWeights[4] = {0.21875f, 0.109375f, 0.03515f, 0.0f};
    static constexpr float kCentreWeight = 0.2734375f;

    // What one frame cost: full-screen quads drawn and back-buffer copies.
    struct SFrameStats
    {
        uint32_t passes = 0;
        uint32_t copies = 0;
    };

    explicit CPostProcessManager(CEngine* engine);
    ~CPostProcessManager() override;
    CPostProcessManager(const CPostProcessManager&) = delete;
    CPostProcessManager& operator=(const CPostProcessManager&) = delete;

    bool Init();
    void Shutdown();
    bool IsInitialised() const { return m_initialised; }

    void DrawDepthOfField();
    void DrawBloom();
    int32_t GetScreenCopy();
    // The focus range: world z within -10 ... 10, both included.
    static bool IsInFocusRange(const SSphere& sphere);

    void SetEnabled(bool on) { m_enabled = on; }
    bool GetEnabled() const { return m_enabled; }
    void SetBloomColor(const SColor& color) { m_bloomColor = color; }
    const SColor& GetBloomColor() const { return m_bloomColor; }
    void SetBloomSwitch(bool on) { m_bloomSwitch = on; }
    bool GetBloomSwitch() const { return m_bloomSwitch; }
    void SetDepthOfFieldSwitch(bool on) { m_depthOfFieldSwitch = on; }
    bool GetDepthOfFieldSwitch() const { return m_depthOfFieldSwitch; }

    // Whether the stages would run this frame (every condition above).
    bool CanDrawDepthOfField() const;
    bool CanDrawBloom() const;

    int32_t GetFrameBuffer() const { return m_frameBuffer; }
    int32_t GetHalfBuffer(uint32_t i) const { return i < 2 ? m_halfBuffers[i] : -1; }
    int32_t GetQuarterBuffer(uint32_t i) const { return i < 2 ? m_quarterBuffers[i] : -1; }
    int32_t GetGradientTexture() const { return m_gradient; }
    CShaderProgram* GetBlurHProgram() const { return m_blurH.Get(); }
    CShaderProgram* GetBlurVProgram() const { return m_blurV.Get(); }
    CShaderProgram* GetDepthOfFieldProgram() const { return m_depthOfField.Get(); }
    CShaderProgram* GetBloomProgram() const { return m_bloom.Get(); }
    CShaderProgram* GetContrastProgram() const { return m_contrast.Get(); }

    const SFrameStats& GetStats() const { return m_stats; }
    void ResetStats() { m_stats = SFrameStats(); }

  private:
    bool CreateTargets();
    bool BuildPrograms();
    void ReleaseTexture(int32_t& handle);
    bool HasTargets() const;
    void CopyFrame(bool withDepth);
    void Quad(float width, float height, bool flip);
    void SetBlurUniforms(float step);
    void BlurPass(CShaderProgram* program, int32_t target, int32_t source, float step, float width, float height);

    bool m_initialised = false;
    bool m_enabled = true;
    bool m_depthOfFieldSwitch = true;
    bool m_bloomSwitch = true;
    int32_t m_frameBuffer = -1;
    int32_t m_halfBuffers[2] = {-1, -1};
    int32_t m_quarterBuffers[2] = {-1, -1};
    int32_t m_gradient = -1;
    uint32_t m_screenCopyFrame = 0xFFFFFFFFu;
    SColor m_bloomColor = MakeColor(0.5f, 0.5f, 0.5f, 1.0f);
    TRefPtr<CShaderProgram> m_blurH, m_blurV, m_depthOfField, m_bloom, m_contrast;
    SFrameStats m_stats;
};
} // namespace Engine
