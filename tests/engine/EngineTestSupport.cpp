/*
 * Brings up and tears down the engine test environment. Start creates the offscreen context, fills
 * a temporary data root, creates the process file system over it and, if options ask, creates and
 * initialises the engine. Stop undoes whatever was started, engine first. CEngineFixture calls
 * Start from SetUp and Stop from TearDown, and the destructor calls Stop once more. Free helpers
 * build .tex files, read back pixels and capture cached device state so two captures can be
 * compared.
 */
#include "tests/engine/EngineTestSupport.h"

#include "core/filesystem/FileSystem.h"
#include "engine/EngineManagers.h"
#include "tools/assetlib/TexWriter.h"



CEngineTestEnv::CEngineTestEnv() = default;

CEngineTestEnv::~CEngineTestEnv()
{
    // Covers an environment left started, or half-started by a failed Start, so the engine and
    // file system are still released.
    Stop();
}

void CEngineTestEnv::WriteData(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    WriteTestFile(DataPath(relative), bytes);
}

void CEngineTestEnv::WriteData(const std::string& relative, const std::string& bytes) const
{
    WriteTestFile(DataPath(relative), bytes);
}

bool CEngineTestEnv::Start(const SEngineTestOptions& options, std::string* error)
{
    // The context comes first; if it fails, nothing else has been started.
    if (!m_context.Create(options.width, options.height, error)) return false;
    InstallEngineTestData(m_root.Path());
    CFileSystem::SConfig config;
    config.dataRoot = m_root.Path();
    if (!CFileSystem::Create(config))
    {
        if (error) *error = "cannot start the file system";
        return false;
    }
    // Recorded so Stop destroys the file system only when this environment created it, and only
    // once.
    m_fileSystem = true;
    // A failure here leaves the context and file system up; a later Stop removes them.
    if (options.initEngine && !StartEngine(options))
    {
        if (error) *error = "the engine does not initialise";
        return false;
    }
    return true;
}

bool CEngineTestEnv::StartEngine(const SEngineTestOptions& options)
{
    // An engine from an earlier start is destroyed first, so calling this again always yields a
    // fresh engine.
    StopEngine();
    m_engine = Engine::CreateEngine();
    Engine::SEngineConfig config;
    config.width = options.width;
    config.height = options.height;
    config.quality = options.quality;
    config.capabilityMask = options.capabilityMask;
    // The pointer is kept even when Init fails, so StopEngine still destroys it.
    return m_engine && m_engine->Init(config);
}

void CEngineTestEnv::StopEngine()
{
    // Destroy is static and is called only while this environment holds an engine.
    if (m_engine) Engine::CEngine::Destroy();
    m_engine = nullptr;
}

void CEngineTestEnv::Stop()
{
    StopEngine();
    if (m_fileSystem) CFileSystem::Destroy();
    m_fileSystem = false;
    m_context.Destroy();
}

void CEngineFixture::SetUp()
{
    std::string error;
    ASSERT_TRUE(m_env.Start(Options(), &error)) << error;
}

void CEngineFixture::TearDown()
{
    m_env.Stop();
}

std::vector<uint8_t> MakeTexFile(uint32_t width, uint32_t height, uint32_t format,
                                 const std::vector<uint8_t>& pixels, uint32_t flags, uint32_t wrap,
                                 uint32_t minFilter, uint32_t magFilter)
{
    STexLayout layout;
    layout.format = format;
    layout.width = width;
    layout.height = height;
    layout.flags = flags;
    layout.wrap = wrap;
    layout.minFilter = minFilter;
    layout.magFilter = magFilter;
    return BuildTex(layout, pixels.data(), pixels.size());
}

std::vector<uint8_t> MakeSolidTex(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels;
    // Four bytes per pixel in r, g, b, a order, row after row, so a 2x2 texture gets 16 bytes.
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return MakeTexFile(width, height, 6, pixels);
}

SPixel ReadPixel(Engine::CEngine& engine, int x, int y)
{
    std::vector<uint8_t> frame;
    // The whole frame is read for each pixel asked for; a failed readback yields an all-zero
    // pixel, not an error.
    if (!engine.ReadBackBuffer(frame)) return {0, 0, 0, 0};
    // There are four bytes per pixel, counted from the start of row y. At (3, 2) on a 64-wide
    // screen the offset is (2*64+3)*4 = 524.
    size_t at = (size_t(y) * engine.GetScreenWidth() + size_t(x)) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
}

SDeviceSnapshot Snapshot(const Engine::CEngine& e)
{
    SDeviceSnapshot s;
    // Every slot is copied, not just the first stageCount or texGenCount, so stale entries beyond
    // the active count also count as differences.
    for (uint32_t i = 0; i < Engine::CEngine::kStageCount; ++i)
        s.stages[i] = e.GetTextureStage(i);
    for (uint32_t i = 0; i < Engine::CEngine::kTextureUnits; ++i)
        s.texGens[i] = e.GetTexGen(i);
    s.stageCount = e.GetStageCount();
    s.texGenCount = e.GetTexGenCount();
    s.viewDependent = e.GetViewDependentTexGenCount();
    s.blendSource = e.GetBlendSource();
    s.blendDestination = e.GetBlendDestination();
    s.depthFunction = e.GetDepthFunction();
    s.cull = e.GetCull();
    s.depthTest = e.GetDepthTest();
    s.depthWrite = e.GetDepthWrite();
    s.alphaTest = e.GetAlphaTest();
    s.specular = e.GetSpecular();
    s.lighting = e.GetLighting();
    s.fog = e.GetFogEnabled();
    s.alphaReference = e.GetAlphaReference();
    s.program = e.GetShaderProgram();
    return s;
}

std::string DescribeDifference(const SDeviceSnapshot& a, const SDeviceSnapshot& b)
{
    // Fields are checked in a fixed order and only the first difference is named. If stage 1 and
    // blend both differ, the result is "stage op 1".
    for (uint32_t i = 0; i < Engine::CEngine::kStageCount; ++i)
        if (!Engine::StageOpsEqual(a.stages[i], b.stages[i])) return "stage op " + std::to_string(i);
    for (uint32_t i = 0; i < Engine::CEngine::kTextureUnits; ++i)
        if (!Engine::TexGensEqual(a.texGens[i], b.texGens[i])) return "generator " + std::to_string(i);
    if (a.stageCount != b.stageCount) return "stage count";
    if (a.texGenCount != b.texGenCount) return "generator count";
    if (a.viewDependent != b.viewDependent) return "view-dependent generator count";
    if (a.blendSource != b.blendSource || a.blendDestination != b.blendDestination) return "blend";
    if (a.depthTest != b.depthTest || a.depthWrite != b.depthWrite || a.depthFunction != b.depthFunction)
        return "depth";
    if (a.cull != b.cull) return "cull";
    if (a.alphaTest != b.alphaTest || a.alphaReference != b.alphaReference) return "alpha test";
    if (a.specular != b.specular) return "specular";
    if (a.lighting != b.lighting || a.fog != b.fog) return "lighting or fog";
    if (a.program != b.program) return "program";
    return "";
}
