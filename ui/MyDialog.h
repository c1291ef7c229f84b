#pragma once
// CMyDialog: a panel that builds its standard children (background, title,
// message, yes and no buttons) for its type once its size is set:
//
//   type   title   message   buttons
//   1      no      yes       none
//   2      yes     yes       yes alone, centred
//   3      no      yes       yes and no
//   4      no      yes       yes alone, centred
//   5      yes     yes       yes and no

#include "ui/Control.h"

#include <cstdint>
#include <string_view>

class CLabel;
class CMyBitmap;
class CMyButton;

class CMyDialog : public CControl
{
  public:
    explicit CMyDialog(CGUIManager* manager) : CControl(manager) {}

    void Clear() override;
    void Render(float dt) override;
    int32_t GetType() const override { return CONTROL_DIALOG; }

    void SetDialogType(int32_t type) { m_dialogType = type; }
    int32_t GetDialogType() const { return m_dialogType; }
    void Build();
    void SetTitle(std::string_view text, bool localised);
    void SetMessage(std::string_view text, bool localised);
    void SetYesCode(int32_t code);
    void SetNoCode(int32_t code);

    CMyBitmap* GetBackground() const { return m_background; }
    CLabel* GetTitle() const { return m_title; }
    CLabel* GetMessage() const { return m_message; }
    CMyButton* GetYesButton() const { return m_yes; }
    CMyButton* GetNoButton() const { return m_no; }

  protected:
    ~CMyDialog() override = default;
    void OnChildRemoved(CControl* child) override;

  private:
    CMyButton* BuildButton(const char* name, const char* labelName, const char* key, float offsetX);

    int32_t m_dialogType = 1;
    CMyBitmap* m_background = nullptr;
    CLabel* m_title = nullptr;
    CLabel* m_message = nullptr;
    CMyButton* m_yes = nullptr;
    CMyButton* m_no = nullptr;
};
