// The main menu's screens and the pause menu at quality 0 with the demo
// content's pictures, fonts and English texts, compared with
// tests/golden/menu-start.png, menu-options.png and pause-menu.png. The scene
// behind the menu is not drawn here: the clear colour stands in for it.

#include "tests/ui/GUIGoldenSupport.h"
#include "tests/ui/GUITestSupport.h"

#include "core/platform/Service.h"
#include "core/text/TextManager.h"
#include "ui/MenuGameMode.h"
#include "ui/PauseMenu.h"

namespace
{
// Both sizes are template arguments of the fixture, so every test in this file renders and
// compares at this one frame size.
constexpr uint32_t kWidth = 720, kHeight = 576;
// Folder prefix for the font tool; each baked font joins it with one face file name, so the fonts
// come from the system's DejaVu faces.
const char* const kFaces = "/usr/share/fonts/truetype/dejavu/";

class MenuGoldenGl : public TGUIGoldenFixture<kWidth, kHeight>
{
  protected:
    // Runs at the start of each test rather than in SetUp; every asset is written with an external
    // tool and must exit with status 0 before the text and GUI managers are created.
    void Install()
    {
        ASSERT_NE(m_env.GetEngine(), nullptr);
        struct SFont
        {
            const char* name;
            const char* face;
            const char* size;
        };
        for (const SFont& f : {SFont{"lithoB16", "DejaVuSans-Bold.ttf", "16"},
                               SFont{"lithoB40", "DejaVuSans-Bold.ttf", "40"},
                               SFont{"Arial16", "DejaVuSans.ttf", "16"}, SFont{"Arial25", "DejaVuSans.ttf", "25"}})
        {
            // Arguments are the face file, the point size as text and the output .fnt under the
            // fixture's data folder, for example DejaVuSans-Bold.ttf at "40" into
            // Fonts/lithoB40.fnt.
            SToolResult baked = RunTool({"font", "bake", std::string(kFaces) + f.face, f.size,
                                         m_env.DataPath(std::string("Fonts/") + f.name + ".fnt")});
            ASSERT_EQ(baked.status, 0) << baked.err;
        }
        const std::string src = std::string(HALCYRA_SOURCE_DIR) + "/data-src/gui/";
        struct SPicture
        {
            const char* recipe;
            const char* out;
        };
        for (const SPicture& p : {SPicture{"menu/MenuTitulo", "Textures/MenuTitulo"},
                                  SPicture{"menu/laurel", "Textures/laurel"},
                                  SPicture{"menu/BlackHole", "Textures/BlackHole"},
                                  SPicture{"menu/Relics_over", "Textures/GUI/Relics_over"},
                                  SPicture{"Relics", "Textures/GUI/Relics"}, SPicture{"Negro", "Textures/Negro"}})
        {
            // Each picture is painted from a text recipe in the source tree; the output folder
            // need not match the recipe's, as menu/Relics_over goes to
            // Textures/GUI/Relics_over.tex.
            SToolResult painted = RunTool({"picture", src + p.recipe + ".txt", m_env.DataPath(std::string(p.out) + ".tex")});
            ASSERT_EQ(painted.status, 0) << painted.err;
        }
        SToolResult texts = RunTool({"text", "build", std::string(HALCYRA_SOURCE_DIR) + "/data-src/text/English/Game.txt",
                                     m_env.DataPath("Text/English/Game.txt")});
        ASSERT_EQ(texts.status, 0) << texts.err;
        CTextManager* manager = TService<CTextManager>::Create([] { return std::make_unique<CTextManager>(); });
        ASSERT_TRUE(manager->SetLanguage(0, 1));
        ASSERT_NE(CGUIManager::Create(1), nullptr);
        // Hidden so that no cursor appears in the compared frames.
        CGUIManager::Get()->ShowCursor(false);
        E().SetClearColor(Engine::MakeColor(0.22f, 0.30f, 0.48f, 1));
    }
    // The menu is released first, while the GUI and text managers it was built on still exist; the
    // base fixture tears down last.
    void TearDown() override
    {
        menu.reset();
        CGUIManager::Destroy();
        TService<CTextManager>::Destroy();
        TGUIGoldenFixture::TearDown();
    }
    void Run(float seconds)
    {
        // Steps of 0.1 s; the 1e-4 slack keeps accumulated float error from adding a step, so 2.6
        // s gives exactly 26 updates and 0.5 s gives 5.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f)
        {
            menu->Update(0.1f);
            CGUIManager::Get()->Update(0.1f);
        }
        // Hidden again after the updates so the next drawn frame has no cursor whatever the
        // updates did.
        CGUIManager::Get()->ShowCursor(false);
    }

    CFakePointer pointer;
    std::unique_ptr<CMenuGameMode> menu;
};
} // namespace

TEST_F(MenuGoldenGl, StartScreenAndOptions)
{
    Install();
    IMenuHost host;
    // The host is a local, so it is uninstalled after the menu is released and before it goes out
    // of scope.
    IMenuHost::Install(&host);
    menu = std::make_unique<CMenuGameMode>();
    ASSERT_TRUE(menu->Init());
    Run(2.6f);
    ASSERT_EQ(menu->GetState(), MENU_START);
    EXPECT_TRUE(DrawAndMatch(*CGUIManager::Get(), "menu-start"));
    // Code 6 with the control name ButtonOptions stands for the options button being pressed; the
    // state must change within half a second.
    menu->OnGUIEvent({6, "ButtonOptions"});
    Run(0.5f);
    ASSERT_EQ(menu->GetState(), MENU_OPTIONS);
    EXPECT_TRUE(DrawAndMatch(*CGUIManager::Get(), "menu-options"));
    menu.reset();
    IMenuHost::Install(nullptr);
}

TEST_F(MenuGoldenGl, PauseMenu)
{
    Install();
    CPauseMenu pause(CGUIManager::Get());
    pause.Build();
    // Mask 0x3F has six bits set and the times are 3725 s and 312 s, so by the rules PauseMenuTest
    // checks the frame shows 6/20, 01:02:05 and 00:05:12.
    pause.Open(0x3F, 3725, 312);
    // Six GUI updates of 0.1 s before the frame is drawn; the menu itself has no Update here.
    for (int i = 0; i < 6; ++i)
        CGUIManager::Get()->Update(0.1f);
    CGUIManager::Get()->ShowCursor(false);
    EXPECT_TRUE(DrawAndMatch(*CGUIManager::Get(), "pause-menu"));
}
