#pragma once
// The shell's side of the main menu: the settings and bindings of the pass,
// the window's video modes, the saved games, the menu music and the intro
// film (the film belongs to the sequences, above the GUI) and the 3D scene
// behind the menu. Installed by the shell for the length of one pass.

#include "ui/MenuHost.h"

#include "app/platform/VideoMode.h"

#include <memory>
#include <vector>

class CCinematic;
class CMenuScene;
namespace Audio
{
class COGGPlayer;
}

class CAppMenuHost final : public IMenuHost
{
  public:
    CAppMenuHost();
    ~CAppMenuHost() override;

    void SetVideoModes(const std::vector<SVideoMode>& modes) { m_modes = modes; }

    int32_t GetVideoModeCount() const override { return static_cast<int32_t>(m_modes.size()); }
    bool GetVideoMode(int32_t index, int32_t* width, int32_t* height) const override;
    SMenuDisplay GetDisplay() const override;
    void SetDisplay(const SMenuDisplay& display) override;
    float GetMusicVolume() const override;
    void SetMusicVolume(float volume) override;
    float GetSoundVolume() const override;
    void SetSoundVolume(float volume) override;
    int32_t GetQuality() const override;
    void SetQuality(int32_t quality) override;
    bool WriteSettings() override;
    void GetBinding(int32_t action, uint32_t* code, uint32_t* kind) const override;
    void SetBinding(int32_t action, uint32_t code, uint32_t kind) override;
    void ResetBindings() override;
    CSaveManager* GetSaves() override;
    std::string GetStartLevel() const override;
    void Preload(const char* list) override;
    void ReleasePreload() override;
    bool StartFilm(const char* path) override;
    bool UpdateFilm(float dt) override;
    void RenderFilm(float dt) override;
    void StopFilm() override;
    void StartMusic(const char* path) override;
    void FadeOutMusic(float seconds, bool pause) override;
    void ResumeMusic(float seconds) override;
    void StopMusic() override;
    bool BeginScene(const char* level, const char* entity) override;
    bool SceneStep() override;
    void UpdateScene(float dt, const float* camera) override;
    void RenderScene(float dt) override;
    void SetHeroineAnimation(const char* animation) override;
    void EndScene() override;
    CMenuScene* GetScene() const { return m_scene.get(); }

  private:
    std::vector<SVideoMode> m_modes;
    std::unique_ptr<CCinematic> m_film;
    std::unique_ptr<CMenuScene> m_scene;
    Audio::COGGPlayer* m_music = nullptr;
    int m_preloadGroup = -1;
};
