#pragma once
// Engine::CMaterialTypesManager: the fixed table of 36 material types, built
// once when the engine starts, and the application of a type with the two
// flag words every drawable passes.
//
// Contract:
// - Build makes every type (fixed-function stages always; the distortion
//   programs of types 6, 7, 20, 21 and the three shared programs only with the
//   shader capability) and acquires Textures/FX/Gradient.tex. It fails when
//   the gradient is missing, or when shaders are available and one of the
//   shared programs cannot be built.
// - ApplyMaterialType and RestoreMaterialType come in pairs; Restore returns
//   every device value the apply touched to what it was.
//
// Type table (stage ops as colour op (a, b, c) / alpha op (a, b, c); inputs
// 0 previous, 2 constant, 8 texture, 10 vertex; alpha 0 previous, 1 constant,
// 4 texture, 5 vertex; generators of kind 0 by source set):
//   0 2 4 14 16 18 30  replace (10,10,10) / replace (5,5,5)          -
//   1 3 5 15 17 19 29  modulate (10,8,10) / modulate (5,4,5)         0
//   6                  modulate (10,8,10) / replace (5,5,5)          0 1   + distortion program
//   7, 21              modulate (10,8,10) / modulate (5,4,5);
//                      modulate (0,8,10) / replace (0,5,5) x2        0 1 2 + distortion program
//   8-13, 22-27        type - 8, then add (0,8,10) / replace (0,5,5)  type - 8, then 0
//   20                 modulate (10,8,10) / replace (5,5,5) x2        0 1   + distortion program
//   28                 replace (10,10,10) / modulate (5,4,5)         0
//   31                 subtract (8,2,10) x2 / modulate (4,5,5)       0
//   32                 subtract (8,10,10) x4 / replace (5,5,5);
//                      interpolate (2,8,0) / replace (5,5,5)         0 0
//   33                 as 32 with interpolate (8,2,0)                0 0
//   34                 modulate (8,10,10) / replace (5,5,5);
//                      add (8,0,10) / replace (5,5,5)                0 0
//   35                 add (2,8,10) / replace (5,5,5)                0
// Types 14-27 are the unlit variants of 0-13.

#include "core/refcount/RefPtr.h"
#include "engine/device/EngineManaged.h"
#include "engine/device/RenderTypes.h"

#include <cstdint>
#include <memory>

namespace Engine
{
class CMaterialType;
class CShaderProgram;

// First flag word of ApplyMaterialType.
enum EMaterialFlags : uint32_t
{
    MATERIAL_TINT = 0x01,
    MATERIAL_UNLIT = 0x02,
    MATERIAL_ALPHA_OVER = 0x04,
    MATERIAL_LIGHTMAP = 0x10,
    MATERIAL_RIM = 0x20
};

// Second flag word.
enum ERenderFlags : uint32_t
{
    RENDER_NO_CULL = 0x01,
    RENDER_DEPTH_NO_WRITE = 0x04,
    RENDER_DEPTH_ALWAYS = 0x08,
    RENDER_BLEND = 0x10,
    RENDER_SPECULAR = 0x20
};

class CMaterialTypesManager : public IEngineManaged
{
  public:
    static constexpr uint32_t kTypeCount = 36;
    static constexpr uint32_t kNoType = 0x7FFFFFFF;

    explicit CMaterialTypesManager(CEngine* engine);
    ~CMaterialTypesManager() override;

    bool Build();
    // Releases the table, the programs and the gradient texture.
    void Clear();
    bool IsOk() const { return m_ok; }

    void ApplyMaterialType(uint32_t index, uint32_t materialFlags, uint32_t renderFlags, uint32_t blendSource,
                           uint32_t blendDestination);
    void RestoreMaterialType();
    uint32_t GetUnlitVariant(uint32_t index, uint32_t materialFlags) const;

    const CMaterialType* GetType(uint32_t index) const;
    uint32_t GetCurrentType() const { return m_currentType; }
    uint32_t GetCurrentMaterialFlags() const { return m_currentMaterialFlags; }
    uint32_t GetCurrentRenderFlags() const { return m_currentRenderFlags; }
    CShaderProgram* GetRimProgram() const { return m_rimProgram.Get(); }
    CShaderProgram* GetRimLightmapProgram() const { return m_rimLightmapProgram.Get(); }
    CShaderProgram* GetShadowProjectionProgram() const { return m_shadowProgram.Get(); }
    int32_t GetGradientTexture() const { return m_gradientTexture; }
    uint32_t GetLightmapGenerator() const { return m_lightmapGenerator; }
    uint32_t GetLightmapStage() const { return m_lightmapStage; }
    uint32_t GetTintStage() const { return m_tintStage; }
    bool GetRimSwitch() const { return m_rimSwitch; }
    void SetRimSwitch(bool on) { m_rimSwitch = on; }
    bool GetDistortionSwitch() const { return m_distortionSwitch; }
    void SetDistortionSwitch(bool on) { m_distortionSwitch = on; }

  private:
    struct SSaved
    {
        STextureStageOp tintStage, lightmapStage;
        STexGen lightmapGenerator;
        uint32_t blendSource = 1, blendDestination = 0;         // render flag 0x10
        uint32_t alphaOverSource = 1, alphaOverDestination = 0; // material flag 0x04
        uint32_t cull = 2;
        bool depthTest = true, depthWrite = true;
        uint32_t depthFunction = 3;
        bool specular = false;
        bool alphaTest = false;
        uint8_t alphaReference = 0;
    };

    CMaterialType* MakeType(uint32_t index);
    void BuildFixedTypes();
    bool BuildSharedPrograms();
    void MakeCopies();

    bool m_ok = false;
    uint32_t m_currentType = kNoType;
    uint32_t m_currentMaterialFlags = 0, m_currentRenderFlags = 0;
    std::unique_ptr<CMaterialType> m_types[kTypeCount];
    int32_t m_gradientTexture = -1;
    SSaved m_saved;
    uint32_t m_tintStage = 0, m_lightmapStage = 0, m_lightmapGenerator = 0;
    TRefPtr<CShaderProgram> m_rimProgram;
    TRefPtr<CShaderProgram> m_rimLightmapProgram;
    TRefPtr<CShaderProgram> m_shadowProgram;
    bool m_rimSwitch = true;
    bool m_distortionSwitch = true;
};
} // namespace Engine
