/*
 * Builds a dialog's child controls through the GUI manager and keeps raw pointers to them so the
 * setters can reach them. Build lays them out from the dialog's current size, so the size and
 * dialog type must be set first. OnChildRemoved and Clear null those pointers, so no setter
 * touches a removed part.
 */
#include "ui/MyDialog.h"

#include "ui/GUIManager.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"
#include "ui/MyButton.h"

void CMyDialog::Clear()
{
    // Only the pointers are dropped here; nothing is deleted.
    m_background = nullptr;
    m_title = m_message = nullptr;
    m_yes = m_no = nullptr;
}

void CMyDialog::OnChildRemoved(CControl* child)
{
    // Any one part may be deleted on its own (a screen dropping the "no"
    // button, say); the setters must not reach it afterwards.
    if (child == m_background) m_background = nullptr;
    if (child == m_title) m_title = nullptr;
    if (child == m_message) m_message = nullptr;
    if (child == m_yes) m_yes = nullptr;
    if (child == m_no) m_no = nullptr;
}

void CMyDialog::Render(float dt)
{
    CControl::Render(dt);
}

CMyButton* CMyDialog::BuildButton(const char* name, const char* labelName, const char* key, float offsetX)
{
    auto* button = static_cast<CMyButton*>(m_manager->CreateControl(CONTROL_BUTTON));
    button->SetName(name);
    button->SetSize(140.0f, 64.0f);
    AddChild(button);
    button->SetCenteredX(true, offsetX);
    // Keeps the x the centring gave; a dialog 300 high puts the button's y at 240.
    button->SetPosition(button->GetPosition().x, m_size.y - 60.0f);
    button->SetDrawPriority(10);
    // Release code 0 until SetYesCode or SetNoCode assigns the one the screen listens for.
    button->SetReleaseCode(0);
    auto* label = static_cast<CLabel*>(m_manager->CreateControl(CONTROL_LABEL));
    label->SetName(labelName);
    button->AddChild(label);
    label->SetCentered(true, 0.0f, 0.0f);
    label->SetMaxLineLength(24);
    // The key is passed as localised text.
    label->SetText(key, true);
    label->SetDrawPriority(10);
    label->SetTextCentered(true);
    label->SetFont(GUI_FONT_2);
    label->SetScale(1.0f);
    return button;
}

void CMyDialog::Build()
{
    // A background already present marks the dialog as built, so a second call adds nothing.
    if (!m_manager || m_background) return; // built once
    const float w = m_size.x, h = m_size.y;
    const int32_t type = m_dialogType;

    m_background = static_cast<CMyBitmap*>(m_manager->CreateControl(CONTROL_BITMAP));
    m_background->SetName("BitmapCenter");
    m_background->SetPosition(0.0f, 0.0f);
    m_background->SetSize(w, h);
    m_background->SetTexture("Textures/Negro.tex");
    AddChild(m_background);

    if (type == 2 || type == 5)
    {
        m_title = static_cast<CLabel*>(m_manager->CreateControl(CONTROL_LABEL));
        m_title->SetName("DialogTitle");
        AddChild(m_title);
        m_title->SetCenteredX(true, 0.0f);
        m_title->SetPosition(m_title->GetPosition().x, 20.0f);
        // Placeholder text, not localised, that stays until SetTitle replaces it.
        m_title->SetText("Titulo de Diálogo Temporal", false);
        m_title->SetColor(1.0f, 197.0f / 255.0f, 56.0f / 255.0f, 1.0f);
        m_title->SetDrawPriority(5);
        m_title->SetTextCentered(true);
        m_title->SetFont(GUI_FONT_2);
        m_title->SetScale(1.25f);
    }
    if (type >= 1 && type <= 5)
    {
        m_message = static_cast<CLabel*>(m_manager->CreateControl(CONTROL_LABEL));
        m_message->SetName("DialogText");
        AddChild(m_message);
        m_message->SetCentered(true, 0.0f, 0.0f);
        m_message->SetMaxLineLength(58);
        m_message->SetText("Texto de Diálogo Temporal. Texto de Diálogo Temporal. Texto de Diálogo Temporal.", false);
        m_message->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        m_message->SetDrawPriority(5);
        m_message->SetTextCentered(true);
        m_message->SetFont(GUI_FONT_2);
        m_message->SetScale(1.0f);
    }
    // Types 2 to 5 get a yes button; with a no button beside it (types 3 and 5) the pair sits 130
    // either side of centre, otherwise yes is centred.
    if (type >= 2 && type <= 5)
        m_yes = BuildButton("DialogYes", "YesText", "TEXT_YES", type == 3 || type == 5 ? -130.0f : 0.0f);
    if (type == 3 || type == 5) m_no = BuildButton("DialogNo", "NoText", "TEXT_NO", 130.0f);
}

void CMyDialog::SetTitle(std::string_view text, bool localised)
{
    // The setters do nothing when the part was never built for this type or has since been
    // removed.
    if (m_title) m_title->SetText(text, localised);
}

void CMyDialog::SetMessage(std::string_view text, bool localised)
{
    if (m_message) m_message->SetText(text, localised);
}

void CMyDialog::SetYesCode(int32_t code)
{
    if (m_yes) m_yes->SetReleaseCode(code);
}

void CMyDialog::SetNoCode(int32_t code)
{
    if (m_no) m_no->SetReleaseCode(code);
}
