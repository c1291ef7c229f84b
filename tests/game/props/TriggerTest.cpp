// Triggers: counts, waits, routing to targets, restores and the box.

#include "game/props/Trigger.h"
#include "tests/game/props/PropsTestSupport.h"

#include <algorithm>

namespace
{
class TriggerTest : public CPropsTest
{
  protected:
    // A 2 x 2 x 2 trigger at (5, 0) sending EVENT with the extra keys.
    std::string TriggerAt5(const std::string& keys, const std::string& name = "T")
    {
        // A box scale of 2 gives a half size of 1, so the box spans x 4 to 6 and y -1 to 1.
        return EntityBlock("TRIGGER", name, 5, 0, "*TRIGGER_BOX_SCALE { *X 2 *Y 2 *Z 2 } " + keys);
    }
    // Walks the heroine into the box and out again: one touch per visit.
    void Visit()
    {
        // Touching with the heroine inside and then moving her out makes each Visit one separate
        // touch.
        PlaceHeroine(5, 0);
        Touch();
        PlaceHeroine(0, 0);
    }
    int Count(const std::string& event) const
    {
        // Only broadcasts are counted; events sent to targets never reach m_broadcasts.
        return int(std::count_if(m_broadcasts.begin(), m_broadcasts.end(),
                                 [&](const std::string& e) { return e.rfind(event + ":", 0) == 0; }));
    }
};
} // namespace

TEST_F(TriggerTest, CountDecidesHowOftenItFiresAndThenItIsDisabled)
{
    struct SCase
    {
        const char* count; // empty: key absent
        int visits;
        int fires;
        int32_t state;
    };
    // COUNT n fires n times and then disables the trigger, 0 still fires once, and -1 or no key
    // fires on every visit and stays READY.
    const SCase cases[] = {
        {"2", 4, 2, ENTITY_STATE_DISABLED},
        {"1", 3, 1, ENTITY_STATE_DISABLED},
        {"0", 3, 1, ENTITY_STATE_DISABLED}, // counts down from nothing: once
        {"-1", 6, 6, ENTITY_STATE_READY},
        {"", 6, 6, ENTITY_STATE_READY},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.count);
        // Each case gets a fresh world, a new SetUp and a cleared log, so fires from one count do
        // not leak into the next.
        m_world.Shutdown();
        SetUp();
        m_broadcasts.clear();
        // For example "2" adds "*COUNT 2 "; the empty case adds nothing, so the key is absent.
        const std::string count = *c.count ? std::string("*COUNT ") + c.count + " " : "";
        LoadProps(TriggerAt5("*EVENT \"NEXT_LEVEL\" " + count));
        for (int i = 0; i < c.visits; ++i)
        {
            Visit();
            Step();
        }
        EXPECT_EQ(Count("NEXT_LEVEL"), c.fires);
        EXPECT_EQ(Get<CTrigger>("T")->GetState(), c.state);
    }
}

TEST_F(TriggerTest, EventCarriesSenderAndParams)
{
    LoadProps(TriggerAt5("*EVENT \"PLAY_TRACK1\" *PARAMS \"slow\""));
    Visit();
    const std::string expected = "PLAY_TRACK1:" + std::to_string(Get<CTrigger>("T")->GetId()) + ":slow";
    EXPECT_EQ(m_broadcasts, (std::vector<std::string>{expected}));
}

TEST_F(TriggerTest, TouchDuringTheWaitQueuesNoSecondFiring)
{
    // EVENT_WAIT 0.5 is 30 steps; a touch starts the wait, and the event fires at its end.
    LoadProps(TriggerAt5("*EVENT \"NEXT_LEVEL\" *EVENT_WAIT 0.5"));
    Visit();
    EXPECT_TRUE(Get<CTrigger>("T")->IsWaiting());
    Step(10);
    Visit(); // again while waiting
    Step(18); // 28 steps: just under half a second
    EXPECT_EQ(Count("NEXT_LEVEL"), 0);
    Step(3);
    // The single firing comes between steps 28 and 31; the touch at step 10 adds no second one,
    // even 60 steps later.
    EXPECT_EQ(Count("NEXT_LEVEL"), 1);
    Step(60);
    EXPECT_EQ(Count("NEXT_LEVEL"), 1);
    // The wait is over: a new touch waits and fires again.
    Visit();
    // The touch after the wait has ended starts a new wait, and 31 steps later comes the second
    // firing.
    Step(31);
    EXPECT_EQ(Count("NEXT_LEVEL"), 2);
}

TEST_F(TriggerTest, TargetsGetTheEventAndNobodyElseSeesIt)
{
    // Missing names no entity and is passed over. Gate gets the event directly, Other hears
    // nothing though it listens to world events, and nothing is broadcast.
    LoadProps(TriggerAt5("*EVENT \"INT_ON\" " + TargetsBlock({"Gate", "Missing"})) +
              EntityBlock("DEFAULT", "Gate", 1, 0) + EntityBlock("DEFAULT", "Other", 2, 0));
    Probe("Gate")->ListenToWorldEvents();
    Probe("Other")->ListenToWorldEvents();
    Visit();
    const std::string sender = std::to_string(Get<CTrigger>("T")->GetId());
    EXPECT_EQ(Probe("Gate")->events, (std::vector<std::string>{"INT_ON:" + sender}));
    EXPECT_TRUE(Probe("Other")->events.empty());
    EXPECT_EQ(Count("INT_ON"), 0);
}

TEST_F(TriggerTest, OnlyThePlayerCharacterSetsItOff)
{
    LoadProps(TriggerAt5("*EVENT \"NEXT_LEVEL\"") + EntityBlock("DEFAULT", "Rock", 5, 0));
    // A non-player entity and null both leave it unfired.
    Get<CTrigger>("T")->OnTouchedByPlayer(Probe("Rock"));
    Get<CTrigger>("T")->OnTouchedByPlayer(nullptr);
    EXPECT_EQ(Count("NEXT_LEVEL"), 0);
    Get<CTrigger>("T")->OnTouchedByPlayer(Heroine());
    EXPECT_EQ(Count("NEXT_LEVEL"), 1);
}

TEST_F(TriggerTest, BoxIsThePositionPlusMinusHalfTheScaleAndNoScaleMeansNoBox)
{
    LoadProps(TriggerAt5("*EVENT \"X\"", "Boxed") +
              EntityBlock("TRIGGER", "Unboxed", 5, 0, "*EVENT \"X\" *RADIUS 10"));
    CTrigger* boxed = Get<CTrigger>("Boxed");
    CTrigger* unboxed = Get<CTrigger>("Unboxed");
    struct SCase
    {
        float x, y;
        bool inside;
    } const cases[] = {{5, 0, true}, {6, 1, true}, {4, -1, true}, {6.001f, 0, false}, {5, -1.001f, false}};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(boxed->HitTest(Math::V3(c.x, c.y, 0), 0), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(boxed->HitTest(Math::V3(c.x, c.y, 0), 100.0f), c.inside) << "the tolerance is not used";
    }
    // Unboxed has a RADIUS but no box scale, and without a box HitTest is false even at its centre
    // with tolerance 100.
    EXPECT_FALSE(unboxed->HasBox());
    EXPECT_FALSE(unboxed->HitTest(Math::V3(5, 0, 0), 100.0f));
    PlaceHeroine(5, 0);
    // Both triggers sit at (5, 0), yet only Boxed is touched.
    EXPECT_EQ(Touch(), 1);
}

TEST_F(TriggerTest, SceneItStartedIsNotRestartedWhileItRuns)
{
    LoadProps(TriggerAt5("*EVENT \"SEQ_ZEUS\""));
    PlaceHeroine(5, 0);
    // The first touch starts SEQ_ZEUS and sets running. The other 29 see the scene running and
    // start nothing, and with no COUNT the trigger stays READY.
    StepAndTouch(30);
    EXPECT_EQ(m_sequences->started.size(), 1u);
    EXPECT_EQ(Get<CTrigger>("T")->GetState(), ENTITY_STATE_READY);
    // Once the scene is over, standing in it starts it again.
    m_sequences->running = false;
    StepAndTouch(1);
    EXPECT_EQ(m_sequences->started.size(), 2u);
}

TEST_F(TriggerTest, SomeoneElsesSceneDoesNotHoldTheTriggerBack)
{
    LoadProps(TriggerAt5("*EVENT \"NEXT_LEVEL\""));
    // running is set here, not by a scene this trigger started, so both visits fire.
    m_sequences->running = true;
    Visit();
    Visit();
    EXPECT_EQ(Count("NEXT_LEVEL"), 2);
}

TEST_F(TriggerTest, RestartRestoresOnlyWithRestoreOnDeathAndCancelsAWait)
{
    LoadProps(TriggerAt5("*EVENT \"A\" *COUNT 1 *RESTORE_ON_DEATH 1", "Restoring") +
              EntityBlock("TRIGGER", "Plain", -5, 0, "*TRIGGER_BOX_SCALE { *X 2 *Y 2 *Z 2 } *EVENT \"B\" *COUNT 1") +
              EntityBlock("TRIGGER", "Waiting", 0, 5,
                          "*TRIGGER_BOX_SCALE { *X 2 *Y 2 *Z 2 } *EVENT \"C\" *EVENT_WAIT 1.0"));
    for (const char* name : {"Restoring", "Plain", "Waiting"})
        Get<CTrigger>(name)->OnTouchedByPlayer(Heroine());
    EXPECT_EQ(Get<CTrigger>("Restoring")->GetState(), ENTITY_STATE_DISABLED);
    EXPECT_EQ(Get<CTrigger>("Plain")->GetState(), ENTITY_STATE_DISABLED);
    SWorldEvent restart;
    restart.name = "CORVANE_RESTART";
    // The restart broadcast brings back a disabled trigger only when it has RESTORE_ON_DEATH, and
    // it cancels Waiting's pending event.
    m_world.BroadcastEvent(restart);
    EXPECT_EQ(Get<CTrigger>("Restoring")->GetState(), ENTITY_STATE_READY);
    EXPECT_EQ(Get<CTrigger>("Plain")->GetState(), ENTITY_STATE_DISABLED);
    EXPECT_FALSE(Get<CTrigger>("Waiting")->IsWaiting());
    // 90 steps are 1.5 s, past the 1.0 s wait, and C still never fires.
    Step(90);
    EXPECT_EQ(Count("C"), 0);
    // A restored trigger fires once more, then disables itself.
    for (int i = 0; i < 3; ++i)
        Get<CTrigger>("Restoring")->OnTouchedByPlayer(Heroine());
    // One fire came before the restart and one after it; the second and third touches find the
    // trigger disabled again.
    EXPECT_EQ(Count("A"), 2);
    EXPECT_EQ(Get<CTrigger>("Restoring")->GetState(), ENTITY_STATE_DISABLED);
}

TEST_F(TriggerTest, PlayListIsPreparedWhenTheLevelLoads)
{
    LoadProps(TriggerAt5("*EVENT \"PLAY_LIST\" *PARAMS \"Forest\"", "List") +
              EntityBlock("TRIGGER", "Empty", 0, 0, "*EVENT \"PLAY_LIST\""));
    // The list with PARAMS Forest is prepared during the load; Empty has no PARAMS and prepares
    // nothing.
    EXPECT_EQ(m_music.lists, (std::vector<std::string>{"Forest"}));
}
