#pragma once
// CMainApp: the application object. Init builds what one pass of the shell
// needs (engine, audio, input, GUI, per-user folders, console, saves,
// preloads, entity factory) and requests the first game mode; Tick runs one
// frame; Shutdown takes everything down again in reverse order.
//
// Contract:
// - One instance for the whole process (GetMainApp); Init and Shutdown run once
//   per pass of the restart loop. Shutdown tolerates whatever Init left
//   half-built and may be called without Init.
// - A failed Init leaves the application not ok: Tick then only reports a
//   status and the restart loop ends.
// - The application registers itself as an input receiver but consumes
//   nothing.
// Main thread only.

#include "app/input/InputReceiver.h"
#include "app/settings/SystemSettings.h"

#include <cstdint>
#include <string>

class CPreloadManager;
class CSaveManager;

enum EAppStatus : int
{
    APP_QUIT = 0,
    APP_RESTART = 1,
    APP_RUNNING = 6
};

class CMainApp : public IInputReceiver
{
  public:
    static constexpr float kMaxFrameTime = 0.6f;

    CMainApp() = default;
    ~CMainApp() override = default;
    CMainApp(const CMainApp&) = delete;
    CMainApp& operator=(const CMainApp&) = delete;

    bool OnInput(const SInputEvent& event) override;

    bool Init(const SSystemSettings& settings);
    int Tick(float dt);
    void Shutdown();

    bool IsOk() const { return m_ok; }
    // The Init step that failed ("" when none did).
    const char* GetFailedStep() const { return m_failedStep; }
    // When it was the engine: the engine's own step that failed and the file
    // it could not load (each "" when the engine did not say).
    const std::string& GetEngineFailedStep() const { return m_engineFailedStep; }
    const std::string& GetEngineFailedFile() const { return m_engineFailedFile; }
    // START_LEVEL, for the main menu's level table.
    const std::string& GetStartLevel() const { return m_startLevel; }
    // The settings of this pass, with the obtained window size and the
    // language in use.
    const SSystemSettings& GetSettings() const { return m_settings; }
    // The options screen's changes, written with the next SaveSettings.
    void SetLanguage(uint32_t language) { m_settings.language = language; }
    void SetVolumes(float music, float sound)
    {
        m_settings.audio.musicVolume = music;
        m_settings.audio.soundVolume = sound;
    }

  private:
    void SwitchGameMode();

    bool m_ok = false;
    const char* m_failedStep = "";
    std::string m_engineFailedStep;
    std::string m_engineFailedFile;
    std::string m_startLevel;
    SSystemSettings m_settings;
};

CMainApp& GetMainApp();

// The save and preload managers of the current pass (null outside Init ..
// Shutdown).
CSaveManager* GetSaveManager();
CPreloadManager* GetPreloadManager();

// Writes System.cfg from the running program: the video mode chosen at window
// creation, the display flags, the quality level, the volumes, the language
// in use and the bindings that differ from their defaults.
bool SaveSettings();
