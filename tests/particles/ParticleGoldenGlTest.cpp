// Particles drawn through the engine: golden images of billboards and
// trails (sorted and unsorted, blended and additive), and the manager's
// instances and fire-and-forget effects inside a running engine.
#include "engine/EngineManagers.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystemManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace
{
// This back buffer size is used both by Options and by MatchesGolden in Draw, so the golden images
// must be 160 x 120.
constexpr uint32_t kWidth = 160, kHeight = 120;

// A soft round dot in the left half of a 2-cell atlas, a ring in the right.
std::vector<uint8_t> DotAtlas()
{
    // The atlas is two 16 x 16 cells side by side, with four RGBA bytes per pixel and rows written
    // top to bottom.
    const int w = 32, h = 16;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Taking x % 16 centres each cell on its own middle. cx and cy run from -0.5 to 0.5 at
            // pixel centres, so r, doubled, reaches 1 at the middle of a cell's edge.
            float cx = (x % 16 + 0.5f) / 16 - 0.5f, cy = (y + 0.5f) / 16 - 0.5f;
            float r = std::sqrt(cx * cx + cy * cy) * 2;
            // In the left cell, alpha falls linearly from 1 at the centre to 0 at r = 1. In the
            // right cell, alpha is full only where r is within 0.2 of 0.7, which makes a ring from
            // r 0.5 to 0.9.
            float a = x < 16 ? std::fmax(0.0f, 1 - r) : (std::fabs(r - 0.7f) < 0.2f ? 1.0f : 0.0f);
            // Each pixel is white RGB with the computed alpha in the fourth byte, so a = 1 gives
            // 255.
            pixels.insert(pixels.end(), {255, 255, 255, uint8_t(a * 255)});
        }
    return pixels;
}

class ParticleGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }

    void SetUp() override
    {
        // The factory is set before the base SetUp so that the engine it starts has a particle
        // manager, which the ASSERT below checks.
        SetParticleManagerFactory(&CParticleSystemManager::CreateForEngine);
        CEngineFixture::SetUp();
        ASSERT_NE(m_env.GetEngine(), nullptr);
        ASSERT_NE(CParticleSystemManager::GetCurrent(), nullptr);
        // The atlas is written under the path that Column's TEXTURE key names.
        m_env.WriteData("Textures/Particles/Dots.tex", MakeTexFile(32, 16, 6, DotAtlas(), 0, 1, 1, 1));
        m_camera = new CCamera(&E());
        m_camera->SetPosition(V3(0, 0, -8));
        m_camera->Activate();
        E().SetClearColor(MakeColor(0.08f, 0.1f, 0.16f, 1));
    }

    void TearDown() override
    {
        // The camera is released while the engine still exists. The factory is cleared only after
        // the base TearDown, so later fixtures do not inherit it.
        if (m_camera) m_camera->Release();
        CEngineFixture::TearDown();
        SetParticleManagerFactory(nullptr);
    }

    CParticleSystemManager& M() { return *CParticleSystemManager::GetCurrent(); }

    // Runs frames of 1/30 s; move gives the system's position at a time.
    template <class Move> void Run(CParticleSysInst* system, int frames, Move move)
    {
        // Frame i places the system at move(i / 30) before stepping 1/30 s, so frame 30 starts one
        // second in.
        for (int i = 0; i < frames; ++i)
        {
            system->SetPosition(move(float(i) / 30));
            M().Update(1.0f / 30);
        }
    }

    ::testing::AssertionResult Draw(const char* golden)
    {
        // The steps run in order: the frame begins, the manager submits its systems, the queue is
        // prepared and drawn in its two passes, and the back buffer is read before EndFrame.
        E().BeginFrame();
        M().Submit();
        E().GetRenderQueue()->Prepare();
        E().GetRenderQueue()->DrawBeforeDOF();
        E().GetRenderQueue()->DrawAfterDOF();
        std::vector<uint8_t> pixels;
        if (!E().ReadBackBuffer(pixels)) return ::testing::AssertionFailure() << "no back buffer";
        E().EndFrame();
        return MatchesGolden(golden, kWidth, kHeight, pixels);
    }

    CCamera* m_camera = nullptr;
};

// One emitter block: a column of particles rising from x, drawn with the
// given blending and sort.
std::string Column(float x, const char* src, const char* dst, const char* sort, float r, float g, float b)
{
    // The format arguments follow the placeholders in order: x, then sort, source blend and
    // destination blend, then the three colour values. COLUMNS 2 matches the two cells of
    // DotAtlas, and NUM_SUB_TEXTURES 2 lets each particle take either the dot or the ring.
    char text[1200];
    std::snprintf(text, sizeof text,
                  "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *RELATIVE_POS_X %g *EMIT_RATE 30 "
                  "*MAX_PARTICLES 64 *SORT \"%s\" *SRC_BLEND \"%s\" *DST_BLEND \"%s\" "
                  "*TEXTURE \"Textures/Particles/Dots.tex\" *MAPPING_INFO { *COLUMNS 2 } "
                  "*INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *START_VELOCITY_Y 2 *VELOCITY_JITTER_X 0.4 "
                  "*START_SIZE_X 0.5 *SIZE_JITTER_X 0.15 *LIFE 1.5 } } "
                  "{ *NAME \"RANDOM_COLOR\" *PARAMS { *START_COLOR_R %g *START_COLOR_G %g *START_COLOR_B %g "
                  "*COLOR_JITTER_R 0.1 *COLOR_JITTER_G 0.1 *COLOR_JITTER_B 0.1 *COLOR_JITTER_A 0 } } "
                  "{ *NAME \"RANDOM_SUBTEXTURE\" *PARAMS { *NUM_SUB_TEXTURES 2 } } "
                  "{ *NAME \"CUBE\" *PARAMS { *CUBE_SIZE_X 0.4 *CUBE_SIZE_Z 2 } } } "
                  "*MODIFIERS { { *NAME \"UPDATE_POS\" *PARAMS { *GLOBAL_ACCELERATION_Y -0.8 } } "
                  "{ *NAME \"FADE_OFF\" } } }",
                  x, sort, src, dst, r, g, b);
    return text;
}

TEST_F(ParticleGl, BillboardsSortedUnsortedBlendedAdditive)
{
    // Four columns from left to right: blended unsorted, blended depth-sorted, additive unsorted
    // and additive age-sorted, each in its own colour.
    std::string text = "*PARTICLE_SYSTEM { *EMITTERS { " +
                       Column(-2.7f, "SRC_ALPHA", "INV_SRC_ALPHA", "NONE", 1, 0.5f, 0.2f) +
                       Column(-0.9f, "SRC_ALPHA", "INV_SRC_ALPHA", "DEPTH", 0.3f, 0.8f, 1) +
                       Column(0.9f, "SRC_ALPHA", "ONE", "NONE", 1, 0.8f, 0.3f) +
                       Column(2.7f, "SRC_ALPHA", "ONE", "AGE", 0.6f, 1, 0.5f) + " } }";
    m_env.WriteData("ParticleSystems/GoldenBillboards.ps", text);
    // The seed is set before the instance is made, so the random initializers produce the same
    // particles the golden image was made from.
    SetParticleSeed(11);
    CParticleSysInst* system = M().CreateInstance("ParticleSystems/GoldenBillboards.ps");
    ASSERT_NE(system, nullptr);
    Run(system, 40, [](float) { return V3(0, -2.2f, 0); });
    // 40 frames last 1.33 s. At 30 particles per second that is about 40 per column, none past
    // their 1.5 s life and none over the cap of 64: about 160 in all, well above 100.
    EXPECT_GT(system->GetParticleCount(), 100u);
    EXPECT_TRUE(Draw("particles-billboards"));
    system->Release();
}

TEST_F(ParticleGl, TrailsBlendedAndAdditive)
{
    auto trail = [](float y, const char* dst, const char* sort)
    {
        // The SIZE ramp shrinks its Y value from 0.6 to 0.05 over a particle's life, with X held
        // at 1.
        return std::string("{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"TRAIL\" *RELATIVE_POS_Y ") + std::to_string(y) +
               " *EMIT_RATE 40 *MAX_PARTICLES 64 *SORT \"" + sort + "\" *SRC_BLEND \"SRC_ALPHA\" *DST_BLEND \"" +
               dst +
               "\" *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *START_SIZE_X 0.5 *LIFE 1.2 } } "
               "{ *NAME \"RANDOM_COLOR\" *PARAMS { *START_COLOR_R 0.4 *START_COLOR_G 0.9 *START_COLOR_B 1 "
               "*COLOR_JITTER_R 0 *COLOR_JITTER_G 0 *COLOR_JITTER_B 0 *COLOR_JITTER_A 0 } } } "
               "*MODIFIERS { { *NAME \"FADE_OFF\" } { *NAME \"SIZE\" *PARAMS { *SIZE_RAMP { "
               "{ *POS 0 *X 1 *Y 0.6 } { *POS 1 *X 1 *Y 0.05 } } } } } }";
    };
    std::string text = "*PARTICLE_SYSTEM { *EMITTERS { " + trail(1.5f, "INV_SRC_ALPHA", "NONE") +
                       trail(-1.5f, "ONE", "AGE") + " } }";
    m_env.WriteData("ParticleSystems/GoldenTrails.ps", text);
    SetParticleSeed(5);
    CParticleSysInst* system = M().CreateInstance("ParticleSystems/GoldenTrails.ps");
    ASSERT_NE(system, nullptr);
    // By the last frame the system has swept from x = -5 to -5 + 35/30 * 8, about 4.33, moving up
    // and down by 0.8 as it goes, so each trail draws a wave across the view.
    Run(system, 36, [](float t) { return V3(-5 + t * 8, std::sin(t * 6) * 0.8f, 0); });
    EXPECT_TRUE(Draw("particles-trails"));
    system->Release();
}

TEST_F(ParticleGl, FireAndForgetEffectsAreFreedWhenNothingIsLeft)
{
    m_env.WriteData("ParticleSystems/Puff.ps",
                    "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" "
                    "*EMIT_RATE 50 *LIFE 0.2 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 0.3 } } } } } }");
    // The spawned effect and the started one both count as effects and as live instances. Starting
    // a missing file returns 0 and adds to neither count.
    M().SpawnEffect("ParticleSystems/Puff.ps", V3(0, 0, 0), V3(1, 1, 1), SQuat(), SQuat(), -1);
    uint32_t kept = M().StartEffect("ParticleSystems/Puff.ps", V3(1, 0, 0));
    EXPECT_NE(kept, 0u);
    EXPECT_EQ(M().StartEffect("ParticleSystems/Missing.ps", V3(0, 0, 0)), 0u);
    EXPECT_EQ(M().GetEffectCount(), 2u);
    EXPECT_EQ(M().GetLiveCount(), 2u);
    // After 0.1 s at 50 particles per second, the kept effect has emitted.
    M().Update(0.1f);
    EXPECT_GT(M().GetEffect(kept)->GetParticleCount(), 0u);
    // Another 2 s is well past the emitter's LIFE of 0.2 s and the particles' 0.3 s, so both
    // effects end and are freed.
    for (int i = 0; i < 20; ++i)
        M().Update(0.1f);
    EXPECT_EQ(M().GetEffectCount(), 0u);
    EXPECT_EQ(M().GetLiveCount(), 0u);
    EXPECT_EQ(M().GetEffect(kept), nullptr);
    M().StopEffect(kept); // stale: nothing happens
    // With no instance left, Find no longer sees the resource and returns -1.
    EXPECT_EQ(M().Find("ParticleSystems/Puff.ps"), -1); // the last instance gave the resource back
}

TEST_F(ParticleGl, StoppingAnEffectLetsItsParticlesLiveOut)
{
    m_env.WriteData("ParticleSystems/Loop.ps",
                    "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" "
                    "*EMIT_RATE 50 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 0.5 } } } } } }");
    CEngineNode* holder = new CEngineNode(&E());
    // The effect is attached to this node, so its world position follows the node's y of 3.
    holder->SetPosition(V3(0, 3, 0));
    uint32_t id = M().StartEffect("ParticleSystems/Loop.ps", V3(0, 0, 0), holder);
    ASSERT_NE(id, 0u);
    // The emitter has no LIFE key, and after 3 s it must still be running.
    for (int i = 0; i < 30; ++i)
        M().Update(0.1f);
    ASSERT_NE(M().GetEffect(id), nullptr); // endless until stopped
    EXPECT_FLOAT_EQ(M().GetEffect(id)->GetWorldTransform().position.y, 3.0f);
    M().StopEffect(id);
    // Stopping ends emission, but particles emitted in the last 0.5 s are still alive one step
    // later. Another 1 s outlives them, and the effect is freed.
    M().Update(0.1f);
    EXPECT_GT(M().GetEffect(id)->GetParticleCount(), 0u);
    for (int i = 0; i < 10; ++i)
        M().Update(0.1f);
    EXPECT_EQ(M().GetEffect(id), nullptr);
    holder->Release();
}

TEST_F(ParticleGl, PausedManagerStopsEveryUpdate)
{
    m_env.WriteData("ParticleSystems/Steady.ps",
                    "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" "
                    "*EMIT_RATE 10 } } }");
    CParticleSysInst* system = M().CreateInstance("ParticleSystems/Steady.ps");
    ASSERT_NE(system, nullptr);
    // 0.5 s at 10 particles per second emits about 5 particles, and the paused update must keep
    // that count.
    M().Update(0.5f);
    uint32_t count = system->GetParticleCount();
    M().SetStopUpdates(true);
    M().Update(0.5f);
    EXPECT_EQ(system->GetParticleCount(), count);
    M().SetStopUpdates(false);
    M().Update(0.5f);
    EXPECT_GT(system->GetParticleCount(), count);
    system->Release();
    // Releasing the only instance brings the live count back to 0.
    EXPECT_EQ(M().GetLiveCount(), 0u);
}
} // namespace

namespace
{
TEST_F(ParticleGl, PoolsHandOutIdleInstancesOnly)
{
    m_env.WriteData("ParticleSystems/Blip.ps",
                    "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" "
                    "*EMIT_RATE 20 *LIFE 0.2 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *LIFE 0.2 } } } } } }");
    // No pool is made for a file that cannot be loaded.
    EXPECT_EQ(M().CreatePool("ParticleSystems/Nothing.ps", 2), nullptr);
    auto pool = M().CreatePool("ParticleSystems/Blip.ps", 2);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->GetSize(), 2u);
    M().Update(0.5f);
    // Pool instances emit nothing until taken, even through a 0.5 s update.
    EXPECT_EQ(pool->Get(0)->GetParticleCount(), 0u); // stopped until taken
    CParticleSysInst* a = pool->Take();
    CParticleSysInst* b = pool->Take();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    M().Update(0.1f);
    EXPECT_GT(a->GetParticleCount(), 0u);
    // Both instances are still emitting, so the pool of two has none idle.
    EXPECT_EQ(pool->Take(), nullptr); // both busy
    // Another 0.6 s passes the emitter's LIFE of 0.2 s and its particles' 0.2 s, so the instances
    // finish and become idle again.
    for (int i = 0; i < 6; ++i)
        M().Update(0.1f);
    EXPECT_NE(pool->Take(), nullptr); // finished ones come back
    // Destroying the pool gives back its instances, leaving none live.
    pool.reset();
    EXPECT_EQ(M().GetLiveCount(), 0u);
}
} // namespace
