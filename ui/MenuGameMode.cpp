/*
 * Runs the title menu. Init builds every menu screen as named GUI controls. Update then steps a
 * state machine through these phases: loading the background scene, fading in, flying the camera
 * between the main view and the saved-game rock, the options and controls screens, the intro film,
 * and finally requesting the game mode. GUI release codes arrive through OnGUIEvent and raw input
 * through OnInput; both read and change m_state. SetState restarts m_timer, which the timed states
 * of Update measure. Controls are always looked up again by name, so the names given in the Build
 * functions are the contract between building, refreshing and deleting. Everything outside the GUI
 * (scene, music, film, display settings, bindings, saves) goes through Host(), which is the
 * installed IMenuHost or a fallback.
 */
#include "ui/MenuGameMode.h"

#include "ui/GUIManager.h"
#include "ui/GameModeSlot.h"
#include "ui/InGameDisplay.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MyButton.h"
#include "ui/MyDialog.h"

#include "core/input/InputService.h"
#include "core/save/SaveManager.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <tuple>

namespace
{
IMenuHost*& InstalledHost()
{
    // A function-local static is null before any Install, whatever order static objects are set up
    // in, so Get returns null until a host is installed.
    static IMenuHost* host = nullptr;
    return host;
}

// Camera targets that Glide moves m_camera toward: the main menu view and the view of the
// saved-game slots. They differ only on the first axis, by 26 units.
constexpr float kMainView[3] = {-59.0f, 10.0f, -17.5f};
constexpr float kSlotView[3] = {-33.0f, 10.0f, -17.5f};
// Key code of escape. OnInput treats its release as back and never binds it.
constexpr int32_t kEscape = 257;

// The buttons of the binding rows: first binding code, second binding code,
// their names, the row's label and text key, and the action of the first
// binding (the second is the next action).
struct SBindingRow
{
    float y;
    const char* label;
    const char* key;
    const char* button;
    int32_t code;
    int32_t code2;
    // RefreshBindings shows action on the first button and action + 1 on the second. The kActions
    // table in OnGUIEvent must map code and code2 to those same two actions; the jump row's 26 and
    // 31 go to 0 and 1.
    int32_t action;
};
// BuildControls and RefreshBindings both walk this table, so a row added here gets its label, both
// buttons and their texts.
constexpr SBindingRow kBindingRows[] = {
    {-30.0f, "labelLeft", "TEXT_CONTROL_LEFT", "buttonLeft", 27, 32, 2},
    {-2.0f, "labelRight", "TEXT_CONTROL_RIGHT", "buttonRight", 28, 33, 4},
    {32.0f, "labelJump", "TEXT_CONTROL_JUMP", "buttonJump", 26, 31, 0},
    {66.0f, "labelUse", "TEXT_CONTROL_USE", "buttonUse", 30, 35, 6},
    {100.0f, "labelRun", "TEXT_CONTROL_RUN", "buttonRun", 29, 34, 8},
};

// The three slot panels in slot order. FillSlotPanels and ChooseSlot index this array with the
// save slot number.
constexpr const char* kSlotButtons[] = {"ButtonPartida1", "ButtonPartida2", "ButtonPartida3"};

// The title keys of the levels a slot can continue at.
std::string LevelTitleKey(uint32_t level)
{
    // Levels 1 to 12 get their own key, so level 7 gives TEXT_LEVEL_E1L7. 99 is the secret level,
    // and every other number, 0 included, falls to the test key.
    if (level >= 1 && level <= 12) return "TEXT_LEVEL_E1L" + std::to_string(level);
    if (level == 99) return "TEXT_LEVEL_SECRET";
    return "TEXT_LEVEL_TEST";
}

CLabel* MakeLabel(CGUIManager* gui, const char* name, CControl* parent)
{
    // The cast relies on CreateControl making a label for CONTROL_LABEL; MakeBitmap and
    // MakeIconButton rely on the same for their types.
    auto* label = static_cast<CLabel*>(gui->CreateControl(CONTROL_LABEL));
    label->SetName(name);
    // Without a parent the control is created unattached, and the caller must place it.
    if (parent) parent->AddChild(label);
    return label;
}

CMyBitmap* MakeBitmap(CGUIManager* gui, const char* name, CControl* parent, const char* texture)
{
    auto* bitmap = static_cast<CMyBitmap*>(gui->CreateControl(CONTROL_BITMAP));
    bitmap->SetName(name);
    if (parent) parent->AddChild(bitmap);
    bitmap->SetTexture(texture);
    return bitmap;
}

CControl* MakePlain(CGUIManager* gui, const char* name, CControl* parent)
{
    CControl* plain = gui->CreateControl(CONTROL_PLAIN);
    plain->SetName(name);
    if (parent) parent->AddChild(plain);
    return plain;
}

// A 64 x 64 button with a label under it (the slot choice, the prompts).
CMyButton* MakeIconButton(CGUIManager* gui, const char* name, CControl* parent, float x, float y, int32_t code,
                          const char* key)
{
    auto* button = static_cast<CMyButton*>(gui->CreateControl(CONTROL_BUTTON));
    button->SetName(name);
    if (parent) parent->AddChild(button);
    button->SetSize(64.0f, 64.0f);
    button->SetCentered(true, x, y);
    button->SetReleaseCode(code);
    button->SetDrawPriority(10);
    button->SetScaleWithScreen(true);
    // The label is named after the button plus Texto. SetButtonText and the FindChild calls in
    // BuildSlots find it by that suffix.
    CLabel* label = MakeLabel(gui, (std::string(name) + "Texto").c_str(), button);
    label->SetCentered(true, 0.0f, 0.0f);
    // An empty key is allowed here; the secret and warning buttons fill their text afterwards.
    label->SetText(key, true);
    label->SetTextCentered(true);
    label->SetFont(GUI_FONT_2);
    label->SetDrawPriority(10);
    return button;
}
} // namespace

IMenuHost* IMenuHost::Get()
{
    return InstalledHost();
}

void IMenuHost::Install(IMenuHost* host)
{
    InstalledHost() = host;
}

int32_t IMenuHost::GetSaveStatus()
{
    CSaveManager* saves = GetSaves();
    // Without a save manager the status reads 0, which ChooseSlot does not treat as a warning.
    return saves ? saves->GetStatus() : 0;
}

IMenuHost& CMenuGameMode::Host()
{
    IMenuHost* host = IMenuHost::Get();
    // Falling back to the member host gives every Host() call an object to call on, even before
    // Install or after Install(nullptr).
    return host ? *host : m_fallbackHost;
}

int32_t CMenuGameMode::VolumeStep(float volume)
{
    // Volumes are stored as floats: 0.8 times ten is a hair above 8, so the
    // product is rounded to the nearest thousandth before it is rounded up.
    const float tenths = std::round(volume * 10000.0f) / 1000.0f;
    // For example, 0.8 gives 8000 after rounding, then 8.0 tenths, then step 8. 0.35 gives 3.5,
    // and ceil makes it 4. Anything above 1.0 clamps to 10, and anything below zero to 0.
    return std::clamp(static_cast<int32_t>(std::ceil(tenths)), 0, 10);
}

float CMenuGameMode::StepVolume(float volume, bool up)
{
    // Stepping starts from the displayed step, not the raw float. So 0.35, shown as 4, goes up to
    // 0.5 and down to 0.3.
    int32_t v = VolumeStep(volume);
    if (up) ++v;
    else if (v > 0) --v;
    // Up from 10 gives 11, which the clamp returns to 10, so the result stays between 0.0 and 1.0
    // in tenths.
    return static_cast<float>(std::clamp(v, 0, 10)) * 0.1f;
}

uint32_t CMenuGameMode::NextLanguage(uint32_t language)
{
    // The cycle runs 1, 4, 2, 5, 3, 7, 8 and back to 1. Any number outside it, 0 and 6 included,
    // restarts at 1. RefreshOptions gives each member of the cycle a button text.
    switch (language)
    {
    case 1: return 4;
    case 4: return 2;
    case 2: return 5;
    case 5: return 3;
    case 3: return 7;
    case 7: return 8;
    default: return 1;
    }
}

std::string CMenuGameMode::BindingName(uint32_t code, uint32_t kind)
{
    std::string name;
    // Kind 0 is a mouse button. Only codes 0 to 3 have names; any other code ends as ? followed by
    // the number.
    if (kind == 0)
    {
        static const char* const kMouse[] = {"M None", "M Left", "M Mid", "M Right"};
        if (code < 4) name = kMouse[code];
    }
    else if (code == 0) name = " ";
    else if (code == 32) name = "SPACE";
    else if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) name = std::string(1, static_cast<char>(code));
    else if (code < 257)
    {
        // Other codes below 257 take a symbol from this table or, by default, their hex value, so
        // code 1 shows as 0x01.
        switch (code)
        {
        case 44: name = ","; break;
        case 45: name = "-"; break;
        case 46: name = "."; break;
        case 16: name = "#"; break;
        case 39: name = "?"; break;
        case 43: name = "]"; break;
        case 60: name = "<"; break;
        case 96: name = "["; break;
        case 130: name = "\xC3\xA7"; break;
        case 132: name = "\xC3\xB1"; break;
        case 161: name = "\xC2\xBF"; break;
        case 180: name = "{"; break;
        case 186:
        case 188: name = "\xC2\xBA"; break;
        case 193: name = "\xC2\xA1"; break;
        case 199: name = "}"; break;
        case 209: name = "\xC3\xB1"; break;
        default:
        {
            char text[16];
            std::snprintf(text, sizeof text, "0x%02x", code);
            name = text;
        }
        }
    }
    else
    {
        // Named keys start at 257, which is ESCAPE. Codes 258 to 282 are F1 to F25 (code minus
        // 257). Codes 283 to 301 index this table from UP onwards: 283 gives UP and 301 gives END.
        // Codes 302 to 311 are KP_0 to KP_9, and 312 to 320 index kPad.
        static const char* const kNamed[] = {
            "ESCAPE", "UP",  "DOWN",   "LEFT",   "RIGHT",  "LSHIFT", "RSHIFT", "LCTRL",
            "RCTRL",  "LALT", "RALT",  "TAB",    "ENTER",  "BACK",   "INSERT", "DEL",
            "PAGEUP", "PAGEDN", "HOME", "END"};
        if (code == 257) name = kNamed[0];
        else if (code <= 282) name = "F" + std::to_string(code - 257);
        else if (code <= 301) name = kNamed[code - 282];
        else if (code <= 311) name = "KP_" + std::to_string(code - 302);
        else
        {
            static const char* const kPad[] = {"/", "*", "-", "+", ".", "=", "ENTER", "LAST", "???"};
            // Codes above 320 leave the name empty.
            if (code <= 320) name = kPad[code - 312];
        }
    }
    // An empty name becomes ? followed by the number, so key code 400 gives ?400 and mouse code 5
    // gives ?5.
    if (name.empty()) return code != 0 ? "?" + std::to_string(code) : "?";
    return name;
}

bool CMenuGameMode::Init()
{
    // The font is taken first. With an engine present, a negative handle makes Init undo itself
    // through Release and return false.
    if (Engine::CEngine* engine = Engine::CEngine::Get())
    {
        if (Engine::CFontManager* fonts = engine->GetFontManager()) m_font = fonts->Acquire(kFont);
        if (m_font < 0)
        {
            Release();
            return false;
        }
    }
    m_gui = CGUIManager::Get();
    // Without a GUI manager none of the screens can be built, so Init releases what it took and
    // fails.
    if (!m_gui)
    {
        Release();
        return false;
    }
    Host().Preload(kPreload);
    if (IInputService* input = IInputService::Get())
    {
        input->AddReceiver(this);
        // The flag lets Release remove the receiver only when it was added.
        m_registered = true;
    }
    m_gui->AddGUIReceiver(this);
    // These two controls are not built here. Both start hidden, and Update shows FondoNegro again
    // whenever it needs the black layer.
    if (CControl* black = m_gui->FindControl("FondoNegro")) black->SetVisible(false);
    if (CControl* loading = m_gui->FindControl("LoadingScreen")) loading->SetVisible(false);
    m_pending = SMenuDisplay{};
    // The pending settings start empty, and only their language is seeded from the host.
    // m_pendingLanguage keeps the language chosen in options across later visits to that screen.
    m_pendingLanguage = m_pending.language = Host().GetDisplay().language;
    BuildScreens();
    // The first Update runs MENU_CREATE and starts the background scene. Until m_active is set
    // here, Update and Render do nothing.
    m_state = MENU_CREATE;
    m_timer = 0.0f;
    m_wantsQuit = m_wantsRestart = false;
    m_active = true;
    return true;
}

void CMenuGameMode::Release()
{
    // Each resource is given back only if its flag says it was taken, so Release also cleans up
    // after an Init that failed half way.
    if (m_filmStarted) Host().StopFilm();
    m_filmStarted = false;
    if (m_sceneStarted) Host().EndScene();
    m_sceneStarted = false;
    // Music and the preload are released only after a complete Init, which is where m_active
    // becomes true.
    if (m_active)
    {
        Host().StopMusic();
        Host().ReleasePreload();
    }
    // Screens are deleted only through the manager they were built in. If CGUIManager::Get now
    // returns another manager, no receiver is removed and no control is deleted.
    if (m_gui && m_gui == CGUIManager::Get())
    {
        m_gui->RemoveGUIReceiver(this);
        DeleteScreens();
        if (CControl* black = m_gui->FindControl("FondoNegro")) black->SetVisible(false);
    }
    m_gui = nullptr;
    if (m_registered)
        if (IInputService* input = IInputService::Get()) input->RemoveReceiver(this);
    m_registered = false;
    // m_font goes back to -1, so a second Release releases no font.
    if (m_font >= 0)
        if (Engine::CEngine* engine = Engine::CEngine::Get())
            if (Engine::CFontManager* fonts = engine->GetFontManager()) fonts->Release(m_font);
    m_font = -1;
    IGameMode::Release();
}

void CMenuGameMode::DeleteScreens()
{
    // The prompts live under the GUI root so that they are drawn while the
    // menu itself is hidden; they go with the menu all the same.
    for (const char* name : {"MenuPrincipal", "LogoScreen", "SkipIntroDialog", "NoINodesDialog"})
        if (CControl* control = m_gui->FindControl(name))
        {
            // The control is detached before its tree is deleted, so the parent keeps no pointer
            // to it. The binding wait dialog lives under MenuPrincipal and goes with it.
            if (CControl* parent = control->GetParent()) parent->RemoveChild(control);
            m_gui->DeleteControlTree(control);
        }
}

void CMenuGameMode::Show(const char* name, bool visible)
{
    if (!m_gui) return;
    // A missing GUI or control is ignored, so Show can be called for controls that were never
    // built.
    if (CControl* control = m_gui->FindControl(name)) control->SetVisible(visible);
}

void CMenuGameMode::SetText(const char* name, const std::string& text, bool localised)
{
    if (!m_gui) return;
    CControl* control = m_gui->FindControl(name);
    // Only labels take text; a control of another type with that name is left alone.
    if (control && control->GetType() == CONTROL_LABEL) static_cast<CLabel*>(control)->SetText(text, localised);
}

void CMenuGameMode::BuildScreens()
{
    // Four trees go under the GUI's main control: MenuPrincipal with every menu screen, the
    // full-screen LogoScreen, and the two prompts. DeleteScreens removes exactly these four by
    // name.
    CControl* main = m_gui->GetMainControl();
    CControl* root = MakePlain(m_gui, "MenuPrincipal", main);
    root->SetCentered(true, 0.0f, 0.0f);
    root->SetFullScreen(true);

    CMyBitmap* title = MakeBitmap(m_gui, "SorvianLogo", root, "Textures/MenuTitulo.tex");
    title->SetCentered(true, 0.0f, -160.0f);
    title->SetSize(360.0f, 180.0f);
    title->SetScaleWithScreen(true);

    CMyBitmap* logoScreen = MakeBitmap(m_gui, "LogoScreen", main, "Textures/Negro.tex");
    logoScreen->SetPosition(0.0f, 0.0f);
    logoScreen->SetFullScreen(true);
    logoScreen->SetVisible(false);
    CMyBitmap* logo = MakeBitmap(m_gui, "Logo", logoScreen, "Textures/GUI/KestrelLogo.tex");
    logo->SetCentered(true, 0.0f, 0.0f);
    logo->SetSize(220.0f, 220.0f);

    // The start, options, controls and slot screens go under root, so hiding MenuPrincipal hides
    // them all, as MENU_FADE_TO_INTRO does before the film.
    BuildStartScreen(root);
    BuildOptions(root);
    BuildControls(root);
    BuildSlots(root);
    BuildSkipPrompt(main);
    BuildWarning();
}

void CMenuGameMode::BuildStartScreen(CControl* root)
{
    // The start screen is hidden until MENU_FADE_IN ends and fades it in.
    CControl* start = MakePlain(m_gui, "MenuInicio", root);
    start->SetCentered(true, 0.0f, 0.0f);
    start->SetFullScreen(true);
    start->SetVisible(false);
    struct SButton
    {
        const char* name;
        const char* key;
        float y;
        int32_t code;
    };
    // Release codes 5, 6 and 7 are what OnGUIEvent reads in MENU_START for play, options and exit.
    for (const SButton& b : {SButton{"ButtonStart", "TEXT_PLAY", 50.0f, 5},
                             SButton{"ButtonOptions", "TEXT_OPTIONS", 100.0f, 6},
                             SButton{"ButtonExit", "TEXT_EXIT", 150.0f, 7}})
    {
        CMyButton* button = m_gui->CreateTextButton(b.name, start, 128.0f, 32.0f, b.key, true, 0.7f, true);
        button->SetCentered(true, 0.0f, b.y);
        button->SetReleaseCode(b.code);
    }
}

void CMenuGameMode::BuildOptions(CControl* root)
{
    CControl* options = MakePlain(m_gui, "MenuOptions", root);
    options->SetCentered(true, 0.0f, 0.0f);
    options->SetSize(600.0f, 400.0f);
    options->SetVisible(false);

    struct SRow
    {
        const char* label;
        const char* key;
        const char* button; // a wide button, or null for minus / value / plus
        int32_t code;
        const char* text;
        const char* minus;
        int32_t minusCode;
        const char* plus;
        int32_t plusCode;
        const char* value;
    };
    // A row with a button name gets one wide toggle button. A row without one gets a minus button,
    // a value label and a plus button. The codes here are the cases of MENU_OPTIONS in OnGUIEvent.
    const SRow rows[] = {
        {"labelScreenResolution", "TEXT_SCREEN_RES", nullptr, 0, nullptr, "ButtonScreenResMinus", 11,
         "ButtonScreenResPlus", 10, "labelCurrentScreenRes"},
        {"ButtonVSyncTexto", "TEXT_QUALITY", "ButtonQuality", 19, "TEXT_QUALITY_HIGH", nullptr, 0, nullptr, 0, nullptr},
        {"ButtonFullscreenTexto", "TEXT_FULLSCREEN", "ButtonFullscreen", 20, "TEXT_ON", nullptr, 0, nullptr, 0, nullptr},
        {"labelVSync", "TEXT_VSYNC", "ButtonVSync", 21, "TEXT_ON", nullptr, 0, nullptr, 0, nullptr},
        {"ButtonAntialiasingTexto", "TEXT_ANTIALIASING", "ButtonAntialiasing", 22, "TEXT_ON", nullptr, 0, nullptr, 0,
         nullptr},
        {"labelMusicVolume", "TEXT_MUSIC_VOLUME", nullptr, 0, nullptr, "ButtonMusicMinus", 16, "ButtonMusicPlus", 15,
         "labelCurrentMusic"},
        {"labelSoundVolume", "TEXT_SOUND_VOLUME", nullptr, 0, nullptr, "ButtonSoundMinus", 18, "ButtonSoundPlus", 17,
         "labelCurrentSound"},
        {"labelConfigControls", "TEXT_CONTROLS", "ButtonConfigControls", 23, "TEXT_CONFIG_CONTROLS", nullptr, 0,
         nullptr, 0, nullptr},
    };
    // r counts from 1, so y = 34 r - 100 puts row 1 at -66 and row 8 at 172. Each row's label sits
    // 16 units above the row.
    for (int r = 1; r <= 8; ++r)
    {
        const SRow& row = rows[r - 1];
        const float y = 34.0f * static_cast<float>(r) - 100.0f;
        CLabel* label = MakeLabel(m_gui, row.label, options);
        label->SetCentered(true, -150.0f, y - 16.0f);
        label->SetScale(0.7f);
        label->SetFont(GUI_FONT_3);
        label->SetScaleWithScreen(true);
        label->SetDrawPriority(10);
        label->SetText(row.key, true);
        if (row.button)
        {
            // The last row, the controls button, is 32 high; the others are 28.
            CMyButton* button = m_gui->CreateTextButton(row.button, options, 212.0f, r == 8 ? 32.0f : 28.0f,
                                                        row.text, true, 0.7f, true);
            button->SetCentered(true, 190.0f, y);
            button->SetReleaseCode(row.code);
            continue;
        }
        CMyButton* minus = m_gui->CreateTextButton(row.minus, options, 28.0f, 28.0f, "-", false, 0.7f, true);
        minus->SetCentered(true, 100.0f, y);
        minus->SetReleaseCode(row.minusCode);
        CMyButton* plus = m_gui->CreateTextButton(row.plus, options, 28.0f, 28.0f, "+", false, 0.7f, true);
        plus->SetCentered(true, 280.0f, y);
        plus->SetReleaseCode(row.plusCode);
        CLabel* value = MakeLabel(m_gui, row.value, options);
        value->SetCentered(true, 190.0f, y - 8.0f);
        value->SetTextCentered(true);
        value->SetScale(0.7f);
        value->SetFont(GUI_FONT_3);
        value->SetDrawPriority(10);
        // These first texts are replaced by RefreshOptions each time the screen opens. Only the
        // resolution value also gets its own colour and scale.
        if (r == 1)
        {
            value->SetText("669x469", false);
            value->SetColor(1.0f, 1.0f, 0.8f, 1.0f);
            value->SetScale(0.8f);
        }
        else if (r == 6) value->SetText("69", false);
    }
    struct SButton
    {
        const char* name;
        const char* key;
        bool localised;
        float x;
        int32_t code;
    };
    // Apply (12), back (8) and language (9) share the bottom line at y 230. The language text is
    // empty here and is set by RefreshOptions.
    for (const SButton& b : {SButton{"ButtonScreenResApply", "TEXT_APPLY", true, 216.0f, 12},
                             SButton{"ButtonMenuOptionsBack", "TEXT_BACK", true, 70.0f, 8},
                             SButton{"ButtonLanguage", "", false, -76.0f, 9}})
    {
        CMyButton* button = m_gui->CreateTextButton(b.name, options, 128.0f, 32.0f, b.key, b.localised, 0.7f, true);
        button->SetCentered(true, b.x, 230.0f);
        button->SetReleaseCode(b.code);
    }
    CLabel* version = MakeLabel(m_gui, "labelVersion", options);
    version->SetCentered(true, 310.0f, 270.0f);
    version->SetScale(0.8f);
    version->SetFont(GUI_FONT_2);
    version->SetDrawPriority(10);
    version->SetText("v1.0", false);
}

void CMenuGameMode::BuildControls(CControl* root)
{
    CControl* controls = MakePlain(m_gui, "MenuControls", root);
    controls->SetCentered(true, 0.0f, 0.0f);
    controls->SetSize(600.0f, 400.0f);
    controls->SetVisible(false);
    // Each binding row gets a label and two buttons, named row.button and row.button plus 2;
    // RefreshBindings finds them by those names.
    for (const SBindingRow& row : kBindingRows)
    {
        CLabel* label = MakeLabel(m_gui, row.label, controls);
        label->SetCentered(true, -150.0f, row.y - 16.0f);
        label->SetScale(0.7f);
        label->SetFont(GUI_FONT_3);
        label->SetScaleWithScreen(true);
        label->SetDrawPriority(10);
        label->SetText(row.key, true);
        const std::string second = std::string(row.button) + "2";
        // The ... text stays until RefreshBindings writes the binding names when the screen opens.
        CMyButton* first = m_gui->CreateTextButton(row.button, controls, 100.0f, 32.0f, "...", false, 1.1f, false);
        first->SetCentered(true, 100.0f, row.y);
        first->SetReleaseCode(row.code);
        CMyButton* other = m_gui->CreateTextButton(second, controls, 100.0f, 32.0f, "...", false, 1.1f, false);
        other->SetCentered(true, 220.0f, row.y);
        other->SetReleaseCode(row.code2);
    }
    CMyButton* back = m_gui->CreateTextButton("ButtonMenuControlsBack", controls, 128.0f, 32.0f, "TEXT_BACK", true,
                                              0.7f, true);
    back->SetCentered(true, 0.0f, 230.0f);
    // 24 and 25 are the back and defaults codes handled in MENU_CONTROLS.
    back->SetReleaseCode(24);
    CMyButton* defaults = m_gui->CreateTextButton("ButtonMenuControlsDefaults", controls, 148.0f, 32.0f,
                                                  "TEXT_DEFAULTS", true, 0.7f, true);
    defaults->SetCentered(true, 180.0f, 230.0f);
    defaults->SetReleaseCode(25);
}

void CMenuGameMode::BuildSlots(CControl* root)
{
    struct SSlot
    {
        const char* name;
        float x, y;
        int32_t code;
    };
    // The three slot panels carry codes 39 to 41. ButtonPartidaSelect has code 0, which no state
    // acts on, and is the chosen-slot panel. All four are built by this same loop, so their
    // children line up index by index, which the copy in ChooseSlot depends on.
    for (const SSlot& s : {SSlot{"ButtonPartida1", -170.0f, 150.0f, 39}, SSlot{"ButtonPartida2", 0.0f, 150.0f, 40},
                           SSlot{"ButtonPartida3", 170.0f, 150.0f, 41}, SSlot{"ButtonPartidaSelect", 0.0f, 50.0f, 0}})
    {
        auto* button = static_cast<CMyButton*>(m_gui->CreateControl(CONTROL_BUTTON));
        button->SetName(s.name);
        root->AddChild(button);
        button->SetSize(120.0f, 120.0f);
        button->SetCentered(true, s.x, s.y);
        button->SetReleaseCode(s.code);
        button->SetDrawPriority(10);
        button->SetVisible(false);
        // NombreNivel and Tiempo get sample texts here; FillSlotPanels replaces them for slots in
        // use.
        for (auto [name, y, text] : {std::tuple{"NombreNivel", 45.0f, "Mount Parnassus"},
                                     std::tuple{"Tiempo", 85.0f, "00:00"}})
        {
            CLabel* label = MakeLabel(m_gui, name, button);
            label->SetPosition(60.0f, y);
            label->SetTextCentered(true);
            label->SetFont(GUI_FONT_2);
            label->SetColor(1.0f, 1.0f, 0.9f, 1.0f);
            label->SetDrawPriority(10);
            label->SetText(text, false);
        }
        CMyBitmap* won = MakeBitmap(m_gui, "BitmapWon", button, "Textures/laurel.tex");
        won->SetSize(64.0f, 64.0f);
        won->SetCentered(true, 0.0f, 0.0f);
        won->SetDrawPriority(9);
        won->SetVisible(false);
        // Twenty tiles 18 degrees apart make one full 360 degree turn around the panel.
        // FillSlotPanels lights the first n of them for n treasures found.
        for (int i = 0; i < 20; ++i)
        {
            const std::string spoke = "TileTesoro" + std::to_string(i);
            CMyBitmap* tile = MakeBitmap(m_gui, spoke.c_str(), button, "Textures/GUI/Relics.tex");
            tile->SetPosition(46.0f, -20.0f);
            tile->SetSize(28.0f, 160.0f);
            tile->SetRotation(18.0f * static_cast<float>(i));
            tile->SetDrawPriority(5);
        }
        CLabel* fresh = MakeLabel(m_gui, "NewGame", button);
        fresh->SetCentered(true, 0.0f, 0.0f);
        fresh->SetText("TEXT_NEW_GAME", true);
        fresh->SetFont(GUI_FONT_2);
        fresh->SetColor(1.0f, 1.0f, 0.9f, 1.0f);
        fresh->SetTextCentered(true);
        fresh->SetDrawPriority(10);
        // The swirls behind the slot: a fixed seed keeps the menu the same
        // from run to run (and its pictures comparable).
        std::mt19937 random(static_cast<uint32_t>(s.code) + 7u);
        // Each swirl draws its size, angle and speed, in that order, from the seeded generator;
        // reordering the draws or the loop changes every panel's picture. The seed is the code
        // plus 7, so the chosen-slot panel uses 7 and the slots use 46 to 48.
        std::uniform_real_distribution<float> side(100.0f, 300.0f), angle(0.0f, 300.0f), speed(90.0f, 130.0f);
        for (int i = 0; i < 16; ++i)
        {
            CMyBitmap* swirl = MakeBitmap(m_gui, "BitmapFondo", button, "Textures/BlackHole.tex");
            swirl->SetCentered(true, 0.0f, 0.0f);
            const float size = side(random);
            swirl->SetSize(size, size);
            swirl->SetRotation(angle(random));
            // Spin speeds are negative, between -90 and -130.
            swirl->SetSpin(true, -speed(random));
            swirl->SetDrawPriority(1);
        }
    }

    // The secret button is made with an empty key. Its label is renamed first, because SetText
    // looks labels up by name, and then gets an unlocalised ? in the third font.
    auto* secret = MakeIconButton(m_gui, "SecretLevelButton", root, 160.0f, 70.0f, 42, "");
    if (CControl* text = secret->FindChild("SecretLevelButtonTexto")) text->SetName("ButtonSecretTexto");
    SetText("ButtonSecretTexto", "?", false);
    if (CControl* text = secret->FindChild("ButtonSecretTexto")) static_cast<CLabel*>(text)->SetFont(GUI_FONT_3);
    // The selector's label is renamed in the same way, so it keeps its localised TEXT_LEVEL under
    // the name ButtonSelectorTexto.
    auto* selector = MakeIconButton(m_gui, "SelectorLevelButton", root, 200.0f, 0.0f, 43, "TEXT_LEVEL");
    if (CControl* text = selector->FindChild("SelectorLevelButtonTexto")) text->SetName("ButtonSelectorTexto");
    MakeIconButton(m_gui, "ButtonPlay", root, -150.0f, 170.0f, 44, "TEXT_PLAY");
    MakeIconButton(m_gui, "ButtonDelete", root, 150.0f, 170.0f, 45, "TEXT_DELETE");
    CLabel* warning = MakeLabel(m_gui, "LabelDeleteWarning", root);
    warning->SetCentered(true, 0.0f, 200.0f);
    warning->SetMaxLineLength(40);
    warning->SetText("TEXT_WARNING_DELETE", true);
    warning->SetTextShadow(true);
    warning->SetTextCentered(true);
    warning->SetFont(GUI_FONT_2);
    warning->SetDrawPriority(10);
    MakeIconButton(m_gui, "ButtonDeleteConfirm", root, -150.0f, 220.0f, 46, "TEXT_YES");
    MakeIconButton(m_gui, "ButtonDeleteCancel", root, 150.0f, 220.0f, 47, "TEXT_NO");
    CMyButton* back = m_gui->CreateTextButton("MenuLoadBack", root, 128.0f, 28.0f, "TEXT_BACK", true, 0.7f, false);
    back->SetCentered(true, -250.0f, 250.0f);
    back->SetReleaseCode(38);
    // Every part of the slot choice starts hidden; ChooseSlot and ShowSlots bring the parts in.
    for (const char* name : {"SecretLevelButton", "SelectorLevelButton", "ButtonPlay", "ButtonDelete",
                             "LabelDeleteWarning", "ButtonDeleteConfirm", "ButtonDeleteCancel", "MenuLoadBack"})
        Show(name, false);
}

void CMenuGameMode::BuildSkipPrompt(CControl* main)
{
    // Under the GUI root, not the menu: the menu is hidden while the film
    // plays, and the prompt must still be updated and drawn then.
    CControl* dialog = MakePlain(m_gui, "SkipIntroDialog", main);
    dialog->SetCentered(true, 0.0f, 0.0f);
    dialog->SetSize(500.0f, 200.0f);
    dialog->SetDrawPriority(100);
    dialog->SetVisible(false);
    // Language 0 spreads the yes and no buttons to ±80 instead of ±50 and scales their labels to
    // 1.5 instead of 1.8.
    const bool japanese = m_gui->GetLanguage() == 0;
    CLabel* text = MakeLabel(m_gui, "SkipIntroText", dialog);
    text->SetCentered(true, 0.0f, -40.0f);
    text->SetMaxLineLength(40);
    text->SetText("TEXT_SKIP_INTRO", true);
    text->SetTextCentered(true);
    text->SetFont(GUI_FONT_2);
    text->SetDrawPriority(10);
    CMyBitmap* back = MakeBitmap(m_gui, "SkipIntroFondo", dialog, "Textures/Negro.tex");
    back->SetCentered(true, 0.0f, 0.0f);
    back->SetSize(500.0f, 200.0f);
    back->SetDrawPriority(5);
    back->SetAlpha(0.9f, true);
    const float x = japanese ? -80.0f : -50.0f;
    for (auto [name, offset, code, key] :
         {std::tuple{"SkipIntroSi", x, 48, "TEXT_YES"}, std::tuple{"SkipIntroNo", -x, 49, "TEXT_NO"}})
    {
        // MakeIconButton gives the button its label as its first child, so front() is that label.
        // The label is moved 28 units up, above the button.
        CMyButton* button = MakeIconButton(m_gui, name, dialog, offset, 50.0f, code, key);
        if (CControl* label = button->GetChildren().empty() ? nullptr : button->GetChildren().front())
        {
            label->SetCentered(true, 0.0f, -28.0f);
            label->SetScale(japanese ? 1.5f : 1.8f);
        }
    }
}

void CMenuGameMode::BuildWarning()
{
    const bool japanese = m_gui->GetLanguage() == 0;
    // This dialog also goes under the main control and is drawn at priority 100. Its message label
    // is left without text for ChooseSlot to fill.
    CControl* dialog = MakePlain(m_gui, "NoINodesDialog", m_gui->GetMainControl());
    dialog->SetCentered(true, 0.0f, 0.0f);
    dialog->SetSize(japanese ? 630.0f : 600.0f, 200.0f);
    dialog->SetDrawPriority(100);
    dialog->SetVisible(false);
    CLabel* text = MakeLabel(m_gui, "NoINodesText", dialog);
    text->SetCentered(true, 0.0f, -40.0f);
    text->SetMaxLineLength(64);
    text->SetColor(0.9f, 0.9f, 0.8f, 1.0f);
    text->SetTextCentered(true);
    text->SetFont(GUI_FONT_2);
    text->SetDrawPriority(10);
    CMyBitmap* back = MakeBitmap(m_gui, "NoINodesFondo", dialog, "Textures/Negro.tex");
    back->SetCentered(true, 0.0f, 0.0f);
    back->SetSize(japanese ? 630.0f : 600.0f, 200.0f);
    back->SetAlpha(0.9f, true);
    back->SetDrawPriority(5);
    // NoINodesNo and NoINodesDeleteFile share x 130; the corrupt-save path in ChooseSlot shows the
    // delete button and hides the other. Codes 51 to 53 reach MENU_WARNING.
    for (auto [name, x, code, key, wrap] :
         {std::tuple{"NoINodesSi", -130.0f, 51, "TEXT_CONTINUE_WITHOUT_SAVING", 24},
          std::tuple{"NoINodesNo", 130.0f, 52, "TEXT_NO", 24},
          std::tuple{"NoINodesDeleteFile", 130.0f, 53, "TEXT_DELETE_MATCH_DATA", 28}})
    {
        CMyButton* button = MakeIconButton(m_gui, name, dialog, x, 70.0f, code, "");
        button->SetSize(136.0f, 80.0f);
        // The button's label gets its wrap length (24 or 28 characters) and then its localised
        // text.
        if (CControl* label = button->GetChildren().empty() ? nullptr : button->GetChildren().front())
        {
            static_cast<CLabel*>(label)->SetMaxLineLength(wrap);
            static_cast<CLabel*>(label)->SetText(key, true);
        }
    }
}

void CMenuGameMode::SetState(int32_t state)
{
    // Every state change made here restarts m_timer, which the timed states and Glide's 3 s limit
    // measure. The two places that assign m_state directly keep the timer running.
    m_state = state;
    m_timer = 0.0f;
}

void CMenuGameMode::RefreshOptions()
{
    // Volumes and quality are read from the host, as they take effect at once. Fullscreen, vsync,
    // antialiasing, resolution and language come from m_pending until Apply.
    SetText("labelCurrentMusic", std::to_string(VolumeStep(Host().GetMusicVolume())), false);
    SetText("labelCurrentSound", std::to_string(VolumeStep(Host().GetSoundVolume())), false);
    const int32_t quality = Host().GetQuality();
    SetText("ButtonQualityTexto",
            quality <= 0 ? "TEXT_QUALITY_LOW" : quality == 1 ? "TEXT_QUALITY_MEDIUM" : "TEXT_QUALITY_HIGH", true);
    switch (m_pending.language)
    {
    case 1: SetButtonText("ButtonLanguage", "TEXT_LANG_ENGLISH", true); break;
    case 2: SetButtonText("ButtonLanguage", "TEXT_LANG_GERMAN", true); break;
    case 3: SetButtonText("ButtonLanguage", "TEXT_LANG_FRENCH", true); break;
    case 4: SetButtonText("ButtonLanguage", "TEXT_LANG_SPANISH", true); break;
    case 5: SetButtonText("ButtonLanguage", "TEXT_LANG_ITALIAN", true); break;
    case 7: SetButtonText("ButtonLanguage", "Polski", false); break;
    case 8: SetButtonText("ButtonLanguage", "Czech", false); break;
    default: SetButtonText("ButtonLanguage", "", false); break;
    }
    SetButtonText("ButtonFullscreen", m_pending.fullscreen ? "TEXT_ON" : "TEXT_OFF", true);
    SetButtonText("ButtonVSync", m_pending.vsync ? "TEXT_ON" : "TEXT_OFF", true);
    SetButtonText("ButtonAntialiasing", m_pending.fsaa != 0 ? "TEXT_ON" : "TEXT_OFF", true);
    // The resolution shows only when the mode index is within the host's list and the host returns
    // that mode's size; otherwise the label is emptied.
    int32_t width = 0, height = 0;
    if (m_pending.modeIndex >= 0 && m_pending.modeIndex < Host().GetVideoModeCount() &&
        Host().GetVideoMode(m_pending.modeIndex, &width, &height))
        SetText("labelCurrentScreenRes", std::to_string(width) + "x" + std::to_string(height), false);
    else SetText("labelCurrentScreenRes", "", false);
    // Apply is offered only while the pending settings differ from the host's current ones.
    Show("ButtonScreenResApply", !(m_pending == Host().GetDisplay()));
}

void CMenuGameMode::SetButtonText(const std::string& button, const std::string& text, bool localised)
{
    if (!m_gui) return;
    CControl* owner = m_gui->FindControl(button);
    // The label is looked for inside the button, so a control with the same Texto name elsewhere
    // is not picked.
    CControl* label = owner ? m_gui->FindControl(button + "Texto", owner) : nullptr;
    if (label && label->GetType() == CONTROL_LABEL) static_cast<CLabel*>(label)->SetText(text, localised);
}

void CMenuGameMode::RefreshBindings()
{
    for (const SBindingRow& row : kBindingRows)
        for (int second = 0; second < 2; ++second)
        {
            // If GetBinding does not write these, the defaults of code 0 and kind 1 show as a
            // blank.
            uint32_t code = 0, kind = 1;
            Host().GetBinding(row.action + second, &code, &kind);
            SetButtonText(std::string(row.button) + (second ? "2" : ""), BindingName(code, kind), false);
        }
}

void CMenuGameMode::FillSlotPanels()
{
    CSaveManager* saves = Host().GetSaves();
    for (int i = 0; i < CSaveManager::kSlotCount; ++i)
    {
        CControl* button = m_gui->FindControl(kSlotButtons[i]);
        if (!button) continue;
        const SSaveSlot* slot = saves ? saves->GetSlot(i) : nullptr;
        // A slot counts as used only when it exists and its empty field is 0. Without a save
        // manager, every slot shows as a new game.
        const bool used = slot && slot->empty == 0;
        // The swirls keep their visibility. The new-game label and the other children swap with
        // each other, and the laurel also needs the secret level done.
        for (CControl* child : button->GetChildren())
        {
            const std::string& name = child->GetName();
            if (name == "NewGame") child->SetVisible(!used);
            else if (name == "BitmapFondo") continue;
            else if (name == "BitmapWon") child->SetVisible(used && slot->secretLevelDone != 0);
            else child->SetVisible(used);
        }
        if (!used) continue;
        if (auto* title = static_cast<CLabel*>(m_gui->FindControl("NombreNivel", button)))
            title->SetText(LevelTitleKey(slot->level), true);
        if (auto* time = static_cast<CLabel*>(m_gui->FindControl("Tiempo", button)))
            time->SetText(CInGameDisplay::FormatPlayTime(static_cast<int32_t>(std::min<uint32_t>(slot->playTime, INT32_MAX)), false), false);
        // With 7 treasures found, tiles 0 to 6 take the lit texture and tiles 7 to 19 the plain
        // one.
        const int found = CSaveManager::CountTreasures(slot->treasureMask);
        for (int t = 0; t < 20; ++t)
            if (auto* tile = static_cast<CMyBitmap*>(m_gui->FindControl("TileTesoro" + std::to_string(t), button)))
                tile->SetTexture(t < found ? "Textures/GUI/Relics_over.tex" : "Textures/GUI/Relics.tex");
    }
}

void CMenuGameMode::ShowSlots(bool show)
{
    for (const char* name : kSlotButtons)
        if (CControl* button = m_gui->FindControl(name))
        {
            // Re-enabling undoes the disabling done when ChooseSlot opened the corrupt-save
            // warning.
            button->SetEnabled(true);
            if (show) button->FadeIn(0.4f, true);
            else button->SetVisible(false);
        }
    // After the fade: a fade-in shows the whole subtree.
    if (show) FillSlotPanels();
    Show("MenuLoadBack", show);
}

void CMenuGameMode::HideSlotChoice()
{
    // Hides the chosen-slot panel, its action buttons and the delete confirmation, and leaves the
    // three slot panels as they are.
    for (const char* name : {"ButtonPartidaSelect", "ButtonPlay", "ButtonDelete", "SecretLevelButton",
                             "SelectorLevelButton", "LabelDeleteWarning", "ButtonDeleteConfirm",
                             "ButtonDeleteCancel"})
        Show(name, false);
}

void CMenuGameMode::ChooseSlot(int index)
{
    CSaveManager* saves = Host().GetSaves();
    // The slot is made current before anything else, so a new game, a deletion or a later start
    // all act on it.
    if (saves) saves->SetCurrentSlot(index);
    m_gui->PlayAccept2Sound();
    const SSaveSlot* slot = saves ? saves->GetSlot(index) : nullptr;
    // An empty or missing slot goes straight to a new game unless the save status is 1 or 4. With
    // those statuses the warning opens with its delete button, the slot panels are disabled and
    // the music fades.
    if (!slot || slot->empty != 0)
    {
        const int32_t status = Host().GetSaveStatus();
        if (status == 1 || status == 4)
        {
            SetText("NoINodesText", "TEXT_WARNING_CORRUPT", true);
            Show("NoINodesDeleteFile", true);
            Show("NoINodesNo", false);
            Show("NoINodesDialog", true);
            for (const char* name : kSlotButtons)
                if (CControl* button = m_gui->FindControl(name)) button->SetEnabled(false);
            SetState(MENU_WARNING);
            Host().FadeOutMusic(0.75f, true);
            return;
        }
        StartNewGame();
        return;
    }
    SetState(MENU_SLOT_CHOSEN);
    ShowSlots(false);
    Show("MenuLoadBack", true);
    if (CControl* chosen = m_gui->FindControl("ButtonPartidaSelect"))
    {
        chosen->FadeIn(1.0f, true);
        // The panel copies the chosen slot's texts and pictures.
        if (CControl* source = m_gui->FindControl(kSlotButtons[index]))
            for (size_t c = 0; c < chosen->GetChildren().size() && c < source->GetChildren().size(); ++c)
            {
                CControl* to = chosen->GetChildren()[c];
                CControl* from = source->GetChildren()[c];
                to->SetVisible(from->IsVisible());
                if (to->GetType() == CONTROL_LABEL && from->GetType() == CONTROL_LABEL)
                    static_cast<CLabel*>(to)->SetTextW(static_cast<CLabel*>(from)->GetText());
                if (to->GetType() == CONTROL_BITMAP && from->GetType() == CONTROL_BITMAP)
                    static_cast<CMyBitmap*>(to)->SetTexture(static_cast<CMyBitmap*>(from)->GetTexturePath());
            }
    }
    for (const char* name : {"ButtonPlay", "ButtonDelete"})
        if (CControl* button = m_gui->FindControl(name)) button->FadeIn(0.4f, true);
    // Twenty or more treasures open the secret level. A slot past level 1, or with the game
    // completed, opens the level selector.
    if (CSaveManager::CountTreasures(slot->treasureMask) >= 20)
        if (CControl* button = m_gui->FindControl("SecretLevelButton")) button->FadeIn(1.0f, true);
    if (slot->level > 1 || slot->gameCompleted != 0)
        if (CControl* button = m_gui->FindControl("SelectorLevelButton")) button->FadeIn(1.0f, true);
}

void CMenuGameMode::StartNewGame()
{
    // The save manager starts the game in the current slot, which ChooseSlot set. The slots then
    // hide, and MENU_FADE_TO_INTRO blacks out the screen over 1 s before the film.
    if (CSaveManager* saves = Host().GetSaves()) saves->StartNewGame();
    ShowSlots(false);
    SetState(MENU_FADE_TO_INTRO);
    m_gui->ShowCursor(false);
    Host().FadeOutMusic(1.0f, false);
}

void CMenuGameMode::Apply()
{
    // Without video modes nothing is applied and the state stays as it is.
    if (Host().GetVideoModeCount() <= 0) return;
    m_previous = Host().GetDisplay();
    Host().SetDisplay(m_pending);
    // m_pending is read back from the host after SetDisplay, so the screen shows the settings the
    // host holds and the apply button hides again.
    m_pending = Host().GetDisplay();
    RefreshOptions();
    SetState(MENU_OPTIONS);
    Host().WriteSettings();
    // When MENU_FADE_IN next ends with this flag set, it clears the flag and opens the options
    // screen instead of the start screen.
    SetRestartIntoMenu(true);
    m_wantsRestart = true;
}

void CMenuGameMode::FinishBinding(uint32_t code, uint32_t kind)
{
    Host().SetBinding(m_editedBinding, code, kind);
    // A key or button may hold only one of the ten actions. Every other action bound to the same
    // code and kind is cleared to code 0, kind 1, which shows as a blank. For example, binding
    // SPACE to action 2 while action 0 has it leaves action 0 empty.
    for (int action = 0; action < 10; ++action)
    {
        if (action == m_editedBinding) continue;
        uint32_t otherCode = 0, otherKind = 1;
        Host().GetBinding(action, &otherCode, &otherKind);
        if (otherCode == code && otherKind == kind) Host().SetBinding(action, 0, 1);
    }
    SetState(MENU_CONTROLS);
    // The wait dialog is found under MenuPrincipal, where OnGUIEvent put it, and deleted, so the
    // next edit builds a new one.
    if (CControl* root = m_gui->FindControl("MenuPrincipal"))
        if (CControl* dialog = root->FindChild("ControlWaitDialog"))
        {
            root->RemoveChild(dialog);
            m_gui->DeleteControlTree(dialog);
        }
    Show("MenuControls", true);
    RefreshBindings();
}

void CMenuGameMode::OnGUIEvent(const SGUIEvent& event)
{
    if (!m_gui) return;
    const int32_t code = event.code;
    // The same code can mean different things in different states. Only codes listed under the
    // current state do anything, so a click on a screen that is still fading out is ignored once
    // the state has moved on.
    switch (m_state)
    {
    case MENU_START:
        if (code == 5)
        {
            m_gui->PlayAcceptSound();
            Show("MenuInicio", false);
            SetState(MENU_FLY_OFF);
        }
        else if (code == 6)
        {
            SetState(MENU_OPTIONS);
            Show("MenuInicio", false);
            // The pending settings start from the host's current display on each visit but keep
            // the language chosen on an earlier visit.
            m_pending = Host().GetDisplay();
            m_pending.language = m_pendingLanguage;
            RefreshOptions();
            Show("MenuOptions", true);
            m_gui->PlayAccept2Sound();
        }
        else if (code == 7) m_wantsQuit = true;
        break;
    case MENU_OPTIONS:
        switch (code)
        {
        case 8:
            SetState(MENU_START);
            Show("MenuInicio", true);
            Show("MenuOptions", false);
            // Back writes the settings. Pending display changes that were never applied are
            // dropped, because the next visit starts again from the host.
            Host().WriteSettings();
            m_gui->PlayAccept2Sound();
            break;
        case 9:
            m_pending.language = m_pendingLanguage = NextLanguage(m_pending.language);
            RefreshOptions();
            break;
        case 10:
        case 11:
            if (const int32_t count = Host().GetVideoModeCount(); count > 0)
            {
                // The index moves by one mode and stays between 0 and count - 1; with 5 modes,
                // pressing + at index 4 stays at 4.
                m_pending.modeIndex = std::clamp(m_pending.modeIndex + (code == 10 ? 1 : -1), 0, count - 1);
                RefreshOptions();
            }
            break;
        case 12: Apply(); break;
        case 15:
        case 16:
            // Codes 15 and 17 step up and 16 and 18 step down, one tenth at a time through
            // StepVolume. The new volume is set in the host at once.
            Host().SetMusicVolume(StepVolume(Host().GetMusicVolume(), code == 15));
            RefreshOptions();
            break;
        case 17:
        case 18:
            Host().SetSoundVolume(StepVolume(Host().GetSoundVolume(), code == 17));
            m_gui->PlayAccept2Sound();
            RefreshOptions();
            break;
        case 19:
            // Quality cycles 0, 1, 2 and back to 0, and takes effect at once through the host, not
            // through Apply.
            Host().SetQuality(Host().GetQuality() >= 2 ? 0 : Host().GetQuality() + 1);
            RefreshOptions();
            break;
        case 20:
            m_pending.fullscreen = !m_pending.fullscreen;
            RefreshOptions();
            break;
        case 21:
            m_pending.vsync = !m_pending.vsync;
            RefreshOptions();
            break;
        case 22:
            // Antialiasing on is stored as 4 and off as 0; any nonzero value toggles to off.
            m_pending.fsaa = m_pending.fsaa == 0 ? 4 : 0;
            RefreshOptions();
            break;
        case 23:
            SetState(MENU_CONTROLS);
            // The switch to the controls screen is a quick cross fade: options fade out in 0.1 s
            // and controls fade in over 0.2 s.
            if (CControl* options = m_gui->FindControl("MenuOptions")) options->FadeOut(0.1f, false);
            if (CControl* controls = m_gui->FindControl("MenuControls")) controls->FadeIn(0.2f, false);
            RefreshBindings();
            m_gui->PlayAccept2Sound();
            break;
        default: break;
        }
        break;
    case MENU_CONTROLS:
        if (code == 24)
        {
            if (CControl* options = m_gui->FindControl("MenuOptions")) options->FadeIn(0.2f, false);
            SetState(MENU_OPTIONS);
            if (CControl* controls = m_gui->FindControl("MenuControls")) controls->FadeOut(0.1f, false);
            Host().WriteSettings();
            RefreshOptions();
            m_gui->PlayAccept2Sound();
        }
        else if (code == 25)
        {
            Host().ResetBindings();
            RefreshBindings();
            m_gui->PlayAccept2Sound();
        }
        else if (code >= 26 && code <= 35)
        {
            // Maps codes 26 to 35 to actions: first the first buttons of the jump, left, right,
            // run and use rows, then their second buttons, which hold the next action. So 28
            // (right) edits action 4 and 33 (second right) edits action 5.
            static constexpr int32_t kActions[] = {0, 2, 4, 8, 6, 1, 3, 5, 9, 7};
            m_editedBinding = kActions[code - 26];
            SetState(MENU_WAIT_BINDING);
            CControl* root = m_gui->FindControl("MenuPrincipal");
            // The wait dialog is created only if none is there yet.
            if (root && !root->FindChild("ControlWaitDialog"))
            {
                auto* dialog = static_cast<CMyDialog*>(m_gui->CreateControl(CONTROL_DIALOG));
                dialog->SetName("ControlWaitDialog");
                dialog->SetDrawPriority(200);
                dialog->SetCentered(true, 0.0f, 0.0f);
                dialog->SetSize(450.0f, 160.0f);
                dialog->SetDialogType(1);
                dialog->Build();
                dialog->SetMessage("TEXT_PRESS_BUTTON", true);
                root->AddChild(dialog);
            }
            // The controls screen stays hidden until FinishBinding shows it again. OnInput now
            // sends the next key press or mouse release to FinishBinding.
            Show("MenuControls", false);
        }
        break;
    case MENU_SLOTS:
        if (code == 38)
        {
            m_gui->PlayCancelSound();
            SetState(MENU_LEAVE_SLOTS);
            ShowSlots(false);
        }
        else if (code >= 39 && code <= 41) ChooseSlot(code - 39);
        break;
    case MENU_SLOT_CHOSEN:
        if (code == 44 || code == 42 || code == 43)
        {
            CSaveManager* saves = Host().GetSaves();
            // Code 42 marks a secret-level run. Code 43 clears the left-untouched flag and marks a
            // level-selector run with the slot's level kept. Code 44 plays the slot as it is. All
            // three fade to black over 1 s and hand over to the game.
            if (code == 42 && saves) saves->SetSecretLevelRun(true);
            if (code == 43)
            {
                m_gui->PlayAcceptSound();
                if (saves)
                {
                    saves->SetLeftUntouched(false);
                    saves->SetLevelSelectorRun(true);
                    saves->SetSecretLevelRun(false);
                    saves->SetKeepLevel(true);
                }
            }
            m_fadeHandOver = true;
            Host().FadeOutMusic(1.0f, false);
            SetState(MENU_HAND_OVER);
        }
        else if (code == 45)
        {
            for (const char* name : {"ButtonPlay", "ButtonDelete"})
                if (CControl* button = m_gui->FindControl(name)) button->FadeOut(0.4f, true);
            for (const char* name : {"LabelDeleteWarning", "ButtonDeleteConfirm", "ButtonDeleteCancel"})
                Show(name, true);
            // Deletion needs a second answer: the warning and the yes and no buttons replace play
            // and delete.
            SetState(MENU_CONFIRM_DELETE);
            Host().FadeOutMusic(0.75f, true);
            m_gui->PlayAccept2Sound();
        }
        break;
    case MENU_CONFIRM_DELETE:
        if (code == 46)
        {
            // After the deletion the slot panels come back refreshed, because ShowSlots fills them
            // again.
            if (CSaveManager* saves = Host().GetSaves()) saves->DeleteCurrentSlot();
            HideSlotChoice();
            ShowSlots(true);
            SetState(MENU_SLOTS);
            Host().ResumeMusic(1.0f);
        }
        else if (code == 47)
        {
            for (const char* name : {"LabelDeleteWarning", "ButtonDeleteConfirm", "ButtonDeleteCancel"})
                Show(name, false);
            for (const char* name : {"ButtonPlay", "ButtonDelete"})
                if (CControl* button = m_gui->FindControl(name)) button->FadeIn(0.4f, true);
            SetState(MENU_SLOT_CHOSEN);
            // Cancelling resumes the music at once (0 s); confirming resumes it over 1 s.
            Host().ResumeMusic(0.0f);
        }
        break;
    case MENU_INTRO_PAUSED:
        if (code == 48 || code == 49)
        {
            if (CControl* prompt = m_gui->FindControl("SkipIntroDialog")) prompt->FadeOut(0.2f, true);
            m_gui->ShowCursor(false);
            // Yes stops the film and hands over under a fully black screen, with no fade. No
            // returns to the film by assigning the state directly, so m_timer is not reset.
            if (code == 48)
            {
                Host().StopFilm();
                m_filmStarted = false;
                if (CControl* black = m_gui->FindControl("FondoNegro"))
                {
                    black->SetVisible(true);
                    black->SetAlpha(1.0f, true);
                }
                m_fadeHandOver = false;
                SetState(MENU_HAND_OVER);
            }
            else m_state = MENU_INTRO;
        }
        break;
    case MENU_WARNING:
        // 51 closes the warning and starts a new game. 53 resets all saved games and goes back to
        // the slot screen.
        if (code == 51)
        {
            Show("NoINodesDialog", false);
            StartNewGame();
        }
        else if (code == 53)
        {
            Show("NoINodesDialog", false);
            if (CSaveManager* saves = Host().GetSaves()) saves->ResetAll();
            ShowSlots(true);
            SetState(MENU_SLOTS);
            Host().ResumeMusic(0.0f);
        }
        break;
    default: break;
    }
}

bool CMenuGameMode::OnInput(const SInputEvent& event)
{
    if (!m_gui) return false;
    // A release of escape, or of pad button 2, counts as back.
    const bool escapeUp = (event.type == INPUT_KEY_RELEASED && event.code == kEscape) ||
                          (event.type == INPUT_PAD_RELEASED && event.code == 2);
    // From the slots, back means flying to the main view; from a chosen slot, it means returning
    // to the three slots.
    if (escapeUp && m_state == MENU_SLOTS)
    {
        m_gui->PlayCancelSound();
        SetState(MENU_LEAVE_SLOTS);
        ShowSlots(false);
    }
    else if (escapeUp && m_state == MENU_SLOT_CHOSEN)
    {
        m_gui->PlayCancelSound();
        HideSlotChoice();
        ShowSlots(true);
        SetState(MENU_SLOTS);
    }
    else if (m_state == MENU_WAIT_BINDING)
    {
        // While waiting for a binding, a mouse release binds a mouse button (kind 0) and a key
        // press binds a key (kind 1). Escape, and codes of 0 or below, bind nothing. The event
        // still goes on to the GUI afterwards.
        if (event.type == INPUT_MOUSE_RELEASED) FinishBinding(static_cast<uint32_t>(event.code), 0);
        else if (event.type == INPUT_KEY_PRESSED && event.code != kEscape && event.code > 0)
            FinishBinding(static_cast<uint32_t>(event.code), 1);
    }
    else if (m_state == MENU_INTRO && (event.type == INPUT_KEY_RELEASED || event.type == INPUT_MOUSE_RELEASED ||
                                       event.type == INPUT_PAD_RELEASED))
    {
        // During the film, any key, mouse or pad release opens the skip prompt and is consumed
        // here. The state is set directly, so m_timer keeps counting.
        if (CControl* prompt = m_gui->FindControl("SkipIntroDialog")) prompt->FadeIn(0.4f, true);
        m_state = MENU_INTRO_PAUSED;
        m_gui->ShowCursor(true);
        return true;
    }
    // Every other event goes on to the GUI manager.
    return m_gui->OnInput(event);
}

const char* CMenuGameMode::HeroineAnimation(int32_t state, const char* current)
{
    // She flies to the slots' rock with the camera and stays there for as
    // long as the saved games (and whatever they lead to) are on screen; she
    // flies back only with the camera.
    static constexpr const char* kStanding = "MenuParado";
    static constexpr const char* kFlying = "MenuVuelo";
    static constexpr const char* kWaiting = "MenuParadoLoad";
    static constexpr const char* kReturning = "MenuRegreso";
    // These checks compare pointers, not texts. current must be null or one of the four pointers
    // returned here, which Update keeps in m_animation.
    const bool away = current == kFlying || current == kWaiting || current == kReturning;
    switch (state)
    {
    case MENU_FLY_OFF:
    case MENU_TO_SLOTS:
        return kFlying;
    case MENU_LEAVE_SLOTS:
    case MENU_TO_MAIN:
        return away ? kReturning : kStanding;
    case MENU_START:
        return kStanding;
    default:
        break;
    }
    // In any other state, a heroine still flying lands in the waiting pose, and every other pose
    // is kept. So MENU_FLY_OFF gives MenuVuelo, MENU_SLOTS then MenuParadoLoad, MENU_LEAVE_SLOTS
    // MenuRegreso, and MENU_START MenuParado again.
    if (current == kFlying) return kWaiting;
    return current ? current : kStanding;
}

bool CMenuGameMode::Glide(const float* target, float rate, float dt)
{
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Each call closes rate * dt of the remaining gap on every axis. At rate 1.35 and 60
        // frames a second that is 2.25 % a frame. The 26 units between the views would take about
        // 214 frames, over 3.5 s, to fall below 0.2.
        m_camera[i] += (target[i] - m_camera[i]) * rate * dt;
        distance += (target[i] - m_camera[i]) * (target[i] - m_camera[i]);
    }
    // The glide ends within 0.2 units of the target or after 3 s in the state, whichever comes
    // first. In the example above the 3 s limit ends the glide with about 0.4 units left.
    return std::sqrt(distance) < 0.2f || m_timer >= 3.0f;
}

void CMenuGameMode::Update(float dt)
{
    if (!m_active || !m_gui) return;
    // A negative dt is treated as 0, so the timers and Glide never run backwards.
    dt = std::max(dt, 0.0f);
    m_timer += dt;
    // FondoNegro may be missing; every use below checks for it.
    CControl* black = m_gui->FindControl("FondoNegro");
    switch (m_state)
    {
    case MENU_CREATE:
        // The camera starts at the main view and the screen fully black, so the scene loads out of
        // sight.
        m_sceneStarted = Host().BeginScene(kScene, kHeroine);
        std::copy(kMainView, kMainView + 3, m_camera);
        if (black)
        {
            black->SetVisible(true);
            black->SetAlpha(1.0f, true);
        }
        SetState(MENU_LOADING);
        break;
    case MENU_LOADING:
        // One scene step runs per frame until it reports done. A scene that did not start skips
        // loading, and the music starts in either case.
        if (!m_sceneStarted || Host().SceneStep())
        {
            Host().StartMusic(kMusic);
            SetState(MENU_LOADED);
        }
        break;
    case MENU_LOADED:
        // MENU_LOADED lasts a single frame before the fade in.
        SetState(MENU_FADE_IN);
        m_gui->ShowCursor(true);
        break;
    case MENU_FADE_IN:
        // The black fades over 1 s: at 0.25 s the alpha is 0.75.
        if (black) black->SetAlpha(std::max(1.0f - m_timer, 0.0f), true);
        if (m_timer >= 1.0f)
        {
            if (black) black->SetVisible(false);
            // After an Apply restart the options screen opens straight away, with the pending
            // settings taken from the host again.
            if (GetRestartIntoMenu())
            {
                SetRestartIntoMenu(false);
                SetState(MENU_OPTIONS);
                m_pending = Host().GetDisplay();
                m_pending.language = m_pendingLanguage;
                RefreshOptions();
                Show("MenuOptions", true);
            }
            else
            {
                SetState(MENU_START);
                if (CControl* start = m_gui->FindControl("MenuInicio")) start->FadeIn(1.0f, false);
            }
        }
        break;
    case MENU_FLY_OFF:
        // The heroine flies off for 1.75 s before the camera follows her to the slots.
        if (m_timer >= 1.75f) SetState(MENU_TO_SLOTS);
        break;
    case MENU_TO_SLOTS:
        if (Glide(kSlotView, 1.35f, dt))
        {
            SetState(MENU_SLOTS);
            ShowSlots(true);
        }
        break;
    case MENU_LEAVE_SLOTS:
        // Leaving the slots waits 1.2 s before the slower glide back at rate 0.5.
        if (m_timer >= 1.2f) SetState(MENU_TO_MAIN);
        break;
    case MENU_TO_MAIN:
        if (Glide(kMainView, 0.5f, dt))
        {
            SetState(MENU_START);
            // The start screen appears at once here, without the fade used after loading.
            Show("MenuInicio", true);
        }
        break;
    case MENU_FADE_TO_INTRO:
        if (black)
        {
            black->SetVisible(true);
            // The black rises with the timer and is full at 1 s, when the menu hides and the film
            // starts.
            black->SetAlpha(std::min(m_timer, 1.0f), true);
        }
        if (m_timer >= 1.0f)
        {
            Show("MenuPrincipal", false);
            m_gui->ShowCursor(false);
            if (black) black->SetVisible(false);
            // A film that fails to start leaves m_filmStarted false, and MENU_INTRO then hands
            // over at its next update.
            m_filmStarted = Host().StartFilm(kIntro);
            SetState(MENU_INTRO);
        }
        break;
    case MENU_INTRO:
    case MENU_INTRO_PAUSED:
        // A paused film is not advanced; a film that could not start counts as
        // finished.
        if (m_state == MENU_INTRO && (!m_filmStarted || Host().UpdateFilm(dt)))
        {
            if (m_filmStarted) Host().StopFilm();
            m_filmStarted = false;
            if (black)
            {
                black->SetVisible(true);
                black->SetAlpha(1.0f, true);
            }
            m_fadeHandOver = false;
            SetState(MENU_HAND_OVER);
        }
        break;
    case MENU_HAND_OVER:
        if (black)
        {
            black->SetVisible(true);
            // A faded hand-over, from playing a slot, raises the black over 1 s. After the film or
            // a skip the screen is already black, and the game mode is requested at once.
            black->SetAlpha(m_fadeHandOver ? std::min(m_timer, 1.0f) : 1.0f, true);
        }
        if (!m_fadeHandOver || m_timer >= 1.0f)
        {
            // Checking the pending mode keeps this from requesting it again on every later frame
            // spent in this state.
            if (GetPendingGameMode() != GAMEMODE_GAME) SetNextGameMode(GAMEMODE_GAME);
        }
        break;
    default: break;
    }
    const char* animation = HeroineAnimation(m_state, m_animation);
    // The host is told about an animation only when it changes, not every frame.
    if (m_sceneStarted && animation != m_animation) Host().SetHeroineAnimation(animation);
    m_animation = animation;
    // The scene is updated only for states whose value is not below MENU_FADE_IN, with the camera
    // position Glide keeps.
    if (m_sceneStarted && m_state >= MENU_FADE_IN) Host().UpdateScene(dt, m_camera);
}

void CMenuGameMode::Render(float dt)
{
    if (!m_active) return;
    // The scene is not drawn while the film plays or is paused. A running film is drawn after the
    // scene, on top of it.
    if (m_sceneStarted && m_state != MENU_INTRO && m_state != MENU_INTRO_PAUSED) Host().RenderScene(dt);
    if (m_filmStarted) Host().RenderFilm(dt);
}
