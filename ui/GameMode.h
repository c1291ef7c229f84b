#pragma once
// IGameMode: one screen of the program (logo, splash, main menu, game, test).
//
// Contract:
// - The shell owns the current mode (see GameModeSlot.h). A mode is created by
//   the factory when a switch is pending, Init is called once right after the
//   old mode has been deleted, and the mode is deleted at the next switch or
//   when the application shuts down.
// - Init acquires resources and registers receivers and sets the active flag
//   on success; Release undoes it and must be safe to call twice. A derived
//   destructor calls its own Release (the base destructor can only reach the
//   base Release, which clears the flag).
// - WantsQuit ends the program after the current frame; WantsRestart ends the
//   frame loop and rebuilds window and application with fresh settings. A
//   mode wanting both gets the restart.

#include "core/gamemode/GameModeType.h"

#include <cstdint>

class IGameMode
{
  public:
    IGameMode() = default;
    virtual ~IGameMode() { IGameMode::Release(); }
    IGameMode(const IGameMode&) = delete;
    IGameMode& operator=(const IGameMode&) = delete;

    virtual bool Init() = 0;
    virtual void Update(float dt) = 0;
    virtual void Render(float dt) = 0;
    virtual void Release() { m_active = false; }
    virtual int32_t GetType() const = 0;
    virtual bool WantsQuit() const { return false; }
    virtual bool WantsRestart() const { return false; }

    bool IsActive() const { return m_active; }

  protected:
    bool m_active = false;
};
