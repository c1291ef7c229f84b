#pragma once
// Test environment of the engine: an offscreen GL context (the tests run
// under xvfb-run with Mesa), a temporary data root holding the files the
// engine cannot start without (the gradient texture, the shader sources of
// data-src/Shaders), the process's file system over it, and an initialised
// engine. Fixtures derive from CEngineFixture under a suite name ending in
// "Gl" so that the tests carry the gl label.

#include "engine/device/Engine.h"
#include "engine/device/OffscreenContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SEngineTestOptions
{
    uint32_t width = 64;
    uint32_t height = 64;
    uint32_t quality = 2;
    uint32_t capabilityMask = Engine::CAP_ALL;
    bool initEngine = true;
};

class CEngineTestEnv
{
  public:
    CEngineTestEnv();
    ~CEngineTestEnv();

    // Context, data root and file system; then the engine when asked.
    bool Start(const SEngineTestOptions& options, std::string* error);
    void Stop();
    // (Re)creates and initialises the engine.
    bool StartEngine(const SEngineTestOptions& options);
    void StopEngine();

    Engine::CEngine* GetEngine() const { return m_engine; }
    // Host path of a file under the data root's DataPC/ folder.
    std::string DataPath(const std::string& relative) const { return m_root / ("DataPC/" + relative); }
    void WriteData(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void WriteData(const std::string& relative, const std::string& bytes) const;
    Engine::COffscreenContext& GetContext() { return m_context; }

  private:
    CTempDir m_root;
    Engine::COffscreenContext m_context;
    Engine::CEngine* m_engine = nullptr;
    bool m_fileSystem = false;
};

class CEngineFixture : public ::testing::Test
{
  protected:
    virtual SEngineTestOptions Options() const { return SEngineTestOptions(); }
    void SetUp() override;
    void TearDown() override;

    Engine::CEngine& E() { return *m_env.GetEngine(); }
    CEngineTestEnv m_env;
};

// A small RGBA `.tex` file (rows bottom first).
std::vector<uint8_t> MakeTexFile(uint32_t width, uint32_t height, uint32_t format,
                                 const std::vector<uint8_t>& pixels, uint32_t flags = 0, uint32_t wrap = 1,
                                 uint32_t minFilter = 1, uint32_t magFilter = 1);
// A uniformly coloured RGBA `.tex` file.
std::vector<uint8_t> MakeSolidTex(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b,
                                  uint8_t a);

// The window's pixel at (x, y), y counted from the top, as RGBA.
struct SPixel
{
    uint8_t r, g, b, a;
};
SPixel ReadPixel(Engine::CEngine& engine, int x, int y);

// Every cached device value that material types and states touch, for
// "restore puts the device back exactly" checks.
struct SDeviceSnapshot
{
    Engine::STextureStageOp stages[Engine::CEngine::kStageCount];
    Engine::STexGen texGens[Engine::CEngine::kTextureUnits];
    uint32_t stageCount, texGenCount, viewDependent;
    uint32_t blendSource, blendDestination, depthFunction, cull;
    bool depthTest, depthWrite, alphaTest, specular, lighting, fog;
    uint8_t alphaReference;
    const Engine::IDeviceProgram* program;
};
SDeviceSnapshot Snapshot(const Engine::CEngine& engine);
// Empty when equal, else the first difference in words.
std::string DescribeDifference(const SDeviceSnapshot& a, const SDeviceSnapshot& b);
