/*
 * Forwards debug-draw calls: 2D lines, rectangles and text are recorded on the 2D renderer, while
 * 3D lines and spheres go to the line renderer. Each call does nothing when its target pointer is
 * null. Init acquires the debug font from the font manager and Shutdown releases it. Text drawn
 * before Init, or after a failed Init, is recorded with font handle -1.
 */
#include "engine/draw2d/DbgDraw.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgLineRenderer.h"

namespace Engine
{
bool CDbgDraw::Init()
{
    // Shutdown releases any font taken by an earlier Init, so calling Init again does not hold two
    // references.
    Shutdown();
    m_font = m_fonts ? m_fonts->Acquire(kFontName) : -1;
    m_ok = m_font != -1;
    if (!m_ok && m_engine) m_engine->ReportInitFailure("debug draw", kFontName);
    return m_ok;
}

void CDbgDraw::Shutdown()
{
    if (m_font != -1 && m_fonts) m_fonts->Release(m_font);
    m_font = -1;
    m_ok = false;
}

void CDbgDraw::DrawLine2D(SVector3 from, SVector3 to, const SColor& color)
{
    // The z coordinates are dropped for 2D drawing.
    if (m_2D) m_2D->AddLine({from.x, from.y}, {to.x, to.y}, color);
}

void CDbgDraw::DrawLine3D(SVector3 from, SVector3 to, const SColor& color)
{
    if (m_lines) m_lines->AddLine(from, to, color);
}

void CDbgDraw::DrawRect(SVector3 topLeft, SVector3 bottomRight, const SColor& color)
{
    if (m_2D) m_2D->AddRect({topLeft.x, topLeft.y}, {bottomRight.x, bottomRight.y}, color);
}

void CDbgDraw::DrawRectAlpha(SVector3 topLeft, SVector3 bottomRight, const SColor& color)
{
    if (m_2D)
        m_2D->AddRectBlend({topLeft.x, topLeft.y}, {bottomRight.x, bottomRight.y}, color, BLEND_SRC_ALPHA,
                           BLEND_INV_SRC_ALPHA);
}

void CDbgDraw::DrawText(SVector3 position, float size, const SColor& color, bool shadow, const char* text)
{
    if (m_2D)
        m_2D->AddTextEx(ALIGN_TOP_LEFT, {position.x, position.y}, {size, size}, 0, text, m_font, color,
                        shadow, MakeColor(0, 0, 0, 1), {1, 1});
}

void CDbgDraw::DrawSphere(SVector3 center, float radius, const SColor& color)
{
    if (m_lines) m_lines->AddSphere(center, radius, color);
}

float CDbgDraw::GetVirtualViewportWidth()
{
    // Each viewport query returns 0 when there is no engine.
    return m_engine ? m_engine->GetVirtualViewportWidth() : 0;
}

float CDbgDraw::GetViewportWidth()
{
    return m_engine ? float(m_engine->GetViewport().width) : 0;
}

float CDbgDraw::GetViewportHeight()
{
    return m_engine ? float(m_engine->GetViewport().height) : 0;
}
} // namespace Engine
