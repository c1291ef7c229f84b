// Help banners: texts with key names, re-arming, level panels, the run
// banner that leaves after loading.

#include "game/props/Estandarte.h"
#include "tests/game/props/PropsTestSupport.h"

namespace
{
class EstandarteTest : public CPropsTest
{
  protected:
    // The same restart broadcast the other props react to; here it re-arms banners.
    void Restart()
    {
        SWorldEvent restart;
        restart.name = "CORVANE_RESTART";
        m_world.BroadcastEvent(restart);
    }
};
} // namespace

TEST_F(EstandarteTest, HelpTableGivesTextSecondsAndKeysWithJumpForUnknownValues)
{
    struct SCase
    {
        const char* info;
        const char* key;
        float seconds;
        int32_t action;
    } const cases[] = {
        {"AYUDA_ARENAS", "TEXT_HELP_ARENAS", 5, CEstandarte::kNoAction},
        {"AYUDA_SALTO", "TEXT_HELP_JUMP", 5, 0},
        {"AYUDA_PLANEO", "TEXT_HELP_FLY", 9, 8},
        {"AYUDA_HARPY", "TEXT_HELP_HARPY", 7, CEstandarte::kNoAction},
        {"AYUDA_VIENTO", "TEXT_HELP_WIND_POWER", 9, 6},
        {"AYUDA_ORBS_SHAKE", "TEXT_HELP_ORBS_SHAKE", 5, 8},
        {"AYUDA_FUEGOFATUO", "TEXT_HELP_FUEGOFATUO", 9, CEstandarte::kNoAction},
        {"AYUDA_NADA", "TEXT_HELP_JUMP", 5, 0},
        {"", "TEXT_HELP_JUMP", 5, 0},
    };
    for (const SCase& c : cases)
    {
        // Each info maps to a text key, seconds shown and a key action; kNoAction marks helps with
        // no key, and unknown info, AYUDA_NADA and the empty string all fall back to the jump
        // help, 5 s with action 0.
        const CEstandarte::SHelp help = CEstandarte::FindHelp(c.info);
        EXPECT_STREQ(help.textKey, c.key) << c.info;
        EXPECT_EQ(help.seconds, c.seconds) << c.info;
        EXPECT_EQ(help.action, c.action) << c.info;
    }
}

TEST_F(EstandarteTest, LevelNumbersAreOneToTwelveOnly)
{
    struct SCase
    {
        const char* info;
        int32_t level;
    } const cases[] = {{"AYUDA_L1", 1},  {"AYUDA_L12", 12}, {"AYUDA_L13", 0}, {"AYUDA_L0", 0},
                       {"AYUDA_L01", 0}, {"AYUDA_L", 0},    {"AYUDA_L1x", 0}, {"AYUDA_L-1", 0},
                       {"AYUDA_L99999999999", 0}};
    // Only a bare number from 1 to 12 after AYUDA_L counts; a leading zero, a sign, trailing text,
    // no digits, 0, 13 or a number too long for an int all give 0.
    for (const SCase& c : cases)
        EXPECT_EQ(CEstandarte::ParseLevel(c.info), c.level) << c.info;
}

TEST_F(EstandarteTest, KeyNamesAreFilledInAsPlainText)
{
    struct SCase
    {
        std::u16string text, names, expected;
    } const cases[] = {
        {u"Press %%1 to jump", u"SPACE / W", u"Press SPACE / W to jump"},
        {u"%%1 or %%1", u"%s%n", u"%s%n or %s%n"},
        {u"%s %n %%1 %d", u"X", u"%s %n X %d"},
        {u"no keys", u"X", u"no keys"},
        {u"%%1", u"%%1", u"%%1"}, // names holding the placeholder are not filled again
        {u"%%", u"X", u"%%"},
        {u"", u"X", u""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CEstandarte::FillKeyNames(c.text, c.names), c.expected);
}

TEST_F(EstandarteTest, TouchShowsTheFilledTextOnceThenAgainAfterTenSeconds)
{
    // Action 8 of AYUDA_PLANEO picks key name 8, and its %s%n must reach the shown text literally,
    // next to the text's own %s%n.
    m_tables.texts["TEXT_HELP_FLY"] = u"Hold %%1 to glide (%s%n)";
    m_tables.keyNames[8] = u"%s%n";
    LoadProps(EntityBlock("ESTANDARTE", "Banner", 2, 0, "*ESTANDARTE_INFO \"AYUDA_PLANEO\""));
    CEstandarte* banner = Get<CEstandarte>("Banner");
    PlaceHeroine(2, 5); // inside the radius of 5.5, depth does not matter
    // Depth 30 would be far away in 3D, yet the banner still fires.
    Heroine()->SetPosition(Math::V3(2, 5, 30), true);
    StepAndTouch(60);
    ASSERT_EQ(m_sequences->shownTexts.size(), 1u);
    EXPECT_EQ(m_sequences->shownTexts[0], u"Hold %s%n to glide (%s%n)");
    // The message carries the key, the 9 s from the help table and the banner's own id.
    EXPECT_EQ(m_sequences->message.key, "TEXT_HELP_FLY");
    EXPECT_EQ(m_sequences->message.duration, 9.0f);
    EXPECT_EQ(m_sequences->message.id, banner->GetId());
    EXPECT_FALSE(banner->IsArmed());
    m_sequences->HideMessage();
    // With the touch in the first step the banner re-arms 10 s, 600 steps, later: nothing shown by
    // step 600, the text again at 601.
    StepAndTouch(540);
    EXPECT_EQ(m_sequences->shownTexts.size(), 1u);
    StepAndTouch(1);
    EXPECT_EQ(m_sequences->shownTexts.size(), 2u);
}

TEST_F(EstandarteTest, TextAlreadyShowingIsNotShownAgain)
{
    // Both banners are at the heroine with the same help; B, touched while that text is up, is
    // disarmed without showing it again.
    LoadProps(EntityBlock("ESTANDARTE", "A", 0, 0, "*ESTANDARTE_INFO \"AYUDA_ORBS\"") +
              EntityBlock("ESTANDARTE", "B", 1, 0, "*ESTANDARTE_INFO \"AYUDA_ORBS\""));
    StepAndTouch(1);
    EXPECT_EQ(m_sequences->shownTexts.size(), 1u);
    EXPECT_FALSE(Get<CEstandarte>("B")->IsArmed());
}

TEST_F(EstandarteTest, StayingArmedBannerAndRestartRearming)
{
    // Stay keeps *DISABLE_ON_TOUCH 0 and shows again as soon as the message is hidden; Once is
    // disarmed by its touch until a restart.
    LoadProps(EntityBlock("ESTANDARTE", "Stay", 0, 0, "*ESTANDARTE_INFO \"AYUDA_ARENAS\" *DISABLE_ON_TOUCH 0") +
              EntityBlock("ESTANDARTE", "Once", 30, 0, "*ESTANDARTE_INFO \"AYUDA_SALTO\""));
    StepAndTouch(1);
    EXPECT_TRUE(Get<CEstandarte>("Stay")->IsArmed());
    m_sequences->HideMessage();
    StepAndTouch(1);
    EXPECT_EQ(m_sequences->shownTexts.size(), 2u);
    PlaceHeroine(30, 0);
    StepAndTouch(1);
    EXPECT_FALSE(Get<CEstandarte>("Once")->IsArmed());
    Restart();
    EXPECT_TRUE(Get<CEstandarte>("Once")->IsArmed());
}

TEST_F(EstandarteTest, LevelBannerShowsThePanelWithThatLevelsTreasures)
{
    m_tables.mask = 0x8 | 0x800 | 0x2; // two of level 10's three, level 1's one
    LoadProps(EntityBlock("ESTANDARTE", "L10", 0, 0, "*ESTANDARTE_INFO \"AYUDA_L10\"") +
              EntityBlock("ESTANDARTE", "L4", 20, 0, "*ESTANDARTE_INFO \"AYUDA_L4\""));
    StepAndTouch(5);
    ASSERT_EQ(m_panels.shown.size(), 1u);
    EXPECT_EQ(m_panels.shown[0].level, 10);
    EXPECT_EQ(m_panels.shown[0].found, 2);
    EXPECT_EQ(m_panels.shown[0].total, 3);
    EXPECT_TRUE(m_sequences->shownTexts.empty());
    // Not while the panel is up; and a level banner does not re-arm by itself.
    PlaceHeroine(20, 0);
    StepAndTouch(1);
    EXPECT_EQ(m_panels.shown.size(), 1u);
    m_panels.HideLevelInfo();
    // 700 steps is well over ten seconds, yet the level banner stays disarmed, unlike a help
    // banner.
    StepAndTouch(700);
    EXPECT_EQ(m_panels.shown.size(), 1u);
    Restart();
    StepAndTouch(1);
    // After the restart the L4 banner, touched earlier while the panel was up, shows level 4 with
    // none of its two found.
    ASSERT_EQ(m_panels.shown.size(), 2u);
    EXPECT_EQ(m_panels.shown[1].level, 4);
    EXPECT_EQ(m_panels.shown[1].found, 0);
    EXPECT_EQ(m_panels.shown[1].total, 2);
}

TEST_F(EstandarteTest, RunBannerLeavesAfterLoadingWithoutDisturbingTheOthers)
{
    LoadProps(EntityBlock("ESTANDARTE", "Run", 0, 0, "*ESTANDARTE_INFO \"AYUDA_CORRER\"") +
              EntityBlock("ESTANDARTE", "Run2", 1, 0, "*ESTANDARTE_INFO \"AYUDA_CORRER\"") +
              EntityBlock("ESTANDARTE", "Jump", 2, 0, "*ESTANDARTE_INFO \"AYUDA_SALTO\""));
    // Loaded: the run banners are on their way out, the jump banner is not
    // skipped by the level-loaded pass.
    EXPECT_EQ(Get<CEstandarte>("Run")->GetState(), ENTITY_STATE_MARKED_FOR_DELETE);
    EXPECT_EQ(Get<CEstandarte>("Run2")->GetState(), ENTITY_STATE_MARKED_FOR_DELETE);
    EXPECT_EQ(Get<CEstandarte>("Jump")->GetState(), ENTITY_STATE_READY);
    // One step lets the world remove the entities marked for delete.
    Step();
    EXPECT_EQ(m_world.FindEntity("Run", false), nullptr);
    EXPECT_EQ(m_world.FindEntity("Run2", false), nullptr);
    EXPECT_NE(m_world.FindEntity("Jump", false), nullptr);
}

TEST_F(EstandarteTest, HitTestIgnoresDepthAndAddsTheToleranceInQuadrature)
{
    LoadProps(EntityBlock("ESTANDARTE", "B", 0, 0, "*RADIUS 3"));
    CEstandarte* banner = Get<CEstandarte>("B");
    // Depth 100 is ignored: x 3 is exactly on the radius of 3 and still counts as a hit.
    EXPECT_TRUE(banner->HitTest(Math::V3(3, 0, 100), 0));
    EXPECT_FALSE(banner->HitTest(Math::V3(3.01f, 0, 0), 0));
    EXPECT_TRUE(banner->HitTest(Math::V3(0, 5, 0), 4));  // sqrt(9 + 16) = 5
    EXPECT_FALSE(banner->HitTest(Math::V3(0, 5.01f, 0), 4));
}

TEST_F(EstandarteTest, WithoutSequencesOrTablesTouchingIsHarmless)
{
    // No sequence maker and default services leave nothing to show texts or panels on; touching
    // must not fail and leaves both banners disarmed.
    SetWorldSequencesMaker(nullptr);
    m_world.Shutdown();
    m_world.Init(SWorldServices());
    LoadProps(EntityBlock("ESTANDARTE", "B", 0, 0, "*ESTANDARTE_INFO \"AYUDA_L3\"") +
              EntityBlock("ESTANDARTE", "C", 1, 0, "*ESTANDARTE_INFO \"AYUDA_MOVER\""));
    StepAndTouch(3);
    EXPECT_FALSE(Get<CEstandarte>("B")->IsArmed());
    EXPECT_FALSE(Get<CEstandarte>("C")->IsArmed());
}
