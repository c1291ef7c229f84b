#pragma once
// CCinematicText: a line of text of the film, shown through a GUI label that
// the segment owns (outside the GUI tree).
//
// Contract:
// - ReadKeys reads SHADOW, TRANSLATE, MAX_LINE_CHARS (22 in Japanese, else
//   66), TEXT (a localised-text key unless TRANSLATE is false) and FONT.
// - Draw places the label on the canvas, scales its text with the canvas and
//   gives it the current colour; texts are not rotated.

#include "sequences/CinematicGraphic.h"

#include <string>

class CCinematicText final : public CCinematicGraphic
{
  public:
    explicit CCinematicText(CCinematic* parent);
    ~CCinematicText() override;

    bool ReadKeys(const CDefBlock& block, float defaultStart) override;
    void Release() override;
    void Draw() override;
    int32_t GetKind() const override { return CinematicFormat::KIND_TEXT; }

    bool HasShadow() const { return m_keys.shadow; }
    bool IsTranslated() const { return m_keys.translate; }
    int32_t GetMaxLineChars() const { return m_keys.maxLineChars; }
    // The text as shown (translated when asked).
    const std::u16string& GetText() const { return m_text; }

  private:
    CinematicFormat::STextKeys m_keys;
    std::u16string m_text;
};
