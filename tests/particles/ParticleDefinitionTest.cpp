// Reading particle systems: the emitter tree, the kinds, failures and the
// limits that keep hostile files harmless.
#include "engine/device/RenderTypes.h"
#include "particles/ParticleSystem.h"
#include "tests/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using namespace ParticleTest;

namespace
{
// A minimal emitter block that loads on its own: a PARTICLES emitter with a BILLBOARD renderer.
// Tests join copies of it inside EMITTERS to build lists of one or more emitters.
const std::string kBlock = "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" }";

TEST(ParticleDefinition, OneBlockIsTheRootAndSeveralMakeAnImplicitGroup)
{
    // With a single block, the root that Build returns is that emitter itself, with no group
    // around it.
    auto one = Build("*PARTICLE_SYSTEM { *EMITTERS { " + kBlock + " } }");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetKind(), EMITTER_PARTICLES);

    auto two = Build("*PARTICLE_SYSTEM { *EMITTERS { " + kBlock + kBlock + " } }");
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetKind(), EMITTER_GROUP);
    // The static_cast is valid only because the ASSERT_EQ on GetKind above ends the test when the
    // root is not a group.
    EXPECT_EQ(static_cast<CEmittersGroup*>(two.get())->children.size(), 2u);

    // A failing block among several is dropped; alone it fails the file.
    auto mixed = Build("*PARTICLE_SYSTEM { *EMITTERS { " + kBlock + " { *EMITTER_TYPE \"UNKNOW\" } } }");
    ASSERT_NE(mixed, nullptr);
    ASSERT_EQ(mixed->GetKind(), EMITTER_GROUP);
    EXPECT_EQ(static_cast<CEmittersGroup*>(mixed.get())->children.size(), 1u);
    // Both blocks fail here, one with an unknown type and one with an empty type string. Nothing
    // is left to group, so the whole file yields nullptr.
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"UNKNOW\" } { *EMITTER_TYPE \"\" } } }"),
              nullptr);
    // Type names are matched by case: lowercase "particles" is rejected, although "PARTICLES"
    // loads.
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"particles\" } } }"), nullptr);
    // A system with no EMITTERS block gives no root, and so does an empty text.
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { }"), nullptr);
    EXPECT_EQ(Build(""), nullptr);
}

TEST(ParticleDefinition, KeysFailTheEmitterAsTheyShould)
{
    // Each case's keys are placed between EMITTER_TYPE and a trailing RENDERER, and loads says
    // whether Build must return a root. Blocks in an emitter list behave differently: there a bad
    // block is dropped. Here one bad initializer or modifier fails the whole emitter, as the
    // "random" and "UNKNOW" cases show. A death emitter with an empty EMITTERS list fails, and so
    // does an unknown blend name such as GLOW.
    struct SCase
    {
        const char* keys;
        bool loads;
    } cases[] = {
        {"", true},
        {"*RENDERER \"TRAIL\"", true},
        {"*RENDERER \"NULL\"", false},
        {"*RENDERER \"SPRITES\"", false},
        {"*INITIALIZERS { { *NAME \"RANDOM\" } }", true},
        {"*INITIALIZERS { { *NAME \"RANDOM\" } { *NAME \"random\" } }", false},
        {"*MODIFIERS { { *NAME \"UPDATE_POS\" *PARAMS { *FRICTION 0.5 } } }", true},
        {"*MODIFIERS { { *NAME \"UNKNOW\" } }", false},
        {"*ON_DEATH_EMITTER { *EMITTERS { } }", false},
        {"*ON_DEATH_EMITTER { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" } } }", true},
        {"*SRC_BLEND \"GLOW\"", false},
    };
    for (const SCase& c : cases)
    {
        // A file given without RENDERER: the key order must not matter, so
        // the case's own RENDERER wins by being first.
        std::string text = "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" " + std::string(c.keys) +
                           " *RENDERER \"BILLBOARD\" } } }";
        // Streaming c.keys names the failing case in the test output.
        EXPECT_EQ(Build(text) != nullptr, c.loads) << c.keys;
    }
    // No RENDERER at all: "NULL", which gives no renderer.
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" } } }"), nullptr);
}

TEST(ParticleDefinition, EmittersNeedAnArchetype)
{
    // An EMITTERS emitter without an EMITTER_ARQUETYPE block is refused.
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"EMITTERS\" } } }"), nullptr);
    auto ok = Build("*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"EMITTERS\" *MAX_PARTICLES 4 "
                    "*EMITTER_ARQUETYPE { *EMITTERS { " + kBlock + " } } } } }");
    ASSERT_NE(ok, nullptr);
    auto* emitters = static_cast<CEmittersEmitter*>(ok.get());
    ASSERT_NE(emitters->archetype, nullptr);
    // 4 + 4 * 100 is the four slots of the outer emitter plus four copies of the archetype. The
    // archetype's MAX_PARTICLES defaults to 100, as DefaultsAndBaseKeys checks.
    EXPECT_EQ(emitters->GetTreeCapacity(), 4u + 4u * 100u);
}

TEST(ParticleDefinition, DefaultsAndBaseKeys)
{
    auto root = Build(OneEmitter("*RELATIVE_POS_Y 2 *TIME_MODE \"SPACE\""));
    ASSERT_NE(root, nullptr);
    auto* e = static_cast<CParticleEmitter*>(root.get());
    // Keys given in the text override their defaults. Every other field checked below keeps the
    // default the reader fills in.
    EXPECT_EQ(e->relativePosition.y, 2.0f);
    EXPECT_EQ(e->timeMode, EMITTER_MODE_SPACE);
    EXPECT_EQ(e->maxParticles, 100);
    EXPECT_FLOAT_EQ(e->emitRate, 0.25f);
    EXPECT_TRUE(e->waitParticles);
    EXPECT_FALSE(e->attachedParticles);
    EXPECT_EQ(e->life, -1.0f);
    EXPECT_EQ(e->sort, PARTICLE_SORT_NONE);
    EXPECT_TRUE(e->material.noDof);
    EXPECT_EQ(e->material.blendSource, uint32_t(BLEND_SRC_ALPHA));
    EXPECT_EQ(e->material.blendDestination, uint32_t(BLEND_INV_SRC_ALPHA));
}

// Of the pairs tried, only ONE/ZERO turns blending off. The reverse pair, ZERO/ONE, still blends.
TEST(ParticleDefinition, OnlyOneZeroLeavesBlendingOff)
{
    struct SCase
    {
        const char* src;
        const char* dst;
        bool blending;
    } cases[] = {{"ONE", "ZERO", false}, {"ONE", "ONE", true}, {"SRC_ALPHA", "ONE", true},
                 {"ZERO", "ONE", true},  {"DST_COLOR", "ZERO", true}};
    for (const SCase& c : cases)
    {
        auto root = Build(OneEmitter(std::string("*SRC_BLEND \"") + c.src + "\" *DST_BLEND \"" + c.dst + "\""));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(static_cast<CParticleEmitter*>(root.get())->material.blending, c.blending) << c.src << c.dst;
    }
}

TEST(ParticleDefinition, AtlasCells)
{
    // The grid is 2 x 4, so each cell is 1/4 wide and 1/2 high. For sub 5, column 5 % 4 = 1 gives
    // u 0.25 to 0.5, and row 5 / 4 = 1 gives v 0.5 to 0.0, counted down from v = 1 for row 0.
    // FLIP_X swaps u0 and u1, and FLIP_Y swaps v0 and v1. Sub 13 wraps by 13 % 8 = 5 to the same
    // cell as 5.
    SMappingInfo m;
    m.rows = 2;
    m.columns = 4;
    struct SCase
    {
        uint32_t sub, flags;
        float u0, u1, v0, v1;
    } cases[] = {
        {0, 0, 0.0f, 0.25f, 1.0f, 0.5f},
        {5, 0, 0.25f, 0.5f, 0.5f, 0.0f},
        {5, PARTICLE_FLIP_X, 0.5f, 0.25f, 0.5f, 0.0f},
        {5, PARTICLE_FLIP_Y, 0.25f, 0.5f, 0.0f, 0.5f},
        {13, 0, 0.25f, 0.5f, 0.5f, 0.0f}, // wraps around the grid
    };
    for (const SCase& c : cases)
    {
        SAtlasCell cell = GetAtlasCell(m, c.sub, c.flags);
        EXPECT_FLOAT_EQ(cell.u0, c.u0) << c.sub;
        EXPECT_FLOAT_EQ(cell.u1, c.u1) << c.sub;
        EXPECT_FLOAT_EQ(cell.v0, c.v0) << c.sub;
        EXPECT_FLOAT_EQ(cell.v1, c.v1) << c.sub;
    }
    // A grid of 0 rows and columns is one cell, not a division by 0.
    auto root = Build(OneEmitter("*MAPPING_INFO { *ROWS 0 *COLUMNS 0 *OFFSET_X 0.5 }"));
    ASSERT_NE(root, nullptr);
    const SMappingInfo& read = static_cast<CParticleEmitter*>(root.get())->mapping;
    EXPECT_EQ(read.rows, 1);
    EXPECT_EQ(read.columns, 1);
    // On the 1 x 1 grid, cell 7 wraps to cell 0, so u runs from OFFSET_X 0.5 to 0.5 + 1 = 1.5.
    SAtlasCell cell = GetAtlasCell(read, 7, 0);
    EXPECT_FLOAT_EQ(cell.u0, 0.5f);
    EXPECT_FLOAT_EQ(cell.u1, 1.5f);
}

TEST(ParticleDefinition, HostileNumbersAreTamed)
{
    // 1.0e39 is beyond the largest float, so these values read as infinite. The -5 particles are
    // raised to 1, and the infinite EMIT_RATE falls back to its default of 0.25.
    auto root = Build(OneEmitter("*MAX_PARTICLES -5 *EMIT_RATE 1.0e39 *LIFE 1.0e39 *DELAY -1.0e39 *PARENT_VELOCITY_SCALE -1.0e39"));
    ASSERT_NE(root, nullptr);
    auto* e = static_cast<CParticleEmitter*>(root.get());
    EXPECT_EQ(e->maxParticles, 1);
    EXPECT_EQ(e->emitRate, 0.25f);
    EXPECT_TRUE(std::isfinite(e->emitRate));
    EXPECT_TRUE(std::isfinite(e->life));
    EXPECT_TRUE(std::isfinite(e->delay));
    EXPECT_TRUE(std::isfinite(e->parentVelocityScale));
    EXPECT_EQ(e->life, -1.0f); // an infinite value falls back to the key's default
    // Inside PARAMS too.
    auto params = Build(OneEmitter("*INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *START_SIZE_X 1.0e39 } } }"));
    ASSERT_NE(params, nullptr);
    SParticle p{};
    // The first initializer is applied directly to one particle. The infinite START_SIZE_X falls
    // back to the default size of 1.
    static_cast<CParticleEmitter*>(params.get())->initializers[0]->Apply(STransform(), &p, 1, 0);
    EXPECT_EQ(p.size.x, 1.0f);
    auto big = Build(OneEmitter("*MAX_PARTICLES 2000000000"));
    ASSERT_NE(big, nullptr);
    // Two billion particles are cut down to CSingleEmitter::kMaxCapacity rather than refused.
    EXPECT_EQ(static_cast<CParticleEmitter*>(big.get())->maxParticles, CSingleEmitter::kMaxCapacity);
}

TEST(ParticleDefinition, NestingAndMultipliedCapacityAreBounded)
{
    // Sub-emitters of sub-emitters multiply: 1000 x 1000 particles is refused.
    std::string leaf = "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *MAX_PARTICLES 1000 }";
    std::string nested = "{ *EMITTER_TYPE \"EMITTERS\" *MAX_PARTICLES 1000 *EMITTER_ARQUETYPE { *EMITTERS { " +
                         leaf + " } } }";
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { *EMITTERS { " + nested + " } }"), nullptr);

    // Death emitters nested past the depth limit are refused, not recursed into.
    std::string deep = leaf;
    // Each pass wraps the previous chain in one more death emitter. The 40 passes here nest 41
    // levels, which must fail; the 3 passes below nest 4 levels, which must load.
    for (int i = 0; i < 40; ++i)
        deep = "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *MAX_PARTICLES 1 *ON_DEATH_EMITTER { *EMITTERS { " +
               deep + " } } }";
    EXPECT_EQ(Build("*PARTICLE_SYSTEM { *EMITTERS { " + deep + " } }"), nullptr);
    std::string shallow = leaf;
    for (int i = 0; i < 3; ++i)
        shallow = "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *ON_DEATH_EMITTER { *EMITTERS { " + shallow +
                  " } } }";
    EXPECT_NE(Build("*PARTICLE_SYSTEM { *EMITTERS { " + shallow + " } }"), nullptr);
}

TEST(ParticleDefinition, ResourceLoadsFromTextAndKeepsItsName)
{
    // The resource is built with null arguments and given its text directly through LoadFromText.
    CParticleSystem system(nullptr, nullptr, 0);
    std::string good = OneEmitter("");
    EXPECT_TRUE(system.LoadFromText("ParticleSystems/A.ps", good.data(), good.size()));
    EXPECT_TRUE(system.IsLoaded());
    EXPECT_EQ(system.GetName(), "ParticleSystems/A.ps");
    EXPECT_NE(system.GetRoot(), nullptr);
    std::string bad = "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"GROUPS\" } } }";
    // A failed load after a good one leaves the resource unloaded with no root; the earlier tree
    // is not kept.
    EXPECT_FALSE(system.LoadFromText("ParticleSystems/B.ps", bad.data(), bad.size()));
    EXPECT_FALSE(system.IsLoaded());
    EXPECT_EQ(system.GetRoot(), nullptr);
}
} // namespace
