// Fonts loaded through the managers with their appended pages, and what the
// 2D renderer and debug draw put on screen (64 x 64 frame, read back).

#include "engine/draw2d/2DRenderer.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/draw2d/Font.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/assetlib/FontWriter.h"
#include "tools/assetlib/TexWriter.h"

#include <filesystem>

using namespace Engine;

namespace
{
// Each test gets its own font manager and 2D renderer, built on the fixture's engine and wired
// together, so font references and renderer buffers can be counted here apart from the ones E()
// hands out.
class Draw2DGl : public CEngineFixture
{
  protected:
    void SetUp() override
    {
        CEngineFixture::SetUp();
        m_fonts = std::make_unique<CFontManager>(&E());
        m_fonts->Init();
        m_renderer = std::make_unique<C2DRenderer>(&E());
        // The font manager pointer is handed over only after Init succeeds; text commands need it
        // to resolve font handles.
        ASSERT_TRUE(m_renderer->Init());
        m_renderer->SetFontManager(m_fonts.get());
    }
    // The renderer goes first because it holds a raw pointer to the font manager; both go before
    // the engine they were built on.
    void TearDown() override
    {
        m_renderer.reset();
        m_fonts.reset();
        CEngineFixture::TearDown();
    }
    CTextureManager& T() { return *E().GetTextureManager(); }

    std::unique_ptr<CFontManager> m_fonts;
    std::unique_ptr<C2DRenderer> m_renderer;
};

TEST_F(Draw2DGl, FontLoadsItsPagesAndReleasesThem)
{
    // Two pages, so each page should come back as its own texture.
    m_env.WriteData("Fonts/Two.fnt", BuildFnt(MakeTestFontLayout("AB", 2)));
    int32_t font = m_fonts->Acquire("Fonts/Two.fnt");
    ASSERT_NE(font, -1);
    CFont* f = m_fonts->Get(font);
    ASSERT_EQ(f->GetPageTextures().size(), 2u);
    EXPECT_NE(f->GetPageTexture(0), -1);
    EXPECT_NE(f->GetPageTexture(1), -1);
    EXPECT_NE(f->GetPageTexture(0), f->GetPageTexture(1));
    // An index past the page list yields -1 rather than failing.
    EXPECT_EQ(f->GetPageTexture(7), -1);
    // Page textures are registered under the font path plus "_" and the page index.
    EXPECT_NE(T().Find("Fonts/Two.fnt_1"), -1);
    m_fonts->Release(font);
    EXPECT_EQ(T().Find("Fonts/Two.fnt_0"), -1) << "pages go with the font";

    // A damaged page leaves -1 and the font loaded; a damaged table fails it.
    SFontLayout brokenPage = MakeTestFontLayout("A", 2);
    // Cutting page 1 to 40 bytes spoils only that page's texture.
    brokenPage.pages[1].resize(40);
    m_env.WriteData("Fonts/BrokenPage.fnt", BuildFnt(brokenPage));
    font = m_fonts->Acquire("Fonts/BrokenPage.fnt");
    ASSERT_NE(font, -1);
    EXPECT_NE(m_fonts->Get(font)->GetPageTexture(0), -1);
    EXPECT_EQ(m_fonts->Get(font)->GetPageTexture(1), -1);
    m_fonts->Release(font);
    SFontLayout badTable = MakeTestFontLayout("A", 1);
    // A glyph on page 1 of a one-page font breaks the table itself, so the whole Acquire fails.
    badTable.glyphs[0].page = 1;
    m_env.WriteData("Fonts/BadTable.fnt", BuildFnt(badTable));
    EXPECT_EQ(m_fonts->Acquire("Fonts/BadTable.fnt"), -1);
    SFontLayout manyPages = MakeTestFontLayout("A", 1);
    manyPages.overridePageCount = true;
    // The written page count claims far more pages than the file holds, yet the single real page
    // still loads.
    manyPages.pageCount = 0xffffffffu;
    m_env.WriteData("Fonts/ManyPages.fnt", BuildFnt(manyPages));
    font = m_fonts->Acquire("Fonts/ManyPages.fnt");
    ASSERT_NE(font, -1) << "the pages that exist still load";
    EXPECT_NE(m_fonts->Get(font)->GetPageTexture(0), -1);
    m_fonts->Release(font);
    // After all these acquire and release cycles, the texture manager must still be consistent.
    EXPECT_TRUE(T().Validate());
}

TEST_F(Draw2DGl, FlushDrawsRectanglesTextAndLines)
{
    // Glyph page: solid white, so every glyph box is filled with the text colour.
    SFontLayout layout = MakeTestFontLayout("A", 1);
    // Glyph becomes 10 x 10 with its top 10 above the pen. With top-left alignment the pen sits
    // one line height (8) below y = 40, at 48, so the box spans x 40..50 and y 38..48 and contains
    // the sample at (45, 45).
    layout.glyphs[1].width = 10;
    layout.glyphs[1].height = 10;
    layout.glyphs[1].yOffset = 10;
    m_env.WriteData("Fonts/Solid.fnt", BuildFnt(layout));
    int32_t font = m_fonts->Acquire("Fonts/Solid.fnt");
    ASSERT_NE(font, -1);
    m_env.WriteData("Textures/Blue.tex", MakeSolidTex(2, 2, 0, 0, 255, 255));
    int32_t blue = T().Acquire("Textures/Blue.tex");
    ASSERT_NE(blue, -1);

    // A black clear lets the empty sample sum to exactly 0.
    E().SetClearColor(MakeColor(0, 0, 0, 1));
    E().BeginFrame();
    m_renderer->AddRect({0, 0}, {32, 32}, MakeColor(1, 0, 0, 1));
    m_renderer->AddTexturedRect({32, 0}, {64, 32}, blue, MakeColor(1, 1, 1, 1), false, 4, 5);
    m_renderer->AddText(ALIGN_TOP_LEFT, {40, 40}, "A", font, MakeColor(0, 1, 0, 1));
    // At y = 60.5 the line runs through the centre of row 60, the row sampled below.
    m_renderer->AddLine({0, 60.5f}, {64, 60.5f}, MakeColor(1, 1, 0, 1));
    m_renderer->Flush();
    // One sample per drawn item plus one at (10, 45), which no command covers.
    SPixel red = ReadPixel(E(), 10, 10), tex = ReadPixel(E(), 48, 10), glyph = ReadPixel(E(), 45, 45),
           empty = ReadPixel(E(), 10, 45), line = ReadPixel(E(), 20, 60);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(tex.b, 255);
    EXPECT_EQ(tex.r, 0);
    EXPECT_EQ(glyph.g, 255); // box from (40, 48 - 10) to (50, 48)
    EXPECT_EQ(glyph.r, 0);
    EXPECT_EQ(empty.r + empty.g + empty.b, 0);
    EXPECT_EQ(line.r, 255);
    EXPECT_EQ(line.g, 255);
    // Flush changes device state while drawing, and depth testing must be back on afterwards.
    EXPECT_EQ(E().GetDepthTest(), true) << "flush restores the device";
    E().EndFrame();
    // Empties buffer 0 so no command still refers to the font or texture when they are released.
    m_renderer->Reset(0);
    // Only our own references remain: releasing them frees both.
    T().Release(blue);
    m_fonts->Release(font);
    EXPECT_EQ(T().Find("Textures/Blue.tex"), -1);
    EXPECT_EQ(m_fonts->Find("Fonts/Solid.fnt"), -1);
}

TEST_F(Draw2DGl, DebugDrawNeedsItsFontAndDrawsThroughTheRenderers)
{
    // A separate line renderer, so its line count reflects only this test's calls.
    CDbgLineRenderer lines(&E());
    ASSERT_TRUE(lines.Init());
    // Without the debug font file, CDbgDraw::Init must fail.
    std::filesystem::remove(m_env.DataPath("Fonts/Arial16.fnt"));
    CDbgDraw missing(&E(), m_renderer.get(), &lines, m_fonts.get());
    EXPECT_FALSE(missing.Init());

    // A digits-only font under the name the debug draw looks for.
    m_env.WriteData("Fonts/Arial16.fnt", BuildFnt(MakeTestFontLayout("0123456789", 1)));
    CDbgDraw draw(&E(), m_renderer.get(), &lines, m_fonts.get());
    ASSERT_TRUE(draw.Init());
    // Formats "60 FPS" and records it as a single 2D text command.
    DrawTextFormat(&draw, V3(1, 2, 0), 2, MakeColor(1, 1, 1, 1), true, "%d FPS", 60);
    draw.DrawSphere(V3(0, 0, 0), 1, MakeColor(1, 1, 1, 1));
    draw.DrawLine3D(V3(0, 0, 0), V3(1, 1, 1), MakeColor(1, 1, 1, 1));
    // 36 lines from the sphere plus 1 from DrawLine3D, the same counts the device-free line tests
    // check.
    EXPECT_EQ(lines.GetLineCount(), 37u);
    EXPECT_EQ(m_renderer->GetBuffer(0).GetCommandCount(), 1u);
    // Matches the fixture's 64-wide frame.
    EXPECT_FLOAT_EQ(draw.GetViewportWidth(), 64);
    // Lit pixels of the frame, read back: none after the clear, some once
    // the buffers are flushed.
    auto lit = [this]
    {
        std::vector<uint8_t> frame;
        EXPECT_TRUE(E().ReadBackBuffer(frame));
        size_t count = 0;
        // Pixels are 4 bytes apart; a pixel counts as lit when any of its first three channels is
        // non-zero, and the fourth byte is ignored.
        for (size_t i = 0; i + 3 < frame.size(); i += 4)
            count += frame[i] + frame[i + 1] + frame[i + 2] != 0;
        return count;
    };
    E().SetClearColor(MakeColor(0, 0, 0, 1));
    E().BeginFrame();
    EXPECT_EQ(lit(), 0u);
    lines.Flush();
    // Lines are flushed before the text, so each flush's contribution can be measured separately.
    const size_t afterLines = lit();
    EXPECT_GT(afterLines, 0u) << "the lines reach the frame";
    m_renderer->Flush();
    EXPECT_GT(lit(), afterLines) << "the text adds to them";
    E().EndFrame();
    m_renderer->Reset(0);
    lines.Reset(0);
    // Shutdown releases the debug font, so the manager no longer knows it.
    draw.Shutdown();
    EXPECT_EQ(m_fonts->Find("Fonts/Arial16.fnt"), -1);
}

// The engine owns the font manager, the renderers and the debug draw: it does
// not start without the debug font, and its end of frame empties the 2D and
// line buffers.
TEST_F(Draw2DGl, EngineOwnsTheRenderersAndNeedsTheDebugFont)
{
    ASSERT_NE(E().GetDbgDraw(), nullptr);
    C2DRenderer& renderer = *E().Get2DRenderer();
    CDbgLineRenderer& lines = *E().GetDbgLineRenderer();
    E().BeginFrame();
    renderer.AddRect(SVector2{1, 1}, SVector2{9, 9}, MakeColor(1, 0, 0, 1));
    E().GetDbgDraw()->DrawLine3D(V3(0, 0, 0), V3(1, 1, 1), MakeColor(1, 1, 1, 1));
    E().SetShowFPS(true);
    // With FPS display on, DrawStats adds one text command to the engine's 2D buffer.
    E().DrawStats();
    EXPECT_EQ(renderer.GetBuffer(0).GetCommandCount(), 2u) << "the rectangle and the FPS line";
    EXPECT_EQ(lines.GetLineCount(), 1u);
    lines.Flush();
    renderer.Flush();
    // EndFrame empties both buffers even after they have been flushed.
    E().EndFrame();
    EXPECT_EQ(renderer.GetBuffer(0).GetCommandCount(), 0u);
    EXPECT_EQ(lines.GetLineCount(), 0u);

    E().Shutdown();
    // With the debug font gone, a fresh Init must fail and leave no font manager behind.
    std::filesystem::remove(m_env.DataPath("Fonts/Arial16.fnt"));
    SEngineConfig config;
    config.width = config.height = 64;
    EXPECT_FALSE(E().Init(config));
    EXPECT_EQ(E().GetFontManager(), nullptr) << "a failed start tears down what it built";
}
} // namespace
