#include "app/ClearScreenGameMode.h"

#include "engine/device/Engine.h"

#include <cmath>

bool CClearScreenGameMode::Init()
{
    m_active = true;
    return true;
}

void CClearScreenGameMode::Update(float dt)
{
    m_time = std::fmod(m_time + dt, 8.0f);
    // A slow pulse of the night-sky blue shows that frames are running; the
    // engine clears to it when the next frame begins.
    float pulse = 0.5f + 0.5f * std::sin(m_time * 0.785398f);
    if (Engine::CEngine* engine = Engine::CEngine::Get())
        engine->SetClearColor({0.04f + 0.04f * pulse, 0.06f + 0.05f * pulse, 0.14f + 0.08f * pulse, 1.0f});
}

void CClearScreenGameMode::Render(float /*dt*/)
{
}
