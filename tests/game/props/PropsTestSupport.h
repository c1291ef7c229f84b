#pragma once
// The props' test world: a heroine that records her checkpoints, stand-ins
// for the sequences, the music director, the panels and the shell's tables,
// and a touch pass that does what the heroine does every step (touch every
// active READY touchable entity whose hit test holds her focus point).

#include "game/world/GameHooks.h"
#include "tests/game/GameTestSupport.h"

#include <map>
#include <string>
#include <vector>

class CTestHeroine : public CProbeEntity, public ICheckpointOwner
{
  public:
    CTestHeroine() : CProbeEntity(ENTITY_CORVANE) {}
    void SetCheckpoint(const SVector3& point) override
    {
        checkpoint = point;
        ++checkpoints;
    }
    SVector3 checkpoint;
    int checkpoints = 0;
};

// Starts a scene on every event whose name begins with "SEQ_".
class CFakeSequences : public IWorldSequences
{
  public:
    bool Init(CWorld* world) override;
    void Release() override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void CreateSequences(int32_t) override {}
    void Update(float) override {}
    void Draw() override {}
    bool StartSequence(const std::string& name) override;
    bool IsSequenceRunning() const override { return running; }
    bool IsPlayerInputAllowed() const override { return true; }
    void ShowMessage(const std::string& textKey, int32_t id, float duration) override;
    void ShowMessageText(const std::string& textKey, const std::u16string& text, int32_t id, float duration) override;
    void HideMessage() override { message.active = false; }
    const SMessageState& GetMessageState() const override { return message; }
    void ShowDialog(const std::string&) override {}
    void HideDialog() override {}
    bool IsDialogComplete() const override { return true; }
    void CompleteDialog() override {}

    CWorld* world = nullptr;
    bool running = false;
    std::vector<std::string> started;
    SMessageState message;
    std::vector<std::u16string> shownTexts;
};

class CFakeMusic : public IMusicDirector
{
  public:
    void PrepareList(const std::string& list) override { lists.push_back(list); }
    std::vector<std::string> lists;
};

class CFakePanels : public IGamePanels
{
  public:
    void ShowLevelInfo(int32_t level, int32_t found, int32_t total) override
    {
        shown.push_back({level, found, total});
        showing = true;
    }
    void HideLevelInfo() override { showing = false; }
    bool IsLevelInfoShowing() const override { return showing; }
    struct SShown
    {
        int32_t level, found, total;
    };
    std::vector<SShown> shown;
    bool showing = false;
};

class CFakeTables : public IGameTables
{
  public:
    std::u16string GetText(const std::string& key) const override;
    std::u16string GetActionKeyNames(int32_t primaryAction) const override;
    uint32_t GetSavedTreasureMask() const override { return mask; }

    std::map<std::string, std::u16string> texts;
    std::map<int32_t, std::u16string> keyNames;
    uint32_t mask = 0;
};

class CPropsTest : public CGameTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the heroine at (hx, hy) and the given entity blocks, after the
    // other sections given; probes stand for DEFAULT entities.
    void LoadProps(const std::string& blocks, float hx = 0, float hy = 0, const std::string& sections = "");
    CTestHeroine* Heroine() const { return dynamic_cast<CTestHeroine*>(m_world.GetPlayerCharacter()); }
    template <class T> T* Get(const std::string& name) const { return dynamic_cast<T*>(m_world.FindEntity(name, false)); }
    void PlaceHeroine(float x, float y, float z = 0);
    // One touch pass; the number of entities touched.
    int Touch();
    // Steps of 1/60 s, each followed by a touch pass; the touches counted.
    int StepAndTouch(int steps);
    // Every event broadcast, as "NAME:sender:params".
    std::vector<std::string> m_broadcasts;

    CFakeSequences* m_sequences = nullptr;
    CFakeMusic m_music;
    CFakePanels m_panels;
    CFakeTables m_tables;

  private:
    struct CRecorder : IWorldEventReceiver
    {
        std::vector<std::string>* log = nullptr;
        bool OnWorldEvent(const SWorldEvent& event) override;
    } m_recorder;
};

// An EVENT_TARGETS block naming the entities.
std::string TargetsBlock(const std::vector<std::string>& names);
