#pragma once
// CPlayer: the player controller. It turns key and mouse input into orders
// for the heroine (walk, jump, glide, shake free) and runs the divine powers
// that act through the mouse cursor: dragging objects (and pressing
// switches), steering blowers and shooting. It also hears the world events
// that end a level, kill the heroine, bring her back or give her treasures.
//
// Contract:
// - The in-game mode constructs it with the world, calls Init once the level
//   has loaded, SetCharacter, the powers of the level, then Update once per
//   fixed step before the world's, Draw once per frame, and Release with the
//   level (before the world goes: it leaves the world's receivers). Input
//   arrives through the input service (or OnInput directly).
// - The key bindings are read through the binding reader the mode installs
//   (the shell's table); without one the controller's own table, filled by
//   SetBinding, is used.
// - Input is ignored while the mode is not in play (SetInPlay), and the glide
//   and power actions while a running sequence disallows player input. A
//   key the system repeats while held is not pressed again.
// - A death or restart gives back what a scene took (movement and jump
//   input, the cursor, the powers' cursor mode): the heroine is always
//   controllable after a restart.
// - Entities are kept by id (the held object, the blower); "REM_ENTITY" ends
//   what referred to a removed one.
// - Level ends are requests the mode takes (TakeLevelEnd).
// Main thread only.

#include "core/input/InputReceiver.h"
#include "core/math/Vector.h"
#include "game/world/WorldEvent.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWorld;
class CEntity;
class CCorvane;
class CSoundSet;
class CGameParticleInstance;
class CSaveManager;

class CPlayer final : public IInputReceiver, public IWorldEventReceiver
{
  public:
    enum ECursorMode : int32_t
    {
        CURSOR_IDLE = 1,
        CURSOR_HOLDING = 2,
        CURSOR_BLOWER = 3,
        CURSOR_BLOCKED = 4,
        CURSOR_FREE_CAMERA = 5
    };
    enum EHoverMode : int32_t
    {
        HOVER_NOTHING = 0,
        HOVER_DRAG = 1,
        HOVER_HOLDING = 2,
        HOVER_SHOOT = 3,
        HOVER_BLOWER = 4
    };
    // The actions of the binding table, in its order.
    enum EAction : int32_t
    {
        ACTION_JUMP = 0,
        ACTION_JUMP2,
        ACTION_LEFT,
        ACTION_LEFT2,
        ACTION_RIGHT,
        ACTION_RIGHT2,
        ACTION_USE,
        ACTION_USE2,
        ACTION_RUN,
        ACTION_RUN2,
        ACTION_COUNT
    };
    enum EBindingKind : uint32_t
    {
        BINDING_MOUSE = 0,
        BINDING_KEY = 1
    };
    enum ELevelEnd : int32_t
    {
        LEVEL_END_NONE = 0,
        LEVEL_END_NEXT = 1,   // "NEXT_LEVEL": on to the next level (or the named one)
        LEVEL_END_SECRET = 2  // "END_SECRET_LEVEL"
    };
    struct SShotMark
    {
        Math::SVector3 point;
        float age = 0;
        float size = 1.0f;
        float screenX = 0, screenY = 0;
    };
    // The power ray and the shot ray, as the draw shows them.
    struct SRay
    {
        bool on = false;
        Math::SVector3 from, to;
        float thickness = 0.005f;
        float width = 0;
        float time = 0; // its life
        float age = 0;
        float alpha = 0;
    };
    using BindingReader = std::function<void(int32_t action, uint32_t* code, uint32_t* kind)>;

    static constexpr float kJumpSpacing = 0.25f;
    static constexpr float kShotCost = 0.125f;
    static constexpr float kShotCooldown = 0.5f;
    static constexpr float kDragCooldown = 1.0f;
    static constexpr float kShotMarkLife = 0.11f;
    static constexpr int32_t kTreasuresPerLevel = 20;

    explicit CPlayer(CWorld* world);
    ~CPlayer() override;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    bool Init(int32_t index, const std::string& name, CWorld* world);
    bool Init(int32_t index, const std::string& name);
    void Release();

    void SetCharacter(CEntity* character);
    CCorvane* GetCharacter() const { return m_character; }
    void SetDragPower(bool on) { m_dragPower = on; }
    void SetBlowerPower(bool on) { m_blowerPower = on; }
    void SetShootPower(bool on) { m_shootPower = on; }
    bool HasDragPower() const { return m_dragPower; }
    bool HasBlowerPower() const { return m_blowerPower; }
    bool HasShootPower() const { return m_shootPower; }
    // The powers a level grants: 1 none; 2-6 drag; 7-8 drag and blower;
    // 9-12 all; 98 drag; 99 all; any other level none.
    void SetPowersForLevel(int32_t level);
    void SetCursorMode(int32_t mode) { m_cursorMode = mode; }
    int32_t GetCursorMode() const { return m_cursorMode; }

    void Update(float dt);
    void Draw();
    bool OnInput(const SInputEvent& event) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void ReleaseHeld();

    void SetMoveInputEnabled(bool on) { m_moveInput = on; }
    void SetJumpInputEnabled(bool on) { m_jumpInput = on; }
    void SetCursorVisible(bool on);
    bool IsMoveInputEnabled() const { return m_moveInput; }
    bool IsJumpInputEnabled() const { return m_jumpInput; }
    bool IsCursorVisible() const { return m_cursorVisible; }

    // Bindings and the play state the mode reports.
    void SetBindingReader(BindingReader reader) { m_readBinding = std::move(reader); }
    void SetBinding(int32_t action, uint32_t code, uint32_t kind);
    void SetInPlay(bool on) { m_inPlay = on; }
    // Level number (for the powers and the time achievements) and its play
    // time (the controller counts its own steps unless told).
    void SetLevel(int32_t level);
    int32_t GetLevel() const { return m_level; }
    void SetPlayTime(float seconds) { m_playTime = seconds; }
    float GetPlayTime() const { return m_playTime; }
    // The saved games (the process's when not set).
    void SetSaveManager(CSaveManager* saves) { m_saves = saves; }

    // The order state.
    float GetDesiredMovement() const { return m_movement; }
    bool IsJumpRequested() const { return m_jumpRequest; }
    bool IsGlideHeld() const { return m_glideHeld; }
    bool IsShootRequested() const { return m_shootRequest; }
    // Blocked by a running sequence that disallows player input.
    bool IsBlockedBySequence() const;

    // The powers.
    float GetEnergy() const { return m_energy; }
    float GetEnergyCooldown() const { return m_energyCooldown; }
    int32_t GetHeldEntityId() const { return m_heldId; }
    int32_t GetBlowerId() const { return m_blowerId; }
    int32_t GetHoverMode() const { return m_hoverMode; }
    float GetHoverTimer() const { return m_hoverTimer; }
    const std::vector<SShotMark>& GetShotMarks() const { return m_shots; }
    const SRay& GetPowerRay() const { return m_powerRay; }
    const SRay& GetShotRay() const { return m_shotRay; }
    // The mouse position (screen pixels) and the cursor drawn after it.
    void SetMousePosition(float x, float y);
    float GetCursorX() const { return m_cursorX; }
    float GetCursorY() const { return m_cursorY; }
    bool Shoot();

    // What the HUD shows of the heroine.
    bool HasPlayer() const { return m_character != nullptr; }
    int32_t GetHealth() const;
    int32_t GetFlapsUsed() const;
    bool ShowsFatigue() const;
    float GetFatigue() const;
    int32_t GetTreasures() const;

    // The level end asked for by the world, once: the kind, and for a next
    // level the name the event gave ("" for the following one).
    int32_t TakeLevelEnd(std::string* nextLevel);
    int32_t PeekLevelEnd() const { return m_levelEnd; }

  private:
    bool Matches(const SInputEvent& event, int32_t action, bool acceptMouse) const;
    bool MatchesPair(const SInputEvent& event, int32_t action, bool acceptMouse) const;
    void ReadBinding(int32_t action, uint32_t* code, uint32_t* kind) const;
    bool IsActionDown(int32_t action) const;
    void OnPowerPressed();
    void OnPowerReleased();
    void ForgetBlower(bool endSteering);
    void UpdateHover(float dt);
    void UpdateShotMarks(float dt);
    void UpdateMovement();
    void UpdateEnergy(float dt);
    void UpdateHolding(float dt);
    void UpdateBlower();
    void UpdateRays(float dt);
    void UpdateCursor();
    void GiveControlBack();
    void LoadCursorTextures();
    void ReleaseCursorTextures();
    bool CursorPoint(Math::SVector3& out) const;
    bool CursorPointAt(float depthFromCamera, Math::SVector3& out) const;
    CEntity* Held() const;
    CSaveManager* Saves() const;
    void ShowTreasure(int32_t number);

    int32_t m_index = 1;
    std::string m_name = "UnnamedPlayer";
    CWorld* m_world = nullptr;
    CCorvane* m_character = nullptr;
    bool m_registered = false;
    bool m_inputRegistered = false;
    int32_t m_cursorMode = CURSOR_IDLE;
    int32_t m_hoverMode = HOVER_NOTHING;
    float m_hoverTimer = 0;
    int32_t m_hoverId = 0;
    int32_t m_heldId = 0;
    Math::SVector3 m_grabOffset;
    int32_t m_blowerId = 0;
    float m_energy = 1.0f;
    float m_energyCooldown = 0;
    bool m_dragPower = false, m_blowerPower = false, m_shootPower = false;
    bool m_moveInput = true, m_jumpInput = true, m_cursorVisible = true;
    bool m_jumpRequest = false;
    float m_jumpSpacing = kJumpSpacing;
    bool m_shootRequest = false;
    bool m_glideHeld = false;
    bool m_jumpKeyDown[2] = {false, false};
    bool m_powerDown = false;
    bool m_actionDown[ACTION_COUNT] = {};
    float m_movement = 0;
    bool m_inPlay = true;
    int32_t m_level = 0;
    float m_playTime = 0;
    int32_t m_levelEnd = LEVEL_END_NONE;
    std::string m_nextLevel;
    std::vector<SShotMark> m_shots;
    SRay m_powerRay, m_shotRay;
    float m_mouseX = 0, m_mouseY = 0;
    bool m_mouseKnown = false;
    float m_cursorX = 0, m_cursorY = 0;
    float m_lastCursorX = 0, m_lastCursorY = 0;
    uint32_t m_bindings[ACTION_COUNT][2] = {};
    BindingReader m_readBinding;
    CSaveManager* m_saves = nullptr;
    CSoundSet* m_sounds = nullptr;
    int32_t m_sndShot = -1;
    CGameParticleInstance* m_cursorEffect = nullptr;
    CGameParticleInstance* m_dragEffect = nullptr;
    static constexpr int32_t kCursorTextureCount = 4; // cursor, wind, arrow, shot mark
    int32_t m_cursorTextures[kCursorTextureCount] = {-1, -1, -1, -1};
};
