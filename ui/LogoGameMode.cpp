/*
 * Runs the timed logo sequence. Init acquires both logo textures, hides the cursor and registers
 * for input. Update moves a 1-based step index through the kSteps table by accumulated time, and
 * once past the last step it asks for the menu. Render covers the whole screen in black and draws
 * the current logo centred, at the alpha given by the step's fade. Release hands back the textures
 * and the input registration, then resets the handles and the flag so it can run again from the
 * destructor.
 */
#include "ui/LogoGameMode.h"

#include "ui/GUIManager.h"
#include "ui/GameModeSlot.h"

#include "core/input/InputService.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/textures/TextureManager.h"

#include <algorithm>

namespace
{
enum ELogoAlpha
{
    ALPHA_NONE,
    ALPHA_IN,
    ALPHA_HOLD,
    ALPHA_OUT
};

struct SLogoStep
{
    float duration;
    int logo; // 0 none, 1 publisher, 2 developer
    ELogoAlpha alpha;
};

// One row per step, with step n at index n - 1; the durations add up to 9.5 s.
const SLogoStep kSteps[CLogoGameMode::kStepCount] = {
    {1.5f, 0, ALPHA_NONE}, {1.0f, 1, ALPHA_IN}, {2.0f, 1, ALPHA_HOLD}, {1.0f, 1, ALPHA_OUT},
    {1.0f, 2, ALPHA_IN},   {2.0f, 2, ALPHA_HOLD}, {1.0f, 2, ALPHA_OUT},
};

// Float sums of frame times land a hair short of a step's end.
constexpr float kTimeTolerance = 0.00001f;

Engine::CTextureManager* Textures()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    return engine ? engine->GetTextureManager() : nullptr;
}
} // namespace

bool CLogoGameMode::Init()
{
    if (Engine::CTextureManager* textures = Textures())
    {
        m_publisher = textures->Acquire(kPublisherLogo);
        m_developer = textures->Acquire(kDeveloperLogo);
    }
    if (CGUIManager* gui = CGUIManager::Get()) gui->ShowCursor(false);
    if (IInputService* input = IInputService::Get())
    {
        input->AddReceiver(this);
        m_registered = true;
    }
    // Steps count from 1, matching the 1 .. 7 range that GetStep reports.
    m_step = 1;
    m_time = 0.0f;
    m_active = true;
    return true;
}

void CLogoGameMode::Release()
{
    if (Engine::CTextureManager* textures = Textures())
    {
        if (m_publisher >= 0) textures->Release(m_publisher);
        if (m_developer >= 0) textures->Release(m_developer);
    }
    m_publisher = m_developer = -1;
    if (m_registered)
        if (IInputService* input = IInputService::Get()) input->RemoveReceiver(this);
    m_registered = false;
    IGameMode::Release();
}

bool CLogoGameMode::OnInput(const SInputEvent& /*event*/)
{
    // Returning false claims no event.
    return false; // the logos cannot be skipped
}

void CLogoGameMode::Update(float dt)
{
    if (m_step > kStepCount) return;
    m_time += std::max(dt, 0.0f);
    // Several steps can end in one long frame. At step 2 with dt = 3.2 s, step 2 (1 s) and step 3
    // (2 s) both pass, leaving 0.2 s into step 4.
    while (m_step <= kStepCount && m_time >= kSteps[m_step - 1].duration - kTimeTolerance)
    {
        // Clamped at 0 because the tolerance lets a step end slightly before its full duration has
        // gone by.
        m_time = std::max(m_time - kSteps[m_step - 1].duration, 0.0f);
        if (++m_step > kStepCount) SetNextGameMode(GAMEMODE_MENU);
    }
}

int CLogoGameMode::GetShownLogo() const
{
    // Step 8, reached after the menu request, shows no logo.
    return m_step <= kStepCount ? kSteps[m_step - 1].logo : 0;
}

float CLogoGameMode::GetLogoAlpha() const
{
    if (m_step > kStepCount) return 0.0f;
    // Every fading step lasts 1 s, so the time into the step is the fade fraction directly.
    float t = std::clamp(m_time, 0.0f, 1.0f);
    switch (kSteps[m_step - 1].alpha)
    {
    case ALPHA_IN: return t;
    case ALPHA_HOLD: return 1.0f;
    case ALPHA_OUT: return 1.0f - t;
    default: return 0.0f;
    }
}

void CLogoGameMode::Render(float /*dt*/)
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (!engine || !engine->Get2DRenderer()) return;
    Engine::C2DRenderer* r2d = engine->Get2DRenderer();
    const float w = static_cast<float>(engine->GetScreenWidth());
    const float h = static_cast<float>(engine->GetScreenHeight());
    r2d->AddRect({0.0f, 0.0f}, {w, h}, Engine::SColor{0.0f, 0.0f, 0.0f, 1.0f});
    int logo = GetShownLogo();
    // A texture that failed to load stays at -1, so only the black is drawn.
    int32_t texture = logo == 1 ? m_publisher : logo == 2 ? m_developer : -1;
    if (texture < 0) return;
    // The publisher logo is twice as wide as it is tall; the developer logo is square.
    SVector2 size = logo == 1 ? SVector2{512.0f, 256.0f} : SVector2{256.0f, 256.0f};
    r2d->AddTexturedRectRotated({w * 0.5f, h * 0.5f}, size, 0.0f, texture,
                                Engine::SColor{1.0f, 1.0f, 1.0f, GetLogoAlpha()}, false, 4, 5);
}
