/*
 * Sets up the props' test world: SetUp registers makers for the heroine and probe entities,
 * installs fake sequences through a function-pointer maker and gives the world the fake music,
 * panels and tables as hooks. LoadProps loads a level with the heroine first, then adds the
 * broadcast recorder and refreshes the active set. After that, Touch and StepAndTouch run the
 * heroine's touch pass.
 */
#include "tests/game/props/PropsTestSupport.h"

namespace
{
// Non-owning: the maker gives ownership away in a unique_ptr and records the pointer here, because
// a plain function pointer cannot carry it back; SetUp copies it after m_world.Init.
CFakeSequences* g_sequences = nullptr;

std::unique_ptr<IWorldSequences> MakeFakeSequences()
{
    auto sequences = std::make_unique<CFakeSequences>();
    g_sequences = sequences.get();
    return sequences;
}
} // namespace

bool CFakeSequences::Init(CWorld* w)
{
    world = w;
    world->AddEventReceiver(this);
    return true;
}

void CFakeSequences::Release()
{
    if (world) world->RemoveEventReceiver(this);
    world = nullptr;
}

bool CFakeSequences::OnWorldEvent(const SWorldEvent& event)
{
    // rfind at position 0 is a prefix test, so "SEQ_ZEUS" starts a scene and "NEXT_SEQ" does not.
    if (event.name.rfind("SEQ_", 0) == 0) return StartSequence(event.name);
    return false;
}

bool CFakeSequences::StartSequence(const std::string& name)
{
    started.push_back(name);
    running = true;
    return true;
}

void CFakeSequences::ShowMessage(const std::string& textKey, int32_t id, float duration)
{
    // Each byte of the key widens to one UTF-16 unit, so the key itself is recorded as the shown
    // text.
    ShowMessageText(textKey, std::u16string(textKey.begin(), textKey.end()), id, duration);
}

void CFakeSequences::ShowMessageText(const std::string& textKey, const std::u16string& text, int32_t id,
                                     float duration)
{
    message.active = true;
    message.key = textKey;
    message.id = id;
    message.elapsed = 0;
    message.duration = duration;
    shownTexts.push_back(text);
}

std::u16string CFakeTables::GetText(const std::string& key) const
{
    auto it = texts.find(key);
    return it != texts.end() ? it->second : std::u16string(key.begin(), key.end());
}

std::u16string CFakeTables::GetActionKeyNames(int32_t primaryAction) const
{
    auto it = keyNames.find(primaryAction);
    return it != keyNames.end() ? it->second : u"?";
}

bool CPropsTest::CRecorder::OnWorldEvent(const SWorldEvent& event)
{
    // Logged as NAME:senderId:params, for example PLAY_TRACK1:7:slow.
    log->push_back(event.name + ":" + std::to_string(event.senderId) + ":" + event.params);
    return false;
}

void CPropsTest::SetUp()
{
    m_factory.SetMaker(ENTITY_CORVANE, [](int32_t) -> CEntity* { return new CTestHeroine(); });
    m_factory.SetMaker(ENTITY_DEFAULT, [](int32_t t) -> CEntity* { return new CProbeEntity(t); });
    SetWorldSequencesMaker(&MakeFakeSequences);
    m_world.Init(SWorldServices());
    m_sequences = g_sequences;
    SGameHooks hooks;
    hooks.music = &m_music;
    hooks.panels = &m_panels;
    hooks.tables = &m_tables;
    m_world.SetGameHooks(hooks);
    m_recorder.log = &m_broadcasts;
}

void CPropsTest::TearDown()
{
    SetWorldSequencesMaker(nullptr);
}

void CPropsTest::LoadProps(const std::string& blocks, float hx, float hy, const std::string& sections)
{
    // The heroine's block comes first. An ASSERT inside a helper only returns from the helper, so
    // the calling test goes on after a failed load.
    ASSERT_GT(LoadLevel(sections + "*ENTITIES {\n" + EntityBlock("CORVANE", "Corvane", hx, hy) + blocks + "}\n"), 0);
    ASSERT_NE(Heroine(), nullptr);
    // The recorder is added after loading, so events sent during the load are not logged.
    m_world.AddEventReceiver(&m_recorder);
    m_world.RefreshActiveSet();
}

void CPropsTest::PlaceHeroine(float x, float y, float z)
{
    Heroine()->SetPosition(Math::V3(x, y, z), true);
}

int CPropsTest::Touch()
{
    CTestHeroine* heroine = Heroine();
    if (!heroine) return 0;
    SVector3 focus;
    heroine->GetFocusPoint(focus, nullptr);
    int touched = 0;
    const std::vector<CEntity*>& active = m_world.GetActiveEntities();
    const size_t count = active.size();
    // count is fixed first so entities added by a touch are not visited in this pass, and the size
    // check stops the loop if touches shrink the list.
    for (size_t i = 0; i < count && i < active.size(); ++i)
    {
        CEntity* entity = active[i];
        if (entity == heroine || !entity->IsReady() || !entity->IsTouchable() || !entity->HitTest(focus, 0.0f))
            continue;
        entity->OnTouchedByPlayer(heroine);
        ++touched;
    }
    return touched;
}

int CPropsTest::StepAndTouch(int steps)
{
    int touched = 0;
    for (int i = 0; i < steps; ++i)
    {
        Step();
        touched += Touch();
    }
    return touched;
}

std::string TargetsBlock(const std::vector<std::string>& names)
{
    // For example {"Gate"} gives *EVENT_TARGETS { { *TARGET "Gate" } } with each name inserted as
    // given.
    std::string block = "*EVENT_TARGETS { ";
    for (const std::string& name : names)
        block += "{ *TARGET \"" + name + "\" } ";
    return block + "} ";
}
