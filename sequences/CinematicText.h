#pragma once
// CCinematicText: a line of text of the film, shown through a GUI label that
// the segment owns (outside the GUI tree).
//
// Contract:
// - ReadKeys creates the label through the GUI manager (it fails without
//   one: the text then stays on the timeline but shows nothing), centres its
//   text and reads SHADOW, TRANSLATE, MAX_LINE_CHARS (22 in Japanese, else
//   66), TEXT (a localised-text key unless TRANSLATE is false) and FONT
//   (font 1 of the GUI without it or when it cannot be loaded).
// - The label is the manager's: Release hands it back through the manager,
//   and only while that same manager still owns it.
// - Draw places the label on the canvas, scales its text with the canvas and
//   gives it the current colour; texts are not rotated.

#include "sequences/CinematicGraphic.h"

#include <string>

class CGUIManager;
class CLabel;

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
    const CinematicFormat::STextKeys& GetKeys() const { return m_keys; }
    // Null when no label could be made.
    CLabel* GetLabel() const;

  private:
    CinematicFormat::STextKeys m_keys;
    CGUIManager* m_manager = nullptr; // the manager that made the label
    CLabel* m_label = nullptr;
};
