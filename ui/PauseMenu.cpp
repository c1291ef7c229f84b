/*
 * Builds the pause screen's control tree once, fills and fades it in on Open, and turns input and
 * button events into requests that Update later carries out. Build and Remove bracket everything
 * else: Find, Open and Close work only through m_root, and Open returns early while m_root is
 * null. OnInput and OnGUIEvent only set flags while the menu is open, and Update reads those flags
 * in a fixed order, reporting one outcome per call. Labels are looked up by name, so the names
 * given in Build are the ones Open must use.
 */
#include "ui/PauseMenu.h"

#include "ui/GUIManager.h"
#include "ui/InGameDisplay.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MyButton.h"

#include "core/save/SaveManager.h"

#include <algorithm>
#include <string>

namespace
{
// One of the two event forms that OnInput treats as escape.
constexpr int32_t kEscape = 257;

// Creates a label under parent, centred horizontally at x, or at xJapanese when Build saw language
// 0, and placed fromBottom units up from the bottom edge; Build passes localised as true for keys
// such as TEXT_RELICS and false for the placeholders that Open later replaces.
CLabel* Text(CGUIManager* gui, const char* name, CControl* parent, bool japanese, float x, float xJapanese,
             float fromBottom, const char* text, bool localised)
{
    auto* label = static_cast<CLabel*>(gui->CreateControl(CONTROL_LABEL));
    label->SetName(name);
    parent->AddChild(label);
    label->SetCenteredX(true, japanese ? xJapanese : x);
    label->SetAnchorBottom(true, fromBottom);
    label->SetColor(0.98f, 0.98f, 0.76f, 1.0f);
    label->SetFont(GUI_FONT_2);
    label->SetDrawPriority(10);
    label->SetText(text, localised);
    return label;
}

// Creates a 150 x 64 button centred at x and 10 units down, which sends code on release, with a
// child label at (75, 32), the button's middle, showing the localised key at scale 1.8.
CMyButton* Answer(CGUIManager* gui, const char* name, const char* labelName, CControl* parent, float x, int32_t code,
                  const char* key)
{
    auto* button = static_cast<CMyButton*>(gui->CreateControl(CONTROL_BUTTON));
    button->SetName(name);
    parent->AddChild(button);
    button->SetCentered(true, x, 10.0f);
    button->SetSize(150.0f, 64.0f);
    button->SetReleaseCode(code);
    button->SetDrawPriority(10);
    auto* label = static_cast<CLabel*>(gui->CreateControl(CONTROL_LABEL));
    label->SetName(labelName);
    button->AddChild(label);
    label->SetPosition(75.0f, 32.0f);
    label->SetText(key, true);
    label->SetTextCentered(true);
    label->SetScale(1.8f);
    label->SetColor(0.98f, 0.98f, 0.76f, 1.0f);
    label->SetFont(GUI_FONT_2);
    label->SetDrawPriority(10);
    return button;
}
} // namespace

void CPauseMenu::Build()
{
    // A second Build would add a second tree, and without a GUI or its main control there is
    // nothing to attach to; in every one of these cases IsBuilt is left as it was.
    if (m_root || !m_gui || !m_gui->GetMainControl()) return;
    const bool japanese = m_gui->GetLanguage() == 0;
    const float w = static_cast<float>(m_gui->GetScreenWidth());
    const float h = static_cast<float>(m_gui->GetScreenHeight());
    m_root = m_gui->CreateControl(CONTROL_PLAIN);
    m_root->SetName("InGameMenu");
    m_gui->GetMainControl()->AddChild(m_root);
    m_root->SetPosition(0.0f, 0.0f);
    m_root->SetSize(w, h);
    m_root->SetFullScreen(true);
    m_root->SetDrawPriority(500);
    // The tree starts hidden, and Open fades it in.
    m_root->SetVisible(false);

    auto* question = static_cast<CLabel*>(m_gui->CreateControl(CONTROL_LABEL));
    question->SetName("Text");
    m_root->AddChild(question);
    question->SetCentered(true, japanese ? 10.0f : -40.0f, -40.0f);
    question->SetMaxLineLength(30);
    question->SetText("TEXT_INGAMEMENU", true);
    question->SetTextCentered(true);
    question->SetScale(1.2f);
    question->SetColor(0.98f, 0.98f, 0.76f, 1.0f);
    question->SetFont(GUI_FONT_2);
    question->SetDrawPriority(10);

    // Placeholders such as "?/20" show only until Open writes values into these names; each value
    // sits 10 units right of its right-aligned caption, e.g. -200 against -210, or -160 against
    // -170 in Japanese.
    Text(m_gui, "Tesoros", m_root, japanese, -200.0f, -160.0f, 108.0f, "?/20", false);
    Text(m_gui, "TesorosText", m_root, japanese, -210.0f, -170.0f, 108.0f, "TEXT_RELICS", true)
        ->SetTextRightAligned(true);
    Text(m_gui, "Tiempo", m_root, japanese, 200.0f, 200.0f, 108.0f, "??:??", false);
    Text(m_gui, "TiempoText", m_root, japanese, 190.0f, 190.0f, 108.0f, "TEXT_PLAYTIME", true)
        ->SetTextRightAligned(true);
    Text(m_gui, "TiempoActual", m_root, japanese, 200.0f, 200.0f, 58.0f, "??:??:??", false);
    Text(m_gui, "TiempoText", m_root, japanese, 190.0f, 190.0f, 58.0f, "TEXT_PLAYTIME_THISLEVEL", true)
        ->SetTextRightAligned(true);

    // At draw priority 5 the band lies under the texts and buttons at 10, and it is 80% opaque.
    auto* band = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
    band->SetName("InGameFondo");
    m_root->AddChild(band);
    band->SetPosition(0.0f, 0.0f);
    band->SetSize(w, 150.0f);
    band->SetFullWidth(true);
    band->SetAnchorBottom(true, 120.0f);
    band->SetTexture("Textures/Negro.tex");
    band->SetDrawPriority(5);
    band->SetAlpha(0.8f, true);

    // OnGUIEvent tells the answers apart by these release codes together with these button names.
    Answer(m_gui, "InGameButtonSi", "InGameButtonSiTexto", m_root, -155.0f, kLeaveCode, "TEXT_YES");
    Answer(m_gui, "InGameButtonNo", "InGameButtonNoTexto", m_root, 140.0f, kStayCode, "TEXT_NO");
}

void CPauseMenu::Remove()
{
    // Only a tree the manager still owns is detached and deleted; the pointer and every flag are
    // cleared either way, so a later Build starts afresh and a second call does nothing more.
    if (m_root && m_gui && m_gui->OwnsControl(m_root))
    {
        if (CControl* parent = m_root->GetParent()) parent->RemoveChild(m_root);
        m_gui->DeleteControlTree(m_root);
    }
    m_root = nullptr;
    m_open = m_closeRequest = m_leaveRequest = m_closedAtOnce = false;
}

CControl* CPauseMenu::Find(const char* name) const
{
    // Searches only below m_root, so a control of the same name elsewhere in the GUI is not
    // returned.
    return m_root ? m_gui->FindControl(name, m_root) : nullptr;
}

void CPauseMenu::Open(uint32_t treasureMask, int32_t totalSeconds, int32_t levelSeconds)
{
    // Does nothing when the menu is not built or already open, so a second pause does not refill
    // the values or restart the fade.
    if (!m_root || m_open) return;
    // Counts above 20 are clamped, so 23 treasures still show "20/20".
    const int found = std::min(CSaveManager::CountTreasures(treasureMask), 20);
    if (CControl* c = Find("Tesoros")) static_cast<CLabel*>(c)->SetText(std::to_string(found) + "/20", false);
    if (CControl* c = Find("Tiempo"))
        static_cast<CLabel*>(c)->SetText(CInGameDisplay::FormatPlayTime(totalSeconds, true), false);
    if (CControl* c = Find("TiempoActual"))
        static_cast<CLabel*>(c)->SetText(CInGameDisplay::FormatPlayTime(levelSeconds, true), false);
    m_gui->ShowCursor(true);
    m_root->FadeIn(kFadeIn, false);
    m_open = true;
    // Without this, a request that no Update consumed during an earlier opening would act as soon
    // as this one begins.
    m_closeRequest = m_leaveRequest = m_closedAtOnce = false;
}

void CPauseMenu::Close()
{
    // Close leaves m_leaveRequest and m_closedAtOnce alone, and Update clears those itself.
    if (!m_open) return;
    m_gui->ShowCursor(false);
    m_root->FadeOut(kFadeOut, false);
    m_open = false;
    m_closeRequest = false;
}

bool CPauseMenu::OnInput(const SInputEvent& event)
{
    if (!m_open) return false;
    // Either a pressed key with code kEscape or an event of type 1 with code 3 counts; the close
    // happens at the next Update, not here.
    const bool escape = (event.type == INPUT_KEY_PRESSED && event.code == kEscape) ||
                        (event.type == 1 && event.code == 3);
    if (escape)
    {
        m_closeRequest = true;
        return true;
    }
    // Matches INPUT_PAD1_DISCONNECTED and the three types 2, 4 and 6 above it.
    const bool disconnected = event.type == INPUT_PAD1_DISCONNECTED || event.type == INPUT_PAD1_DISCONNECTED + 2 ||
                              event.type == INPUT_PAD1_DISCONNECTED + 4 || event.type == INPUT_PAD1_DISCONNECTED + 6;
    if (disconnected)
    {
        // Closes at once instead of waiting for Update; the flag is set after Close, which does
        // not touch it, so the next Update can still report PAUSE_CLOSED.
        Close();
        m_closedAtOnce = true;
        return true;
    }
    return false;
}

void CPauseMenu::OnGUIEvent(const SGUIEvent& event)
{
    if (!m_open) return;
    // Both the release code and the button name must match, so another control that releases the
    // same code does nothing here.
    if (event.code == kLeaveCode && event.name == "InGameButtonSi")
    {
        m_leaveRequest = true;
        m_gui->PlayAcceptSound();
    }
    else if (event.code == kStayCode && event.name == "InGameButtonNo")
    {
        m_gui->PlayCancelSound();
        m_closeRequest = true;
    }
}

EPauseOutcome CPauseMenu::Update()
{
    // Checked before m_open because Close has already cleared m_open; the flag is cleared here, so
    // the outcome is reported only once.
    if (m_closedAtOnce)
    {
        m_closedAtOnce = false;
        return PAUSE_CLOSED;
    }
    if (!m_open) return PAUSE_STAYS;
    if (m_leaveRequest)
    {
        // Close also clears m_closeRequest, so a leave and a close requested in the same frame
        // give only PAUSE_LEAVE.
        Close();
        m_leaveRequest = false;
        return PAUSE_LEAVE;
    }
    if (m_closeRequest)
    {
        Close();
        return PAUSE_CLOSED;
    }
    return PAUSE_STAYS;
}
