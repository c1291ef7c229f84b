// Switches: the three kinds, routing to targets, inverted events, restore.

#include "game/props/Interruptor.h"
#include "tests/game/props/PropsTestSupport.h"

namespace
{
class InterruptorTest : public CPropsTest
{
  protected:
    // Gate and Other are plain entities; only Other listens to world events, so Gate sees only
    // what is sent to it directly. The sender suffix is ':' plus the switch id, the ending of
    // every event from S.
    void LoadSwitch(const std::string& keys)
    {
        LoadProps(EntityBlock("INTERRUPTOR", "S", 3, 0, keys) + EntityBlock("DEFAULT", "Gate", 1, 0) +
                  EntityBlock("DEFAULT", "Other", 2, 0));
        Probe("Other")->ListenToWorldEvents();
        m_switch = Get<CInterruptor>("S");
        ASSERT_NE(m_switch, nullptr);
        m_sender = ":" + std::to_string(m_switch->GetId());
    }
    CInterruptor* m_switch = nullptr;
    std::string m_sender;
};
} // namespace

TEST_F(InterruptorTest, PressRulesOfTheThreeKinds)
{
    struct SCase
    {
        const char* type; // empty: key absent
        int32_t kind;
        bool afterFirst, afterSecond;
    } const cases[] = {
        {"", CInterruptor::KIND_TOGGLE, true, false},
        {"TOGGLE", CInterruptor::KIND_TOGGLE, true, false},
        {"whatever", CInterruptor::KIND_TOGGLE, true, false},
        {"RESTORE", CInterruptor::KIND_RESTORE, true, true},
        {"ONE_TIME", CInterruptor::KIND_ONE_TIME, true, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_world.Shutdown();
        SetUp();
        // The type key is written only when the case has one; an unknown type falls back to
        // toggle.
        LoadSwitch(std::string(*c.type ? std::string("*INTERRUPTOR_TYPE \"") + c.type + "\" " : "") +
                   TargetsBlock({"Gate"}));
        EXPECT_EQ(m_switch->GetKind(), c.kind);
        m_switch->Press();
        EXPECT_EQ(m_switch->IsOn(), c.afterFirst);
        m_switch->Press();
        EXPECT_EQ(m_switch->IsOn(), c.afterSecond);
        // Only real changes reach the target.
        const std::vector<std::string> toggled = {"INT_ON" + m_sender, "INT_OFF" + m_sender};
        const std::vector<std::string> once = {"INT_ON" + m_sender};
        // A toggle sends on then off; restore and one-time stay on after the second press, so
        // their target gets only the one INT_ON.
        EXPECT_EQ(Probe("Gate")->events, c.afterSecond ? once : toggled);
        EXPECT_TRUE(Probe("Other")->events.empty());
        // With targets, nothing is broadcast.
        EXPECT_TRUE(m_broadcasts.empty());
    }
}

TEST_F(InterruptorTest, RestoreSwitchGoesOffAfterItsTimeAndSaysSo)
{
    LoadSwitch("*INTERRUPTOR_TYPE \"RESTORE\" *RESTORE_TIME 0.5 " + TargetsBlock({"Gate"}));
    m_switch->Press();
    Step(20);
    m_switch->Press(); // on: nothing, and the clock goes on
    // At 60 steps a second the 0.5 s ends on step 30 after the first press: on after 29, off after
    // 32, so the press at step 20 did not restart the clock.
    Step(9); // just under 0.5 s
    EXPECT_TRUE(m_switch->IsOn());
    Step(3);
    EXPECT_FALSE(m_switch->IsOn());
    EXPECT_EQ(Probe("Gate")->events, (std::vector<std::string>{"INT_ON" + m_sender, "INT_OFF" + m_sender}));
    // Pressed again it starts a new full period.
    m_switch->Press();
    // 25 steps is under the 30 of a full period, so it is still on.
    Step(25);
    EXPECT_TRUE(m_switch->IsOn());
}

TEST_F(InterruptorTest, InvertedSwitchSendsOffWhenSwitchedOn)
{
    LoadSwitch("*INVERT_EVENT 1 " + TargetsBlock({"Gate"}));
    m_switch->Press();
    m_switch->Press();
    // Inverted, the first press sends INT_OFF and the second INT_ON.
    EXPECT_EQ(Probe("Gate")->events, (std::vector<std::string>{"INT_OFF" + m_sender, "INT_ON" + m_sender}));
}

TEST_F(InterruptorTest, WithoutTargetsTheOwnEventIsBroadcastBothWays)
{
    LoadSwitch("*SWITCH_ON_EVENT \"SEQ_DOOR\" *PARAMS \"left\"");
    m_switch->Press();
    m_switch->Press();
    // The broadcast carries the params after the sender, while the listening entity records the
    // event without them; both presses send the same event.
    const std::string event = "SEQ_DOOR" + m_sender + ":left";
    EXPECT_EQ(m_broadcasts, (std::vector<std::string>{event, event}));
    EXPECT_TRUE(Probe("Gate")->events.empty());
    EXPECT_EQ(Probe("Other")->events, (std::vector<std::string>{"SEQ_DOOR" + m_sender, "SEQ_DOOR" + m_sender}));
}

TEST_F(InterruptorTest, WithoutTargetsOrEventNothingIsSent)
{
    LoadSwitch("");
    m_switch->Press();
    EXPECT_TRUE(m_switch->IsOn());
    EXPECT_TRUE(m_broadcasts.empty());
}

TEST_F(InterruptorTest, ResetTurnsItOffSilentlyAndThePlayerMayUseIt)
{
    LoadSwitch(TargetsBlock({"Gate"}));
    EXPECT_TRUE(m_switch->CanPlayerInteract());
    // The player presses a switch; it does not react to touch.
    EXPECT_FALSE(m_switch->IsTouchable());
    m_switch->Press();
    m_switch->Reset();
    EXPECT_FALSE(m_switch->IsOn());
    EXPECT_EQ(m_switch->GetState(), ENTITY_STATE_READY);
    // Reset sends no INT_OFF: Gate still has only the event from the press.
    EXPECT_EQ(Probe("Gate")->events.size(), 1u);
    std::string text;
    m_switch->DebugPrint(text);
    EXPECT_NE(text.find("State: OFF\n"), std::string::npos);
}

TEST_F(InterruptorTest, PlayerControllerReachesItAsPressable)
{
    LoadSwitch(TargetsBlock({"Gate"}));
    // Reached through the IPressable interface, as the player controller would reach it.
    auto* pressable = dynamic_cast<IPressable*>(m_world.FindEntity("S", false));
    ASSERT_NE(pressable, nullptr);
    pressable->Press();
    EXPECT_TRUE(m_switch->IsOn());
}
