// World events, spawning during the update and the removal of entities.

#include "tests/game/GameTestSupport.h"

#include <algorithm>

namespace
{
struct CRecorder : IWorldEventReceiver
{
    // The log is held by pointer and written on every event, so it must be set before any event
    // arrives.
    CRecorder(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    // Each call appends "receiver:event" to the log, then runs the optional action; the result is
    // true in every case.
    bool OnWorldEvent(const SWorldEvent& event) override
    {
        log->push_back(name + ":" + event.name);
        if (action) action(event);
        return true;
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void(const SWorldEvent&)> action;
};

class WorldEventsTest : public CGameTest
{
  protected:
    void SetUp() override
    {
        // Called before the level loads, so the loaded entities are probes that Probe() can look
        // up and watch.
        UseProbes();
        // Two entities share the name B, at x 2 and x 4, so the name lookups below can tell which
        // one is found.
        ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "A", 1, 0) + EntityBlock("DEFAULT", "B", 2, 0) +
                            EntityBlock("DEFAULT", "C", 3, 0) + EntityBlock("DEFAULT", "B", 4, 0) + "}\n"),
                  0);
    }
    // Builds an event with a name and a sender id, which is 0 unless given.
    SWorldEvent Event(const char* name, int32_t sender = 0)
    {
        SWorldEvent event;
        event.name = name;
        event.senderId = sender;
        return event;
    }
};
} // namespace

TEST_F(WorldEventsTest, FindEntityGivesTheFirstOfAName)
{
    CEntity* b = m_world.FindEntity("B", false);
    ASSERT_NE(b, nullptr);
    // x 2 shows it is the first B of the level, not the one at x 4.
    EXPECT_EQ(b->GetPosition().x, 2.0f);
    EXPECT_EQ(m_world.FindEntity("Nobody", false), nullptr);
}

TEST_F(WorldEventsTest, TargetsGetTheEventInListOrderAndOthersNothing)
{
    std::vector<std::string> order;
    for (const char* name : {"A", "B", "C"})
        Probe(name)->onEvent = [&order, name](CProbeEntity&, const SWorldEvent&) { order.push_back(name); };
    // Delivery follows the target list, C then A, although A was loaded first; the unknown name is
    // skipped without effect.
    m_world.SendEvent(Event("INT_ON", 9), {"C", "Missing", "A"});
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A"}));
    EXPECT_TRUE(Probe("B")->events.empty());
    // The second "B" is never a target: the first of the name is.
    m_world.SendEvent(Event("INT_OFF"), {"B"});
    // Probes record each event as "name:sender", so ":0" is the default sender.
    EXPECT_EQ(Probe("B")->events, (std::vector<std::string>{"INT_OFF:0"}));
}

TEST_F(WorldEventsTest, EmptyTargetListBroadcastsInRegistrationOrder)
{
    std::vector<std::string> log;
    CRecorder first("first", &log), second("second", &log), third("third", &log);
    m_world.AddEventReceiver(&second);
    m_world.AddEventReceiver(&first);
    // The repeated registration is ignored and second keeps its first place, ahead of first.
    m_world.AddEventReceiver(&second); // once only
    m_world.AddEventReceiver(&third);
    m_world.SendEvent(Event("END_GAME"), {});
    EXPECT_EQ(log, (std::vector<std::string>{"second:END_GAME", "first:END_GAME", "third:END_GAME"}));
    m_world.RemoveEventReceiver(&first);
    m_world.RemoveEventReceiver(&first); // not registered: nothing
    log.clear();
    // BroadcastEvent reaches the same receivers in the same order as a send with an empty target
    // list.
    m_world.BroadcastEvent(Event("X"));
    EXPECT_EQ(log, (std::vector<std::string>{"second:X", "third:X"}));
}

TEST_F(WorldEventsTest, ReceiversAddedOrRemovedDuringABroadcast)
{
    std::vector<std::string> log;
    CRecorder a("a", &log), b("b", &log), c("c", &log), late("late", &log);
    // a removes b (not yet called) and itself, and adds a newcomer.
    a.action = [&](const SWorldEvent& e)
    {
        if (e.name != "GO") return;
        m_world.RemoveEventReceiver(&b);
        m_world.RemoveEventReceiver(&a);
        m_world.AddEventReceiver(&late);
    };
    // c broadcasts again from inside the broadcast.
    c.action = [&](const SWorldEvent& e)
    {
        if (e.name == "GO") m_world.BroadcastEvent(Event("NESTED"));
    };
    for (CRecorder* r : {&a, &b, &c})
        m_world.AddEventReceiver(r);
    m_world.BroadcastEvent(Event("GO"));
    // Traced: a logs GO, then drops b before b's turn and drops itself; late, added mid-broadcast,
    // gets no GO; c gets GO and broadcasts NESTED, which reaches only c and late.
    EXPECT_EQ(log, (std::vector<std::string>{"a:GO", "c:GO", "c:NESTED", "late:NESTED"}));
    log.clear();
    m_world.BroadcastEvent(Event("AGAIN"));
    // The additions and removals made during the broadcast remain in force afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"c:AGAIN", "late:AGAIN"}));
}

TEST_F(WorldEventsTest, SpawnedDuringTheUpdateUpdatesFromTheNextStep)
{
    std::vector<CProbeEntity*> spawned;
    CProbeEntity* a = Probe("A");
    a->onUpdate = [&](CProbeEntity&)
    {
        // Spawning stops after three; the cast works because spawned entities are probes too.
        if (spawned.size() < 3) spawned.push_back(dynamic_cast<CProbeEntity*>(m_world.SpawnEntity(ENTITY_PROJECTILE)));
    };
    Step();
    ASSERT_EQ(spawned.size(), 1u);
    ASSERT_NE(spawned[0], nullptr);
    // An entity spawned during the update is active at once but gets no update in the step that
    // made it.
    EXPECT_EQ(spawned[0]->updates, 0);
    EXPECT_TRUE(m_world.IsActive(spawned[0]));
    EXPECT_EQ(spawned[0]->GetType(), ENTITY_PROJECTILE);
    Step();
    EXPECT_EQ(spawned[0]->updates, 1);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[1]->updates, 0);
    // A is updated once in each of the two steps.
    EXPECT_EQ(a->updates, 2);
    // Type 0 and type 9 give no entity, so the result is null.
    EXPECT_EQ(m_world.SpawnEntity(0), nullptr);
    EXPECT_EQ(m_world.SpawnEntity(9), nullptr);
}

TEST_F(WorldEventsTest, MarkedEntityIsAnnouncedWhileAliveThenGoneInTheSameStep)
{
    std::vector<std::string> log;
    CRecorder watcher("watcher", &log);
    CProbeEntity* b = Probe("B");
    const int32_t idB = b->GetId();
    bool aliveWhenAnnounced = false;
    watcher.action = [&](const SWorldEvent& e)
    {
        // Checks, at the moment of the announcement, that B can still be found by its id and still
        // has its name.
        if (e.name == kEventRemEntity && e.senderId == idB)
            aliveWhenAnnounced = m_world.FindEntityById(idB) == b && b->GetName() == "B";
    };
    m_world.AddEventReceiver(&watcher);
    // A gets world events as a probe, so it logs the removal with B's id as the sender.
    Probe("A")->ListenToWorldEvents();
    b->onUpdate = [](CProbeEntity& self) { self.SetState(ENTITY_STATE_MARKED_FOR_DELETE); };
    Step();
    EXPECT_TRUE(aliveWhenAnnounced);
    EXPECT_EQ(log, (std::vector<std::string>{"watcher:REM_ENTITY"}));
    EXPECT_EQ(Probe("A")->events, (std::vector<std::string>{"REM_ENTITY:" + std::to_string(idB)}));
    EXPECT_EQ(m_world.FindEntityById(idB), nullptr);
    EXPECT_EQ(m_factory.GetEntity(idB), nullptr);
    // Four entities less B leave three.
    EXPECT_EQ(m_world.GetEntities().size(), 3u);
}

TEST_F(WorldEventsTest, EntityMarkedByARemovalReceiverLeavesBothListsFirst)
{
    CProbeEntity* a = Probe("A");
    CProbeEntity* c = Probe("C");
    const int32_t idA = a->GetId(), idC = c->GetId();
    std::vector<int32_t> removedOrder;
    std::vector<bool> cListedWhenDeleted;
    CRecorder watcher("w", nullptr);
    std::vector<std::string> sink;
    // The log pointer must be valid before the first event, since OnWorldEvent writes through it.
    watcher.log = &sink;
    watcher.action = [&](const SWorldEvent& e)
    {
        if (e.name != kEventRemEntity) return;
        removedOrder.push_back(e.senderId);
        // Removing A makes C go as well.
        if (e.senderId == idA) c->SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    };
    m_world.AddEventReceiver(&watcher);
    a->onUpdate = [](CProbeEntity& self) { self.SetState(ENTITY_STATE_MARKED_FOR_DELETE); };
    Step();
    // C, marked while A's removal was being announced, is announced and deleted in the same step,
    // after A.
    EXPECT_EQ(removedOrder, (std::vector<int32_t>{idA, idC}));
    for (const CEntity* e : m_world.GetEntities())
        EXPECT_NE(e->GetState(), ENTITY_STATE_MARKED_FOR_DELETE);
    for (const CEntity* e : m_world.GetActiveEntities())
        EXPECT_NE(e->GetState(), ENTITY_STATE_MARKED_FOR_DELETE);
    // Of the four entities, A and C are gone; the two named B remain, in both lists.
    EXPECT_EQ(m_world.GetEntities().size(), 2u);
    EXPECT_EQ(m_world.GetActiveEntities().size(), 2u);
    EXPECT_EQ(m_factory.GetEntity(idC), nullptr);
    // The next step runs on a clean list.
    Step(3);
}

TEST_F(WorldEventsTest, RemoveEntityAnnouncesItToo)
{
    std::vector<std::string> log;
    CRecorder watcher("w", &log);
    m_world.AddEventReceiver(&watcher);
    CProbeEntity* c = Probe("C");
    c->ListenToWorldEvents();
    // Watching C puts its id among the watched ids, which its removal must clear.
    m_world.WatchEntity(c->GetId());
    m_world.RemoveEntity(c);
    EXPECT_EQ(log, (std::vector<std::string>{"w:REM_ENTITY"}));
    EXPECT_EQ(Probe("C"), nullptr);
    EXPECT_TRUE(m_world.GetWatchedIds().empty());
    // Its release unregistered it: the next broadcast reaches only the watcher.
    log.clear();
    m_world.BroadcastEvent(Event("PING"));
    EXPECT_EQ(log, (std::vector<std::string>{"w:PING"}));
    // One receiver left means C's own registration as a listener went with it.
    EXPECT_EQ(m_world.GetEventReceivers().size(), 1u);
}

TEST_F(WorldEventsTest, FrozenWorldUpdatesNobody)
{
    // While frozen, steps run but no entity is updated; after the thaw each step updates again.
    m_world.SetEntitiesFrozen(true);
    Step(5);
    EXPECT_EQ(Probe("A")->updates, 0);
    m_world.SetEntitiesFrozen(false);
    Step(2);
    EXPECT_EQ(Probe("A")->updates, 2);
}
