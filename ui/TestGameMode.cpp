/*
 * Draws a grey debug grid on the y = 0 plane every frame and otherwise does nothing, because its
 * Init always fails.
 */
#include "ui/TestGameMode.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/scene/IDbgDraw.h"

bool CTestGameMode::Init()
{
    Release();
    return false;
}

void CTestGameMode::Render(float /*dt*/)
{
    Engine::IDbgDraw* draw = m_draw;
    if (!draw)
        if (Engine::CEngine* engine = Engine::CEngine::Get()) draw = engine->GetDbgDraw();
    if (!draw) return;
    const Engine::SColor grey = Engine::MakeColor(0.6f, 0.6f, 0.6f, 1.0f);
    const float extent = kSpacing * (kLinesPerAxis - 1) / 2.0f;
    for (int i = 0; i < kLinesPerAxis; ++i)
    {
        const float at = -extent + kSpacing * static_cast<float>(i);
        // Each pass draws one line along z at x = at and one line along x at z = at.
        draw->DrawLine3D(Math::V3(at, 0.0f, -extent), Math::V3(at, 0.0f, extent), grey);
        draw->DrawLine3D(Math::V3(-extent, 0.0f, at), Math::V3(extent, 0.0f, at), grey);
    }
}
