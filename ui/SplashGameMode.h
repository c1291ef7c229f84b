#pragma once
// CSplashGameMode: one full-screen picture in the player's language, then the
// program ends. Step 0 shows the black overlay for a frame, step 1 fades the
// picture in over 1 s, step 2 holds it for 45 s, step 3 fades to black over
// 1 s and then asks to quit. A click during steps 0 to 2 jumps to step 3.
// The click comes from a full-screen button the mode lays over the screen.

#include "ui/GUIEvent.h"
#include "ui/GameMode.h"

#include "core/input/InputReceiver.h"

#include <cstdint>

class CMyButton;

class CSplashGameMode final : public IGameMode, public IInputReceiver, public IGUIEventReceiver
{
  public:
    static constexpr float kFadeTime = 1.0f;
    static constexpr float kHoldTime = 45.0f;

    CSplashGameMode() = default;
    ~CSplashGameMode() override { Release(); }

    bool Init() override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Release() override;
    int32_t GetType() const override { return GAMEMODE_SPLASH; }
    bool WantsQuit() const override { return m_quit; }
    bool OnInput(const SInputEvent& event) override;
    void OnGUIEvent(const SGUIEvent& event) override;

    // The picture of a text language.
    static const char* GetPicturePath(int32_t language);
    int GetStep() const { return m_step; }
    // Opacity of the black drawn over the picture.
    float GetBlackAlpha() const { return m_black; }

  private:
    int32_t m_picture = -1;
    int m_step = 0;
    float m_time = 0.0f;
    float m_black = 1.0f;
    bool m_quit = false;
    bool m_registered = false;
    CMyButton* m_clickArea = nullptr;
};
