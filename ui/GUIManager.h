#pragma once
// CGUIManager: owns every control of the retained GUI tree, keeps the root
// "MainControl" and the standard controls every screen relies on (cursor,
// black overlay, level title, loading screen), moves the cursor, passes input
// down the tree and announces button events to the registered receivers.
//
// Contract:
// - The manager owns each control it created or adopted, in or out of the
//   tree; links between controls own nothing. Controls are destroyed only
//   here. DeleteControl also unlinks the control from its parent and its
//   children from it, so no link is left pointing at a deleted control.
// - Deleting controls or (un)registering receivers from inside an update, a
//   render, an input offer or a GUI event is safe: deletions requested then
//   take effect when that pass ends, and deleted controls are no longer found
//   by name from the moment they are deleted.
// - FindControl returns the oldest control of a name; FindControl (name,
//   under) looks only inside one subtree, which is how a screen finds its
//   own copy of a name used elsewhere (a text button's "…Texto" label).
// - The manager is not an input receiver of its own: the modes that show a
//   GUI hand it their events. A key press for a key already held (the input
//   manager passes on a key the window reports down again) is a repeat, not
//   a press: the tree is not offered it.
// - One instance per pass of the shell, reached through Get(); everything is
//   rebuilt after a restart. Main thread only.

#include "ui/Control.h"
#include "ui/GUIEvent.h"

#include "core/input/InputReceiver.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CLabel;
class CMyBitmap;
class CMyButton;

class CGUIManager : public IInputReceiver
{
  public:
    static constexpr int kLoadIconCount = 20;

    CGUIManager();
    ~CGUIManager() override;
    CGUIManager(const CGUIManager&) = delete;
    CGUIManager& operator=(const CGUIManager&) = delete;

    bool Init();

    // A new control of a kind (EControlKind) with no parent, or null for an
    // unknown kind.
    CControl* CreateControl(int32_t kind);
    // Takes ownership of a control of a kind the manager does not make (the
    // in-game display's own controls); calls its Init. Returns it.
    CControl* AdoptControl(CControl* control);
    CControl* FindControl(std::string_view name) const;
    CControl* FindControl(std::string_view name, const CControl* under) const;
    void DeleteControl(CControl* control);
    void DeleteControlTree(CControl* control);
    bool OwnsControl(const CControl* control) const;
    bool IsPendingDelete(const CControl* control) const;
    size_t GetControlCount() const { return m_controls.size(); }

    CControl* GetMainControl() const { return m_mainControl; }
    CMyBitmap* GetCursorControl() const { return m_cursor; }
    void ShowCursor(bool show);

    void AddGUIReceiver(IGUIEventReceiver* receiver);
    bool RemoveGUIReceiver(IGUIEventReceiver* receiver);
    void SendGUIEvent(const SGUIEvent& event);

    void PlayAcceptSound();
    void PlayAccept2Sound();
    void PlayCancelSound();
    // Called when a button becomes hovered; plays nothing.
    void OnButtonHover() {}

    CMyButton* CreateTextButton(const std::string& name, CControl* parent, float width, float height,
                                std::string_view text, bool localised, float textScale, bool withBackground);

    // The engine's screen size, or the size set here when there is no engine.
    int32_t GetScreenWidth() const;
    int32_t GetScreenHeight() const;
    void SetScreenSize(int32_t width, int32_t height);
    // The text language (2.5's ids; 0 selects the fonts with Japanese glyphs).
    void SetLanguage(int32_t language) { m_language = language; }
    int32_t GetLanguage() const { return m_language; }

    void Update(float dt);
    void Render(float dt);
    bool OnInput(const SInputEvent& event) override;
    void SetDebugDraw(bool on) { m_debugDraw = on; }
    bool GetDebugDraw() const { return m_debugDraw; }

    static CGUIManager* Get();
    // Creates and initialises the process-wide manager (or returns the one
    // running) for a text language.
    static CGUIManager* Create(int32_t language);
    static void Destroy();

  private:
    enum ESound
    {
        SOUND_ACCEPT,
        SOUND_ACCEPT2,
        SOUND_CANCEL,
        SOUND_MOUSE_OVER,
        SOUND_COUNT
    };

    // Counts the passes that walk the tree or the receivers; deletions wait
    // until the outermost one ends.
    struct SBusy
    {
        explicit SBusy(CGUIManager& manager);
        ~SBusy();
        CGUIManager& manager;
    };

    void CreateStandardControls();
    CLabel* CreateLabel(const char* name, CControl* parent);
    CMyBitmap* CreateBitmap(const char* name, CControl* parent);
    void DestroyNow(CControl* control);
    void FlushDeletes();
    void PlaySound(ESound sound);

    std::vector<CControl*> m_controls;
    std::vector<CControl*> m_pendingDelete;
    int m_busy = 0;
    CControl* m_mainControl = nullptr;
    CMyBitmap* m_cursor = nullptr;
    SVector2 m_cursorPosition{0.0f, 0.0f};
    bool m_debugDraw = false;
    std::vector<IGUIEventReceiver*> m_receivers;
    int32_t m_sounds[SOUND_COUNT] = {-1, -1, -1, -1};
    int32_t m_screenWidth = 720, m_screenHeight = 576;
    int32_t m_language = 1;
    std::bitset<512> m_keysDown;
};
