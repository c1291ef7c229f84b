/*
 * Implements the main menu's host interface by forwarding to the live subsystems. Display settings
 * go to the window globals and the main app, volumes and quality go to the audio manager and
 * engine when they exist, and bindings and saves go to the free functions. The host also owns four
 * resources: the intro film, the 3D menu scene, the music player and one preload group. Each Start
 * or Begin call first ends whatever it replaces, and the destructor tears all four down.
 */
#include "app/AppMenuHost.h"

#include "app/MainApp.h"
#include "app/MenuScene.h"
#include "app/settings/KeyBindings.h"
#include "app/settings/SystemSettings.h"
#include "audio/AudioManager.h"
#include "audio/OGGPlayer.h"
#include "audio/SoundOGG.h"
#include "core/cinematic/CinematicFormat.h"
#include "core/resource/PreloadManager.h"
#include "engine/device/Engine.h"
#include "sequences/Cinematic.h"
#include "ui/GUIManager.h"

namespace
{
// Music keeps its voice against effects (a priority of 0 gets none).
constexpr uint32_t kMusicPriority = 31;
} // namespace

CAppMenuHost::CAppMenuHost() = default;

CAppMenuHost::~CAppMenuHost()
{
    // The preload group is released last, after the film, scene and music have gone.
    StopFilm();
    EndScene();
    StopMusic();
    ReleasePreload();
}

bool CAppMenuHost::GetVideoMode(int32_t index, int32_t* width, int32_t* height) const
{
    // An out-of-range index returns false and leaves both outputs untouched; either pointer may be
    // null.
    if (index < 0 || index >= GetVideoModeCount()) return false;
    if (width) *width = static_cast<int32_t>(m_modes[static_cast<size_t>(index)].width);
    if (height) *height = static_cast<int32_t>(m_modes[static_cast<size_t>(index)].height);
    return true;
}

SMenuDisplay CAppMenuHost::GetDisplay() const
{
    const SWindowGlobals& window = GetWindowGlobals();
    SMenuDisplay display;
    display.modeIndex = window.modeIndex;
    display.fullscreen = window.fullscreen;
    display.vsync = window.vsync;
    display.fsaa = window.fsaa;
    // Only the language comes from the app's settings; everything else comes from the window
    // globals.
    display.language = GetMainApp().GetSettings().language;
    return display;
}

void CAppMenuHost::SetDisplay(const SMenuDisplay& display)
{
    // What the settings file is written from; the restart that follows
    // opens the window with it.
    SWindowGlobals& window = GetWindowGlobals();
    int32_t width = 0, height = 0;
    // An invalid mode index keeps the current mode, but the flags and the language below are still
    // applied.
    if (GetVideoMode(display.modeIndex, &width, &height))
    {
        window.modeIndex = display.modeIndex;
        window.modeWidth = static_cast<uint32_t>(width);
        window.modeHeight = static_cast<uint32_t>(height);
    }
    window.fullscreen = display.fullscreen;
    window.vsync = display.vsync;
    window.fsaa = display.fsaa;
    GetMainApp().SetLanguage(display.language);
}

float CAppMenuHost::GetMusicVolume() const
{
    // With no audio manager (no sound device), the volume last stored in the settings is reported
    // instead.
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) return audio->GetMusicVolume();
    return GetMainApp().GetSettings().audio.musicVolume;
}

void CAppMenuHost::SetMusicVolume(float volume)
{
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->SetMusicVolume(volume);
    // Both volumes are stored in the settings so that SaveSettings can write them. The sound
    // volume is read back through GetSoundVolume, so it keeps its current value.
    GetMainApp().SetVolumes(volume, GetSoundVolume());
}

float CAppMenuHost::GetSoundVolume() const
{
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) return audio->GetSoundVolume();
    return GetMainApp().GetSettings().audio.soundVolume;
}

void CAppMenuHost::SetSoundVolume(float volume)
{
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->SetSoundVolume(volume);
    // The music volume is read back the same way, so setting one volume never resets the other.
    GetMainApp().SetVolumes(GetMusicVolume(), volume);
}

int32_t CAppMenuHost::GetQuality() const
{
    if (Engine::CEngine* engine = Engine::CEngine::Get()) return engine->GetQuality();
    return static_cast<int32_t>(GetMainApp().GetSettings().quality);
}

void CAppMenuHost::SetQuality(int32_t quality)
{
    // Without an engine the requested quality is dropped; SaveSettings then falls back to the
    // quality in the settings.
    if (Engine::CEngine* engine = Engine::CEngine::Get()) engine->SetQuality(quality);
}

bool CAppMenuHost::WriteSettings()
{
    // Calls the free SaveSettings, which reads the window globals, the engine quality and the
    // audio volumes at that moment.
    return SaveSettings();
}

void CAppMenuHost::GetBinding(int32_t action, uint32_t* code, uint32_t* kind) const
{
    if (code) *code = GetBindingCode(action);
    if (kind) *kind = GetBindingKind(action);
}

// The global qualifier in the body is needed, because inside the class an unqualified SetBinding
// would name this member and call itself.
void CAppMenuHost::SetBinding(int32_t action, uint32_t code, uint32_t kind)
{
    ::SetBinding(action, code, kind);
}

void CAppMenuHost::ResetBindings()
{
    ::ResetBindings();
}

CSaveManager* CAppMenuHost::GetSaves()
{
    return GetSaveManager();
}

std::string CAppMenuHost::GetStartLevel() const
{
    return GetMainApp().GetStartLevel();
}

void CAppMenuHost::Preload(const char* list)
{
    CPreloadManager* preload = GetPreloadManager();
    if (!preload) return;
    // The group is created on the first call; later calls add their lists to the same group until
    // ReleasePreload.
    if (m_preloadGroup < 0) m_preloadGroup = preload->CreateGroup();
    // A missing list preloads nothing; the menu loads what it uses anyway.
    preload->LoadListFile(list, m_preloadGroup);
}

void CAppMenuHost::ReleasePreload()
{
    if (m_preloadGroup >= 0)
        if (CPreloadManager* preload = GetPreloadManager()) preload->DestroyGroup(m_preloadGroup);
    // Resetting to -1 makes the next Preload create a fresh group.
    m_preloadGroup = -1;
}

bool CAppMenuHost::StartFilm(const char* path)
{
    // Any film already playing is released first, so only one film exists at a time.
    StopFilm();
    auto film = std::make_unique<CCinematic>();
    if (CGUIManager* gui = CGUIManager::Get()) film->SetLanguage(gui->GetLanguage());
    // The Japanese films have files of their own; one that is missing or
    // refused gives way to the common film, whose texts are in Japanese too.
    const std::string own = CinematicFormat::LocalisedPath(path, film->GetLanguage());
    // The localised path is tried first. If it fails and is the same as path, there is nothing
    // else to try. Otherwise the plain path gets a second attempt, and the film is kept only when
    // one load succeeds.
    if (!film->Load(own) && (own == path || !film->Load(path))) return false;
    m_film = std::move(film);
    return true;
}

bool CAppMenuHost::UpdateFilm(float dt)
{
    // With no film this reports "finished", so a caller waiting on the film moves on.
    if (!m_film) return true;
    m_film->Update(dt);
    return m_film->IsFinished();
}

void CAppMenuHost::RenderFilm(float /*dt*/)
{
    if (m_film) m_film->Draw();
}

void CAppMenuHost::StopFilm()
{
    // The film is released explicitly before the pointer is dropped.
    if (m_film) m_film->Release();
    m_film.reset();
}

void CAppMenuHost::StartMusic(const char* path)
{
    StopMusic();
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    // Without an audio or music manager, m_music stays null after StopMusic.
    if (audio && audio->GetMusicManager()) m_music = audio->GetMusicManager()->PlayMusic(path, kMusicPriority, true);
}

void CAppMenuHost::FadeOutMusic(float seconds, bool /*pause*/)
{
    // The pause flag is ignored; the fade applies to the audio manager's music as a whole.
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->FadeOutMusic(seconds);
}

void CAppMenuHost::ResumeMusic(float seconds)
{
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->FadeInMusic(seconds);
}

void CAppMenuHost::StopMusic()
{
    // A second call does nothing, because the player pointer is cleared after Release.
    if (!m_music) return;
    m_music->Stop();
    m_music->Release();
    m_music = nullptr;
}

bool CAppMenuHost::BeginScene(const char* level, const char* entity)
{
    EndScene();
    auto scene = std::make_unique<CMenuScene>();
    // After a failed Begin no scene remains, since EndScene already removed the previous one.
    if (!scene->Begin(level, entity)) return false;
    m_scene = std::move(scene);
    return true;
}

bool CAppMenuHost::SceneStep()
{
    // Returns true with no scene, so a caller waiting for the load doesn't wait forever.
    return !m_scene || m_scene->Step();
}

void CAppMenuHost::UpdateScene(float dt, const float* camera)
{
    if (m_scene) m_scene->Update(dt, camera);
}

void CAppMenuHost::RenderScene(float /*dt*/)
{
    if (m_scene) m_scene->Render();
}

void CAppMenuHost::SetHeroineAnimation(const char* animation)
{
    if (m_scene) m_scene->SetHeroineAnimation(animation);
}

void CAppMenuHost::EndScene()
{
    // Destroying the scene ends it through its destructor.
    m_scene.reset();
}
