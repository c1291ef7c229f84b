/*
 * Starts and stops the stack a preview renders with, in a fixed order: data root lookup, offscreen
 * GL context, memory pools, file system, then the engine with the particle manager factory
 * installed. Start records in SState which of the managers came up. Stop, run by Start itself, by
 * the destructor or by a caller, tears down only those, engine first, and the context goes with
 * SState when it is deleted. SaveFrame reads back the frame being drawn and writes it as a PNG of
 * the engine's screen size.
 */
#include "tools/preview/Preview.h"

#include "app/platform/PngWriter.h"
#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/platform/Paths.h"
#include "engine/EngineManagers.h"
#include "engine/device/OffscreenContext.h"
#include "particles/ParticleSystemManager.h"

#include <cstdio>

struct CPreviewSession::SState
{
    Engine::COffscreenContext context;
    // What Start brought up, read by Stop so that it destroys only those.
    bool memory = false, files = false;
};

bool CPreviewSession::Start(const std::string& dataRoot, uint32_t width, uint32_t height)
{
    // A second Start first tears down the first session. On any failure below, the parts already
    // up stay until Stop or the destructor.
    Stop();
    m_state = new SState();
    SDataRootSearch search = FindDataRoot(dataRoot);
    if (search.root.empty())
    {
        std::fputs(DescribeMissingDataRoot(search, "halcyra-preview").c_str(), stderr);
        return false;
    }
    std::string error;
    if (!m_state->context.Create(width, height, &error))
    {
        PreviewError("no GL context: " + error + " (run it under a display or xvfb-run)");
        return false;
    }
    m_state->memory = CMemoryManager::Create() != nullptr;
    CFileSystem::SConfig config;
    config.dataRoot = search.root;
    // The file system is tried only when the memory manager came up. Either failure leaves files
    // false, and memory shows which of the two happened.
    m_state->files = m_state->memory && CFileSystem::Create(config);
    if (!m_state->files)
    {
        PreviewError("cannot start the file system");
        return false;
    }
    // Installed before the engine is created and initialised. Stop clears it again.
    Engine::SetParticleManagerFactory(&Engine::CParticleSystemManager::CreateForEngine);
    m_engine = Engine::CreateEngine();
    Engine::SEngineConfig engineConfig;
    engineConfig.width = width;
    engineConfig.height = height;
    if (!m_engine || !m_engine->Init(engineConfig))
    {
        PreviewError("the engine does not start on " + search.root);
        return false;
    }
    return true;
}

void CPreviewSession::Stop()
{
    // The engine goes before the file system and memory pools it was started on.
    if (m_engine) Engine::CEngine::Destroy();
    m_engine = nullptr;
    Engine::SetParticleManagerFactory(nullptr);
    if (!m_state) return;
    if (m_state->files) CFileSystem::Destroy();
    if (m_state->memory) CMemoryManager::Destroy();
    delete m_state;
    m_state = nullptr;
}

bool CPreviewSession::SaveFrame(const std::string& path)
{
    std::vector<uint8_t> pixels;
    // Short-circuits: with no engine, or a failed read-back, no file is written.
    return m_engine && m_engine->ReadBackBuffer(pixels) &&
           WritePng(path, m_engine->GetScreenWidth(), m_engine->GetScreenHeight(), pixels);
}
