#pragma once
// CMenuGameMode: the main menu. Its screens (title, start screen, options,
// key bindings, the three saved-game slots, the skip-intro prompt and the
// saved-games warning) are built once in Init under "MenuPrincipal" and are
// shown, hidden and faded by a state machine driven by GUI events and input:
//
//   1..4   load the scene and fade in     12, 13  key bindings, waiting for one
//   5      start screen                   15, 16  a used slot: play / delete
//   6      options                        17      fade to black before the intro
//   7      the slots                      18, 19  intro film, paused by the prompt
//   8..11  flights between the views      21      saved-games warning
//                                         24      fade out, then the game
//
// Everything the mode builds is deleted again by Release, so a return to the
// menu builds a fresh tree without a second copy of any name. The settings,
// bindings, saves, film, music and scene are reached through IMenuHost.

#include "ui/GUIEvent.h"
#include "ui/GameMode.h"

#include "core/input/InputReceiver.h"

#include <cstdint>
#include <string>

#include "ui/MenuHost.h"

class CControl;
class CGUIManager;

enum EMenuState : int32_t
{
    MENU_CREATE = 1,
    MENU_LOADING = 2,
    MENU_LOADED = 3,
    MENU_FADE_IN = 4,
    MENU_START = 5,
    MENU_OPTIONS = 6,
    MENU_SLOTS = 7,
    MENU_FLY_OFF = 8,
    MENU_TO_SLOTS = 9,
    MENU_LEAVE_SLOTS = 10,
    MENU_TO_MAIN = 11,
    MENU_CONTROLS = 12,
    MENU_WAIT_BINDING = 13,
    MENU_SLOT_CHOSEN = 15,
    MENU_CONFIRM_DELETE = 16,
    MENU_FADE_TO_INTRO = 17,
    MENU_INTRO = 18,
    MENU_INTRO_PAUSED = 19,
    MENU_WARNING = 21,
    MENU_HAND_OVER = 24
};

class CMenuGameMode final : public IGameMode, public IInputReceiver, public IGUIEventReceiver
{
  public:
    static constexpr const char* kFont = "Fonts/Arial25.fnt";
    static constexpr const char* kPreload = "PrecargaMenu.txt";
    static constexpr const char* kMusic = "Musics/Cor_Demo6.ogg";
    static constexpr const char* kIntro = "Cinematics/Intro.cin";
    static constexpr const char* kScene = "Levels/MainMenu.txt";
    static constexpr const char* kHeroine = "MenuCorvane";

    CMenuGameMode() = default;

    // The heroine's node in a menu state, given the one she plays: standing,
    // flying to the slots, waiting there, flying back.
    static const char* HeroineAnimation(int32_t state, const char* current);
    ~CMenuGameMode() override { Release(); }

    bool Init() override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Release() override;
    int32_t GetType() const override { return GAMEMODE_MENU; }
    bool WantsQuit() const override { return m_wantsQuit; }
    bool WantsRestart() const override { return m_wantsRestart; }
    bool OnInput(const SInputEvent& event) override;
    void OnGUIEvent(const SGUIEvent& event) override;

    int32_t GetState() const { return m_state; }
    const SMenuDisplay& GetPendingDisplay() const { return m_pending; }
    int32_t GetEditedBinding() const { return m_editedBinding; }
    const float* GetCameraPosition() const { return m_camera; }

    // Volume steps of a tenth: the step shown for a volume 0 .. 1 and the
    // volume one step up or down from it.
    static int32_t VolumeStep(float volume);
    static float StepVolume(float volume, bool up);
    // The label text of a binding (kind 0 mouse, 1 key).
    static std::string BindingName(uint32_t code, uint32_t kind);
    // The language after this one in the options' cycle.
    static uint32_t NextLanguage(uint32_t language);

  private:
    void BuildScreens();
    void BuildStartScreen(CControl* root);
    void BuildOptions(CControl* root);
    void BuildControls(CControl* root);
    void BuildSlots(CControl* root);
    void BuildSkipPrompt(CControl* root);
    void BuildWarning();
    void DeleteScreens();

    void RefreshOptions();
    void RefreshBindings();
    void FillSlotPanels();
    void ShowSlots(bool show);
    void HideSlotChoice();
    void ChooseSlot(int index);
    void StartNewGame();
    void Apply();
    void FinishBinding(uint32_t code, uint32_t kind);
    void SetState(int32_t state);
    bool Glide(const float* target, float rate, float dt);

    void Show(const char* name, bool visible);
    void SetText(const char* name, const std::string& text, bool localised);
    // The label of a text button, found inside the button: some row labels
    // of the options carry the same names.
    void SetButtonText(const std::string& button, const std::string& text, bool localised);

    CGUIManager* m_gui = nullptr;
    IMenuHost m_fallbackHost;
    int32_t m_state = MENU_CREATE;
    float m_timer = 0.0f;
    float m_camera[3] = {-59.0f, 10.0f, -17.5f};
    int32_t m_editedBinding = 0;
    SMenuDisplay m_pending;
    SMenuDisplay m_previous;
    uint32_t m_pendingLanguage = 1;
    bool m_fadeHandOver = true;
    bool m_filmStarted = false;
    bool m_wantsQuit = false;
    bool m_wantsRestart = false;
    bool m_registered = false;
    bool m_sceneStarted = false;
    int32_t m_font = -1;
    const char* m_animation = nullptr;

    IMenuHost& Host();
};
