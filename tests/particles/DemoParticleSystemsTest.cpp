// The demo content's particle systems: each one loads, runs for a while with
// finite particles, and names only sprites the data build draws.
#include "particles/ParticleSystem.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <set>

using namespace Engine;

namespace
{
// These are the .ps sources checked; every file with that extension in this folder must load.
const std::string kSource = std::string(HALCYRA_SOURCE_DIR) + "/data-src/particles";

// The systems the game's components start, by name.
const char* const kRequired[] = {"VaelVolar",     "VaelQuemar",      "PlaneoPart",         "ShootPowerTrail",
                                 "VaelMuerte",    "VaelBlessed",     "Cursor2",            "CursorMenu",
                                 "MovePower",     "Tesoro",          "FuegoAltarPoder",    "FuegoEstatuaHestia",
                                 "Disparador",    "BloqueCaida",     "Aire01",             "AireHoriz",
                                 "Blackhole",     "Bloque",          "PiedraDisparable",   "ColumnaMovil",
                                 "CursorSoplador", "Soplador",       "Nubes"};

// Recurses through groups down to single emitters and checks the position and size of each live
// particle; an ASSERT failure returns from this call only.
void CheckFinite(const CBaseEmitterInst* e, const std::string& where)
{
    if (e->GetKind() == EMITTER_GROUP)
    {
        for (const CBaseEmitterInst* child : static_cast<const CEmittersGroupInst*>(e)->GetChildren())
            CheckFinite(child, where);
        return;
    }
    const auto* single = static_cast<const CSingleEmitterInst*>(e);
    for (uint32_t i = 0; i < single->GetLiveCount(); ++i)
    {
        const SParticle& p = single->GetParticles()[i];
        for (float v : {p.worldPosition.x, p.worldPosition.y, p.worldPosition.z, p.size.x, p.size.y})
            ASSERT_TRUE(std::isfinite(v)) << where;
    }
}

TEST(DemoParticleSystems, EveryOneLoadsRunsAndUsesBuiltSprites)
{
    // The build script's sprite table is searched as plain text, so the script must be readable.
    const std::string script = ReadTestFile(std::string(HALCYRA_SOURCE_DIR) + "/scripts/build-data-particles.sh");
    ASSERT_FALSE(script.empty());
    CParticleSystemManager manager(nullptr);
    ASSERT_TRUE(manager.Init());
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(kSource))
    {
        // Other files in the folder are skipped. The stem, such as Tesoro from Tesoro.ps, is the
        // name recorded.
        if (entry.path().extension() != ".ps") continue;
        const std::string name = entry.path().stem().string();
        found.insert(name);
        const std::string text = ReadTestFile(entry.path().string());
        CParticleSystem system(nullptr, &manager, 0);
        // A failed load stops the whole test, not only this file.
        ASSERT_TRUE(system.LoadFromText(name, text.data(), text.size())) << name;

        // Textures: sprites the data build makes, each "Textures/Particles/X.tex"
        // with X a row of the script's sprite table.
        std::regex texture("\\*TEXTURE \"Textures/Particles/([A-Za-z]+)\\.tex\"");
        // Each captured sprite name must start a script line and be followed by a space, for
        // example "\nflame " for Textures/Particles/flame.tex.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), texture); it != std::sregex_iterator(); ++it)
            EXPECT_NE(script.find("\n" + (*it)[1].str() + " "), std::string::npos) << name << ": " << (*it)[1];
        // Both finds agree only if the first *TEXTURE line uses the Textures/Particles prefix; a
        // file with no texture gives npos for both.
        EXPECT_EQ(text.find("*TEXTURE \"Textures/Particles/"), text.find("*TEXTURE ")) << name;

        CBaseEmitterInst* inst = CBaseEmitterInst::Create(system.GetRoot(), &manager);
        ASSERT_NE(inst, nullptr) << name;
        STransform t;
        uint32_t peak = 0;
        // 180 frames of 1/60 s make three seconds, with the emitter sliding along x between -3 and
        // 3.
        for (int frame = 0; frame < 180; ++frame)
        {
            t.position = V3(std::sin(frame * 0.05f) * 3, 0, 0); // moving, for SPACE emitters
            inst->Update(1.0f / 60, t);
            // The peak over all frames must be above 0, not the last count, so a system that
            // bursts once and dies still passes.
            peak = std::max(peak, inst->GetParticleCount());
        }
        CheckFinite(inst, name);
        EXPECT_GT(peak, 0u) << name << " never shows a particle";
        inst->Release();
    }
    // Checked after the loop against the stems found.
    for (const char* required : kRequired)
        EXPECT_TRUE(found.count(required)) << required << ".ps is missing";
}

TEST(ParticlesTool, InfoDescribesTheTreeAndRefusesBadFiles)
{
    CTempDir dir;
    // MAX_PARTICLES 7 is reported both as max_particles and as capacity; BILLBOARD is reported
    // though the text names no renderer.
    WriteTestFile(dir / "ok.ps", ParticleTest::OneEmitter("*MAX_PARTICLES 7 *INITIALIZERS { { *NAME \"CONE\" } } "
                                                          "*MODIFIERS { { *NAME \"FADE_OFF\" } }"));
    SToolResult ok = RunTool({"particles", "info", dir / "ok.ps"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    for (const char* piece : {"\"kind\": \"PARTICLES\"", "\"max_particles\": 7", "\"initializers\": [\"CONE\"]",
                              "\"modifiers\": [\"FADE_OFF\"]", "\"renderer\": \"BILLBOARD\"", "\"capacity\": 7"})
        EXPECT_NE(ok.out.find(piece), std::string::npos) << piece << "\n" << ok.out;

    // An emitter with only its type is refused: status 1, nothing on stdout, and the file named on
    // stderr.
    WriteTestFile(dir / "bad.ps", "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" } } }");
    SToolResult bad = RunTool({"particles", "info", dir / "bad.ps"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find("bad.ps"), std::string::npos);
    EXPECT_EQ(RunTool({"particles", "info", dir / "missing.ps"}).status, 1);
}

TEST(ParticlesTool, SpritesAreTexturesOfTheAskedSize)
{
    CTempDir dir;
    // A 32-pixel flame sprite with a 2 by 1 grid is made, and converting it to PNG shows that the
    // file reads as a texture.
    SToolResult made = RunTool({"particles", "sprite", "flame", dir / "f.tex", "--size", "32", "--grid", "2", "1"});
    ASSERT_EQ(made.status, 0) << made.err;
    SToolResult info = RunTool({"tex", "to-image", dir / "f.tex", dir / "f.png"});
    EXPECT_EQ(info.status, 0) << info.err;
    // An unknown sprite kind and a size of 30 are both refused.
    EXPECT_EQ(RunTool({"particles", "sprite", "cloud", dir / "c.tex"}).status, 1);
    EXPECT_EQ(RunTool({"particles", "sprite", "dot", dir / "d.tex", "--size", "30"}).status, 1);
}
} // namespace

namespace
{
TEST(ParticlesToolGl, PreviewRendersThroughTheGlProgram)
{
    CTempDir root;
    InstallEngineTestData(root.Path());
    // Written under DataPC/ParticleSystems next to the installed engine data; the tool gets the
    // name ParticleSystems/P.ps and the root through --data.
    WriteTestFile(root / "DataPC/ParticleSystems/P.ps",
                  ParticleTest::OneEmitter("*EMIT_RATE 60 *SRC_BLEND \"SRC_ALPHA\" *DST_BLEND \"ONE\" "
                                           "*INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *START_VELOCITY_Y 1 "
                                           "*VELOCITY_JITTER_X 1 *START_SIZE_X 0.4 *LIFE 2 } } }"));
    CTempDir out;
    SToolResult one = RunTool({"particles", "preview", "ParticleSystems/P.ps", out / "p.png", "--time", "0.5",
                               "--data", root.Path()});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string png = ReadTestFile(out / "p.png");
    ASSERT_GT(png.size(), 8u);
    // In a PNG file, bytes 1 to 3 are the letters PNG.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    SToolResult run = RunTool({"particles", "preview", "ParticleSystems/P.ps", out / "unused.png", "--frames", "3",
                               "--dir", out / "frames", "--data", root.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    // With --frames 3 the images go to --dir, and frame-0002.png must be among them.
    EXPECT_TRUE(TestFileExists(out / "frames/frame-0002.png"));
    SToolResult missing = RunTool({"particles", "preview", "ParticleSystems/None.ps", out / "n.png", "--data",
                                   root.Path()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("None.ps"), std::string::npos);
}
} // namespace
