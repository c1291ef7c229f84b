#pragma once
// IMenuHost: what the main menu needs from the layers above the GUI. The
// settings, key bindings and video modes belong to the shell, the intro film
// to the sequences; the shell installs a host that forwards to them, so the
// menu never includes either. The menu scene goes through the same host until
// the world can load it.
//
// Every operation has a harmless default: without a host (or with the base
// class) the menu runs with no video modes, no saves, no film and an empty
// scene, which is what the unit tests and a shell without a window get.
// Main thread only.

#include <cstdint>
#include <string>

class CSaveManager;

// The display settings the options screen edits and applies together.
struct SMenuDisplay
{
    int32_t modeIndex = 0;
    bool fullscreen = true;
    bool vsync = true;
    uint32_t fsaa = 0;
    uint32_t language = 1;
    bool operator==(const SMenuDisplay&) const = default;
};

class IMenuHost
{
  public:
    virtual ~IMenuHost() = default;

    // Video modes of the display, by index.
    virtual int32_t GetVideoModeCount() const { return 0; }
    virtual bool GetVideoMode(int32_t /*index*/, int32_t* /*width*/, int32_t* /*height*/) const { return false; }
    // The settings in force and the ones the next restart of the shell uses.
    virtual SMenuDisplay GetDisplay() const { return m_display; }
    virtual void SetDisplay(const SMenuDisplay& display) { m_display = display; }
    virtual float GetMusicVolume() const { return m_music; }
    virtual void SetMusicVolume(float volume) { m_music = volume; }
    virtual float GetSoundVolume() const { return m_sound; }
    virtual void SetSoundVolume(float volume) { m_sound = volume; }
    // The engine's render quality 0 .. 2, applied at once.
    virtual int32_t GetQuality() const { return m_quality; }
    virtual void SetQuality(int32_t quality) { m_quality = quality; }
    // Writes the player's settings file; false when nothing was written.
    virtual bool WriteSettings() { return false; }

    // The ten key bindings (jump, jump 2, left, ... run 2): code and kind
    // (0 mouse button, 1 key). Code 0 is unbound.
    virtual void GetBinding(int32_t /*action*/, uint32_t* code, uint32_t* kind) const
    {
        if (code) *code = 0;
        if (kind) *kind = 1;
    }
    virtual void SetBinding(int32_t /*action*/, uint32_t /*code*/, uint32_t /*kind*/) {}
    virtual void ResetBindings() {}

    virtual CSaveManager* GetSaves() { return nullptr; }
    // START_LEVEL: a level file the game starts in as the test level ("" for
    // none). The in-game mode reads it through the same host.
    virtual std::string GetStartLevel() const { return ""; }
    // The saved games' status (0 fine; 1 and 4 mean damaged files).
    virtual int32_t GetSaveStatus();
    // Keeps the resources of a preload list loaded while the menu runs.
    virtual void Preload(const char* /*list*/) {}
    virtual void ReleasePreload() {}

    // The intro film, drawn above the GUI. StartFilm is false when the film
    // cannot be played (the menu then goes on to the game); UpdateFilm is
    // true once the film has ended or there is none.
    virtual bool StartFilm(const char* /*path*/) { return false; }
    virtual bool UpdateFilm(float /*dt*/) { return true; }
    virtual void RenderFilm(float /*dt*/) {}
    virtual void StopFilm() {}

    // The menu music.
    virtual void StartMusic(const char* /*path*/) {}
    virtual void FadeOutMusic(float /*seconds*/, bool /*pause*/) {}
    virtual void ResumeMusic(float /*seconds*/) {}
    virtual void StopMusic() {}

    // The 3D scene behind the menu: begin loading a level with the heroine
    // on a named entity, one step per call (true when done), then per-frame
    // update and draw with the camera position, and the heroine's animation.
    virtual bool BeginScene(const char* /*level*/, const char* /*entity*/) { return false; }
    virtual bool SceneStep() { return true; }
    virtual void UpdateScene(float /*dt*/, const float* /*camera*/) {}
    virtual void RenderScene(float /*dt*/) {}
    virtual void SetHeroineAnimation(const char* /*animation*/) {}
    virtual void EndScene() {}

    static IMenuHost* Get();
    // The host is not owned; null removes it.
    static void Install(IMenuHost* host);

  private:
    SMenuDisplay m_display;
    float m_music = 0.8f;
    float m_sound = 1.0f;
    int32_t m_quality = 2;
};
