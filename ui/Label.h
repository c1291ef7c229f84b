#pragma once
// CLabel: a line (or lines) of text drawn through the 2D renderer.
//
// Wrapping happens when the text is set, so the maximum line length must be
// set first; with the default maximum (kNoWrap) the text is kept as it is and
// "@" is an ordinary character. With a maximum, "@" forces a line break.
// A font that cannot be loaded leaves none held; the label then draws with
// font handle 0.

#include "ui/Control.h"

#include <cstdint>
#include <string>
#include <string_view>

// The GUI font kinds SetFont takes.
enum EGUIFontKind : int32_t
{
    GUI_FONT_SMALL = 0, // Fonts/Arial16.fnt
    GUI_FONT_1 = 1,     // Fonts/lithoB16.fnt
    GUI_FONT_2 = 2,     // Fonts/lithoB16.fnt
    GUI_FONT_3 = 3,     // Fonts/lithoB40.fnt
    GUI_FONT_COUNT = 4
};

class CLabel : public CControl
{
  public:
    static constexpr int32_t kNoWrap = 100000;

    explicit CLabel(CGUIManager* manager);

    void Clear() override;
    void Render(float dt) override;
    int32_t GetType() const override { return CONTROL_LABEL; }

    // localised: text is a TEXT_ key looked up in the current language;
    // otherwise the bytes are taken as UTF-8 (text that is not valid UTF-8 is
    // taken byte by byte, each byte the character of the same number).
    void SetText(std::string_view text, bool localised);
    void SetTextW(std::u16string_view text);
    const std::u16string& GetText() const { return m_text; }
    bool SetFont(int32_t kind);
    bool SetFontFile(const std::string& path);
    int32_t GetFont() const { return m_font; }
    void SetTextCentered(bool centered) { m_textCentered = centered; }
    void SetTextShadow(bool shadow) { m_textShadow = shadow; }
    void SetTextRightAligned(bool right) { m_textRightAligned = right; }
    void SetMaxLineLength(int32_t maxChars) { m_maxLineLength = maxChars; }
    int32_t GetMaxLineLength() const { return m_maxLineLength; }

    // The font file of a kind for a text language (null for an unknown kind).
    static const char* GetFontPath(int32_t kind, int32_t language);

  protected:
    ~CLabel() override;

  private:
    void ReleaseFont();

    std::u16string m_text;
    bool m_textCentered = false;
    bool m_textShadow = true;
    bool m_textRightAligned = false;
    int32_t m_maxLineLength = kNoWrap;
    int32_t m_font = -1;
};

// Breaks text into lines of at most maxChars characters at line feeds,
// carriage returns, spaces and "@" (which always ends a line); each line ends
// with a line feed, and the break character itself is dropped. A word longer
// than a line is cut at the limit and goes on on the next line. kNoWrap
// returns the text unchanged.
std::u16string WrapLabelText(std::u16string_view text, int32_t maxChars);

// UTF-8 bytes as wide text; text that is not valid UTF-8 is taken byte by
// byte, each byte the character of its own number.
std::u16string WidenGUIText(std::string_view text);
