// Material types checked against the device state they produce: the stage
// ops and generators of every row of the table, the optional tint and
// lightmap stages, the render-flag states, and a restore that returns the
// device exactly to where it was. Also the state classes' pairing.

#include "engine/device/GLCalls.h"
#include "engine/materials/MaterialType.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/materials/State.h"
#include "tests/engine/EngineTestSupport.h"

using namespace Engine;

namespace
{
// Fixture that reaches the engine's own material types manager, so every test below works on the
// device state that manager changes.
class MaterialTypesGl : public CEngineFixture
{
  protected:
    CMaterialTypesManager& M() { return *E().GetMaterialTypesManager(); }
};

// Runs the engine with only multitexture and render targets in its capability mask; the last test
// expects such an engine to build the types without shader programs.
class MaterialTypesNoShadersGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.capabilityMask = CAP_MULTITEXTURE | CAP_RENDER_TARGETS;
        return options;
    }
};

// A stage as the table writes it: op (a, b, c) / op (a, b, c), scale, unit.
struct SRow
{
    // Field order matches the table rows and ExpectStage: colour op and its three arguments, alpha
    // op and its three arguments, then scale and unit.
    uint32_t c, ca, cb, cc, a, aa, ab, ac, scale, unit;
};
// Shared by several indices in ExpectedType; OnUnit copies a row with only its unit changed, so
// one row can be reused on a later stage.
const SRow kReplaceVertex = {1, 10, 10, 10, 1, 5, 5, 5, 0, 9};
const SRow kModulateTexture = {2, 10, 8, 10, 2, 5, 4, 5, 0, 0};
SRow OnUnit(SRow row, uint32_t unit)
{
    row.unit = unit;
    return row;
}

struct SExpectedType
{
    std::vector<SRow> stages;
    std::vector<uint32_t> sets; // generator source sets
    bool program;
};

// Gives the stages, generator source sets and program flag that the device must show after
// applying a type. Any index not handled below yields an empty expectation: no stages, no
// generators, no program.
SExpectedType ExpectedType(uint32_t index)
{
    const SRow addNext = {3, 0, 8, 10, 1, 0, 5, 5, 0, 0};
    // These indices repeat the type eight below and append addNext on the next free unit, plus one
    // more generator on set 0. For example, 9 takes type 1's single stage and set {0}, then adds
    // addNext on unit 1, giving sets {0, 0}. The recursion stops after one step because index - 8
    // lands in 0–5 or 14–19.
    if ((index >= 8 && index <= 13) || (index >= 22 && index <= 27))
    {
        SExpectedType base = ExpectedType(index - 8);
        base.stages.push_back(OnUnit(addNext, uint32_t(base.stages.size())));
        base.sets.push_back(0);
        return base;
    }
    switch (index)
    {
    case 0:
    case 2:
    case 4:
    case 14:
    case 16:
    case 18:
    case 30:
        return {{kReplaceVertex}, {}, false};
    case 1:
    case 3:
    case 5:
    case 15:
    case 17:
    case 19:
    case 29:
        return {{kModulateTexture}, {0}, false};
    case 6:
        return {{{2, 10, 8, 10, 1, 5, 5, 5, 0, 0}}, {0, 1}, true};
    case 7:
    case 21:
        return {{kModulateTexture, {2, 0, 8, 10, 1, 0, 5, 5, 0, 1}, {2, 0, 8, 10, 1, 0, 5, 5, 0, 2}},
                {0, 1, 2},
                true};
    case 20:
        return {{{2, 10, 8, 10, 1, 5, 5, 5, 0, 0}, {2, 10, 8, 10, 1, 5, 5, 5, 0, 1}}, {0, 1}, true};
    case 28:
        return {{{1, 10, 10, 10, 2, 5, 4, 5, 0, 0}}, {0}, false};
    case 31:
        return {{{4, 8, 2, 10, 2, 4, 5, 5, 1, 0}}, {0}, false};
    case 32:
        return {{{4, 8, 10, 10, 1, 5, 5, 5, 2, 0}, {5, 2, 8, 0, 1, 5, 5, 5, 0, 1}}, {0, 0}, false};
    case 33:
        return {{{4, 8, 10, 10, 1, 5, 5, 5, 2, 0}, {5, 8, 2, 0, 1, 5, 5, 5, 0, 1}}, {0, 0}, false};
    case 34:
        return {{{2, 8, 10, 10, 1, 5, 5, 5, 0, 0}, {3, 8, 0, 10, 1, 5, 5, 5, 0, 1}}, {0, 0}, false};
    case 35:
        return {{{3, 2, 8, 10, 1, 5, 5, 5, 0, 0}}, {0}, false};
    }
    return {};
}

// Checks all ten fields, so a wrong unit or scale fails as clearly as a wrong op. The where text
// names the type and stage in the failure output.
void ExpectStage(const STextureStageOp& op, const SRow& row, const std::string& where)
{
    EXPECT_EQ(op.colorOp, row.c) << where;
    EXPECT_EQ(op.colorA, row.ca) << where;
    EXPECT_EQ(op.colorB, row.cb) << where;
    EXPECT_EQ(op.colorC, row.cc) << where;
    EXPECT_EQ(op.alphaOp, row.a) << where;
    EXPECT_EQ(op.alphaA, row.aa) << where;
    EXPECT_EQ(op.alphaB, row.ab) << where;
    EXPECT_EQ(op.alphaC, row.ac) << where;
    EXPECT_EQ(op.colorScale, row.scale) << where;
    EXPECT_EQ(op.unit, row.unit) << where;
}
} // namespace

// Each type is applied, checked against ExpectedType, then restored. Because of the restore, every
// iteration starts from the same snapshot.
TEST_F(MaterialTypesGl, EveryTypeSetsItsRowAndRestoresTheDevice)
{
    // Start from a device that differs from every type in some way.
    E().SetTexGen(5, STexGen::Make(3, TEXGEN_SCROLL, 1, 2));
    // A stray stage, generator and counts above any row's size mean a restore that forgets
    // something shows up in DescribeDifference.
    E().SetTextureStage(4, STextureStageOp::Default(4));
    E().SetStageCount(7);
    E().SetTexGenCount(6);
    const SDeviceSnapshot before = Snapshot(E());
    for (uint32_t index = 0; index < CMaterialTypesManager::kTypeCount; ++index)
    {
        const std::string where = "type " + std::to_string(index);
        const SExpectedType expected = ExpectedType(index);
        // No material or render flags, source 1 and destination 0, so only the table row itself
        // shapes the state.
        M().ApplyMaterialType(index, 0, 0, 1, 0);
        EXPECT_EQ(M().GetCurrentType(), index);
        EXPECT_EQ(E().GetStageCount(), expected.stages.size()) << where;
        EXPECT_EQ(E().GetTexGenCount(), expected.sets.size()) << where;
        for (size_t i = 0; i < expected.stages.size(); ++i)
            ExpectStage(E().GetTextureStage(uint32_t(i)), expected.stages[i],
                        where + " stage " + std::to_string(i));
        for (size_t i = 0; i < expected.sets.size(); ++i)
        {
            EXPECT_EQ(E().GetTexGen(uint32_t(i)).sourceSet, expected.sets[i]) << where << " generator " << i;
            // Every generator a type sets is expected to be of identity kind, whatever its source
            // set.
            EXPECT_EQ(E().GetTexGen(uint32_t(i)).kind, uint32_t(TEXGEN_IDENTITY))
                << where << " generator " << i;
        }
        EXPECT_EQ(E().GetShaderProgram() != nullptr, expected.program) << where;
        // Restoring also clears the current type back to kNoType, which the next line checks.
        M().RestoreMaterialType();
        EXPECT_EQ(DescribeDifference(before, Snapshot(E())), "") << where;
        EXPECT_EQ(M().GetCurrentType(), CMaterialTypesManager::kNoType);
    }
    // Checked once after the loop, so an error raised by any type's apply or restore is caught
    // here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MaterialTypesGl, FlagWordsAddStagesAndStates)
{
    const SRow lightmapStage = {2, 8, 0, 10, 1, 0, 5, 5, 0, 1};
    const SRow tintStage = {2, 2, 0, 10, 2, 1, 0, 5, 0, 9};

    // Type 1 with tint and lightmap: type stage, lightmap on unit 1, tint on unit 2; two generators.
    const SDeviceSnapshot before = Snapshot(E());
    // Material flags 0x11 turn on both the tint and lightmap stages. The manager reports generator
    // 1 as the lightmap's, right after the type's own generator 0.
    M().ApplyMaterialType(1, 0x11, 0, 1, 0);
    EXPECT_EQ(E().GetStageCount(), 3u);
    EXPECT_EQ(E().GetTexGenCount(), 2u);
    EXPECT_EQ(M().GetLightmapGenerator(), 1u);
    ExpectStage(E().GetTextureStage(0), kModulateTexture, "type stage");
    ExpectStage(E().GetTextureStage(1), lightmapStage, "lightmap stage");
    ExpectStage(E().GetTextureStage(2), tintStage, "tint stage");
    EXPECT_EQ(E().GetTexGen(1).sourceSet, 1u);
    M().RestoreMaterialType();
    EXPECT_EQ(DescribeDifference(before, Snapshot(E())), "");

    // Each case first sets a blend from startDestination and turns depth test off, then applies
    // type 3. Blend source 4 with destination 1 is set when startDestination is 1, otherwise
    // source 1 with destination 0.
    const struct
    {
        uint32_t materialFlags, renderFlags, source, destination, startDestination;
        uint32_t blendSource, blendDestination, cull, depthFunction;
        bool depthTest, depthWrite, alphaTest, specular;
    } cases[] = {
        {0, 0x04 | 0x08, 1, 0, 0, 1, 0, 2, 7, true, false, false, false},
        {0, 0x04, 1, 0, 0, 1, 0, 2, 3, true, false, false, false},
        {0, 0x08, 1, 0, 0, 1, 0, 2, 7, true, true, false, false},
        {0x04, 0, 1, 0, 0, 4, 5, 2, 3, true, true, false, false}, // alpha over a zero destination
        {0x04, 0, 1, 0, 1, 4, 1, 2, 3, true, true, false, false}, // over an additive destination
        {0, 0x10, 2, 3, 0, 2, 3, 2, 3, true, true, true, false},
        {0, 0x01, 1, 0, 0, 1, 0, 0, 3, true, true, false, false},
        {0, 0x20, 1, 0, 0, 1, 0, 2, 3, true, true, false, true},
    };
    for (const auto& c : cases)
    {
        const std::string where =
            "flags " + std::to_string(c.materialFlags) + "/" + std::to_string(c.renderFlags);
        E().SetBlend(c.startDestination == 1 ? 4 : 1, c.startDestination);
        E().SetDepth(false, true, 3); // the restore must bring the test back off
        const SDeviceSnapshot start = Snapshot(E());
        M().ApplyMaterialType(3, c.materialFlags, c.renderFlags, c.source, c.destination);
        EXPECT_EQ(E().GetBlendSource(), c.blendSource) << where;
        EXPECT_EQ(E().GetBlendDestination(), c.blendDestination) << where;
        EXPECT_EQ(E().GetCull(), c.cull) << where;
        EXPECT_EQ(E().GetDepthFunction(), c.depthFunction) << where;
        // Depth test and write are only asserted when render flags include 0x04 or 0x08; the other
        // cases leave them unchecked.
        if (c.renderFlags & 0x0C)
        {
            EXPECT_EQ(E().GetDepthTest(), c.depthTest) << where;
            EXPECT_EQ(E().GetDepthWrite(), c.depthWrite) << where;
        }
        EXPECT_EQ(E().GetAlphaTest(), c.alphaTest) << where;
        if (c.alphaTest)
        {
            EXPECT_EQ(E().GetAlphaReference(), 1) << where;
        }
        EXPECT_EQ(E().GetSpecular(), c.specular) << where;
        M().RestoreMaterialType();
        // Compared with start, taken after this case's own setup, so each case must restore its
        // own starting blend and depth.
        EXPECT_EQ(DescribeDifference(start, Snapshot(E())), "") << where;
    }
}

// Covers the cases listed below only. For example, type 3 maps to 17 when lighting is off or flag
// 0x02 is set, and stays 3 when lit without the flag; 28 and 17 map to themselves.
TEST_F(MaterialTypesGl, UnlitVariantFollowsLightingAndFlag)
{
    const struct
    {
        uint32_t index, flags;
        bool lighting;
        uint32_t expected;
    } cases[] = {
        {3, 0, false, 17},  {3, 0, true, 3},     {3, 0x02, true, 17},   {3, 0x02, false, 17},
        {13, 0, false, 27}, {0, 0x02, true, 14}, {28, 0x02, false, 28}, {17, 0, false, 17},
    };
    for (const auto& c : cases)
    {
        E().SetLighting(c.lighting);
        EXPECT_EQ(M().GetUnlitVariant(c.index, c.flags), c.expected) << c.index << " " << c.flags;
    }
}

TEST_F(MaterialTypesGl, StatesRestoreInReverseOrder)
{
    CStateGroup group(&E(), 3);
    group.AddState(new CBlendState(&E(), 4, 5));
    group.AddState(new CBlendState(&E(), 2, 0)); // a second state on the same value
    group.AddState(new CZState(&E(), false, false, 7));
    group.AddState(new CLightFogState(&E(), false, false));
    // A null state is not counted: the group holds four states, not five.
    group.AddState(nullptr);
    EXPECT_EQ(group.GetCount(), 4u);
    const SDeviceSnapshot before = Snapshot(E());
    // The copy is applied and restored in place of the group, so pairing must survive copying.
    CStateGroup copy(group);
    copy.Apply();
    // Both blend states touch the same value and the later one wins. Restoring in reverse order
    // lets the first state put back the value saved before either ran.
    EXPECT_EQ(E().GetBlendSource(), 2u);
    EXPECT_FALSE(E().GetLighting());
    copy.Restore();
    EXPECT_EQ(DescribeDifference(before, Snapshot(E())), "");
    // Clone returns an owned state bound to the given engine; the unique_ptr frees it.
    std::unique_ptr<CState> clone(group.Clone(&E()));
    clone->Apply();
    EXPECT_EQ(E().GetDepthFunction(), 7u);
    clone->Restore();
    EXPECT_EQ(DescribeDifference(before, Snapshot(E())), "");
}

TEST_F(MaterialTypesNoShadersGl, DistortionTypesKeepTheirStagesWithoutPrograms)
{
    CMaterialTypesManager& m = *E().GetMaterialTypesManager();
    EXPECT_TRUE(m.IsOk());
    EXPECT_EQ(m.GetRimProgram(), nullptr);
    // Indices 6, 7, 20 and 21 expect a program in the table, yet here they must keep the full
    // stage count of their row without one.
    for (uint32_t index : {6u, 7u, 20u, 21u})
    {
        const CMaterialType* type = m.GetType(index);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetProgram(), nullptr);
        EXPECT_EQ(type->GetStageOpCount(), ExpectedType(index).stages.size());
        m.ApplyMaterialType(index, 0, 0, 1, 0);
        EXPECT_EQ(E().GetShaderProgram(), nullptr);
        m.RestoreMaterialType();
    }
    // The engine without shaders is expected to end at quality 0.
    EXPECT_EQ(E().GetQuality(), 0);
}
