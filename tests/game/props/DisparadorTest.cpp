// Fixed shooters: the charge and fire timing of both kinds, switching, aim.

#include "game/components/ComponentShooter.h"
#include "game/props/Disparador.h"
#include "tests/game/props/PropsTestSupport.h"

namespace
{
class DisparadorTest : public CPropsTest
{
  protected:
    // Reloads the world with one shooter D at (3,0), its keys and rotation joined into one text.
    void Load(const std::string& keys, const std::string& rotation = "")
    {
        LoadProps(EntityBlock("DISPARADOR", "D", 3, 0, keys + " " + rotation));
        m_shooter = Get<CDisparador>("D");
        ASSERT_NE(m_shooter, nullptr);
    }
    // -1 tells a missing shooter component apart from a shooter that has fired 0 times.
    int Shots() const
    {
        auto* shooter = ComponentOf<CComponentShooter>("D", COMPONENT_SHOOTER);
        return shooter ? shooter->GetShotCount() : -1;
    }
    // Sent only to D, as a switch routing to its targets does.
    void Send(const char* name)
    {
        SWorldEvent event;
        event.name = name;
        m_world.SendEvent(event, {"D"});
    }
    CDisparador* m_shooter = nullptr;
};
} // namespace

TEST_F(DisparadorTest, ContinuousShooterWarnsThenFiresEveryShootTime)
{
    // At 60 steps a second the 2.0 s shot falls on step 120, so none at 118 and one at 121; the
    // glow 0.95 s earlier falls on step 63, between the checks at 60 and 65.
    Load("*SHOOT_TIME 2.0 *SHOOT_LIFE 3.0");
    EXPECT_EQ(m_shooter->GetShooterState(), CDisparador::STATE_CHARGING);
    Step(60);
    EXPECT_FALSE(m_shooter->HasWarned()); // the glow comes 0.95 s before the shot
    Step(5);
    EXPECT_TRUE(m_shooter->HasWarned());
    Step(53); // 118 steps
    EXPECT_EQ(Shots(), 0);
    Step(3);
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(ComponentOf<CComponentShooter>("D", COMPONENT_SHOOTER)->GetProjectileLife(), 3.0f);
    // The next shot falls on step 240: still one at 237, two at 243.
    Step(116);
    EXPECT_EQ(Shots(), 1);
    Step(6);
    EXPECT_EQ(Shots(), 2);
    // Switched off it stops; on again it charges from the start.
    Send("INT_OFF");
    Step(300);
    EXPECT_EQ(Shots(), 2);
    // Back on, it charges from zero: nothing after 118 steps, the third shot by 121.
    Send("INT_ON");
    Step(118);
    EXPECT_EQ(Shots(), 2);
    Step(3);
    EXPECT_EQ(Shots(), 3);
}

TEST_F(DisparadorTest, StartStates)
{
    struct SCase
    {
        const char* keys;
        int32_t state;
    } const cases[] = {
        {"", CDisparador::STATE_CHARGING},
        {"*INIT_WAIT 1.0", CDisparador::STATE_INITIAL_WAIT},
        {"*START_ON 0 *INIT_WAIT 1.0", CDisparador::STATE_OFF},
        {"*DISPARADOR_TYPE \"ONPRESS\"", CDisparador::STATE_OFF},
        {"*DISPARADOR_TYPE \"ONPRESS\" *START_ON 1 *INIT_WAIT 2", CDisparador::STATE_OFF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.keys);
        // Each case rebuilds the world so the last case's shooter cannot leak into this one.
        m_world.Shutdown();
        SetUp();
        Load(c.keys);
        EXPECT_EQ(m_shooter->GetShooterState(), c.state);
        Step(30);
        // Reset after 30 steps must bring each kind back to the state it loaded in; an ONPRESS
        // shooter stays off even with *START_ON 1.
        m_shooter->Reset();
        EXPECT_EQ(m_shooter->GetShooterState(), c.state);
    }
}

TEST_F(DisparadorTest, InitialWaitDelaysTheFirstCharge)
{
    // A 1 s wait then a 1 s charge puts the shot on step 120: none at 118, one at 122.
    Load("*INIT_WAIT 1.0 *SHOOT_TIME 1.0");
    Step(118);
    EXPECT_EQ(Shots(), 0);
    Step(4);
    EXPECT_EQ(Shots(), 1);
}

TEST_F(DisparadorTest, OnPressShooterFiresOncePerSwitchOn)
{
    Load("*DISPARADOR_TYPE \"ONPRESS\"");
    Step(300);
    EXPECT_EQ(Shots(), 0);
    Send("INT_ON");
    // An ONPRESS shooter fires on INT_ON itself, with no step in between, and is off again after
    // one step.
    EXPECT_EQ(Shots(), 1);
    Step();
    EXPECT_EQ(m_shooter->GetShooterState(), CDisparador::STATE_OFF);
    Send("INT_OFF"); // no meaning for it
    Step(300);
    EXPECT_EQ(Shots(), 1);
}

TEST_F(DisparadorTest, OnPressWithInitialWaitFiresAfterTheWait)
{
    // With a 0.5 s wait the shot comes 30 steps after the press: none at 28, one at 32.
    Load("*DISPARADOR_TYPE \"ONPRESS\" *INIT_WAIT 0.5");
    Send("INT_ON");
    Step(28);
    EXPECT_EQ(Shots(), 0);
    Step(4);
    EXPECT_EQ(Shots(), 1);
    Step(300);
    EXPECT_EQ(Shots(), 1);
}

TEST_F(DisparadorTest, AimIsTheLocalYAxisInThePlayPlane)
{
    struct SCase
    {
        const char* rotation;
        float x, y;
    } const cases[] = {
        {"", 0, 1},
        {"*ROT { *W 0.7071068 *X 0.0 *Y 0.0 *Z 0.7071068 }", -1, 0}, // a quarter turn about Z
        {"*ROT { *W 0.0 *X 0.0 *Y 0.0 *Z 1.0 }", 0, -1},             // upside down
        {"*ROT { *W 0.7071068 *X 0.7071068 *Y 0.0 *Z 0.0 }", 0, 1},  // pointing into the screen: none left
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        m_world.Shutdown();
        SetUp();
        Load("", c.rotation);
        const SVector3 d = m_shooter->GetShootDirection();
        EXPECT_NEAR(d.x, c.x, 1e-4f);
        EXPECT_NEAR(d.y, c.y, 1e-4f);
        EXPECT_EQ(d.z, 0.0f);
        const SVector3 muzzle = m_shooter->GetShootFrom();
        // The muzzle is 0.8 along the aim from D at (3,0): for the quarter turn x is 3 - 0.8 = 2.2
        // and y is 0.
        EXPECT_NEAR(muzzle.x, 3 + 0.8f * c.x, 1e-4f);
        EXPECT_NEAR(muzzle.y, 0.8f * c.y, 1e-4f);
    }
}
