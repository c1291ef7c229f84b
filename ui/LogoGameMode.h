#pragma once
// CLogoGameMode: the publisher's and the developer's logos over black, then
// the main menu. The timeline cannot be shortened by input:
//
//   step  duration  drawn
//   1     1.5 s     black only
//   2     1 s       publisher logo, alpha = t
//   3     2 s       publisher logo, alpha 1
//   4     1 s       publisher logo, alpha = 1 - t
//   5     1 s       developer logo, alpha = t
//   6     2 s       developer logo, alpha 1
//   7     1 s       developer logo, alpha = 1 - t; then the menu is requested
//
// t restarts at 0 with each step; time left over from a step counts towards
// the next, so the logos take 9.5 s whatever the frame rate. A logo that
// cannot be loaded is not drawn; the timeline runs all the same.

#include "ui/GameMode.h"

#include "core/input/InputReceiver.h"

#include <cstdint>

class CLogoGameMode final : public IGameMode, public IInputReceiver
{
  public:
    static constexpr const char* kPublisherLogo = "Textures/GUI/BrannixLogo.tex";
    static constexpr const char* kDeveloperLogo = "Textures/GUI/kestrellogo.tex";
    static constexpr int kStepCount = 7;

    CLogoGameMode() = default;
    ~CLogoGameMode() override { Release(); }

    bool Init() override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Release() override;
    int32_t GetType() const override { return GAMEMODE_LOGO; }
    bool OnInput(const SInputEvent& event) override;

    // 1 .. 7 while running, 8 once the menu has been requested.
    int GetStep() const { return m_step; }
    float GetStepTime() const { return m_time; }
    // The logo drawn now (0 none, 1 publisher, 2 developer) and its alpha.
    int GetShownLogo() const;
    float GetLogoAlpha() const;

  private:
    int32_t m_publisher = -1;
    int32_t m_developer = -1;
    int m_step = 1;
    float m_time = 0.0f;
    bool m_registered = false;
};
