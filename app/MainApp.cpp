#include "app/MainApp.h"

#include "app/GameModeFactory.h"
#include "app/GameModeSlot.h"
#include "app/input/InputManager.h"
#include "app/platform/Steam.h"
#include "audio/AudioManager.h"
#include "audio/SoundFX.h"
#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/platform/Service.h"
#include "core/resource/PreloadManager.h"
#include "core/save/SaveManager.h"
#include "engine/anim/AnimGraph.h"
#include "engine/EngineManagers.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/draw2d/MemoryStatistics.h"
#include "engine/models/ModelManager.h"
#include "engine/postprocess/PostProcessManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/textures/TextureManager.h"
#include "particles/ParticleSystemManager.h"
#include "sequences/SequenceManager.h"
#include "ui/GUIManager.h"

#include <algorithm>
#include <memory>

// The subsystems below are created here as they land. Until then each step
// keeps its place, marked with the owner's name in capitals, and succeeds
// without doing anything.

CMainApp& GetMainApp()
{
    static CMainApp app;
    return app;
}

CSaveManager* GetSaveManager()
{
    return TService<CSaveManager>::Get();
}

CPreloadManager* GetPreloadManager()
{
    return TService<CPreloadManager>::Get();
}

bool CMainApp::OnInput(const SInputEvent& /*event*/)
{
    return false;
}

bool CMainApp::Init(const SSystemSettings& settings)
{
    m_settings = settings;
    m_ok = true;
    m_failedStep = "";
    m_engineFailedStep.clear();
    m_engineFailedFile.clear();
    auto step = [this](const char* name, bool result)
    {
        if (m_ok && !result)
        {
            m_ok = false;
            m_failedStep = name;
        }
        return m_ok;
    };

    {
        // The window has been opened at this size; the engine draws into it.
        Engine::SEngineConfig config;
        config.width = settings.width;
        config.height = settings.height;
        config.anamorphic = settings.anamorphic;
        config.quality = settings.quality;
        config.compressLightmaps = settings.compressLightmaps;
        // The engine creates the particle system manager in its place among its own.
        Engine::SetParticleManagerFactory(&Engine::CParticleSystemManager::CreateForEngine);
        // Every world the game modes open gets the level's sequences.
        SetWorldSequencesMaker(&CSequenceManager::Make);
        Engine::CEngine* engine = Engine::CreateEngine();
        if (!step("engine", engine && engine->Init(config)) && engine)
        {
            m_engineFailedStep = engine->GetInitFailure().step;
            m_engineFailedFile = engine->GetInitFailure().file;
        }
    }
    // A machine without a sound device still plays, silently: the manager
    // stays null and everything that makes sound checks for it.
    if (m_ok)
        Audio::CAudioManager::Create(settings.audio.masterVolume, settings.audio.musicVolume,
                                     settings.audio.soundVolume);
    if (m_ok && step("input manager", CInputManager::Create() != nullptr))
        CInputManager::Get()->SetNotifyConnectionEvents(settings.notifyConnectionEvents);
    if (m_ok) step("GUI manager", CGUIManager::Create(static_cast<int32_t>(settings.language)) != nullptr);
    if (m_ok)
    {
        // The folders usually exist already; failing to make them is not fatal.
        if (CFileSystem* fileSystem = CFileSystem::Get()) fileSystem->CreateUserDirs();
    }
    // DEBUG CONSOLE: creation and initialisation (a developer tool).
    if (m_ok)
    {
        CSaveManager* saves = TService<CSaveManager>::Create([] { return std::make_unique<CSaveManager>(); });
        // A run started in a level file leaves the saved games as they are,
        // from the first read on.
        saves->SetLeftUntouched(!settings.startLevel.empty());
        step("save manager", saves->Init());
    }
    if (m_ok)
    {
        // A null manager's entries are skipped (so are the sounds when there
        // is no sound device).
        Engine::CEngine* engine = Engine::CEngine::Get();
        Audio::CAudioManager* audio = Audio::CAudioManager::Get();
        CPreloadManager* preload = TService<CPreloadManager>::Create(
            [&]
            {
                return std::make_unique<CPreloadManager>(
                    engine->GetModelManager(), engine->GetAnimGraphManager(), engine->GetTextureManager(),
                    Engine::CParticleSystemManager::GetCurrent(), audio ? audio->GetSoundFXManager() : nullptr);
            });
        step("preload manager", preload->Init());
    }
    if (m_ok)
    {
        SetDefaultGameMode(settings.defaultGameMode);
        SetNextGameMode(GetRestartIntoMenu() ? GAMEMODE_MENU : settings.defaultGameMode);
        // ENTITY FACTORY: creation and initialisation (always succeeds).
    }
    m_startLevel = settings.startLevel;
    if (m_ok) CInputManager::Get()->AddReceiver(this);
    return m_ok;
}

void CMainApp::SwitchGameMode()
{
    int32_t pending = GetPendingGameMode();
    if (pending == GAMEMODE_NONE) return;
    std::unique_ptr<IGameMode> mode = CreateGameMode(pending);
    if (!mode) return; // stays pending: tried again next tick
    SetCurrentGameMode(nullptr);
    mode->Init();
    SetCurrentGameMode(std::move(mode));
    SetNextGameMode(GAMEMODE_NONE);
}

int CMainApp::Tick(float dt)
{
    if (CMemoryManager* memory = CMemoryManager::Get()) memory->ResetFrameCounters();
    // A long stall (loading, a debugger) is simulated as one short frame,
    // never caught up.
    dt = std::min(dt, kMaxFrameTime);

    if (m_ok)
    {
        SwitchGameMode();
        if (IGameMode* mode = GetGameMode())
        {
            Engine::CEngine* engine = Engine::CEngine::Get();
            engine->Update(dt);
            engine->BeginFrame();
            engine->PushViewport();
            if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->Update(dt);
            CInputManager* input = CInputManager::Get();
            input->SetScreenSize(static_cast<int32_t>(engine->GetScreenWidth()),
                                 static_cast<int32_t>(engine->GetScreenHeight()));
            input->Update(dt);
            mode->Update(dt);
            Engine::CParticleSystemManager* particles = Engine::CParticleSystemManager::GetCurrent();
            if (particles) particles->Update(dt);
            if (ISteam* steam = ISteam::Get()) steam->RunFrame();
            if (CGUIManager* gui = CGUIManager::Get()) gui->Update(dt);
            mode->Render(dt);
            if (particles) particles->Submit();
            if (CGUIManager* gui = CGUIManager::Get()) gui->Render(dt);
            // Developer displays (each draws only when switched on).
            engine->DrawStats();
            if (CMemoryManager* memory = CMemoryManager::Get(); memory && memory->GetShowStatistics())
                Engine::DrawMemoryStatistics(engine->GetDbgDraw(), *memory);
            // The engine's passes.
            Engine::CRenderQueue* queue = engine->GetRenderQueue();
            queue->Prepare();
            engine->GetDbgLineRenderer()->Flush();
            Engine::CPostProcessManager* post = engine->GetPostProcessManager();
            queue->DrawBeforeDOF();
            if (post) post->DrawDepthOfField();
            queue->DrawAfterDOF();
            if (post) post->DrawBloom();
            engine->Get2DRenderer()->Flush();
            engine->PopViewport();
            engine->EndFrame();
        }
    }

    int status = APP_RUNNING;
    IGameMode* mode = GetGameMode();
    if (mode && mode->WantsQuit()) status = APP_QUIT;
    if (mode && mode->WantsRestart()) return APP_RESTART;
    return status;
}

void CMainApp::Shutdown()
{
    if (CInputManager* input = CInputManager::Get()) input->RemoveReceiver(this);
    SetCurrentGameMode(nullptr);
    // ENTITY FACTORY: delete.
    CGUIManager::Destroy();
    if (CPreloadManager* preload = GetPreloadManager()) preload->Shutdown();
    TService<CPreloadManager>::Destroy();
    TService<CSaveManager>::Destroy();
    CInputManager::Destroy();
    // DEBUG CONSOLE: delete.
    Audio::CAudioManager::Destroy();
    Engine::CEngine::Destroy();
    m_ok = false;
}

bool SaveSettings()
{
    const SWindowGlobals& window = GetWindowGlobals();
    const SSystemSettings& settings = GetMainApp().GetSettings();
    SSettingsValues values;
    values.width = window.modeWidth;
    values.height = window.modeHeight;
    values.fullscreen = window.fullscreen;
    values.vsync = window.vsync;
    values.fsaa = window.fsaa;
    values.quality = settings.quality;
    if (Engine::CEngine* engine = Engine::CEngine::Get())
        if (engine->GetQuality() >= 0 && engine->GetQuality() <= 2) values.quality = static_cast<uint32_t>(engine->GetQuality());
    values.music = settings.audio.musicVolume;
    values.sound = settings.audio.soundVolume;
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get())
    {
        values.music = audio->GetMusicVolume();
        values.sound = audio->GetSoundVolume();
    }
    values.language = settings.language;
    return WriteSettings(values);
}
