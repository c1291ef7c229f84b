#pragma once
// Golden screens of the GUI: an engine at quality 0 in a small window, and a
// frame drawn from a GUI manager and compared with tests/golden/NAME.png.

#include "engine/draw2d/2DRenderer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"
#include "ui/GUIManager.h"

template <uint32_t Width, uint32_t Height> class TGUIGoldenFixture : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.width = Width;
        options.height = Height;
        options.quality = 0;
        return options;
    }

    ::testing::AssertionResult DrawAndMatch(CGUIManager& gui, const char* golden)
    {
        E().BeginFrame();
        gui.Render(0.0f);
        E().Get2DRenderer()->Flush();
        std::vector<uint8_t> pixels;
        if (!E().ReadBackBuffer(pixels)) return ::testing::AssertionFailure() << "no back buffer";
        E().EndFrame();
        return MatchesGolden(golden, Width, Height, pixels);
    }
};
