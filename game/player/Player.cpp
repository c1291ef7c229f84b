// The player controller: input to orders, world events, and the step that
// runs them. The powers' cursor work is in PlayerPowers.cpp.

#include "game/player/Player.h"

#include "core/input/InputService.h"
#include "core/platform/Service.h"
#include "core/save/SaveManager.h"
#include "game/player/Corvane.h"
#include "game/player/SoundSet.h"
#include "game/world/ParticleStarts.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTreasureMessageTime = 4.0f;
constexpr int32_t kAllTreasuresAchievement = 1;
constexpr int32_t kSecretTimeAchievement = 14;
constexpr uint32_t kSecretTimeLimit = 510;
constexpr int32_t kPadJumpButton = 1;
} // namespace

// The world given here can be replaced by the three-argument Init; the other Init keeps it.
CPlayer::CPlayer(CWorld* world) : m_world(world) {}

CPlayer::~CPlayer()
{
    Release();
}

// A null world keeps the one from the constructor, so callers can pass null to keep it.
bool CPlayer::Init(int32_t index, const std::string& name, CWorld* world)
{
    if (world) m_world = world;
    return Init(index, name);
}

bool CPlayer::Init(int32_t index, const std::string& name)
{
    // Release runs first, so calling Init again does not register this receiver twice, and the
    // previous sound set, effects and textures are freed before new ones are made.
    Release();
    m_index = index;
    m_name = name;
    m_cursorMode = CURSOR_IDLE;
    if (IInputService* input = IInputService::Get())
    {
        input->AddReceiver(this);
        m_inputRegistered = true;
    }
    m_sounds = new CSoundSet();
    m_sndShot = m_sounds->Load({"Sounds/Disparo_Vael1.snd", "Sounds/Disparo_Vael2.snd"});
    m_cursorEffect = StartParticleSystem("ParticleSystems/Cursor2.ps", {});
    m_dragEffect = StartParticleSystem("ParticleSystems/MovePower.ps", {});
    // The drag effect starts switched off; UpdateCursor turns it on only while the cursor mode is
    // holding.
    SetParticleSystemActive(m_dragEffect, false, false);
    LoadCursorTextures();
    if (m_world)
    {
        m_world->AddEventReceiver(this);
        m_registered = true;
    }
    // Without a world the input receiver, sounds, effects and textures are still set up, but the
    // result is false and no world events arrive.
    return m_world != nullptr;
}

void CPlayer::Release()
{
    // Each flag guards its removal, so Release can run twice (from Init and then from the
    // destructor) without leaving a receiver twice.
    if (m_inputRegistered)
        if (IInputService* input = IInputService::Get()) input->RemoveReceiver(this);
    m_inputRegistered = false;
    if (m_registered && m_world) m_world->RemoveEventReceiver(this);
    m_registered = false;
    ReleaseParticleSystem(m_cursorEffect);
    ReleaseParticleSystem(m_dragEffect);
    m_cursorEffect = m_dragEffect = nullptr;
    ReleaseCursorTextures();
    delete m_sounds;
    m_sounds = nullptr;
    m_character = nullptr;
    // The held object and blower are dropped by id only, with no call on the entities; a later
    // ReleaseHeld or ForgetBlower then returns at once.
    m_heldId = m_blowerId = 0;
}

void CPlayer::SetCharacter(CEntity* character)
{
    m_character = dynamic_cast<CCorvane*>(character);
}

void CPlayer::SetPowersForLevel(int32_t level)
{
    // Example: level 8 gives drag (2 to 12) and blower (7 to 12) but not shoot (9 to 12); level 1,
    // 13 or 0 gives none.
    const bool drag = (level >= 2 && level <= 12) || level == 98 || level == 99;
    const bool blower = (level >= 7 && level <= 12) || level == 99;
    const bool shoot = (level >= 9 && level <= 12) || level == 99;
    SetDragPower(drag);
    SetBlowerPower(blower);
    SetShootPower(shoot);
}

void CPlayer::SetLevel(int32_t level)
{
    m_level = level;
    SetPowersForLevel(level);
}

void CPlayer::SetCursorVisible(bool on)
{
    // Shown again after being hidden, the cursor's trail starts afresh.
    if (on && !m_cursorVisible) SetParticleSystemActive(m_cursorEffect, true, true);
    if (!on) SetParticleSystemActive(m_cursorEffect, false, false);
    m_cursorVisible = on;
}

CSaveManager* CPlayer::Saves() const
{
    // A save manager set with SetSaveManager takes precedence; otherwise the process-wide service
    // is used, which may be null.
    return m_saves ? m_saves : TService<CSaveManager>::Get();
}

bool CPlayer::IsBlockedBySequence() const
{
    IWorldSequences* sequences = m_world ? m_world->GetSequences() : nullptr;
    // With no world, no sequences, or a sequence that allows input, the player is not blocked.
    return sequences && sequences->IsSequenceRunning() && !sequences->IsPlayerInputAllowed();
}

// --- Bindings ----------------------------------------------------------------------

void CPlayer::SetBinding(int32_t action, uint32_t code, uint32_t kind)
{
    // Out-of-range actions are ignored, so the table is never written outside its bounds.
    if (action < 0 || action >= ACTION_COUNT) return;
    m_bindings[action][0] = code;
    m_bindings[action][1] = kind;
}

void CPlayer::ReadBinding(int32_t action, uint32_t* code, uint32_t* kind) const
{
    *code = 0;
    *kind = BINDING_KEY;
    // The outputs are filled before the range check, so a bad action reads as unbound (code 0)
    // instead of leaving the caller's values as they were.
    if (action < 0 || action >= ACTION_COUNT) return;
    // An installed reader fully replaces the controller's own table; SetBinding then has no effect
    // on matching.
    if (m_readBinding)
        m_readBinding(action, code, kind);
    else
    {
        *code = m_bindings[action][0];
        *kind = m_bindings[action][1];
    }
}

bool CPlayer::Matches(const SInputEvent& event, int32_t action, bool acceptMouse) const
{
    uint32_t code = 0, kind = 0;
    ReadBinding(action, &code, &kind);
    // Code 0 means unbound, and negative event codes never match any binding.
    if (code == 0 || event.code < 0 || uint32_t(event.code) != code) return false;
    // A key binding matches both edges so m_actionDown follows presses and releases; pad events
    // never match any binding.
    if (kind == BINDING_KEY) return event.type == INPUT_KEY_PRESSED || event.type == INPUT_KEY_RELEASED;
    if (kind == BINDING_MOUSE)
        return acceptMouse && (event.type == INPUT_MOUSE_PRESSED || event.type == INPUT_MOUSE_RELEASED);
    return false;
}

bool CPlayer::MatchesPair(const SInputEvent& event, int32_t action, bool acceptMouse) const
{
    // Relies on each secondary action directly following its primary in EAction (ACTION_RUN then
    // ACTION_RUN2), so callers must pass the primary.
    return Matches(event, action, acceptMouse) || Matches(event, action + 1, acceptMouse);
}

bool CPlayer::IsActionDown(int32_t action) const
{
    uint32_t code = 0, kind = 0;
    ReadBinding(action, &code, &kind);
    // An unbound action is never down, whatever m_actionDown says.
    if (code == 0) return false;
    // The input service knows keys released while the game was not listening.
    if (kind == BINDING_KEY)
        if (IInputService* input = IInputService::Get()) return input->IsKeyDown(code);
    // Mouse bindings, and keys when there is no input service, use the state OnInput recorded.
    return m_actionDown[action];
}

// --- Input ---------------------------------------------------------------------------

bool CPlayer::OnInput(const SInputEvent& event)
{
    // Returning false lets other receivers have the event while there is no heroine or the mode is
    // not in play.
    if (!m_character || !m_inPlay) return false;
    if (event.type == 10 || event.type == 11 || event.type == 14 || event.type == 15)
    {
        // A pad came or went: whatever the cursor was doing ends.
        if (m_cursorMode == CURSOR_HOLDING) ReleaseHeld();
        ForgetBlower(true);
        m_cursorMode = CURSOR_IDLE;
        return true;
    }
    const bool pressed =
        event.type == INPUT_KEY_PRESSED || event.type == INPUT_MOUSE_PRESSED || event.type == INPUT_PAD_PRESSED;
    const bool released =
        event.type == INPUT_KEY_RELEASED || event.type == INPUT_MOUSE_RELEASED || event.type == INPUT_PAD_RELEASED;
    // Other event types such as pointer motion are left for other receivers.
    if (!pressed && !released) return false;
    bool handled = false;
    // Every matching action records its state, including the jump actions and the bindings the
    // loop below also reads.
    for (int32_t action = 0; action < ACTION_COUNT; ++action)
        if (Matches(event, action, true)) m_actionDown[action] = pressed;

    // Jump: keyboard bindings only; a key the system repeats is no new press.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        uint32_t code = 0, kind = 0;
        ReadBinding(ACTION_JUMP + slot, &code, &kind);
        // Each slot is ACTION_JUMP plus 0 or 1, and only key bindings can jump here.
        if (kind != BINDING_KEY || code == 0 || event.code < 0 || uint32_t(event.code) != code) continue;
        // m_jumpKeyDown stays true until release, so repeated press events for a held key do not
        // request another jump.
        if (event.type == INPUT_KEY_PRESSED && !m_jumpKeyDown[slot])
        {
            m_jumpKeyDown[slot] = true;
            m_jumpRequest = true;
            handled = true;
        }
        if (event.type == INPUT_KEY_RELEASED) m_jumpKeyDown[slot] = false;
    }
    // The pad jump has no held-key guard, and is only requested while jump input is on.
    if (event.type == INPUT_PAD_PRESSED && event.code == kPadJumpButton && m_jumpInput) m_jumpRequest = true;

    if (MatchesPair(event, ACTION_RUN, true))
    {
        handled = true;
        // m_glideHeld makes a repeated press do nothing; the evade and glide happen once per
        // press.
        if (pressed && !m_glideHeld)
        {
            m_glideHeld = true;
            // When something holds the heroine, the press also tries to shake free.
            if (m_character->GetHolderCount() > 0) m_character->Evade();
            if (m_jumpInput && !IsBlockedBySequence()) m_character->SetGlide(true);
        }
        else if (released)
        {
            // A release always gets through: a glide never sticks.
            m_glideHeld = false;
            m_character->SetGlide(false);
        }
    }
    if (MatchesPair(event, ACTION_USE, true))
    {
        handled = true;
        // m_powerDown is set even when a sequence or the blocked mode stops the power, so that
        // press does nothing until it is released and pressed again.
        if (pressed && !m_powerDown)
        {
            m_powerDown = true;
            if (!IsBlockedBySequence() && m_cursorMode != CURSOR_BLOCKED) OnPowerPressed();
        }
        else if (released)
        {
            m_powerDown = false;
            // The release always runs, so a hold or steering begun before a sequence started still
            // ends.
            OnPowerReleased();
        }
    }
    // Only a new jump key press, the run pair and the use pair count as handled.
    return handled;
}

// --- The step ---------------------------------------------------------------------------

void CPlayer::Update(float dt)
{
    if (!m_character) return;
    // Play time counts these steps unless SetPlayTime overrides it; the achievements below read
    // it.
    m_playTime += dt;
    if (IInputService* input = IInputService::Get())
    {
        float x = 0, y = 0;
        input->GetPointerPosition(0, &x, &y);
        SetMousePosition(x, y);
    }
    CSaveManager* saves = Saves();
    // Checked every step from the save slot's treasure mask, so treasures collected earlier also
    // grant it.
    if (saves && saves->GetCurrentSlot() &&
        CSaveManager::CountTreasures(saves->GetCurrentSlot()->treasureMask) >= kTreasuresPerLevel)
        saves->GrantAchievement(kAllTreasuresAchievement);
    UpdateHover(dt);
    UpdateShotMarks(dt);
    // A shot requested by a press fires here on the next step, and only with energy left; an empty
    // bar drops the request.
    if (m_shootRequest)
    {
        if (m_energy > 0) Shoot();
        m_shootRequest = false;
        // Holding and blocked modes survive the shot; any other mode goes back to idle.
        if (m_cursorMode != CURSOR_HOLDING && m_cursorMode != CURSOR_BLOCKED) m_cursorMode = CURSOR_IDLE;
    }
    UpdateMovement();
    m_jumpSpacing += dt;
    // A request made while jump input is off is dropped instead of firing once input returns.
    if (!m_jumpInput) m_jumpRequest = false;
    // Jumps are at least kJumpSpacing apart; the tolerance keeps accumulated float steps (fifteen
    // of 1/60 s) from missing the limit by a rounding error and waiting one more step. The spacing
    // starts at the limit, so the first jump is immediate.
    if (m_jumpRequest && m_jumpSpacing >= kJumpSpacing - 1e-5f)
    {
        m_character->Jump();
        m_jumpSpacing = 0;
        m_jumpRequest = false;
    }
    // Energy refills after the shot above, so a shot's cost and cooldown apply from this step.
    UpdateEnergy(dt);
    if (m_cursorMode == CURSOR_HOLDING) UpdateHolding(dt);
    if (m_cursorMode == CURSOR_BLOWER) UpdateBlower();
    UpdateRays(dt);
    // The cursor moves last, after the hover and powers have used its previous position.
    UpdateCursor();
}

void CPlayer::UpdateMovement()
{
    // With movement input off, the desired movement is forced to zero instead of left at its last
    // value.
    if (!m_moveInput)
    {
        m_movement = 0;
        m_character->SetDesiredMovement(0);
        return;
    }
    float value = 0;
    if (IsActionDown(ACTION_LEFT) || IsActionDown(ACTION_LEFT2)) value -= 1.0f;
    // Left and right held together cancel to 0.
    if (IsActionDown(ACTION_RIGHT) || IsActionDown(ACTION_RIGHT2)) value += 1.0f;
    m_movement = value;
    m_character->SetDesiredMovement(value);
}

void CPlayer::UpdateEnergy(float dt)
{
    m_energyCooldown = std::max(0.0f, m_energyCooldown - dt);
    // Refills at 1 per second once the cooldown has run out and nothing is held: after a shot from
    // full (1 to 0.875) it waits 0.5 s, then refills in 0.125 s.
    if (m_cursorMode != CURSOR_HOLDING && m_energyCooldown <= 0) m_energy = std::min(1.0f, m_energy + dt);
}

// --- World events ----------------------------------------------------------------------

void CPlayer::GiveControlBack()
{
    m_moveInput = true;
    m_jumpInput = true;
    SetCursorVisible(true);
    // Only the blocked mode is reset; a hold or steering in progress is left to its own release.
    if (m_cursorMode == CURSOR_BLOCKED) m_cursorMode = CURSOR_IDLE;
    m_jumpRequest = false;
    m_shootRequest = false;
}

bool CPlayer::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name == kEventRemEntity)
    {
        // Id 0 means nothing is held or steered, so an event with sender 0 never releases
        // anything.
        if (event.senderId != 0 && event.senderId == m_heldId) ReleaseHeld();
        // The blower is gone, so it is forgotten without being told to stop steering.
        if (event.senderId != 0 && event.senderId == m_blowerId) ForgetBlower(false);
        if (event.senderId == m_hoverId) m_hoverId = 0;
        return true;
    }
    if (event.name == "CORVANE_DEATH")
    {
        ReleaseHeld();
        // Death ends holding and steering and drops any pending jump so she does not jump on her
        // return.
        ForgetBlower(true);
        m_jumpRequest = false;
        return true;
    }
    if (event.name == "CORVANE_RESTART")
    {
        // A scene that was running when she died has let go of her.
        GiveControlBack();
        return true;
    }
    // Consumed here with no effect on the controller.
    if (event.name == "END_GAME") return true;
    if (event.name == "END_SECRET_LEVEL")
    {
        if (CSaveManager* saves = Saves())
        {
            saves->SetSecretLevelDone();
            // The play time is truncated to whole seconds, so 510.9 s still counts as within
            // kSecretTimeLimit.
            if (m_playTime >= 0 && uint32_t(m_playTime) <= kSecretTimeLimit) saves->GrantAchievement(kSecretTimeAchievement);
        }
        m_levelEnd = LEVEL_END_SECRET;
        return true;
    }
    if (event.name == "NEXT_LEVEL")
    {
        // The event's params become the next level's name; an empty string means the following
        // level.
        m_nextLevel = event.params;
        m_levelEnd = LEVEL_END_NEXT;
        if (CSaveManager* saves = Saves())
            if (m_level > 0 && m_playTime >= 0) saves->GrantLevelTimeAchievement(uint32_t(m_level), uint32_t(m_playTime));
        return true;
    }
    if (event.name == "TESORO_TAKEN")
    {
        ShowTreasure(event.intParam);
        // Greater than kTreasuresPerLevel - 1 means all 20 have been taken.
        if (m_character && m_character->GetTreasures() > kTreasuresPerLevel - 1)
            if (CSaveManager* saves = Saves()) saves->GrantAchievement(kAllTreasuresAchievement);
        return true;
    }
    return false;
}

void CPlayer::ShowTreasure(int32_t number)
{
    std::string key = "TEXT_TESORO_A";
    // Numbers 1 to 20 replace the final letter: 3 gives "TEXT_TESORO_C", 20 gives "TEXT_TESORO_T";
    // any other number except 99 keeps "TEXT_TESORO_A".
    if (number >= 1 && number <= kTreasuresPerLevel)
        key.back() = char('A' + number - 1);
    else if (number == 99)
        key = "TEXT_TESORO_99";
    if (IWorldSequences* sequences = m_world ? m_world->GetSequences() : nullptr)
        sequences->ShowMessage(key, -1, kTreasureMessageTime);
}

int32_t CPlayer::TakeLevelEnd(std::string* nextLevel)
{
    // Each end is handed over once: the request and name are cleared, so the next call returns
    // LEVEL_END_NONE and an empty name.
    const int32_t end = m_levelEnd;
    if (nextLevel) *nextLevel = m_nextLevel;
    m_levelEnd = LEVEL_END_NONE;
    m_nextLevel.clear();
    return end;
}

// --- What the HUD reads -------------------------------------------------------------------

int32_t CPlayer::GetHealth() const
{
    // Each HUD getter reads the heroine and returns zero or false when none is set.
    return m_character ? m_character->GetHealth() : 0;
}

int32_t CPlayer::GetFlapsUsed() const
{
    return m_character ? m_character->GetFlaps() : 0;
}

bool CPlayer::ShowsFatigue() const
{
    return m_character && m_character->IsGliding();
}

float CPlayer::GetFatigue() const
{
    return m_character ? m_character->GetFatigue() : 0;
}

int32_t CPlayer::GetTreasures() const
{
    return m_character ? m_character->GetTreasures() : 0;
}
