// A small GUI screen drawn through the engine at quality 0 and compared with
// tests/golden/gui-screen.png: a label in the GUI font, a picture, a text
// button with its background, and the button's hover growth.

#include "tests/ui/GUIGoldenSupport.h"
#include "tests/ui/GUITestSupport.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MyButton.h"

namespace
{
constexpr uint32_t kWidth = 320, kHeight = 240;
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

using GUIScreenGl = TGUIGoldenFixture<kWidth, kHeight>;

TEST_F(GUIScreenGl, LabelPictureAndTextButton)
{
    ASSERT_NE(m_env.GetEngine(), nullptr);
    for (const char* size : {"16", "40"})
    {
        std::string name = std::string("Fonts/lithoB") + size + ".fnt";
        SToolResult baked = RunTool({"font", "bake", kBold, size, m_env.DataPath(name)});
        ASSERT_EQ(baked.status, 0) << baked.err;
    }
    m_env.WriteData("Textures/Negro.tex", MakeSolidTex(2, 2, 0, 0, 0, 255));
    // A small sun: a warm disc with a darker rim over transparency.
    std::vector<uint8_t> sun;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            float dx = x - 7.5f, dy = y - 7.5f, d2 = dx * dx + dy * dy;
            const uint8_t texel[4] = {255, uint8_t(d2 < 30 ? 210 : 120), uint8_t(d2 < 30 ? 60 : 20),
                                      uint8_t(d2 < 56 ? 255 : 0)};
            sun.insert(sun.end(), texel, texel + 4);
        }
    m_env.WriteData("Textures/Sol.tex", MakeTexFile(16, 16, 6, sun));

    CFakePointer pointer;
    CGUIManager gui;
    ASSERT_TRUE(gui.Init());
    gui.ShowCursor(false);
    E().SetClearColor(Engine::MakeColor(0.12f, 0.18f, 0.3f, 1));
    CControl* root = gui.GetMainControl();

    auto* title = static_cast<CLabel*>(gui.CreateControl(CONTROL_LABEL));
    root->AddChild(title);
    title->SetPosition(8.0f, 8.0f);
    ASSERT_TRUE(title->SetFont(GUI_FONT_1));
    title->SetColor(1.0f, 0.85f, 0.4f, 1.0f);
    title->SetMaxLineLength(24);
    title->SetText("Halcyra@Menu", false);

    auto* picture = static_cast<CMyBitmap*>(gui.CreateControl(CONTROL_BITMAP));
    root->AddChild(picture);
    picture->SetPosition(236.0f, 12.0f);
    picture->SetSize(72.0f, 72.0f);
    picture->SetTexture("Textures/Sol.tex");
    ASSERT_NE(picture->GetTexture(), -1);
    picture->SetRotation(20.0f);

    // An animated picture: a 2 x 2 atlas of four colours showing its third
    // frame (bottom-left cell, blue).
    std::vector<uint8_t> atlas;
    for (int y = 0; y < 8; ++y) // bottom row first
        for (int x = 0; x < 8; ++x)
        {
            bool top = y >= 4, right = x >= 4;
            const uint8_t texel[4] = {uint8_t(top && !right ? 230 : 30), uint8_t(top && right ? 220 : 40),
                                      uint8_t(!top && !right ? 240 : 30), uint8_t(!top && right ? 0 : 255)};
            atlas.insert(atlas.end(), texel, texel + 4);
        }
    m_env.WriteData("Textures/Atlas.tex", MakeTexFile(8, 8, 6, atlas));
    auto* frames = static_cast<CMyBitmap*>(gui.CreateControl(CONTROL_BITMAP));
    root->AddChild(frames);
    frames->SetPosition(16.0f, 80.0f);
    frames->SetSize(40.0f, 40.0f);
    frames->SetTexture("Textures/Atlas.tex");
    frames->SetAnimation(2, 2, 4, 5.0f, true);

    CMyButton* button = gui.CreateTextButton("Jugar", root, 300.0f, 100.0f, "Jugar", false, 1.0f, true);
    // Screen-scaled: 300 x 100 on the reference screen is 125 x 42 here.
    button->SetPosition(40.0f, 140.0f);
    // The pointer over the button: it grows to its hover scale.
    pointer.MoveTo(180.0f, 190.0f);
    for (int i = 0; i < 4; ++i) gui.Update(0.1f);
    ASSERT_EQ(button->GetButtonState(), BUTTON_HOVER);
    ASSERT_EQ(frames->GetFrame(), 2);

    EXPECT_TRUE(DrawAndMatch(gui, "gui-screen"));
}
} // namespace
