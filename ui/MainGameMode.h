#pragma once
// CMainGameMode: loading and playing the levels. It owns the level being
// played (the world with its sequences, the player controller, the level
// camera, the music director), the in-game display and the pause menu, and
// keeps the play times and the treasures found on the way.
//
//   1  leave level   fade to black, store progress, drop the old level
//   2  show loading  one frame, so that the loading screen is drawn
//   3  create world  make the world, start loading, make the sequences
//   4  loading       one loader step per frame under the turning wheel
//   6  level title   the black fades out under the level's title (3 s)
//   5  play          fixed steps of 1/60 s, at most 36 a frame
//   7  death         fade to black; 2 s in the heroine restarts, title again
//   9  paused        the pause menu is open
//   10 quit          fade to black, store progress, back to the menu
//
// Contract:
// - The first level is the test level (999) when START_LEVEL is set: such a
//   run leaves the saved games untouched to the end; otherwise the secret
//   level or the level selector when the menu chose them, else the level of
//   the current saved game (1 for none).
// - Level requests (a "NEXT_LEVEL" event the player controller heard,
//   RequestLevel, RequestNextLevel) are carried out by state 1 at the next
//   update of play; the level currently loaded stays until then.
// - Whatever the level file holds, loading ends: a level that cannot be
//   read is played as an empty world.
// - The camera and the music director let go of a world before it is
//   deleted; the world is the last of the level's objects to go.
// - Input and GUI events reach the mode through the receivers it registers
//   in Init; a key press of a key already held is a repeat and opens nothing.
// Main thread only.

#include "ui/GUIEvent.h"
#include "ui/GameMode.h"
#include "ui/InGameDisplay.h"
#include "ui/GameTables.h"
#include "ui/LevelInfoPanels.h"
#include "ui/LevelTable.h"
#include "ui/PauseMenu.h"

#include "core/input/InputReceiver.h"
#include "engine/device/Color.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

class CAmbientador;
class CControl;
class CCorvane;
class CGameCamera;
class CPlayer;
class CEntity;
class CGUIManager;
class CSaveManager;
class CWorld;

enum EMainState : int32_t
{
    MAIN_LEAVE_LEVEL = 1,
    MAIN_SHOW_LOADING = 2,
    MAIN_CREATE_WORLD = 3,
    MAIN_LOADING = 4,
    MAIN_PLAY = 5,
    MAIN_LEVEL_TITLE = 6,
    MAIN_DEATH = 7,
    MAIN_PAUSED = 9,
    MAIN_QUIT = 10
};

class CMainGameMode final : public IGameMode, public IInputReceiver, public IGUIEventReceiver, public IHudSource
{
  public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxStepsPerFrame = 36;
    static constexpr float kFadeTime = 1.0f;
    static constexpr float kDeathRestartTime = 2.0f;
    static constexpr float kLoadIconTurn = 18.0f;

    CMainGameMode();
    ~CMainGameMode() override;

    bool Init() override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Release() override;
    int32_t GetType() const override { return GAMEMODE_GAME; }
    bool OnInput(const SInputEvent& event) override;
    void OnGUIEvent(const SGUIEvent& event) override;

    // What the display shows of the heroine.
    bool HasPlayer() const override;
    int32_t GetHealth() const override;
    int32_t GetFlapsUsed() const override;
    bool ShowsFatigue() const override;
    float GetFatigue() const override;

    // Level requests, carried out with a fade at the next update of play.
    void RequestNextLevel();
    void RequestLevel(int32_t id);
    // The secret level is played from the menu and returns to it.
    void EndSecretLevel();

    int32_t GetState() const { return m_state; }
    static const char* GetStateName(int32_t state);
    int32_t GetCurrentLevel() const { return m_currentLevel; }
    int32_t GetLevelToLoad() const { return m_levelToLoad; }
    bool IsLeaveRequested() const { return m_leaveRequest; }
    const CLevelTable& GetLevelTable() const { return m_levels; }
    std::string GetLevelTitleKey(int32_t id) const { return CLevelTable::GetTitleKey(id); }
    CWorld* GetWorld() const { return m_world.get(); }
    CPlayer* GetPlayer() const { return m_player.get(); }
    CGameCamera* GetCamera() const { return m_camera.get(); }
    CAmbientador* GetMusicDirector() const { return m_music.get(); }
    CEntity* GetPlayerCharacter() const;
    // The player character as the heroine, or null.
    CCorvane* GetHeroine() const;

    uint32_t GetTotalPlayTime() const { return m_totalPlayTime; }
    uint32_t GetLevelPlayTime() const { return m_levelPlayTime; }
    uint32_t GetTreasureBits() const { return m_treasureBits; }
    // The treasures the heroine found in this level.
    int32_t GetLevelTreasureCount() const;
    // Fixed steps run by the last update, and since the level started.
    int GetLastFrameSteps() const { return m_lastFrameSteps; }
    int64_t GetLevelSteps() const { return m_levelSteps; }
    // True for a run that may not change the saved games.
    bool IsLeftUntouched() const { return m_leftUntouched; }

    // Sequences and films take the screen: every HUD bitmap stays hidden.
    void SetHudHidden(bool hidden) { m_display.SetHudHidden(hidden); }
    bool IsHudHidden() const { return m_display.IsHudHidden(); }
    CInGameDisplay& GetDisplay() { return m_display; }

    // Only in play; false when the menu did not open.
    bool OpenPauseMenu();
    void ClosePauseMenu();

  private:
    void SetState(int32_t state);
    void UpdateLeaveLevel(float dt);
    void CreateWorld();
    void UpdateLoading();
    void FinishLoading();
    void UpdatePlay(float dt);
    void UpdateDeath(float dt);
    void UpdatePaused();
    void UpdateQuit(float dt);
    void EnterLevelTitle();
    void RunStep();
    void CreatePlayer();
    void CreateCamera();
    void FollowHeroine(bool snap);
    void TakeLevelEnd();
    bool IsPlayerDead() const;
    void DestroyLevel();
    void StoreProgress(int32_t continueAt);
    uint32_t GetLevelTreasureBits() const;
    void ShowBlack(float alpha);
    void ShowControl(const char* name, bool visible);
    CSaveManager* Saves() const;

    CGUIManager* m_gui = nullptr;
    CLevelTable m_levels;
    CInGameDisplay m_display;
    CPauseMenu m_pause;
    CLevelInfoPanels m_panels;
    CGameTables m_tables;
    // The clear colour from before a level replaced it with its haze.
    Engine::SColor m_savedClear{};
    bool m_clearSaved = false;
    std::unique_ptr<CWorld> m_world;
    std::unique_ptr<CPlayer> m_player;
    std::unique_ptr<CGameCamera> m_camera;
    std::unique_ptr<CAmbientador> m_music;

    int32_t m_state = MAIN_LEAVE_LEVEL;
    int32_t m_currentLevel = 0;
    int32_t m_levelToLoad = 1;
    bool m_leaveRequest = false;
    bool m_leaveFade = true;
    bool m_levelPlayed = false;
    bool m_leftUntouched = false;
    bool m_registered = false;
    bool m_quitDone = false;
    float m_timer = 0.0f;
    float m_loadAngle = 0.0f;
    double m_stepAccumulator = 0.0;
    double m_secondAccumulator = 0.0;
    uint32_t m_totalPlayTime = 0;
    uint32_t m_levelPlayTime = 0;
    uint32_t m_treasureBits = 0;
    int m_lastFrameSteps = 0;
    int64_t m_levelSteps = 0;
    std::bitset<512> m_keysDown;
};
