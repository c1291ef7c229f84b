#pragma once
// CSequenceManager: the level's scripted scenes and the on-screen furniture
// they share with the rest of play: the letterbox bars, the dialog line that
// types itself out with a "continue" button, and the message box that shows
// tutorial, help and treasure texts for a few seconds.
//
// Contract:
// - The world creates it, binds it with Init (world), steps it at the fixed
//   step before the entities, draws it once per frame and ends it with
//   Release. Init registers with the input service and with the world and
//   builds the controls through the GUI manager; Release undoes all of it and
//   may run any number of times (the destructor runs it too). The GUI manager
//   must outlive the sequence manager's Release.
// - A world event whose name begins with "SEQ_" (any case) starts the
//   sequence entered under exactly that name; an event that names none is
//   not handled. Starting a sequence that is already running does nothing
//   more (a trigger fired again every step must not restart its scene).
// - "CORVANE_RESTART" gives every running sequence its OnRestart; the flags
//   are then recomputed from the sequences still running, so a scene stopped
//   by the restart no longer blocks the player.
// - The flags: a sequence runs (one was started, or one ran during the last
//   update); player input is allowed while every sequence that ran during
//   the last update allows it.
// - Controls are made and destroyed only through the GUI manager. A control
//   or texture that is missing skips what needs it.
// Main thread only.

#include "game/world/GameHooks.h"
#include "sequences/Sequence.h"
#include "sequences/SequenceTable.h"

#include "core/input/InputReceiver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CControl;
class CGUIManager;
class CLabel;
class CMyBitmap;

class CSequenceManager final : public IWorldSequences, public IInputReceiver
{
  public:
    // Fade lengths of the bars (alpha per second is its inverse) and of the
    // message box's two ends.
    static constexpr float kBarFadeTime = 0.5f;
    static constexpr float kMessageFadeTime = 0.5f;
    // The dialog waits this long before its first character.
    static constexpr float kTypingDelay = 0.1f;
    static constexpr float kBarHeight = 110.0f;
    static constexpr int32_t kMaxLineLength = 66;

    // gui: the GUI manager to build with; null takes the process's one at Init.
    explicit CSequenceManager(CGUIManager* gui = nullptr);
    ~CSequenceManager() override;
    CSequenceManager(const CSequenceManager&) = delete;
    CSequenceManager& operator=(const CSequenceManager&) = delete;

    // The maker the application installs on the world.
    static std::unique_ptr<IWorldSequences> Make();

    bool Init(CWorld* world) override;
    void Release() override;
    void CreateSequences(int32_t levelId) override;
    void Update(float dt) override;
    void Draw() override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    bool OnInput(const SInputEvent& event) override;
    bool StartSequence(const std::string& name) override;
    bool IsSequenceRunning() const override { return m_sequenceRunning; }
    bool IsPlayerInputAllowed() const override { return m_playerInputAllowed; }

    void ShowMessage(const std::string& textKey, int32_t id, float duration) override;
    void ShowMessageText(const std::string& textKey, const std::u16string& text, int32_t id,
                         float duration) override;
    void HideMessage() override;
    const SMessageState& GetMessageState() const override { return m_message; }

    void ShowDialog(const std::string& textKey) override;
    void HideDialog() override;
    bool IsDialogComplete() const override;
    void CompleteDialog() override;
    bool IsDialogActive() const { return m_dialog.active; }
    // The line being typed (wrapped into lines) and how much of it shows.
    const std::u16string& GetDialogText() const { return m_dialog.text; }
    uint32_t GetDialogCharactersShown() const { return m_dialog.shown; }

    // Gives a name a maker of this manager's own (a new row for the level,
    // or the maker of the table's row of that name) before CreateSequences.
    void RegisterSequence(int32_t level, const std::string& name, SequenceMaker make);
    // Enters a made sequence under a name: Init runs on it and it joins the
    // map. False (and the sequence dropped) for a null one or a name taken.
    bool AddSequence(const std::string& name, std::unique_ptr<CSequence> sequence);
    CSequence* GetSequence(const std::string& name) const;
    size_t GetSequenceCount() const { return m_sequences.size(); }

    float GetBarAlpha() const { return m_barAlpha; }
    void SetBarAlpha(float alpha);
    CWorld* GetWorld() const { return m_world; }
    CGUIManager* GetGUI() const { return m_gui; }

  private:
    struct SDialogState
    {
        bool active = false;
        std::u16string text;
        uint32_t shown = 0;
        float typingTimer = 0.0f;
    };

    void BuildControls();
    void DeleteControls();
    void UpdateMessage(float dt);
    void UpdateDialog(float dt);
    void UpdateSequences(float dt);
    void UpdateBars(float dt, bool wanted);
    void RecomputeFlags();
    CControl* Live(CControl* control, const char* name) const;
    CControl* MessagePanel() const;
    CControl* DialogPanel() const;
    CLabel* FindDialogLabel() const;
    CLabel* FindMessageLabel() const;
    std::u16string LookUpText(const std::string& key) const;
    bool IsJapanese() const;

    CGUIManager* m_gui;
    CWorld* m_world = nullptr;
    bool m_inputRegistered = false;
    std::map<std::string, std::unique_ptr<CSequence>> m_sequences;
    std::vector<SSequenceRow> m_rows;
    bool m_sequenceRunning = false;
    bool m_playerInputAllowed = false;
    float m_barAlpha = 0.0f;
    CMyBitmap* m_topBar = nullptr;
    CMyBitmap* m_bottomBar = nullptr;
    CControl* m_messagePanel = nullptr;
    CControl* m_dialogPanel = nullptr;
    SMessageState m_message;
    SDialogState m_dialog;
};
