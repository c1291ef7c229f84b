// The scenes' furniture on a real screen with the demo content's pictures and
// font: the continue button's picture, the dialog line centred by its measured
// width, and golden frames of a scene's bars with a half-typed line
// (tests/golden/sequence-dialog.png) and of a help message fading in during
// play (tests/golden/sequence-message.png).

#include "tests/ui/GUIGoldenSupport.h"
#include "tests/ui/GUITestSupport.h"

#include "engine/draw2d/Font.h"
#include "game/world/World.h"
#include "sequences/SequenceManager.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"

#include <memory>
#include <utility>

namespace
{
constexpr uint32_t kWidth = 640, kHeight = 480;
const char* const kFaces = "/usr/share/fonts/truetype/dejavu/";
// A key without a text reads as itself: the key is the line.
const char* const kLine = "The oracle waits for you beyond the river, where the old road ends.";

class SequenceFurnitureGl : public TGUIGoldenFixture<kWidth, kHeight>
{
  protected:
    void SetUp() override
    {
        TGUIGoldenFixture::SetUp();
        ASSERT_NE(m_env.GetEngine(), nullptr);
        SToolResult baked = RunTool({"font", "bake", std::string(kFaces) + "DejaVuSans-Bold.ttf", "16",
                                     m_env.DataPath("Fonts/lithoB16.fnt")});
        ASSERT_EQ(baked.status, 0) << baked.err;
        const std::string src = std::string(HALCYRA_SOURCE_DIR) + "/data-src/gui/";
        for (const auto& [recipe, out] :
             {std::pair{"Negro", "Textures/Negro"}, std::pair{"sequences/ButtonA", "Textures/GUI/ButtonA"}})
        {
            SToolResult painted =
                RunTool({"picture", src + recipe + ".txt", m_env.DataPath(std::string(out) + ".tex")});
            ASSERT_EQ(painted.status, 0) << painted.err;
        }
        guiOwned = std::make_unique<CGUIManager>();
        ASSERT_TRUE(guiOwned->Init());
        guiOwned->ShowCursor(false);
        world.Init(SWorldServices());
        managerOwned = std::make_unique<CSequenceManager>(guiOwned.get());
        ASSERT_TRUE(managerOwned->Init(&world));
    }
    // The controls give their pictures back while the engine still runs.
    void TearDown() override
    {
        managerOwned.reset();
        world.Shutdown();
        guiOwned.reset();
        TGUIGoldenFixture::TearDown();
    }

    // The width of a line in the label's font at scale 1; -1 without a font.
    float LineWidth(const CLabel* label, const std::u16string& text)
    {
        const Engine::CFont* font =
            label->GetFont() >= 0 ? E().GetFontManager()->Get(label->GetFont()) : nullptr;
        if (!font) return -1.0f;
        return font
            ->MeasureText(reinterpret_cast<const uint16_t*>(text.c_str()), static_cast<uint32_t>(text.size()),
                          {1, 1})
            .x;
    }

    struct CScene final : CSequence
    {
        using CSequence::CSequence;
    };

    CFakePointer pointer;
    std::unique_ptr<CGUIManager> guiOwned;
    CWorld world;
    std::unique_ptr<CSequenceManager> managerOwned;
};

TEST_F(SequenceFurnitureGl, PicturesLoadAndTheLineIsCentredByItsWidth)
{
    CGUIManager& gui = *guiOwned;
    CSequenceManager& manager = *managerOwned;
    for (const char* name : {"SequenceBarTop", "SequenceBarBottom", "TutBitmap", "DialogBitmap"})
    {
        auto* bitmap = static_cast<CMyBitmap*>(gui.FindControl(name));
        ASSERT_NE(bitmap, nullptr) << name;
        EXPECT_GE(bitmap->GetTexture(), 0) << name;
    }
    EXPECT_TRUE(gui.FindControl("DialogBitmap")->IsVisible()) << "the button shows once its picture is there";

    manager.ShowDialog(kLine);
    auto* label = static_cast<CLabel*>(gui.FindControl("DialogLabel"));
    const float width = LineWidth(label, manager.GetDialogText());
    ASSERT_GT(width, 100.0f);
    ASSERT_LT(width, static_cast<float>(kWidth));
    EXPECT_FLOAT_EQ(label->GetPosition().x, (static_cast<float>(kWidth) - width) / 2);
    EXPECT_EQ(label->GetPosition().y, 0.0f) << "only the line's x moves";
}

TEST_F(SequenceFurnitureGl, JapaneseLineSitsFiftyPixelsRightOfCentre)
{
    SToolResult baked = RunTool(
        {"font", "bake", std::string(kFaces) + "DejaVuSans.ttf", "16", m_env.DataPath("Fonts/Fury.fnt")});
    ASSERT_EQ(baked.status, 0) << baked.err;
    CGUIManager gui;
    gui.SetLanguage(0);
    ASSERT_TRUE(gui.Init());
    {
        CSequenceManager manager(&gui);
        ASSERT_TRUE(manager.Init(nullptr));
        manager.ShowDialog(kLine);
        auto* label = static_cast<CLabel*>(gui.FindControl("DialogLabel"));
        const float width = LineWidth(label, manager.GetDialogText());
        ASSERT_GT(width, 100.0f);
        EXPECT_FLOAT_EQ(label->GetPosition().x, (static_cast<float>(kWidth) - width) / 2 + 50);
    }
}

TEST_F(SequenceFurnitureGl, SceneWithBarsAndAHalfTypedLine)
{
    CGUIManager& gui = *guiOwned;
    CSequenceManager& manager = *managerOwned;
    manager.AddSequence("SEQ_SCENE", std::make_unique<CScene>(&world));
    ASSERT_TRUE(manager.StartSequence("SEQ_SCENE"));
    manager.ShowDialog(kLine);
    // 1 s in 1/16 s steps: the bars in full, the line typed to its 15th character.
    for (int i = 0; i < 16; ++i)
    {
        manager.Update(0.0625f);
        gui.Update(0.0625f);
    }
    ASSERT_EQ(manager.GetBarAlpha(), 1.0f);
    ASSERT_EQ(manager.GetDialogCharactersShown(), 15u);
    E().SetClearColor(Engine::MakeColor(0.35f, 0.55f, 0.7f, 1));
    EXPECT_TRUE(DrawAndMatch(gui, "sequence-dialog"));
}

TEST_F(SequenceFurnitureGl, HelpMessageDuringPlay)
{
    CGUIManager& gui = *guiOwned;
    CSequenceManager& manager = *managerOwned;
    manager.ShowMessageText("TEXT_HELP", u"Drag the block with the mouse", -1, 5.0f);
    // Half way into its fade-in.
    for (int i = 0; i < 4; ++i)
    {
        manager.Update(0.0625f);
        gui.Update(0.0625f);
    }
    ASSERT_FLOAT_EQ(gui.FindControl("TutDialog")->GetAlpha(), 0.5f);
    E().SetClearColor(Engine::MakeColor(0.35f, 0.55f, 0.7f, 1));
    EXPECT_TRUE(DrawAndMatch(gui, "sequence-message"));
}
} // namespace
