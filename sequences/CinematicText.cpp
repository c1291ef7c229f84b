/*
 * Manages the GUI label of a text segment. ReadKeys reads the common and text keys and asks the
 * current GUI manager for a label. Draw places, scales and colours the label against the parent's
 * layout. Release hands the label back to the manager. Every access goes through GetLabel, which
 * requires the manager that made the label to still be current and to still own it.
 */
#include "sequences/CinematicText.h"

#include "core/defblock/DefBlock.h"
#include "sequences/Cinematic.h"
#include "ui/GUIManager.h"
#include "ui/Label.h"

#include <cmath>

using namespace CinematicFormat;

CCinematicText::CCinematicText(CCinematic* parent) : CCinematicGraphic(parent) {}

CCinematicText::~CCinematicText()
{
    CCinematicText::Release();
}

CLabel* CCinematicText::GetLabel() const
{
    // After a restart of the shell the manager that made the label is gone,
    // and the label with it.
    if (!m_label || CGUIManager::Get() != m_manager || !m_manager->OwnsControl(m_label)) return nullptr;
    return m_label;
}

bool CCinematicText::ReadKeys(const CDefBlock& block, float defaultStart)
{
    CCinematicGraphic::ReadKeys(block, defaultStart);
    // Reading again drops the previous label first. That Release clears m_loaded, so the next line
    // sets it back.
    if (m_label) Release();
    m_loaded = true;
    const bool japanese = m_parent && m_parent->GetLanguage() == CCinematic::kLanguageJapanese;
    ReadTextKeys(block, japanese, &m_keys);

    CGUIManager* manager = CGUIManager::Get();
    CControl* control = manager ? manager->CreateControl(CONTROL_LABEL) : nullptr;
    if (!control) return false;
    m_manager = manager;
    m_label = static_cast<CLabel*>(control);
    m_label->SetName("CinematicText");
    m_label->SetTextCentered(true);
    m_label->SetTextShadow(m_keys.shadow);
    // A MAX_LINE_CHARS of zero or less turns wrapping off.
    m_label->SetMaxLineLength(m_keys.maxLineChars > 0 ? m_keys.maxLineChars : CLabel::kNoWrap);
    m_label->SetText(m_keys.text, m_keys.translate);
    // An unset FONT, or one that fails to load, falls back to GUI font 1.
    if (!m_keys.hasFont || !m_label->SetFontFile(m_keys.font)) m_label->SetFont(GUI_FONT_1);
    return true;
}

void CCinematicText::Release()
{
    // Through the manager, never by hand: it owns the label and would
    // otherwise destroy it a second time.
    if (CLabel* label = GetLabel()) m_manager->DeleteControl(label);
    m_label = nullptr;
    m_manager = nullptr;
    CCinematicGraphic::Release();
}

void CCinematicText::Draw()
{
    CLabel* label = GetLabel();
    // Nothing is drawn when the effective alpha is about zero or there is no film to lay the text
    // out against.
    if (!label || std::fabs(m_effectiveAlpha) <= kTolerance || !m_parent) return;
    const SCinematicLayout& layout = m_parent->GetLayout();
    // Project coordinates are mapped onto the canvas. Example: a project 1280 wide drawn 640 wide
    // gives sx 0.5, so x 400 lands at 200. The text scale follows sx only.
    const float sx = layout.virtualDrawWidth / m_parent->GetProjectSizeX();
    const float sy = layout.drawHeight / m_parent->GetProjectSizeY();
    label->SetPosition(GetX() * sx, GetY() * sy);
    label->SetScale(sx * GetScaleX());
    label->SetColor(m_color[0], m_color[1], m_color[2], m_color[3]);
    label->SetAlpha(m_color[3], false);
    label->Render(0.0f);
}
