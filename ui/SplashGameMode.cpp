/*
 * Shows one language-dependent picture between black fades and then asks to quit, driven by a step
 * counter that Update advances. Init acquires the texture, registers for GUI and raw input, and
 * lays a full-screen button whose click OnGUIEvent turns into the fade-out step. Update derives
 * the black opacity from the time spent in the current step, and Render draws the picture with
 * that black on top. Release undoes what Init set up, and the destructor calls it as well.
 */
#include "ui/SplashGameMode.h"

#include "ui/GUIManager.h"
#include "ui/MyButton.h"

#include "core/input/InputService.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/textures/TextureManager.h"

#include <algorithm>

namespace
{
constexpr const char* kEnglish = "Textures/GUI/splash_en.tex";

Engine::CTextureManager* Textures()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    return engine ? engine->GetTextureManager() : nullptr;
}
} // namespace

// Languages 2 to 5 get their own pictures; every other value, including the 1 Init uses when there
// is no GUI, falls back to kEnglish.
const char* CSplashGameMode::GetPicturePath(int32_t language)
{
    switch (language)
    {
    case 2: return "Textures/GUI/splash_ge.tex";
    case 3: return "Textures/GUI/splash_fr.tex";
    case 4: return "Textures/GUI/splash_es.tex";
    case 5: return "Textures/GUI/splash_it.tex";
    default: return kEnglish;
    }
}

bool CSplashGameMode::Init()
{
    CGUIManager* gui = CGUIManager::Get();
    if (Engine::CTextureManager* textures = Textures())
    {
        m_picture = textures->Acquire(GetPicturePath(gui ? gui->GetLanguage() : 1));
        // A negative handle means the acquire failed, so Init retries with kEnglish; if that fails
        // too, Render draws only the black.
        if (m_picture < 0) m_picture = textures->Acquire(kEnglish);
    }
    if (gui)
    {
        gui->ShowCursor(true);
        gui->AddGUIReceiver(this);
        m_clickArea = static_cast<CMyButton*>(gui->CreateControl(CONTROL_BUTTON));
        m_clickArea->SetName("SplashClick");
        m_clickArea->SetFullScreen(true);
        m_clickArea->SetReleaseCode(GUI_EVENT_CLICK);
        if (gui->GetMainControl()) gui->GetMainControl()->AddChild(m_clickArea);
    }
    if (IInputService* input = IInputService::Get())
    {
        input->AddReceiver(this);
        // Remembered so that Release unregisters only a receiver that was actually added.
        m_registered = true;
    }
    m_step = 0;
    m_time = 0.0f;
    m_black = 1.0f;
    m_quit = false;
    m_active = true;
    return true;
}

void CSplashGameMode::Release()
{
    // The handle and the button pointer are reset, so a second Release, such as the destructor's
    // after an explicit call, frees nothing again.
    if (m_picture >= 0)
        if (Engine::CTextureManager* textures = Textures()) textures->Release(m_picture);
    m_picture = -1;
    if (CGUIManager* gui = CGUIManager::Get())
    {
        gui->RemoveGUIReceiver(this);
        if (m_clickArea) gui->DeleteControl(m_clickArea);
        // The overlay is hidden on the way out, whichever step the mode ended in.
        if (CControl* black = gui->FindControl("FondoNegro")) black->SetVisible(false);
    }
    m_clickArea = nullptr;
    if (m_registered)
        if (IInputService* input = IInputService::Get()) input->RemoveReceiver(this);
    m_registered = false;
    IGameMode::Release();
}

bool CSplashGameMode::OnInput(const SInputEvent& event)
{
    CGUIManager* gui = CGUIManager::Get();
    return gui ? gui->OnInput(event) : false;
}

void CSplashGameMode::OnGUIEvent(const SGUIEvent& event)
{
    // A click during the fade-out is ignored, so it cannot restart the timer.
    if (event.code == GUI_EVENT_CLICK && m_step <= 2)
    {
        m_step = 3;
        m_time = 0.0f;
    }
}

void CSplashGameMode::Update(float dt)
{
    CGUIManager* gui = CGUIManager::Get();
    CControl* overlay = gui ? gui->FindControl("FondoNegro") : nullptr;
    // A negative dt counts as 0, so the timer never runs backwards.
    m_time += std::max(dt, 0.0f);
    switch (m_step)
    {
    case 0:
        if (overlay)
        {
            overlay->SetVisible(true);
            overlay->SetAlpha(1.0f, true);
        }
        m_black = 1.0f;
        m_step = 1;
        m_time = 0.0f;
        break;
    case 1:
        // The mode draws its own black from here on.
        if (overlay) overlay->SetVisible(false);
        // For example, m_time 0.25 gives black 0.75.
        m_black = 1.0f - std::min(m_time / kFadeTime, 1.0f);
        if (m_time >= kFadeTime)
        {
            m_step = 2;
            // Leftover time carries into the next step: m_time 1.1 enters step 2 at 0.1.
            m_time -= kFadeTime;
        }
        break;
    case 2:
        m_black = 0.0f;
        if (m_time >= kHoldTime)
        {
            m_step = 3;
            m_time -= kHoldTime;
        }
        break;
    default:
        if (overlay) overlay->SetVisible(false);
        // The black rises from 0 to 1 over kFadeTime, and quitting waits until it is fully black.
        m_black = std::min(m_time / kFadeTime, 1.0f);
        if (m_time >= kFadeTime) m_quit = true;
        break;
    }
}

void CSplashGameMode::Render(float /*dt*/)
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (!engine || !engine->Get2DRenderer()) return;
    Engine::C2DRenderer* r2d = engine->Get2DRenderer();
    const float w = static_cast<float>(engine->GetScreenWidth());
    const float h = static_cast<float>(engine->GetScreenHeight());
    if (m_picture >= 0)
    {
        // The picture is 1280 x 720: as wide as the screen, centred vertically.
        float ph = w * 720.0f / 1280.0f;
        r2d->AddTexturedRectRotated({w * 0.5f, h * 0.5f}, {w, ph}, 0.0f, m_picture,
                                    Engine::SColor{1.0f, 1.0f, 1.0f, 1.0f}, false, 4, 5);
    }
    // Drawn after the picture, so the black at alpha m_black covers it; at 1 the screen is fully
    // black.
    r2d->AddRectBlend({0.0f, 0.0f}, {w, h}, Engine::SColor{0.0f, 0.0f, 0.0f, m_black}, 4, 5);
}
