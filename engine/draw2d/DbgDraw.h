/*
 * Declares the debug-draw implementation that routes IDbgDraw calls to a 2D renderer and a debug
 * line renderer. It keeps pointers to both renderers and to the font manager given at
 * construction, and never deletes any of them. Init must run before text is drawn, because it
 * fills the font handle; the destructor calls Shutdown, so the font reference is given back.
 */
#pragma once
// Engine::CDbgDraw: IDbgDraw over the engine's 2D renderer and debug line
// renderer, with the debug font Fonts/Arial16.fnt. Init fails without the
// font.

#include "engine/device/EngineManaged.h"
#include "engine/scene/IDbgDraw.h"

#include <cstdint>

namespace Engine
{
class C2DRenderer;
class CDbgLineRenderer;
class CFont;
template <class T, int N> class CEngineResourceManager;

class CDbgDraw : public IEngineManaged, public IDbgDraw
{
  public:
    static constexpr const char* kFontName = "Fonts/Arial16.fnt";

    CDbgDraw(CEngine* engine, C2DRenderer* renderer2D, CDbgLineRenderer* lines,
             CEngineResourceManager<CFont, 2>* fonts)
        : IEngineManaged(engine), m_2D(renderer2D), m_lines(lines), m_fonts(fonts)
    {
    }
    ~CDbgDraw() override { Shutdown(); }

    bool Init();
    void Shutdown();
    bool IsOk() const { return m_ok; }
    int32_t GetFont() const { return m_font; }

    void DrawLine2D(SVector3 from, SVector3 to, const SColor& color) override;
    void DrawLine3D(SVector3 from, SVector3 to, const SColor& color) override;
    void DrawRect(SVector3 topLeft, SVector3 bottomRight, const SColor& color) override;
    void DrawRectAlpha(SVector3 topLeft, SVector3 bottomRight, const SColor& color) override;
    void DrawText(SVector3 position, float size, const SColor& color, bool shadow, const char* text) override;
    void DrawSphere(SVector3 center, float radius, const SColor& color) override;
    float GetVirtualViewportWidth() override;
    float GetViewportWidth() override;
    float GetViewportHeight() override;

  private:
    bool m_ok = false;
    // -1 means no font is held, and Shutdown releases a handle only when it is not -1.
    int32_t m_font = -1;
    C2DRenderer* m_2D;
    CDbgLineRenderer* m_lines;
    CEngineResourceManager<CFont, 2>* m_fonts;
};
} // namespace Engine
