#pragma once
// CTestGameMode: the developer's empty screen, reached only through
// DEFAULT_GAME_MODE "TEST". Its Init fails and holds nothing; each frame it
// draws a reference grid on the ground plane (21 debug lines along each
// axis, every 0.5 units from -5 to 5) through the given debug drawer, or the
// engine's when none is given. Input is accepted and ignored.

#include "ui/GameMode.h"

#include "core/input/InputReceiver.h"

namespace Engine
{
class IDbgDraw;
}

class CTestGameMode final : public IGameMode, public IInputReceiver
{
  public:
    static constexpr int kLinesPerAxis = 21;
    static constexpr float kSpacing = 0.5f;

    explicit CTestGameMode(Engine::IDbgDraw* draw = nullptr) : m_draw(draw) {}
    ~CTestGameMode() override { Release(); }

    bool Init() override;
    void Update(float /*dt*/) override {}
    void Render(float dt) override;
    int32_t GetType() const override { return GAMEMODE_TEST; }
    bool OnInput(const SInputEvent& /*event*/) override { return true; }

  private:
    Engine::IDbgDraw* m_draw;
};
