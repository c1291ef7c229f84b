/*
 * Tests the label text helpers. WrapLabelText breaks text at spaces, at every '@' and inside words
 * longer than the maximum, ending each line with a newline. A label rewraps only when its text is
 * set, so the maximum must come first. WidenGUIText decodes UTF-8 but falls back to one character
 * per byte for the whole text. The font table maps a kind and a second value to a font file.
 */
#include "tests/ui/GUITestSupport.h"

#include "ui/Label.h"

namespace
{
TEST(LabelWrap, BreaksAtSpacesAndAtEveryAt)
{
    struct SCase
    {
        const char16_t* text;
        int32_t max;
        const char16_t* wrapped;
    };
    // kNoWrap leaves the text as given, '@' included. A maximum of 0 or less behaves as 1. Empty
    // text stays empty with no newline. "ab abcdefghij" at 4 puts "ab" alone, then cuts the long
    // word into 4-character pieces.
    const SCase cases[] = {
        {u"Nueva@Partida", 24, u"Nueva\nPartida\n"},
        {u"Nueva@Partida", CLabel::kNoWrap, u"Nueva@Partida"},
        {u"uno dos tres cuatro", 8, u"uno dos\ntres\ncuatro\n"},
        {u"ab@c", 24, u"ab\nc\n"},
        {u"a@@b", 24, u"a\n\nb\n"},
        {u"", 24, u""},
        {u"x", 24, u"x\n"},
        {u"abcde", 4, u"abcd\ne\n"},
        {u"abcd e", 4, u"abcd\ne\n"},
        {u"abcdefghij", 4, u"abcd\nefgh\nij\n"},
        {u"ab abcdefghij", 4, u"ab\nabcd\nefgh\nij\n"},
        {u"abc", 0, u"a\nb\nc\n"},
        {u"abc", -3, u"a\nb\nc\n"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(WrapLabelText(c.text, c.max), std::u16string(c.wrapped))
            << "max " << c.max << " text of " << std::u16string(c.text).size() << " characters";
}

TEST(LabelWrap, NoLineIsLongerThanTheMaximum)
{
    std::u16string text;
    // Every seventh character is a space and every thirteenth otherwise an '@'; each wrapped line
    // must fit the maximum and the output must end with a newline.
    for (int i = 0; i < 200; ++i) text += (i % 7 == 6) ? u' ' : (i % 13 == 12 ? u'@' : u'a');
    for (int32_t max : {1, 3, 5, 24, 58})
    {
        std::u16string wrapped = WrapLabelText(text, max);
        size_t lineStart = 0;
        for (size_t i = 0; i < wrapped.size(); ++i)
            if (wrapped[i] == u'\n')
            {
                EXPECT_LE(i - lineStart, static_cast<size_t>(max)) << "max " << max;
                lineStart = i + 1;
            }
        EXPECT_EQ(wrapped.back(), u'\n');
    }
}

TEST(LabelText, MaximumMustBeSetBeforeTheText)
{
    CGUIManager gui;
    auto* label = static_cast<CLabel*>(gui.CreateControl(CONTROL_LABEL));
    // A new label's text is "No Text".
    EXPECT_EQ(label->GetText(), u"No Text");
    label->SetText("Nueva@Partida", false);
    EXPECT_EQ(label->GetText(), u"Nueva@Partida");
    label->SetMaxLineLength(24);
    EXPECT_EQ(label->GetText(), u"Nueva@Partida") << "setting the maximum does not rewrap";
    label->SetText("Nueva@Partida", false);
    EXPECT_EQ(label->GetText(), u"Nueva\nPartida\n");
}

TEST(LabelText, PlainTextIsUtf8OrElseOneCharacterPerByte)
{
    EXPECT_EQ(WidenGUIText("Diálogo"), u"Diálogo");
    EXPECT_EQ(WidenGUIText("\xE9t\xE9"), u"\u00E9t\u00E9") << "not UTF-8: byte by byte";
    EXPECT_EQ(WidenGUIText("\xC3"), u"\u00C3") << "a sequence cut at the end";
    EXPECT_EQ(WidenGUIText("\xE0\x80\xAF"), u"\u00E0\u0080\u00AF") << "an overlong form is not a character";
    EXPECT_EQ(WidenGUIText("\xF0\x9F\x8E\xB5"), u"\U0001F3B5");
    EXPECT_EQ(WidenGUIText("\xC3\xA1\xE9"), u"\u00C3\u00A1\u00E9") << "one bad byte makes the whole text bytes";
}

TEST(LabelFont, KindsAndTheJapaneseFont)
{
    // Kinds 0 to 3 are known, and the second value can change the file: kind 3 gives lithoB40 with
    // 2 but Fury with 0. Kinds 4 and -1 give null.
    EXPECT_STREQ(CLabel::GetFontPath(0, 1), "Fonts/Arial16.fnt");
    EXPECT_STREQ(CLabel::GetFontPath(1, 4), "Fonts/lithoB16.fnt");
    EXPECT_STREQ(CLabel::GetFontPath(3, 2), "Fonts/lithoB40.fnt");
    EXPECT_STREQ(CLabel::GetFontPath(3, 0), "Fonts/Fury.fnt");
    EXPECT_EQ(CLabel::GetFontPath(4, 1), nullptr);
    EXPECT_EQ(CLabel::GetFontPath(-1, 1), nullptr);

    CGUIManager gui;
    auto* label = static_cast<CLabel*>(gui.CreateControl(CONTROL_LABEL));
    // An unknown kind is refused, and the label keeps font -1.
    EXPECT_FALSE(label->SetFont(9));
    EXPECT_EQ(label->GetFont(), -1);
}
} // namespace
