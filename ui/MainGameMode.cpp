/*
 * Runs a level being played as a state machine driven from Update. Leaving a level fades to black,
 * stores progress and tears the world down; loading then builds a new world one step per frame.
 * Next the level title shows, and play runs fixed steps until the heroine dies, a level end asks
 * for another level, or the pause menu quits. The mode feeds the display as its IHudSource and
 * hands the world its panels, tables and music through game hooks. It writes progress to the save
 * manager unless the run is left untouched.
 */
#include "ui/MainGameMode.h"

#include "ui/Control.h"
#include "ui/GUIManager.h"
#include "ui/GameModeSlot.h"
#include "ui/MenuHost.h"

#include "audio/AudioManager.h"
#include "core/input/InputService.h"
#include "core/save/SaveManager.h"
#include "game/entities/Entity.h"
#include "engine/device/Engine.h"
#include "engine/scene/Camera.h"
#include "game/player/Ambientador.h"
#include "game/player/Corvane.h"
#include "game/player/GameCamera.h"
#include "game/player/Player.h"
#include "game/world/World.h"
#include "game/world/WorldScene.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The key code that opens the pause menu during play.
constexpr int32_t kEscape = 257;
// A frame shorter than a step by less than this still runs the step, so that
// frames of exactly 1/60 s never drift into an empty frame.
constexpr double kStepTolerance = 0.00001;
// Seconds over which sounds fade out when pausing and fade back in on closing or quitting.
constexpr float kSoundFade = 0.25f;
// Selector gate n stays open only once the saved level has reached n.
constexpr int32_t kFirstSelectorSwitch = 3;
constexpr int32_t kLastSelectorSwitch = 12;
} // namespace

// The display, the pause menu and the panels are made of the controls of the
// GUI running when the mode is created (the shell makes modes inside a pass).
CMainGameMode::CMainGameMode()
    : m_gui(CGUIManager::Get()), m_display(m_gui), m_pause(m_gui), m_panels(m_gui)
{
}

CMainGameMode::~CMainGameMode()
{
    Release();
}

void CMainGameMode::CreateCamera()
{
    // The old camera is released before it is replaced, so each level starts with a fresh one.
    if (m_camera) m_camera->Release();
    m_camera = std::make_unique<CGameCamera>();
    m_camera->Init();
}

void CMainGameMode::FollowHeroine(bool snap)
{
    if (!m_camera) return;
    m_camera->SetTarget(GetPlayerCharacter());
    m_camera->SetFollowMode();
    if (snap)
    {
        // Snapping plus one step's update places the camera on the heroine at once, with no easing
        // from its old position.
        m_camera->Snap(true);
        m_camera->Update(static_cast<float>(kStep));
    }
}

CSaveManager* CMainGameMode::Saves() const
{
    IMenuHost* host = IMenuHost::Get();
    return host ? host->GetSaves() : nullptr;
}

bool CMainGameMode::Init()
{
    IMenuHost* host = IMenuHost::Get();
    // A non-empty start level path from the shell switches to the single-level test run.
    const std::string startLevel = host ? host->GetStartLevel() : "";
    m_levels = CLevelTable(startLevel);

    // Priority order: a start level, then a secret-level run, then a level-selector run, then the
    // slot's saved level. Level 1 is used when there is no slot or the slot's level is 0.
    CSaveManager* saves = Saves();
    const SSaveSlot* slot = saves ? saves->GetCurrentSlot() : nullptr;
    if (!startLevel.empty())
    {
        // A developer's run of one level file: nothing it does may reach the
        // saved games, up to the end of the program.
        if (saves) saves->SetLeftUntouched(true);
        m_levelToLoad = CLevelTable::kTestLevel;
    }
    else if (saves && saves->IsSecretLevelRun())
        m_levelToLoad = CLevelTable::kSecretLevel;
    else if (saves && saves->IsLevelSelectorRun())
        m_levelToLoad = CLevelTable::kSelectorLevel;
    else
        m_levelToLoad = slot && slot->level != 0 ? static_cast<int32_t>(slot->level) : 1;
    // A run is left untouched either because it is a test run or because the save manager says so;
    // StoreProgress checks both again.
    m_leftUntouched = !startLevel.empty() || (saves && saves->IsLeftUntouched());
    // Play time carries on from the slot's saved total.
    m_totalPlayTime = slot ? slot->playTime : 0;
    m_treasureBits = 0;
    // No level is loaded yet, and 0 is not an id in the table.
    m_currentLevel = 0;
    m_levelPlayed = false;

    if (IInputService* input = IInputService::Get())
    {
        input->AddReceiver(this);
        m_registered = true;
    }
    // The display and the pause menu are built only when a GUI exists; without one they stay
    // unbuilt and OpenPauseMenu refuses to open.
    if (m_gui)
    {
        m_gui->AddGUIReceiver(this);
        m_display.Build();
        m_pause.Build();
    }
    CreateCamera();
    m_music = std::make_unique<CAmbientador>();
    m_music->Init();
    // Init enters LEAVE_LEVEL with a fade. The screen goes to black before the first load, and
    // since no level has been played yet, no progress is stored.
    m_leaveFade = true;
    m_leaveRequest = false;
    SetState(MAIN_LEAVE_LEVEL);
    m_active = true;
    return true;
}

void CMainGameMode::Release()
{
    // An inactive mode has nothing to tear down.
    if (!m_active) return;
    // The pause menu is closed first, so the sounds fade back in and the menu is not left open
    // over a removed display.
    if (m_pause.IsOpen()) ClosePauseMenu();
    DestroyLevel();
    if (m_camera) m_camera->Release();
    m_camera.reset();
    if (m_music) m_music->Release();
    m_music.reset();
    // Controls are touched only while this mode's GUI is still the running one; a GUI that has
    // been replaced is left alone.
    if (m_gui && m_gui == CGUIManager::Get())
    {
        m_gui->RemoveGUIReceiver(this);
        m_pause.Remove();
        m_display.Remove();
        ShowControl("LoadingScreen", false);
        ShowControl("LevelTitle", false);
        ShowControl("FondoNegro", false);
    }
    if (m_registered)
        if (IInputService* input = IInputService::Get()) input->RemoveReceiver(this);
    m_registered = false;
    IGameMode::Release();
}

const char* CMainGameMode::GetStateName(int32_t state)
{
    switch (state)
    {
    case MAIN_LEAVE_LEVEL: return "LEAVE_LEVEL";
    case MAIN_SHOW_LOADING: return "SHOW_LOADING";
    case MAIN_CREATE_WORLD: return "CREATE_WORLD";
    case MAIN_LOADING: return "LOADING";
    case MAIN_PLAY: return "PLAY";
    case MAIN_LEVEL_TITLE: return "LEVEL_TITLE";
    case MAIN_DEATH: return "DEATH";
    case MAIN_PAUSED: return "PAUSED";
    case MAIN_QUIT: return "QUIT";
    default: return "xx ERROR xx";
    }
}

void CMainGameMode::SetState(int32_t state)
{
    m_state = state;
    // Every state change restarts the timer that the fades, the death wait and the title count
    // from.
    m_timer = 0.0f;
    // The controller takes input in play only.
    if (m_player) m_player->SetInPlay(state == MAIN_PLAY);
}

void CMainGameMode::ShowControl(const char* name, bool visible)
{
    if (!m_gui || !m_gui->GetMainControl()) return;
    if (CControl* control = m_gui->GetMainControl()->FindChild(name)) control->SetVisible(visible);
}

void CMainGameMode::ShowBlack(float alpha)
{
    if (!m_gui || !m_gui->GetMainControl()) return;
    CControl* black = m_gui->GetMainControl()->FindChild("FondoNegro");
    if (!black) return;
    black->SetVisible(true);
    // The alpha is clamped, so callers may pass a fade ratio that runs past 1.
    black->SetAlpha(std::clamp(alpha, 0.0f, 1.0f), true);
}

CEntity* CMainGameMode::GetPlayerCharacter() const
{
    return m_world ? m_world->GetPlayerCharacter() : nullptr;
}

CCorvane* CMainGameMode::GetHeroine() const
{
    // Null when there is no world, no player character, or a character that is not a CCorvane;
    // every HUD getter depends on this.
    return dynamic_cast<CCorvane*>(GetPlayerCharacter());
}

// ---------------------------------------------------------------------------
// The frame

void CMainGameMode::Update(float dt)
{
    if (!m_active) return;
    dt = std::max(dt, 0.0f);
    // Reset every frame; only play runs steps, so every other state reports 0.
    m_lastFrameSteps = 0;
    switch (m_state)
    {
    case MAIN_LEAVE_LEVEL: UpdateLeaveLevel(dt); break;
    // SHOW_LOADING lasts exactly one frame, so the loading screen shown on leaving is drawn before
    // CreateWorld runs on the next frame.
    case MAIN_SHOW_LOADING: SetState(MAIN_CREATE_WORLD); break;
    case MAIN_CREATE_WORLD: CreateWorld(); break;
    case MAIN_LOADING: UpdateLoading(); break;
    case MAIN_LEVEL_TITLE:
        m_timer += dt;
        if (m_display.UpdateLevelTitle(m_timer, GetLevelTitleKey(m_currentLevel)))
        {
            SetState(MAIN_PLAY);
            // The step accumulator is cleared so that time spent on the title does not turn into a
            // burst of steps at the start of play.
            m_stepAccumulator = 0.0;
        }
        break;
    case MAIN_PLAY: UpdatePlay(dt); break;
    case MAIN_DEATH: UpdateDeath(dt); break;
    case MAIN_PAUSED: UpdatePaused(); break;
    case MAIN_QUIT: UpdateQuit(dt); break;
    default: break;
    }
    // The music and the HUD update in every state, including pause and loading.
    if (m_music) m_music->Update(dt);
    m_display.UpdateHud(dt, *this);
}

void CMainGameMode::Render(float /*dt*/)
{
    if (!m_active) return;
    if (m_camera && m_camera->GetCamera()) m_camera->GetCamera()->Activate();
    // Nothing is drawn before a world exists or during the frame in which it is being created.
    if (!m_world || m_state == MAIN_CREATE_WORLD) return;
    // While loading, the scene is not submitted and the player is not drawn; only the world's own
    // draw calls run.
    if (m_state != MAIN_LOADING) SubmitWorldScene(*m_world);
    m_world->Draw();
    m_world->DebugDraw();
    if (m_player && m_state != MAIN_LOADING) m_player->Draw();
}

// ---------------------------------------------------------------------------
// Leaving a level and loading the next

void CMainGameMode::UpdateLeaveLevel(float dt)
{
    m_timer += dt;
    // With a fade, e.g. at m_timer = kFadeTime / 2 the alpha is 0.5 and leaving waits; without a
    // fade the first frame is already fully black.
    const float alpha = m_leaveFade ? std::min(m_timer / kFadeTime, 1.0f) : 1.0f;
    ShowBlack(alpha);
    if (alpha < 1.0f) return;
    // Only the progress depends on a level having been played: the first
    // entry goes on to loading like every other.
    if (m_levelPlayed)
    {
        if (m_music) m_music->StopAll();
        // The progress stored here names the level about to be loaded as the one to continue at.
        StoreProgress(m_levelToLoad);
    }
    DestroyLevel();
    CreateCamera();
    ShowControl("FondoNegro", false);
    ShowControl("LoadingScreen", true);
    // A request raised during the fade is consumed here, since its target is already in
    // m_levelToLoad.
    m_leaveRequest = false;
    SetState(MAIN_SHOW_LOADING);
}

void CMainGameMode::StoreProgress(int32_t continueAt)
{
    // The level's treasure bits are merged into the run's mask before the checks, so they are kept
    // even when nothing is written.
    m_treasureBits |= GetLevelTreasureBits();
    CSaveManager* saves = Saves();
    if (m_leftUntouched || !saves || saves->IsLeftUntouched()) return;
    saves->StoreProgress(static_cast<uint32_t>(continueAt), m_totalPlayTime, m_treasureBits, false, false);
}

uint32_t CMainGameMode::GetLevelTreasureBits() const
{
    const CCorvane* heroine = GetHeroine();
    return heroine ? heroine->GetTreasureMask() : 0;
}

int32_t CMainGameMode::GetLevelTreasureCount() const
{
    return CSaveManager::CountTreasures(GetLevelTreasureBits());
}

void CMainGameMode::DestroyLevel()
{
    // Everything that refers to the world lets go of it before it goes.
    if (m_camera) m_camera->Detach();
    if (m_music) m_music->Detach();
    if (m_player) m_player->Release();
    m_player.reset();
    // The clear colour changed by FinishLoading is restored here.
    if (m_clearSaved)
    {
        if (Engine::CEngine* engine = Engine::GetEngine()) engine->SetClearColor(m_savedClear);
        m_clearSaved = false;
    }
    if (!m_world) return;
    // The hooks are cleared before the world goes, so nothing in it still points at the panels,
    // tables or music.
    m_world->SetGameHooks({});
    m_world.reset();
    // After a destroy, the next leave stores no progress until another level has finished loading.
    m_levelPlayed = false;
}

void CMainGameMode::CreateWorld()
{
    m_world = std::make_unique<CWorld>();
    m_world->Init();
    SGameHooks hooks;
    hooks.panels = &m_panels;
    // The tables are given the current save manager again for each world.
    m_tables.SetSaveManager(Saves());
    hooks.tables = &m_tables;
    hooks.music = m_music.get();
    m_world->SetGameHooks(hooks);
    if (m_music) m_music->Attach(m_world.get());
    if (m_camera) m_camera->Attach(m_world.get());
    // An id not in the table loads the first entry, and that entry's id then becomes both the
    // current level and the level to load.
    const SLevelEntry& entry = m_levels.Find(m_levelToLoad);
    // A level that cannot be read leaves the world empty: loading is over at
    // once and the level is played as it is.
    m_world->Load(entry.file.c_str());
    if (IWorldSequences* sequences = m_world->GetSequences()) sequences->CreateSequences(entry.id);
    m_currentLevel = entry.id;
    m_levelToLoad = entry.id;
    m_levelPlayTime = 0;
    m_secondAccumulator = 0.0;
    m_levelSteps = 0;
    m_loadAngle = 0.0f;
    m_display.SetLoadingAngle(m_loadAngle);
    SetState(MAIN_LOADING);
}

void CMainGameMode::UpdateLoading()
{
    // One load step runs per frame, turning the wheel by kLoadIconTurn each time. The second check
    // lets the frame that completes loading also finish it.
    if (m_world->IsLoading())
    {
        m_world->LoadStep();
        m_loadAngle += kLoadIconTurn;
        m_display.SetLoadingAngle(m_loadAngle);
    }
    if (!m_world->IsLoading()) FinishLoading();
}

void CMainGameMode::CreatePlayer()
{
    m_player = std::make_unique<CPlayer>(m_world.get());
    m_player->Init(1, "P1", m_world.get());
    m_player->SetCharacter(m_world->GetPlayerCharacter());
    m_player->SetLevel(m_currentLevel);
    m_player->SetSaveManager(Saves());
    // The shell's bindings, as the options screen keeps them.
    m_player->SetBindingReader(
        [](int32_t action, uint32_t* code, uint32_t* kind)
        {
            if (IMenuHost* host = IMenuHost::Get()) host->GetBinding(action, code, kind);
        });
    // The player takes no input until SetState enters PLAY.
    m_player->SetInPlay(false);
}

void CMainGameMode::FinishLoading()
{
    m_levelPlayed = true;
    // Where no scenery covers the view (the depths under a cliff road, the
    // sky past a level's end) the screen shows the level's haze, the colour
    // its far scenery fades into, rather than black.
    if (Engine::CEngine* engine = Engine::GetEngine(); engine && m_world)
    {
        // The engine's own clear colour is saved only once, so a level's haze is never saved as
        // the colour to restore.
        if (!m_clearSaved) m_savedClear = engine->GetClearColor();
        m_clearSaved = true;
        engine->SetClearColor(m_world->GetEnvironment().fogColour);
    }
    CreatePlayer();
    CSaveManager* saves = Saves();
    // Entering level 1 stores progress at once, so a new game is saved from its start.
    if (m_currentLevel == 1) StoreProgress(1);
    const SSaveSlot* slot = saves ? saves->GetCurrentSlot() : nullptr;
    // Gates are shut only for a saved game that is not completed and not left untouched.
    if (m_currentLevel == CLevelTable::kSelectorLevel && !m_leftUntouched && slot && !slot->gameCompleted)
    {
        // The selector's gates to levels not reached yet stay shut.
        for (int32_t n = kFirstSelectorSwitch; n <= kLastSelectorSwitch; ++n)
        {
            // For example, with slot level 5, gates 6 .. 12 are disabled and gates 3 .. 5 stay as
            // they are.
            if (n <= static_cast<int32_t>(slot->level)) continue;
            char name[32];
            std::snprintf(name, sizeof name, "Interruptor%02d", n);
            if (CEntity* gate = m_world->FindEntity(name, false)) gate->SetState(ENTITY_STATE_DISABLED);
        }
    }
    ShowControl("LoadingScreen", false);
    // The camera snaps before the title, so the title's first frame already frames the heroine.
    FollowHeroine(true);
    EnterLevelTitle();
}

void CMainGameMode::EnterLevelTitle()
{
    SetState(MAIN_LEVEL_TITLE);
    // Brings the hearts and the fatigue bar back after loading or death; the update's own rules
    // then hide what they hide.
    m_display.ShowHud();
    FollowHeroine(false);
    // The title is drawn at time 0 on entry, so it appears on this frame rather than the next.
    m_display.UpdateLevelTitle(0.0f, GetLevelTitleKey(m_currentLevel));
}

// ---------------------------------------------------------------------------
// Play

void CMainGameMode::UpdatePlay(float dt)
{
    m_secondAccumulator += dt;
    // Counts whole seconds only and carries the remainder. Frames adding up to 2.3 s add 2 to both
    // counters and keep 0.3.
    while (m_secondAccumulator >= 1.0)
    {
        m_secondAccumulator -= 1.0;
        ++m_totalPlayTime;
        ++m_levelPlayTime;
    }
    // A level end raised between frames is taken before any step runs.
    TakeLevelEnd();
    if (m_leaveRequest)
    {
        SetState(MAIN_LEAVE_LEVEL);
        return;
    }
    m_stepAccumulator += dt;
    // Runs at most kMaxStepsPerFrame steps in one frame.
    while (m_stepAccumulator >= kStep - kStepTolerance && m_lastFrameSteps < kMaxStepsPerFrame)
    {
        RunStep();
        m_stepAccumulator -= kStep;
        ++m_lastFrameSteps;
        // Death stops the frame's steps at once.
        if (IsPlayerDead())
        {
            SetState(MAIN_DEATH);
            break;
        }
        // A level request made by this step ends the frame's play.
        if (m_leaveRequest) break;
    }
    // What a capped or interrupted frame could not run is dropped, never
    // caught up later.
    if (m_stepAccumulator >= kStep - kStepTolerance) m_stepAccumulator = 0.0;
    // The tolerance can leave the accumulator slightly below zero, so it is clamped back to 0.
    m_stepAccumulator = std::max(m_stepAccumulator, 0.0);
}

void CMainGameMode::RunStep()
{
    if (m_player) m_player->Update(static_cast<float>(kStep));
    m_world->Update(static_cast<float>(kStep));
    if (m_camera) m_camera->Update(static_cast<float>(kStep));
    ++m_levelSteps;
    // Checked after every step, so the step loop's leave check sees a level end in the step that
    // raised it.
    TakeLevelEnd();
}

bool CMainGameMode::IsPlayerDead() const
{
    const CCorvane* heroine = GetHeroine();
    return heroine && heroine->GetCorvaneState() == CCorvane::CORVANE_DEATH;
}

void CMainGameMode::UpdateDeath(float dt)
{
    m_timer += dt;
    ShowBlack(std::min(m_timer / kFadeTime, 1.0f));
    // The fade to black takes kFadeTime, and the restart waits until kDeathRestartTime has passed.
    if (m_timer < kDeathRestartTime) return;
    if (CCorvane* heroine = GetHeroine()) heroine->Restart();
    // One world step after the restart comes before the camera snaps to the heroine.
    m_world->Update(static_cast<float>(kStep));
    FollowHeroine(true);
    EnterLevelTitle();
}

// ---------------------------------------------------------------------------
// Pause and quitting

bool CMainGameMode::OpenPauseMenu()
{
    // Opens only from play and only when the menu has been built.
    if (m_state != MAIN_PLAY || !m_pause.IsBuilt()) return false;
    // The menu shows this level's treasures together with the saved ones, unless the run is left
    // untouched.
    uint32_t mask = GetLevelTreasureBits();
    if (CSaveManager* saves = Saves(); saves && !m_leftUntouched)
        if (const SSaveSlot* slot = saves->GetCurrentSlot()) mask |= slot->treasureMask;
    m_pause.Open(mask, static_cast<int32_t>(m_totalPlayTime), static_cast<int32_t>(m_levelPlayTime));
    if (CCorvane* heroine = GetHeroine()) heroine->SetDesiredMovement(0.0f);
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->FadeOutSounds(kSoundFade);
    SetState(MAIN_PAUSED);
    return true;
}

void CMainGameMode::ClosePauseMenu()
{
    if (m_state == MAIN_PAUSED) m_pause.Close();
    // Both steps depend on PAUSED; in any other state, only the sounds are faded back in.
    if (m_state == MAIN_PAUSED) SetState(MAIN_PLAY);
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->FadeInSounds(kSoundFade);
}

void CMainGameMode::UpdatePaused()
{
    switch (m_pause.Update())
    {
    case PAUSE_CLOSED:
        ClosePauseMenu();
        break;
    case PAUSE_LEAVE:
        if (Audio::CAudioManager* audio = Audio::CAudioManager::Get()) audio->FadeInSounds(kSoundFade);
        SetState(MAIN_QUIT);
        // m_quitDone makes the quit's store and menu request happen once, however many frames
        // follow the fade.
        m_quitDone = false;
        break;
    default: break;
    }
}

void CMainGameMode::UpdateQuit(float dt)
{
    m_timer += dt;
    ShowBlack(std::min(m_timer / kFadeTime, 1.0f));
    if (m_timer < kFadeTime || m_quitDone) return;
    m_quitDone = true;
    // Quitting saves the current level as the one to continue at.
    StoreProgress(m_currentLevel);
    SetNextGameMode(GAMEMODE_MENU);
}

// ---------------------------------------------------------------------------
// Requests and events

void CMainGameMode::RequestNextLevel()
{
    // The successor follows the table rule: 5 gives 6, while 12 and the special levels give 1.
    RequestLevel(CLevelTable::GetNextLevel(m_currentLevel));
}

void CMainGameMode::RequestLevel(int32_t id)
{
    // The request is only recorded here; UpdatePlay acts on it at its next check.
    m_levelToLoad = id;
    m_leaveRequest = true;
    m_leaveFade = true;
}

void CMainGameMode::EndSecretLevel()
{
    // The secret level's end quits to the menu only from play, the title or death, and is ignored
    // in any other state.
    if (m_state == MAIN_PLAY || m_state == MAIN_LEVEL_TITLE || m_state == MAIN_DEATH)
    {
        SetState(MAIN_QUIT);
        m_quitDone = false;
    }
}

void CMainGameMode::TakeLevelEnd()
{
    if (!m_player) return;
    std::string name;
    switch (m_player->TakeLevelEnd(&name))
    {
    case CPlayer::LEVEL_END_NEXT:
        // A recognised name is requested as it stands; anything else parses to 0 and falls back to
        // the next level.
        if (const int32_t named = CLevelTable::ParseLevelName(name); named != 0) RequestLevel(named);
        else RequestNextLevel();
        break;
    case CPlayer::LEVEL_END_SECRET: EndSecretLevel(); break;
    default: break;
    }
}

bool CMainGameMode::OnInput(const SInputEvent& event)
{
    bool repeat = false;
    // Pressed and released keys within the bitset's range are tracked. A press of a key already
    // down counts as a repeat, which neither reaches the pause menu nor opens it.
    if ((event.type == INPUT_KEY_PRESSED || event.type == INPUT_KEY_RELEASED) && event.code >= 0 &&
        event.code < static_cast<int32_t>(m_keysDown.size()))
    {
        const auto key = static_cast<size_t>(event.code);
        repeat = event.type == INPUT_KEY_PRESSED && m_keysDown.test(key);
        m_keysDown.set(key, event.type == INPUT_KEY_PRESSED);
    }
    bool handled = false;
    if (m_state == MAIN_PAUSED && !repeat)
        handled = m_pause.OnInput(event);
    else if (m_state == MAIN_PLAY && !repeat && event.type == INPUT_KEY_PRESSED && event.code == kEscape)
        handled = OpenPauseMenu();
    // The GUI call comes first in the expression, so it sees every event; its result is ORed with
    // the mode's own.
    if (m_gui) handled = m_gui->OnInput(event) || handled;
    return handled;
}

void CMainGameMode::OnGUIEvent(const SGUIEvent& event)
{
    // GUI events matter only to the pause menu while it is open.
    if (m_state == MAIN_PAUSED) m_pause.OnGUIEvent(event);
}

// ---------------------------------------------------------------------------
// The heroine as the display shows her

bool CMainGameMode::HasPlayer() const
{
    // Without a heroine, the getters below report 0 or false, and HasPlayer tells the display to
    // leave itself as it is.
    return GetHeroine() != nullptr;
}

int32_t CMainGameMode::GetHealth() const
{
    const CCorvane* heroine = GetHeroine();
    return heroine ? heroine->GetHealth() : 0;
}

int32_t CMainGameMode::GetFlapsUsed() const
{
    const CCorvane* heroine = GetHeroine();
    // Flaps used; the display works out the wings left as 5 minus this value.
    return heroine ? heroine->GetFlaps() : 0;
}

bool CMainGameMode::ShowsFatigue() const
{
    const CCorvane* heroine = GetHeroine();
    return heroine && heroine->IsGliding();
}

float CMainGameMode::GetFatigue() const
{
    const CCorvane* heroine = GetHeroine();
    return heroine ? heroine->GetFatigue() : 0.0f;
}
