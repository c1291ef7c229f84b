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

#include <cstdint>
#include <string_view>

// Type ids of the modes: what SetNextGameMode takes and GetType returns.
enum EGameModeType : int32_t
{
    GAMEMODE_NONE = 0,
    GAMEMODE_LOGO = 1,
    GAMEMODE_MENU = 2,
    GAMEMODE_GAME = 3,
    GAMEMODE_TEST = 4,
    GAMEMODE_SPLASH = 5
};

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

// The id of a DEFAULT_GAME_MODE name: exact, case-sensitive match of "LOGO",
// "MENU", "GAME", "TEST", "SPLASH"; "NONE" and every other name give the menu.
int32_t GetGameModeId(std::string_view name);
// The name of a type id ("NONE" for ids outside 0..5).
const char* GetGameModeName(int32_t id);
