// The player controller: bindings to orders, key repeat, sequences blocking
// the player, treasure messages, control given back on restart, and the
// powers through the cursor (shots and their energy, dragging).

#include "core/save/SaveManager.h"
#include "engine/scene/Camera.h"
#include "game/components/ComponentArrastrable.h"
#include "game/player/Player.h"
#include "tests/game/CorvaneTestSupport.h"

#include <memory>

namespace
{
// These are the key codes used for the bindings; kOther is left unbound on purpose.
constexpr int32_t kSpace = 32, kLeft = 'A', kRight = 'D', kGlide = 'W', kOther = 'X';

// A sequence manager whose flags the test sets; it keeps the messages shown.
class CFakeSequences final : public IWorldSequences
{
  public:
    // Make is the maker handed to the world. s_last keeps the most recently made instance, so the
    // test can reach the one the world owns.
    static inline CFakeSequences* s_last = nullptr;
    static std::unique_ptr<IWorldSequences> Make()
    {
        auto made = std::make_unique<CFakeSequences>();
        s_last = made.get();
        return made;
    }
    bool Init(CWorld*) override { return true; }
    void Release() override {}
    void CreateSequences(int32_t) override {}
    void Update(float) override {}
    void Draw() override {}
    bool StartSequence(const std::string&) override { return false; }
    // running and allowed drive the two queries the test expects the controller to check.
    // ShowMessage records each key along with the last id and duration.
    bool IsSequenceRunning() const override { return running; }
    bool IsPlayerInputAllowed() const override { return allowed; }
    void ShowMessage(const std::string& key, int32_t id, float duration) override
    {
        messages.push_back(key);
        lastId = id;
        lastDuration = duration;
    }
    // Text messages are recorded the same way, so a message shows up in messages whichever
    // overload was used.
    void ShowMessageText(const std::string& key, const std::u16string&, int32_t id, float duration) override
    {
        ShowMessage(key, id, duration);
    }
    void HideMessage() override {}
    const SMessageState& GetMessageState() const override { return m_state; }
    void ShowDialog(const std::string&) override {}
    void HideDialog() override {}
    bool IsDialogComplete() const override { return true; }
    void CompleteDialog() override {}
    bool OnWorldEvent(const SWorldEvent&) override { return false; }

    bool running = false, allowed = true;
    std::vector<std::string> messages;
    int32_t lastId = 0;
    float lastDuration = 0;

  private:
    SMessageState m_state;
};

// A block the drag power may take; heavy ones drain the power's energy.
class CTestBlock : public CEntity
{
  public:
    // heavy decides whether holding this block drains energy, at a rate of 2 per second. grabbed
    // and released count the callbacks.
    int32_t GetType() const override { return ENTITY_BLOQUE; }
    bool DrainsDragEnergy() const override { return heavy; }
    float GetDragEnergyRate() const override { return 2.0f; }
    void OnGrabbed() override { ++grabbed; }
    void OnReleased() override { ++released; }
    bool heavy = false;
    int grabbed = 0, released = 0;
};

// A blower whose path grows a given number of times.
class CTestBlower : public CEntity, public IBlower
{
  public:
    int32_t GetType() const override { return ENTITY_SOPLADOR; }
    void BeginSteering() override { ++begun; }
    // Records the point and counts the call. The result stays true only while the count is below
    // room: with room 10, the tenth call returns false.
    bool ExtendTo(const Math::SVector3& point) override
    {
        last = point;
        return ++extended < room;
    }
    bool CanExtend() const override { return extended < room; }
    void EndSteering() override { ++ended; }
    bool IsInWind(const Math::SVector3&, float) const override { return false; }
    int begun = 0, extended = 0, ended = 0, room = 1000;
    Math::SVector3 last;
};

class CTestSwitch : public CEntity, public IPressable
{
  public:
    int32_t GetType() const override { return ENTITY_INTERRUPTOR; }
    void Press() override { ++presses; }
    int presses = 0;
};

class PlayerTest : public CorvaneTestBase
{
  protected:
    // Installs the fake maker and keeps the previous one, which the destructor puts back. The test
    // makers for block, blower and switch let Find<> cast those entities to the test classes.
    PlayerTest() : m_previousMaker(SetWorldSequencesMakerAndKeep(&CFakeSequences::Make))
    {
        m_factory.SetMaker(ENTITY_BLOQUE, [](int32_t) -> CEntity* { return new CTestBlock(); });
        m_factory.SetMaker(ENTITY_SOPLADOR, [](int32_t) -> CEntity* { return new CTestBlower(); });
        m_factory.SetMaker(ENTITY_INTERRUPTOR, [](int32_t) -> CEntity* { return new CTestSwitch(); });
        // The world takes its sequences from the maker installed when it starts.
        m_world.Shutdown();
        m_world.Init(SWorldServices());
        // This must come after Init, since the world makes its sequences there; s_last then points
        // at the world's own instance.
        m_sequences = CFakeSequences::s_last;
        // With an 800×600 viewport and the camera at z -10, the mouse position 400,300 set in
        // Start is the centre of the screen.
        m_camera.SetViewportSize(800, 600);
        m_camera.SetPosition(Math::V3(0, 0, -10));
        m_world.SetCamera(&m_camera);
    }
    ~PlayerTest() override
    {
        // The controller is released first, then the previous maker is restored for later tests.
        m_player.Release();
        SetWorldSequencesMaker(m_previousMaker);
    }
    static WorldSequencesMaker SetWorldSequencesMakerAndKeep(WorldSequencesMaker maker)
    {
        WorldSequencesMaker previous = GetWorldSequencesMaker();
        SetWorldSequencesMaker(maker);
        return previous;
    }
    // The heroine standing at x, and the controller bound to the test keys.
    void Start(float x = 0, const std::string& extra = "")
    {
        // Waits up to 120 steps for her to land, plus 5 more, before the controller is bound to
        // her.
        ASSERT_TRUE(LoadHeroine(x, 0.2f, extra));
        ASSERT_GT(StepUntil([&] { return m_heroine->IsOnFloor(); }, 120), 0);
        Step(5);
        ASSERT_TRUE(m_player.Init(1, "P1", &m_world));
        m_player.SetCharacter(m_heroine);
        m_player.SetBinding(CPlayer::ACTION_JUMP, kSpace, CPlayer::BINDING_KEY);
        m_player.SetBinding(CPlayer::ACTION_LEFT, kLeft, CPlayer::BINDING_KEY);
        m_player.SetBinding(CPlayer::ACTION_RIGHT, kRight, CPlayer::BINDING_KEY);
        // Use is bound to mouse button 1, the button that Mouse sends.
        m_player.SetBinding(CPlayer::ACTION_USE, 1, CPlayer::BINDING_MOUSE);
        m_player.SetBinding(CPlayer::ACTION_RUN, kGlide, CPlayer::BINDING_KEY);
        m_player.SetMousePosition(400, 300);
    }
    // Events go straight to the controller, outside any tick, so the requests they raise can be
    // checked before the next Tick.
    void Key(int32_t code, bool down) { m_player.OnInput({down ? INPUT_KEY_PRESSED : INPUT_KEY_RELEASED, code, 0}); }
    void Mouse(bool down) { m_player.OnInput({down ? INPUT_MOUSE_PRESSED : INPUT_MOUSE_RELEASED, 1, 0}); }
    // One fixed step as the in-game mode runs it: the controller, then the world.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The controller runs before the world, so an order made in this step reaches the
            // heroine in the same step.
            m_player.Update(kStep);
            m_world.Update(kStep);
        }
    }

    WorldSequencesMaker m_previousMaker;
    CFakeSequences* m_sequences = nullptr;
    CSaveManager m_saves;
    Engine::CCamera m_camera{nullptr};
    CPlayer m_player{&m_world};
};
} // namespace

TEST_F(PlayerTest, BindingsBecomeOrders)
{
    Start();
    struct SCase
    {
        std::vector<std::pair<int32_t, bool>> keys;
        float movement;
    };
    // Each case adds key changes on top of the ones before. Right held gives +1, adding left
    // cancels to 0, releasing right leaves -1, releasing everything gives 0, and an unbound key
    // stays at 0.
    const SCase cases[] = {
        {{{kRight, true}}, 1.0f},
        {{{kLeft, true}}, 0.0f}, // both held
        {{{kRight, false}}, -1.0f},
        {{{kLeft, false}}, 0.0f},
        {{{kOther, true}}, 0.0f}, // an unbound key
    };
    for (const SCase& c : cases)
    {
        for (auto [code, down] : c.keys)
            Key(code, down);
        Tick();
        EXPECT_FLOAT_EQ(m_player.GetDesiredMovement(), c.movement);
        EXPECT_FLOAT_EQ(m_heroine->GetDesiredMovement(), c.movement);
    }
    // The jump key makes her jump at the next step.
    Key(kSpace, true);
    // The jump request is raised at the press, used up by the next tick, and counted as one flap.
    EXPECT_TRUE(m_player.IsJumpRequested());
    Tick();
    EXPECT_FALSE(m_player.IsJumpRequested());
    EXPECT_EQ(m_heroine->GetFlaps(), 1);
    // The glide action, held and let go.
    Key(kGlide, true);
    EXPECT_TRUE(m_heroine->IsGlideRequested());
    Key(kGlide, false);
    EXPECT_FALSE(m_heroine->IsGlideRequested());
    // The shell's table, read through the mode's reader, replaces the own one.
    m_player.SetBindingReader(
        [](int32_t action, uint32_t* code, uint32_t* kind)
        {
            *code = action == CPlayer::ACTION_RIGHT2 ? 286u : 0u;
            *kind = CPlayer::BINDING_KEY;
        });
    // With the reader in place, only code 286 is bound (to ACTION_RIGHT2) and every other action
    // reads code 0. The old right key therefore gives no movement.
    Key(kRight, true);
    Tick();
    EXPECT_FLOAT_EQ(m_player.GetDesiredMovement(), 0.0f);
    Key(286, true);
    Tick();
    EXPECT_FLOAT_EQ(m_player.GetDesiredMovement(), 1.0f);
}

TEST_F(PlayerTest, AHeldKeyRepeatingIsNotASecondPress)
{
    Start();
    Key(kSpace, true);
    Tick();
    ASSERT_EQ(m_heroine->GetFlaps(), 1);
    Tick(20);
    // The system repeats the held key: no jump.
    Key(kSpace, true);
    Key(kSpace, true);
    // A press while the key is already down counts as a repeat, so no jump is requested. Only a
    // release in between makes the next press count.
    EXPECT_FALSE(m_player.IsJumpRequested());
    Tick();
    EXPECT_EQ(m_heroine->GetFlaps(), 1);
    // Let go and press again: a flap.
    Key(kSpace, false);
    Key(kSpace, true);
    Tick();
    EXPECT_EQ(m_heroine->GetFlaps(), 2);
}

TEST_F(PlayerTest, TwoPressesATenthApartGiveTheSecondJumpAtAQuarterSecond)
{
    Start();
    Key(kSpace, true);
    Key(kSpace, false);
    Tick();
    ASSERT_EQ(m_heroine->GetFlaps(), 1);
    Tick(5); // 0.1 s after the first jump
    Key(kSpace, true);
    Key(kSpace, false);
    // Counts ticks until the second flap, up to 30, or returns -1 if it never comes.
    const int waited = [&]
    {
        for (int i = 1; i <= 30; ++i)
        {
            Tick();
            if (m_heroine->GetFlaps() == 2) return i;
        }
        return -1;
    }();
    // Five steps had passed since the first jump; the second comes 15 steps
    // (0.25 s) after it.
    EXPECT_EQ(5 + waited, 15);
}

TEST_F(PlayerTest, ARunningSequenceThatDisallowsInputBlocksGlideAndPowers)
{
    Start();
    ASSERT_NE(m_sequences, nullptr);
    m_player.SetShootPower(true);
    m_sequences->running = true;
    m_sequences->allowed = false;
    // Blocked means a sequence is running and input is not allowed. In that state both the glide
    // order and the mouse shot request are dropped.
    EXPECT_TRUE(m_player.IsBlockedBySequence());
    Key(kGlide, true);
    EXPECT_FALSE(m_heroine->IsGlideRequested());
    Key(kGlide, false);
    Mouse(true);
    EXPECT_FALSE(m_player.IsShootRequested());
    Mouse(false);
    // Allowed input in a running sequence, or no sequence: both act.
    m_sequences->allowed = true;
    Key(kGlide, true);
    EXPECT_TRUE(m_heroine->IsGlideRequested());
    Mouse(true);
    EXPECT_TRUE(m_player.IsShootRequested());
    // Out of play (paused) nothing is read at all.
    Key(kGlide, false);
    m_player.SetInPlay(false);
    Key(kGlide, true);
    EXPECT_FALSE(m_heroine->IsGlideRequested());
}

TEST_F(PlayerTest, DisabledMoveAndJumpInputsGiveNoOrders)
{
    Start();
    // With both disabled, the key events still arrive but produce neither movement nor a jump
    // request.
    m_player.SetMoveInputEnabled(false);
    m_player.SetJumpInputEnabled(false);
    Key(kRight, true);
    Key(kSpace, true);
    Tick();
    EXPECT_FLOAT_EQ(m_heroine->GetDesiredMovement(), 0.0f);
    EXPECT_EQ(m_heroine->GetFlaps(), 0);
    EXPECT_FALSE(m_player.IsJumpRequested());
}

TEST_F(PlayerTest, TreasureTextsFollowTheirNumbers)
{
    Start();
    // Numbers 1, 7 and 20 give A, G and T. Both 0 and 21 fall back to A, while 99 has its own key.
    // Every message is expected with id -1 and a duration of 4 seconds.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "TEXT_TESORO_A"}, {7, "TEXT_TESORO_G"},  {20, "TEXT_TESORO_T"},
        {0, "TEXT_TESORO_A"}, {99, "TEXT_TESORO_99"}, {21, "TEXT_TESORO_A"},
    };
    for (auto [number, key] : cases)
    {
        SWorldEvent event;
        event.name = "TESORO_TAKEN";
        event.intParam = number;
        // The event goes through the world's broadcast, not through the controller directly.
        m_world.BroadcastEvent(event);
        ASSERT_FALSE(m_sequences->messages.empty());
        EXPECT_EQ(m_sequences->messages.back(), key) << number;
        EXPECT_EQ(m_sequences->lastId, -1);
        EXPECT_FLOAT_EQ(m_sequences->lastDuration, 4.0f);
    }
}

TEST_F(PlayerTest, PickingTreasureSevenShowsItsText)
{
    // A POWERUP two units ahead of her. Walking right into it must show exactly one message,
    // TEXT_TESORO_G, the key that number 7 gives above.
    Start(0, EntityBlock("POWERUP", "Treasure", 2.0f, 1.1f, "*RADIUS 0.5"));
    Key(kRight, true);
    for (int i = 0; i < 120 && m_sequences->messages.empty(); ++i)
        Tick();
    ASSERT_EQ(m_sequences->messages.size(), 1u);
    EXPECT_EQ(m_sequences->messages[0], "TEXT_TESORO_G");
}

TEST_F(PlayerTest, RestartGivesBackWhatAsceneTook)
{
    Start();
    // A scene takes her over, then she dies.
    m_heroine->BeginSequenceControl();
    m_player.SetMoveInputEnabled(false);
    m_player.SetJumpInputEnabled(false);
    m_player.SetCursorVisible(false);
    m_player.SetCursorMode(CPlayer::CURSOR_BLOCKED);
    m_heroine->EndSequenceControl();
    m_heroine->OnDeathVolume();
    // Waits up to 200 ticks for the death state before restarting.
    for (int i = 0; i < 200 && m_heroine->GetCorvaneState() != CCorvane::CORVANE_DEATH; ++i)
        Tick();
    ASSERT_EQ(m_heroine->GetCorvaneState(), CCorvane::CORVANE_DEATH);
    // Restart must undo everything the scene changed: both inputs back on, and the cursor visible
    // and idle. Thirty ticks of walking right must then build her speed above 3.
    m_heroine->Restart();
    EXPECT_TRUE(m_player.IsMoveInputEnabled());
    EXPECT_TRUE(m_player.IsJumpInputEnabled());
    EXPECT_TRUE(m_player.IsCursorVisible());
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
    Key(kRight, true);
    Tick(30);
    EXPECT_GT(m_heroine->GetVelocity().x, 3.0f);
}

TEST_F(PlayerTest, EightShotsEmptyTheEnergyWhichRefillsAfterTheCooldown)
{
    Start();
    m_player.SetShootPower(true);
    for (int shot = 0; shot < 8; ++shot)
    {
        Mouse(true);
        Mouse(false);
        Tick();
    }
    // A mark lives 0.11 s: the shots of the last 0.11 s show theirs.
    EXPECT_EQ(m_player.GetShotMarks().size(), size_t(CPlayer::kShotMarkLife / kStep) + 1);
    // Eight shots in eight ticks leave no energy at all.
    EXPECT_FLOAT_EQ(m_player.GetEnergy(), 0.0f);
    // No energy, no shot.
    Mouse(true);
    Mouse(false);
    Tick();
    EXPECT_FLOAT_EQ(m_player.GetEnergy(), 0.0f);
    // The ninth click makes no new mark: either every mark has expired, or the newest one has
    // already aged.
    EXPECT_TRUE(m_player.GetShotMarks().empty() || m_player.GetShotMarks().back().age > 0);
    // Still cooling down at 0.45 s after the last shot; then 1 per second.
    Tick(26);
    EXPECT_FLOAT_EQ(m_player.GetEnergy(), 0.0f);
    Tick(33); // one second after the last shot: half a second of refill
    // The check comes 59 ticks after the last shot, with a tolerance of 2.5 steps.
    EXPECT_NEAR(m_player.GetEnergy(), 0.5f, 2.5f * kStep);
}

TEST_F(PlayerTest, DraggingAHeavyBlockDrainsTheEnergyAndDropsIt)
{
    Start(-6, EntityBlock("BLOQUE", "Block", 0, 0,
                          "*CAN_PLAYER_INTERACT 1 *VOLUME { *X 1.0 *Y 1.0 *Z 1.0 } *ARRASTRABLE { }"));
    auto* block = Find<CTestBlock>("Block");
    ASSERT_NE(block, nullptr);
    auto* drag = dynamic_cast<CComponentArrastrable*>(block->GetComponent(COMPONENT_ARRASTRABLE));
    ASSERT_NE(drag, nullptr);
    m_player.SetDragPower(true);
    block->heavy = true;
    // One tick is needed before the hover mode reports HOVER_DRAG. The press then grabs the block
    // at once, with a single OnGrabbed.
    Tick();
    EXPECT_EQ(m_player.GetHoverMode(), CPlayer::HOVER_DRAG);
    Mouse(true);
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_HOLDING);
    EXPECT_EQ(m_player.GetHeldEntityId(), block->GetId());
    EXPECT_EQ(block->grabbed, 1);
    // Moving the cursor and ticking puts the component in the dragged state and turns the power
    // ray on.
    m_player.SetMousePosition(450, 250);
    Tick();
    EXPECT_EQ(drag->GetState(), CComponentArrastrable::ARRASTRABLE_DRAGGED);
    EXPECT_TRUE(m_player.GetPowerRay().on);
    // A rate of 2 per second empties full energy in half a second.
    int held = 1;
    // Counts ticks while the block is held, capped at 60. The drop is expected about 0.5 s after
    // the grab, within 1.5 steps.
    while (m_player.GetCursorMode() == CPlayer::CURSOR_HOLDING && held < 60)
    {
        Tick();
        ++held;
    }
    EXPECT_NEAR(float(held) * kStep, 0.5f, 1.5f * kStep);
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
    EXPECT_EQ(m_player.GetHeldEntityId(), 0);
    // The drop calls OnReleased once, clears the held id and turns the ray off.
    EXPECT_EQ(block->released, 1);
    EXPECT_FLOAT_EQ(m_player.GetEnergy(), 0.0f);
    EXPECT_FALSE(m_player.GetPowerRay().on);
    // Without energy the drag power takes nothing.
    m_player.SetMousePosition(400, 300);
    // The button is released first so the next press is a fresh click; with the energy at zero,
    // that click still leaves the cursor idle.
    Mouse(false);
    Mouse(true);
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
}

TEST_F(PlayerTest, ARemovedHeldEntityEndsTheDrag)
{
    Start(-6, EntityBlock("BLOQUE", "Block", 0, 0,
                          "*CAN_PLAYER_INTERACT 1 *VOLUME { *X 1.0 *Y 1.0 *Z 1.0 } *ARRASTRABLE { }"));
    m_player.SetDragPower(true);
    Tick();
    Mouse(true);
    ASSERT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_HOLDING);
    // Marking the held block for deletion is enough: the next tick ends the hold and clears the
    // held id. The five extra ticks must then run with the entity gone.
    m_world.FindEntity("Block", false)->SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    Tick();
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
    EXPECT_EQ(m_player.GetHeldEntityId(), 0);
    Tick(5);
}

TEST_F(PlayerTest, EachLevelGrantsItsPowers)
{
    struct SCase
    {
        int32_t level;
        bool drag, blower, shoot;
    };
    // Drag shows at levels 2 and 6, the blower joins at 7 and 8, and shoot at 9 and 12. Level 98
    // grants drag only and 99 grants all three, while 13, 0 and 1 grant none.
    const SCase cases[] = {{1, false, false, false}, {2, true, false, false},  {6, true, false, false},
                           {7, true, true, false},   {8, true, true, false},    {9, true, true, true},
                           {12, true, true, true},   {98, true, false, false},  {99, true, true, true},
                           {13, false, false, false}, {0, false, false, false}};
    for (const SCase& c : cases)
    {
        // SetLevel alone sets the powers; no Start is needed.
        m_player.SetLevel(c.level);
        EXPECT_EQ(m_player.HasDragPower(), c.drag) << c.level;
        EXPECT_EQ(m_player.HasBlowerPower(), c.blower) << c.level;
        EXPECT_EQ(m_player.HasShootPower(), c.shoot) << c.level;
    }
}

TEST_F(PlayerTest, TheBlowerPowerSteersABlowerUntilItCannotGrow)
{
    Start(-6, EntityBlock("SOPLADOR", "Blower", 0, 0, "*VOLUME { *X 1.0 *Y 1.0 *Z 1.0 }"));
    auto* blower = Find<CTestBlower>("Blower");
    ASSERT_NE(blower, nullptr);
    // With room 10, the blower can grow ten times.
    blower->room = 10;
    m_player.SetBlowerPower(true);
    // The press starts steering at once, with no tick in between, and calls BeginSteering once.
    Mouse(true);
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_BLOWER);
    EXPECT_EQ(blower->begun, 1);
    m_player.SetMousePosition(500, 300);
    // Each tick extends the blower once toward the cursor's point.
    Tick(3);
    EXPECT_EQ(blower->extended, 3);
    EXPECT_GT(blower->last.x, 0.5f); // the cursor's point on the play plane
    // By now the extensions have reached room. Steering ends with one EndSteering call, and no
    // blower id is kept.
    Tick(20);
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
    EXPECT_EQ(m_player.GetBlowerId(), 0);
    EXPECT_EQ(blower->ended, 1);
    // Released after a fresh start: steering ends with the button.
    blower->room = 1000;
    m_player.SetMousePosition(400, 300);
    Mouse(false);
    Tick();
    Mouse(true);
    Tick();
    ASSERT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_BLOWER);
    Mouse(false);
    EXPECT_EQ(blower->ended, 2);
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
}

TEST_F(PlayerTest, TheDragPowerPressesASwitch)
{
    Start(-6, EntityBlock("INTERRUPTOR", "Switch", 0, 0, "*CAN_PLAYER_INTERACT 1 *VOLUME { *X 1.0 *Y 1.0 *Z 1.0 }"));
    auto* lever = Find<CTestSwitch>("Switch");
    ASSERT_NE(lever, nullptr);
    // Without the drag power, a click does nothing to the switch.
    Mouse(true);
    Mouse(false);
    EXPECT_EQ(lever->presses, 0); // no power yet
    m_player.SetDragPower(true);
    Mouse(true);
    Mouse(false);
    EXPECT_EQ(lever->presses, 1);
    // With the power, a click presses the switch once and leaves the cursor idle, not holding
    // anything.
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
}

TEST_F(PlayerTest, LevelEndsAreTakenOnceAndGrantTheTimeAchievement)
{
    CSaveManager& saves = m_saves;
    saves.Init();
    Start();
    m_player.SetSaveManager(&saves);
    // Finishing at 190 s grants the achievement and 200 s does not. Init runs again in each case
    // before the level end.
    const std::pair<float, bool> cases[] = {{190.0f, true}, {200.0f, false}};
    for (auto [seconds, granted] : cases)
    {
        saves.Init();
        m_player.SetLevel(2);
        m_player.SetPlayTime(seconds);
        SWorldEvent event;
        event.name = "NEXT_LEVEL";
        event.params = "L4";
        m_world.BroadcastEvent(event);
        std::string next;
        // The pending end is handed out once, with the event's params as the next level's name.
        // The second call returns NONE.
        EXPECT_EQ(m_player.TakeLevelEnd(&next), CPlayer::LEVEL_END_NEXT);
        EXPECT_EQ(next, "L4");
        EXPECT_EQ(m_player.TakeLevelEnd(nullptr), CPlayer::LEVEL_END_NONE);
        // Reads bit 3 of the current slot's achievements.
        EXPECT_EQ((saves.GetCurrentSlot()->achievements >> 3) & 1u, granted ? 1u : 0u) << seconds;
    }
}

TEST_F(PlayerTest, APadComingOrGoingEndsTheDrag)
{
    Start(-6, EntityBlock("BLOQUE", "Block", 0, 0,
                          "*CAN_PLAYER_INTERACT 1 *VOLUME { *X 1.0 *Y 1.0 *Z 1.0 } *ARRASTRABLE { }"));
    m_player.SetDragPower(true);
    Mouse(true);
    ASSERT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_HOLDING);
    // A pad connection event during a hold drops the block: the cursor goes idle, the held id
    // clears, and the block gets one OnReleased.
    m_player.OnInput({INPUT_PAD1_CONNECTED, 0, 1});
    EXPECT_EQ(m_player.GetCursorMode(), CPlayer::CURSOR_IDLE);
    EXPECT_EQ(m_player.GetHeldEntityId(), 0);
    EXPECT_EQ(Find<CTestBlock>("Block")->released, 1);
}
