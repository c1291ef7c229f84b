/*
 * Builds the table of material types and applies one per draw on top of the device's render state.
 * Build creates the fixed types (some with distortion programs when shaders exist), compiles three
 * shared programs, copies types to make the extra-stage variants and acquires the gradient
 * texture; m_ok reports whether every step succeeded. ApplyMaterialType stores in m_saved each
 * piece of device state that its flags make it change. It applies the type with room for lightmap
 * and tint stages. RestoreMaterialType uses the flags kept at apply time to put back exactly those
 * pieces. There is one set of saved values, so applies and restores must alternate.
 */
#include "engine/materials/MaterialTypesManager.h"

#include "engine/device/Engine.h"
#include "engine/materials/MaterialType.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/textures/TextureManager.h"

namespace Engine
{
namespace
{
// The one texture the material types cannot start without.
constexpr const char* kGradientTexture = "Textures/FX/Gradient.tex";

// A stage reads a texture when an argument its operation uses is a texture input. Replace uses
// only the first argument, interpolate uses all three, disable uses none, and any other operation
// uses the first two. Example: a modulate stage whose second colour argument is CI_TEXTURE reads
// one.
bool ReadsTexture(const STextureStageOp& op)
{
    auto colorTexture = [](uint32_t input) { return input == CI_TEXTURE || input == CI_TEXTURE_ALPHA; };
    auto colorUsed = [&](int argument)
    {
        switch (op.colorOp)
        {
        case STAGE_DISABLE:
            return false;
        case STAGE_REPLACE:
            return argument == 0;
        case STAGE_INTERPOLATE:
            return true;
        default:
            return argument < 2;
        }
    };
    auto alphaUsed = [&](int argument)
    {
        switch (op.alphaOp)
        {
        case STAGE_DISABLE:
            return false;
        case STAGE_REPLACE:
            return argument == 0;
        case STAGE_INTERPOLATE:
            return true;
        default:
            return argument < 2;
        }
    };
    const uint32_t color[3] = {op.colorA, op.colorB, op.colorC};
    const uint32_t alpha[3] = {op.alphaA, op.alphaB, op.alphaC};
    for (int i = 0; i < 3; ++i)
        if ((colorUsed(i) && colorTexture(color[i])) || (alphaUsed(i) && alpha[i] == AI_TEXTURE)) return true;
    return false;
}

// A stage of the table: texture-reading stages read their own unit, the
// others carry the untextured unit.
STextureStageOp Stage(uint32_t stageIndex, uint32_t colorOp, uint32_t ca, uint32_t cb, uint32_t cc,
                      uint32_t alphaOp, uint32_t aa, uint32_t ab, uint32_t ac, uint32_t scale = SCALE_1)
{
    STextureStageOp op = STextureStageOp::Make(colorOp, ca, cb, cc, alphaOp, aa, ab, ac, 0, scale);
    // Stages that read no texture are sent to the untextured unit, so they need no texture bound.
    op.unit = ReadsTexture(op) ? stageIndex : kUntexturedUnit;
    return op;
}

STexGen Gen(uint32_t sourceSet)
{
    return STexGen::Make(sourceSet, TEXGEN_IDENTITY);
}

// Reads no texture, so it uses the untextured unit. ApplyMaterialType places it after the type's
// own stages and any lightmap stage.
const STextureStageOp kTintStage =
    STextureStageOp::Make(STAGE_MODULATE, CI_CONSTANT, CI_PREVIOUS, CI_VERTEX, STAGE_MODULATE, AI_CONSTANT,
                          AI_PREVIOUS, AI_VERTEX, kUntexturedUnit);

// These are the types built with distortion programs; ApplyMaterialType binds the screen copy for
// them.
bool IsDistortion(uint32_t index)
{
    return index == 6 || index == 7 || index == 20 || index == 21;
}
} // namespace

CMaterialTypesManager::CMaterialTypesManager(CEngine* engine) : IEngineManaged(engine) {}

CMaterialTypesManager::~CMaterialTypesManager()
{
    Clear();
}

void CMaterialTypesManager::Clear()
{
    for (auto& type : m_types)
        type.reset();
    m_rimProgram.Reset();
    m_rimLightmapProgram.Reset();
    m_shadowProgram.Reset();
    // The gradient is released only if Build acquired it.
    if (m_gradientTexture != -1 && m_engine->GetTextureManager())
        m_engine->GetTextureManager()->Release(m_gradientTexture);
    m_gradientTexture = -1;
    m_currentType = kNoType;
    m_currentMaterialFlags = m_currentRenderFlags = 0;
    m_ok = false;
}

CMaterialType* CMaterialTypesManager::MakeType(uint32_t index)
{
    // Replaces any type already at that index.
    m_types[index] = std::make_unique<CMaterialType>(m_engine);
    return m_types[index].get();
}

const CMaterialType* CMaterialTypesManager::GetType(uint32_t index) const
{
    return index < kTypeCount ? m_types[index].get() : nullptr;
}

void CMaterialTypesManager::BuildFixedTypes()
{
    const bool shaders = m_engine->HasShaders();
    auto plainVertex = [&](uint32_t index)
    { MakeType(index)->AddTextureStage(Stage(0, STAGE_REPLACE, 10, 10, 10, STAGE_REPLACE, 5, 5, 5)); };
    auto textured = [&](uint32_t index)
    {
        CMaterialType* type = MakeType(index);
        type->AddTextureStage(Stage(0, STAGE_MODULATE, 10, 8, 10, STAGE_MODULATE, 5, 4, 5));
        type->AddTexGen(Gen(0));
    };
    auto textDistortion = [&](uint32_t index, const char* vs, const char* fs)
    {
        CMaterialType* type = MakeType(index);
        type->AddTextureStage(Stage(0, STAGE_MODULATE, 10, 8, 10, STAGE_MODULATE, 5, 4, 5));
        type->AddTextureStage(Stage(1, STAGE_MODULATE, 0, 8, 10, STAGE_REPLACE, 0, 5, 5));
        type->AddTextureStage(Stage(2, STAGE_MODULATE, 0, 8, 10, STAGE_REPLACE, 0, 5, 5));
        for (uint32_t set : {0u, 1u, 2u})
            type->AddTexGen(Gen(set));
        // Without shaders the type keeps only its fixed stages.
        if (shaders) type->SetProgram(vs, fs);
    };

    // Creation order as the table is built: 0, 1, 14-19, 28-34, then 2-6, 20, 7, 21, 35.
    plainVertex(0);
    textured(1);
    // Even indices are plain types and odd ones are textured: 14, 16 and 18 are plain; 15, 17 and
    // 19 are textured.
    for (uint32_t index = 14; index <= 19; ++index)
        (index % 2 == 0) ? plainVertex(index) : textured(index);
    {
        CMaterialType* text = MakeType(28);
        text->AddTextureStage(Stage(0, STAGE_REPLACE, 10, 10, 10, STAGE_MODULATE, 5, 4, 5));
        text->AddTexGen(Gen(0));
    }
    textured(29);
    plainVertex(30);
    {
        CMaterialType* type = MakeType(31);
        type->AddTextureStage(Stage(0, STAGE_SUBTRACT, 8, 2, 10, STAGE_MODULATE, 4, 5, 5, SCALE_2));
        type->AddTexGen(Gen(0));
    }
    for (uint32_t index : {32u, 33u})
    {
        CMaterialType* type = MakeType(index);
        type->AddTextureStage(Stage(0, STAGE_SUBTRACT, 8, 10, 10, STAGE_REPLACE, 5, 5, 5, SCALE_4));
        if (index == 32)
            type->AddTextureStage(Stage(1, STAGE_INTERPOLATE, 2, 8, 0, STAGE_REPLACE, 5, 5, 5));
        else
            type->AddTextureStage(Stage(1, STAGE_INTERPOLATE, 8, 2, 0, STAGE_REPLACE, 5, 5, 5));
        type->AddTexGen(Gen(0));
        // Both generators read coordinate set 0.
        type->AddTexGen(Gen(0));
    }
    {
        CMaterialType* type = MakeType(34);
        type->AddTextureStage(Stage(0, STAGE_MODULATE, 8, 10, 10, STAGE_REPLACE, 5, 5, 5));
        type->AddTextureStage(Stage(1, STAGE_ADD, 8, 0, 10, STAGE_REPLACE, 5, 5, 5));
        type->AddTexGen(Gen(0));
        type->AddTexGen(Gen(0));
    }
    plainVertex(2);
    textured(3);
    plainVertex(4);
    textured(5);
    {
        CMaterialType* type = MakeType(6);
        type->AddTextureStage(Stage(0, STAGE_MODULATE, 10, 8, 10, STAGE_REPLACE, 5, 5, 5));
        type->AddTexGen(Gen(0));
        type->AddTexGen(Gen(1));
        if (shaders) type->SetProgram("Shaders/VColorDistorsion.vs", "Shaders/VColorDistorsion.fs");
    }
    {
        CMaterialType* type = MakeType(20);
        type->AddTextureStage(Stage(0, STAGE_MODULATE, 10, 8, 10, STAGE_REPLACE, 5, 5, 5));
        type->AddTextureStage(Stage(1, STAGE_MODULATE, 10, 8, 10, STAGE_REPLACE, 5, 5, 5));
        type->AddTexGen(Gen(0));
        type->AddTexGen(Gen(1));
        if (shaders)
            type->SetProgram("Shaders/NoIlumVColorDistorsion.vs", "Shaders/NoIlumVColorDistorsion.fs");
    }
    textDistortion(7, "Shaders/VColorTextDistorsion.vs", "Shaders/VColorTextDistorsion.fs");
    textDistortion(21, "Shaders/NoIlumVColorTextDistorsion.vs", "Shaders/NoIlumVColorTextDistorsion.fs");
    {
        CMaterialType* type = MakeType(35);
        type->AddTextureStage(Stage(0, STAGE_ADD, 2, 8, 10, STAGE_REPLACE, 5, 5, 5));
        type->AddTexGen(Gen(0));
    }
}

bool CMaterialTypesManager::BuildSharedPrograms()
{
    // A device without shaders needs no shared programs, and that counts as success.
    if (!m_engine->HasShaders()) return true;
    auto create = [this](const char* vertexShader, const char* pixelShader)
    { return TRefPtr<CShaderProgram>::Adopt(m_engine->CreateShaderProgram(vertexShader, pixelShader)); };
    m_rimProgram = create("Shaders/RIM.vs", "Shaders/RIM.fs");
    m_rimLightmapProgram = create("Shaders/RIM_LM.vs", "Shaders/RIM_LM.fs");
    m_shadowProgram = create("Shaders/ShadowProjection.vs", "Shaders/ShadowProjection.fs");
    // The build succeeds only when all three programs were created.
    return m_rimProgram && m_rimLightmapProgram && m_shadowProgram;
}

void CMaterialTypesManager::MakeCopies()
{
    // 8-13 from 0-5 and 22-27 from 14-19, each with one more texture stage
    // adding the next unit, and its generator.
    for (uint32_t index : {8u, 9u, 10u, 11u, 12u, 13u, 22u, 23u, 24u, 25u, 26u, 27u})
    {
        // Copies type index − 8: 8 to 13 come from 0 to 5, and 22 to 27 from 14 to 19. The copy
        // clones the state groups and shares the program.
        m_types[index] = std::make_unique<CMaterialType>(*m_types[index - 8]);
        CMaterialType* type = m_types[index].get();
        // The new stage's index is the original's stage count. Example: the copy of type 1, which
        // has one stage, gets stage 1.
        uint32_t unit = type->GetStageOpCount();
        type->AddTextureStage(Stage(unit, STAGE_ADD, 0, 8, 10, STAGE_REPLACE, 0, 5, 5));
        type->AddTexGen(Gen(0));
    }
}

bool CMaterialTypesManager::Build()
{
    // Clear first, so a rebuild starts from an empty table and drops the old gradient reference.
    Clear();
    BuildFixedTypes();
    m_ok = BuildSharedPrograms();
    // The copies need their sources, so they are made only after the earlier steps succeeded.
    if (m_ok) MakeCopies();
    if (m_ok)
    {
        CTextureManager* textures = m_engine->GetTextureManager();
        m_gradientTexture = textures ? textures->Acquire(kGradientTexture) : -1;
        m_ok = m_gradientTexture != -1;
        // A missing gradient texture makes the whole build fail, and the engine reports it.
        if (!m_ok) m_engine->ReportInitFailure("material types", kGradientTexture);
    }
    return m_ok;
}

uint32_t CMaterialTypesManager::GetUnlitVariant(uint32_t index, uint32_t materialFlags) const
{
    // Only the lit types 0-13 have unlit variants; anything else maps to itself.
    if (index >= 14) return index;
    // Example: type 3 maps to 17 when lighting is off or the material has MATERIAL_UNLIT, and
    // stays 3 otherwise.
    return (!m_engine->GetLighting() || (materialFlags & MATERIAL_UNLIT)) ? index + 14 : index;
}

void CMaterialTypesManager::ApplyMaterialType(uint32_t index, uint32_t materialFlags, uint32_t renderFlags,
                                              uint32_t blendSource, uint32_t blendDestination)
{
    CMaterialType* type = index < kTypeCount ? m_types[index].get() : nullptr;
    if (!type) return;
    CEngine& e = *m_engine;
    // Cleared so that stage indices from an earlier apply are not reused.
    m_tintStage = m_lightmapStage = m_lightmapGenerator = 0;
    if (renderFlags & RENDER_BLEND)
    {
        m_saved.blendSource = e.GetBlendSource();
        m_saved.blendDestination = e.GetBlendDestination();
        e.SetBlend(blendSource, blendDestination);
        m_saved.alphaTest = e.GetAlphaTest();
        m_saved.alphaReference = e.GetAlphaReference();
        // Blending also turns on alpha test with reference 1. Both are saved for the restore.
        e.SetAlphaTest(true, 1);
    }
    if (renderFlags & RENDER_NO_CULL)
    {
        m_saved.cull = e.GetCull();
        e.SetCull(CULL_NONE);
    }
    if (renderFlags & (RENDER_DEPTH_NO_WRITE | RENDER_DEPTH_ALWAYS))
    {
        // The test is recorded too: the apply switches it on, and the restore
        // must not leave it on for a caller that had it off.
        m_saved.depthTest = e.GetDepthTest();
        m_saved.depthWrite = e.GetDepthWrite();
        m_saved.depthFunction = e.GetDepthFunction();
        // Depth test is forced on. Writes are turned off under RENDER_DEPTH_NO_WRITE, and the
        // function becomes DEPTH_ALWAYS or stays as it was.
        e.SetDepth(true, !(renderFlags & RENDER_DEPTH_NO_WRITE),
                   (renderFlags & RENDER_DEPTH_ALWAYS) ? DEPTH_ALWAYS : m_saved.depthFunction);
    }
    if (renderFlags & RENDER_SPECULAR)
    {
        m_saved.specular = e.GetSpecular();
        e.SetSpecular(true);
    }
    if (materialFlags & MATERIAL_ALPHA_OVER)
    {
        m_saved.alphaOverSource = e.GetBlendSource();
        m_saved.alphaOverDestination = e.GetBlendDestination();
        // The alpha-over values are saved after any blend set above, so the restore first returns
        // to that blend and then to the caller's. Example: a destination of BLEND_ONE stays
        // BLEND_ONE; BLEND_ZERO becomes BLEND_INV_SRC_ALPHA.
        e.SetBlend(BLEND_SRC_ALPHA, m_saved.alphaOverDestination == BLEND_ZERO
                                        ? BLEND_INV_SRC_ALPHA
                                        : m_saved.alphaOverDestination);
    }
    const bool lightmap = (materialFlags & MATERIAL_LIGHTMAP) != 0,
               tint = (materialFlags & MATERIAL_TINT) != 0;
    // The lightmap and the tint each need one extra stage, but only the lightmap needs an extra
    // generator. Example: both flags give 2 extra stages and 1 extra generator.
    type->Apply(uint32_t(lightmap) + uint32_t(tint), uint32_t(lightmap));
    if (IsDistortion(index) && type->GetTexGenCount() > 0)
    {
        int32_t screenCopy = e.GetScreenCopy();
        // The screen copy goes on the unit of the type's last generator: unit 2 for type 7, which
        // has three. With no copy (-1), the binding is left as it was.
        if (screenCopy != -1) e.SetTexture(type->GetTexGenCount() - 1, screenCopy);
    }
    uint32_t nextStage = type->GetStageOpCount();
    if (lightmap)
    {
        // The lightmap takes the first free stage and the tint the next. Example: a one-stage type
        // with both flags puts the lightmap at stage 1 and the tint at stage 2.
        m_lightmapStage = nextStage++;
        m_lightmapGenerator = type->GetTexGenCount();
        m_saved.lightmapGenerator = e.GetTexGen(m_lightmapGenerator);
        m_saved.lightmapStage = e.GetTextureStage(m_lightmapStage);
        // The lightmap generator sits right after the type's own generators and reads coordinate
        // set 1.
        e.SetTexGen(m_lightmapGenerator, STexGen::Make(1, TEXGEN_IDENTITY));
        e.SetTextureStage(m_lightmapStage, STextureStageOp::Make(STAGE_MODULATE, CI_TEXTURE, CI_PREVIOUS,
                                                                 CI_VERTEX, STAGE_REPLACE, AI_PREVIOUS,
                                                                 AI_VERTEX, AI_VERTEX, m_lightmapGenerator));
    }
    if (tint)
    {
        m_tintStage = nextStage;
        m_saved.tintStage = e.GetTextureStage(m_tintStage);
        e.SetTextureStage(m_tintStage, kTintStage);
    }
    m_currentType = index;
    m_currentMaterialFlags = materialFlags;
    m_currentRenderFlags = renderFlags;
}

void CMaterialTypesManager::RestoreMaterialType()
{
    CMaterialType* type = m_currentType < kTypeCount ? m_types[m_currentType].get() : nullptr;
    // With no current type there is nothing to undo.
    if (!type) return;
    CEngine& e = *m_engine;
    const uint32_t materialFlags = m_currentMaterialFlags, renderFlags = m_currentRenderFlags;
    // Undoes in the reverse order of the apply: tint, lightmap, type, alpha-over, specular, depth,
    // cull, then blend.
    if (materialFlags & MATERIAL_TINT) e.SetTextureStage(m_tintStage, m_saved.tintStage);
    if (materialFlags & MATERIAL_LIGHTMAP)
    {
        e.SetTextureStage(m_lightmapStage, m_saved.lightmapStage);
        e.SetTexGen(m_lightmapGenerator, m_saved.lightmapGenerator);
    }
    type->Restore();
    if (materialFlags & MATERIAL_ALPHA_OVER)
        e.SetBlend(m_saved.alphaOverSource, m_saved.alphaOverDestination);
    if (renderFlags & RENDER_SPECULAR) e.SetSpecular(m_saved.specular);
    if (renderFlags & (RENDER_DEPTH_NO_WRITE | RENDER_DEPTH_ALWAYS))
        e.SetDepth(m_saved.depthTest, m_saved.depthWrite, m_saved.depthFunction);
    if (renderFlags & RENDER_NO_CULL) e.SetCull(m_saved.cull);
    if (renderFlags & RENDER_BLEND)
    {
        e.SetBlend(m_saved.blendSource, m_saved.blendDestination);
        e.SetAlphaTest(m_saved.alphaTest, m_saved.alphaReference);
    }
    // Marks nothing applied, so a second restore returns early.
    m_currentType = kNoType;
    m_currentMaterialFlags = m_currentRenderFlags = 0;
}
} // namespace Engine
