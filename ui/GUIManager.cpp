/*
 * Owns every control in one flat list, builds the root and the standard controls at Init, and
 * drives update, render and input down from the root. The SBusy guard counts the passes that walk
 * the tree or the receivers. A deletion requested while any such pass is running is parked in
 * m_pendingDelete and carried out when the outermost pass ends. Sound effects are acquired at Init
 * and released in the destructor. Button events go out to the registered receivers over a snapshot
 * of that list.
 */
#include "ui/GUIManager.h"

#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MyButton.h"
#include "ui/MyDialog.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/SoundFX.h"
#include "core/input/InputService.h"
#include "core/platform/Service.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/DbgDraw.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// The order must match ESound, because Init stores the handle for kSoundFiles[i] in m_sounds[i].
const char* const kSoundFiles[] = {"Sounds/Aceptar.snd", "Sounds/Aceptar2.snd", "Sounds/Cancelar.snd",
                                   "Sounds/Mouse_Over.snd"};

// Null when there is no audio manager. Callers then skip sound work, so the GUI runs without
// audio.
Audio::CSoundFXManager* SoundFX()
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    return audio ? audio->GetSoundFXManager() : nullptr;
}
} // namespace

// Passes nest (an input offer can send a GUI event that starts another pass), so this is a counter
// rather than a flag.
CGUIManager::SBusy::SBusy(CGUIManager& m) : manager(m)
{
    ++manager.m_busy;
}

CGUIManager::SBusy::~SBusy()
{
    // Only the outermost pass flushes. Inner passes end with the count still above zero, so
    // deferred controls survive until no walk can be standing inside them.
    if (--manager.m_busy == 0) manager.FlushDeletes();
}

CGUIManager::CGUIManager() = default;

CGUIManager::~CGUIManager()
{
    // Only handles that were acquired (0 or more) are released, and only if the sound manager
    // still exists. Each slot is set back to -1 either way.
    for (int32_t& sound : m_sounds)
    {
        if (sound >= 0)
            if (Audio::CSoundFXManager* sounds = SoundFX()) sounds->Release(sound);
        sound = -1;
    }
    m_receivers.clear();
    // Links own nothing and controls are deleted in creation order: nothing
    // walks the tree while this runs.
    for (CControl* control : m_controls) delete control;
    m_controls.clear();
    m_pendingDelete.clear();
}

CGUIManager* CGUIManager::Get()
{
    return TService<CGUIManager>::Get();
}

// The factory yields null if Init fails. The Init shown here always returns true, so creation
// succeeds whenever construction does.
CGUIManager* CGUIManager::Create(int32_t language)
{
    return TService<CGUIManager>::Create(
        [language]
        {
            auto manager = std::make_unique<CGUIManager>();
            manager->SetLanguage(language);
            return manager->Init() ? std::move(manager) : nullptr;
        });
}

void CGUIManager::Destroy()
{
    TService<CGUIManager>::Destroy();
}

bool CGUIManager::Init()
{
    CreateStandardControls();
    // Without a sound manager every slot keeps -1, and PlaySound then stays silent for each sound.
    if (Audio::CSoundFXManager* sounds = SoundFX())
        for (int i = 0; i < SOUND_COUNT; ++i) m_sounds[i] = sounds->Acquire(kSoundFiles[i]);
    return true;
}

int32_t CGUIManager::GetScreenWidth() const
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    // The stored size (720×576 unless SetScreenSize changed it) is used only when no engine
    // exists.
    return engine ? static_cast<int32_t>(engine->GetScreenWidth()) : m_screenWidth;
}

int32_t CGUIManager::GetScreenHeight() const
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    return engine ? static_cast<int32_t>(engine->GetScreenHeight()) : m_screenHeight;
}

void CGUIManager::SetScreenSize(int32_t width, int32_t height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

CLabel* CGUIManager::CreateLabel(const char* name, CControl* parent)
{
    // The cast holds because CONTROL_LABEL always makes a CLabel. The parent is dereferenced, so
    // it must not be null.
    auto* label = static_cast<CLabel*>(CreateControl(CONTROL_LABEL));
    label->SetName(name);
    parent->AddChild(label);
    return label;
}

CMyBitmap* CGUIManager::CreateBitmap(const char* name, CControl* parent)
{
    auto* bitmap = static_cast<CMyBitmap*>(CreateControl(CONTROL_BITMAP));
    bitmap->SetName(name);
    parent->AddChild(bitmap);
    return bitmap;
}

void CGUIManager::CreateStandardControls()
{
    // The screen size is read once, so these controls keep the size the screen had when Init ran.
    const float w = static_cast<float>(GetScreenWidth());
    const float h = static_cast<float>(GetScreenHeight());

    m_mainControl = CreateControl(CONTROL_PLAIN);
    m_mainControl->SetName("MainControl");
    m_mainControl->SetPosition(0.0f, 0.0f);
    m_mainControl->SetSize(w, h);
    m_mainControl->SetFullScreen(true);
    m_mainControl->SetCentered(true, 0.0f, 0.0f);

    m_cursor = CreateBitmap("Cursor", m_mainControl);
    m_cursor->SetPosition(0.0f, 0.0f);
    m_cursor->SetSize(64.0f, 64.0f);
    m_cursor->SetTexture("Textures/GUI/CursorFull.tex");
    // Cursor 10000 draws above everything else; the level title (510) draws above the black
    // overlay and the loading screen (500).
    m_cursor->SetDrawPriority(10000);
    m_cursor->SetVisible(true);

    CMyBitmap* black = CreateBitmap("FondoNegro", m_mainControl);
    black->SetFullScreen(true);
    black->SetCentered(true, 0.0f, 0.0f);
    black->SetTexture("Textures/Negro.tex");
    black->SetDrawPriority(500);
    black->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    black->SetVisible(false);

    CLabel* title = CreateLabel("LevelTitle", m_mainControl);
    title->SetCentered(true, 0.0f, 0.0f);
    title->SetText("TEXT_LEVEL_E1L1", true);
    title->SetScale(1.5f);
    title->SetDrawPriority(510);
    title->SetTextCentered(true);
    title->SetTextShadow(true);
    title->SetVisible(false);
    title->SetFont(GUI_FONT_1);

    CMyBitmap* loading = CreateBitmap("LoadingScreen", m_mainControl);
    loading->SetPosition(0.0f, 0.0f);
    loading->SetSize(w, h);
    loading->SetFullScreen(true);
    loading->SetTexture("Textures/Negro.tex");
    loading->SetDrawPriority(500);
    loading->SetVisible(false);
    loading->SetColor(0.0f, 0.0f, 0.0f, 1.0f);

    CLabel* percent = CreateLabel("LoadPercentText", loading);
    percent->SetCentered(true, 0.0f, -30.0f);
    percent->SetText("TEXT_LOADING", true);
    percent->SetDrawPriority(25);
    percent->SetTextCentered(true);
    percent->SetFont(GUI_FONT_1);

    // The spokes of one wheel around the same centre, from black to light grey.
    for (int i = 0; i < kLoadIconCount; ++i)
    {
        char name[16];
        // "LoadIcon19", the longest of the 20 names, fits easily in 16 bytes. SetLoadingAngle
        // rebuilds the same names to find the icons.
        std::snprintf(name, sizeof name, "LoadIcon%d", i);
        CMyBitmap* icon = CreateBitmap(name, loading);
        icon->SetCentered(true, 0.0f, -20.0f);
        icon->SetSize(42.0f, 240.0f);
        // 20 spokes at 18° each cover the full 360°. The grey level i/20 runs from 0 to 0.95.
        icon->SetRotation(18.0f * static_cast<float>(i));
        icon->SetTexture("Textures/GUI/Relics.tex");
        icon->SetDrawPriority(15);
        float g = static_cast<float>(i) / 20.0f;
        icon->SetColor(g, g, g, 1.0f);
    }
}

// An unknown kind returns before AdoptControl, so nothing is registered or initialised.
CControl* CGUIManager::CreateControl(int32_t kind)
{
    CControl* control = nullptr;
    switch (kind)
    {
    case CONTROL_PLAIN: control = new CControl(this); break;
    case CONTROL_BUTTON: control = new CMyButton(this); break;
    case CONTROL_LABEL: control = new CLabel(this); break;
    case CONTROL_BITMAP: control = new CMyBitmap(this); break;
    case CONTROL_DIALOG: control = new CMyDialog(this); break;
    default: return nullptr;
    }
    return AdoptControl(control);
}

CControl* CGUIManager::AdoptControl(CControl* control)
{
    // A null pointer passes through, and so does a control already owned. Adopting twice therefore
    // neither runs Init again nor adds a second entry.
    if (!control || OwnsControl(control)) return control;
    control->m_manager = this;
    control->Init();
    m_controls.push_back(control);
    return control;
}

bool CGUIManager::OwnsControl(const CControl* control) const
{
    return control && std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

bool CGUIManager::IsPendingDelete(const CControl* control) const
{
    // Nothing is pending outside a busy pass, so the common case skips the search.
    return !m_pendingDelete.empty() &&
           std::find(m_pendingDelete.begin(), m_pendingDelete.end(), control) != m_pendingDelete.end();
}

CControl* CGUIManager::FindControl(std::string_view name) const
{
    // Creation order means the oldest control of a name wins. A control already deleted but
    // waiting for the pass to end is skipped.
    for (CControl* control : m_controls)
        if (control->m_name == name && !IsPendingDelete(control)) return control;
    return nullptr;
}

CControl* CGUIManager::FindControl(std::string_view name, const CControl* under) const
{
    if (!under) return FindControl(name);
    // A null subtree falls back to the search over every control.
    return under->FindDescendant(std::string(name));
}

void CGUIManager::DeleteControl(CControl* control)
{
    // Unowned controls and controls already pending are ignored, so deleting the same control
    // twice is harmless.
    if (!OwnsControl(control) || IsPendingDelete(control)) return;
    // Nothing may keep pointing at it: its parent forgets it and its children
    // become roots of their own (they are still owned here).
    if (control->m_parent) control->m_parent->RemoveChild(control);
    // The child check keeps a child that was already re-parented elsewhere from being detached by
    // mistake.
    for (CControl* child : control->m_children)
        if (child->m_parent == control) child->m_parent = nullptr;
    // Clearing these lets Update, Render, OnInput and ShowCursor skip a deleted root or cursor
    // instead of touching freed memory.
    if (control == m_mainControl) m_mainControl = nullptr;
    if (control == m_cursor) m_cursor = nullptr;
    // While pending, the control is still in m_controls, so OwnsControl stays true for it.
    // IsPendingDelete is what stops a second request.
    if (m_busy > 0)
    {
        // A pass may be standing inside it: it stays alive until the pass ends.
        m_pendingDelete.push_back(control);
        return;
    }
    DestroyNow(control);
}

void CGUIManager::DeleteControlTree(CControl* control)
{
    // Depth-first, so children are requested before their parent. Under a busy pass they are
    // parked in that order too.
    if (!OwnsControl(control) || IsPendingDelete(control)) return;
    // A copy: each deletion unlinks the child from this list.
    std::vector<CControl*> children = control->m_children;
    for (CControl* child : children) DeleteControlTree(child);
    // The children were already unlinked one by one. Clearing the list guarantees that
    // DeleteControl's child loop finds nothing left to detach.
    control->m_children.clear();
    DeleteControl(control);
}

void CGUIManager::DestroyNow(CControl* control)
{
    // Requires the control to be in m_controls. The result of find is erased without a check.
    m_controls.erase(std::find(m_controls.begin(), m_controls.end(), control));
    delete control;
}

void CGUIManager::FlushDeletes()
{
    while (!m_pendingDelete.empty())
    {
        // Taken from the back, so deferred controls are destroyed in reverse order of request.
        CControl* control = m_pendingDelete.back();
        m_pendingDelete.pop_back();
        DestroyNow(control);
    }
}

void CGUIManager::ShowCursor(bool show)
{
    if (m_cursor) m_cursor->SetVisible(show);
}

void CGUIManager::AddGUIReceiver(IGUIEventReceiver* receiver)
{
    // Null and duplicates are ignored, so each receiver hears each event once.
    if (receiver && std::find(m_receivers.begin(), m_receivers.end(), receiver) == m_receivers.end())
        m_receivers.push_back(receiver);
}

bool CGUIManager::RemoveGUIReceiver(IGUIEventReceiver* receiver)
{
    auto it = std::find(m_receivers.begin(), m_receivers.end(), receiver);
    // Returns false for a receiver that was never registered or was already removed.
    if (it == m_receivers.end()) return false;
    m_receivers.erase(it);
    return true;
}

void CGUIManager::SendGUIEvent(const SGUIEvent& event)
{
    SBusy busy(*this);
    // A receiver may register or remove receivers: those removed meanwhile are
    // not called, those added first hear the next event. The event is copied
    // because a receiver may delete the control that sent it.
    const SGUIEvent copy = event;
    const std::vector<IGUIEventReceiver*> receivers = m_receivers;
    for (IGUIEventReceiver* receiver : receivers)
        if (std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end())
            receiver->OnGUIEvent(copy);
}

void CGUIManager::PlaySound(ESound sound)
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    // Plays only when there is an audio context and the sound was acquired (slot 0 or more).
    if (audio && audio->GetContext() && m_sounds[sound] >= 0) audio->GetContext()->PlaySound2D(m_sounds[sound], 1);
}

void CGUIManager::PlayAcceptSound()
{
    PlaySound(SOUND_ACCEPT);
}

void CGUIManager::PlayAccept2Sound()
{
    PlaySound(SOUND_ACCEPT2);
}

void CGUIManager::PlayCancelSound()
{
    PlaySound(SOUND_CANCEL);
}

CMyButton* CGUIManager::CreateTextButton(const std::string& name, CControl* parent, float width, float height,
                                         std::string_view text, bool localised, float textScale,
                                         bool withBackground)
{
    // Children are named after the button: a button "Play" gets "PlayTexto" and, with a
    // background, "PlayFondo". Those names repeat across buttons, which is why FindControl has a
    // subtree form. A null parent leaves the button a root.
    auto* button = static_cast<CMyButton*>(CreateControl(CONTROL_BUTTON));
    button->SetName(name);
    button->SetSize(width, height);
    button->SetDrawPriority(10);
    button->SetScaleWithScreen(true);
    if (parent) parent->AddChild(button);

    auto* label = static_cast<CLabel*>(CreateControl(CONTROL_LABEL));
    label->SetName(name + "Texto");
    button->AddChild(label);
    label->SetCentered(true, 0.0f, -5.0f);
    label->SetText(text, localised);
    label->SetDrawPriority(10);
    label->SetTextCentered(true);
    label->SetFont(GUI_FONT_3);
    label->SetScale(textScale);
    label->SetScaleWithScreen(true);

    if (withBackground)
    {
        auto* background = static_cast<CMyBitmap*>(CreateControl(CONTROL_BITMAP));
        background->SetName(name + "Fondo");
        button->AddChild(background);
        background->SetCentered(true, 0.0f, 0.0f);
        background->SetSize(width, height);
        background->SetTexture("Textures/Negro.tex");
        background->SetScaleWithScreen(true);
        background->SetAlpha(0.75f, true);
    }
    return button;
}

void CGUIManager::Update(float dt)
{
    SBusy busy(*this);
    // The tree is updated before the cursor moves, so controls see the previous frame's cursor
    // position.
    if (m_mainControl) m_mainControl->Update(dt);
    if (m_cursor && m_cursor->IsVisible())
    {
        float x = 0.0f, y = 0.0f;
        if (IInputService* input = IInputService::Get()) input->GetPointerPosition(0, &x, &y);
        // The pointer sits at the centre of the cursor picture.
        m_cursorPosition = {x, y};
        SVector2 size = m_cursor->GetSize();
        // Example: a 64×64 cursor with the pointer at (100, 200) is placed at (68, 168).
        m_cursor->SetPosition(x - size.x * 0.5f, y - size.y * 0.5f);
    }
}

void CGUIManager::Render(float dt)
{
    SBusy busy(*this);
    if (m_mainControl) m_mainControl->Render(dt);
    if (!m_debugDraw) return;
    // The walk goes by index over every owned control, attached to the tree or not. The busy guard
    // keeps the list from shrinking during it.
    for (size_t i = 0; i < m_controls.size(); ++i) m_controls[i]->DebugRender();
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (!engine || !engine->GetDbgDraw()) return;
    float x = 0.0f, y = 0.0f;
    if (IInputService* input = IInputService::Get()) input->GetPointerPosition(0, &x, &y);
    char text[64];
    std::snprintf(text, sizeof text, "Cursor x: %d - y: %d", static_cast<int>(x), static_cast<int>(y));
    engine->GetDbgDraw()->DrawText({400.0f, 400.0f, 0.0f}, 1.0f, Engine::SColor{1.0f, 1.0f, 1.0f, 1.0f}, false,
                                   text);
}

bool CGUIManager::OnInput(const SInputEvent& event)
{
    // Only codes 0 to 511 are tracked. Any other key code, and every non-key event, goes straight
    // to the tree.
    if ((event.type == INPUT_KEY_PRESSED || event.type == INPUT_KEY_RELEASED) && event.code >= 0 &&
        event.code < static_cast<int32_t>(m_keysDown.size()))
    {
        const bool wasDown = m_keysDown.test(static_cast<size_t>(event.code));
        // State is recorded before the repeat check, so a release always clears the key and is
        // always offered.
        m_keysDown.set(static_cast<size_t>(event.code), event.type == INPUT_KEY_PRESSED);
        // Example: the window reports key 32 down twice without a release. The second press
        // returns false and the tree never sees it.
        if (event.type == INPUT_KEY_PRESSED && wasDown) return false;
    }
    SBusy busy(*this);
    return m_mainControl ? m_mainControl->OnInput(event) : false;
}
