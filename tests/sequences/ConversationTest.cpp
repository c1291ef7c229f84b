// Paging through a conversation: which inputs move it on, the first press
// completing a line that is still typing, the next line with its voice, and
// the end of the conversation.

#include "sequences/Conversation.h"

#include "audio/AudioPlayer.h"
#include "sequences/SequenceManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A player with no voice side: only its state matters here.
class CStubVoice final : public Audio::CAudioPlayer
{
  public:
    // The base gets a null device and every voice hook does nothing, so the state set through the
    // conversation or SetState is all this player has.
    CStubVoice() : CAudioPlayer(nullptr) {}
    uint32_t GetLength() const override { return 0; }
    uint32_t GetRate() const override { return 1; }
    bool AcquireVoice() override { return false; }
    void ReleaseVoice() override {}
    bool HasVoice() const override { return false; }
    void SetVoiceState(int) override {}
    void ApplyParams(float, float) override {}
    int GetVoiceState() const override { return STATE_STOPPED; }
    void Compute3D(float, float&, float&) override {}
    uint32_t GetVoicePosition() const override { return 0; }
    void SetVoicePosition(uint32_t) override {}
    void OnVoiceLost(int) override {}
};

// The two inputs that advance a conversation: the release of the left mouse button and the press
// of pad button 1.
const SInputEvent kLeftRelease{INPUT_MOUSE_RELEASED, MOUSECODE_LEFT, 0};
const SInputEvent kPadOne{INPUT_PAD_PRESSED, 1, 1};

class ConversationTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(manager.Init(nullptr)); }
    // step and timer are passed by reference; OnInput changes them only when the conversation
    // moves on, and the tests read them back.
    bool Press(const SInputEvent& event) { return talk.OnInput(event, &manager, step, timer); }

    CSequenceManager manager{nullptr};
    CConversation talk;
    // Starting values other than zero make both a change of step and a reset of the timer to 0
    // visible.
    int32_t step = 2;
    float timer = 1.5f;
};
} // namespace

TEST_F(ConversationTest, OnlyTheTwoAdvanceInputsMoveItAndTheRestIsSwallowed)
{
    struct SCase
    {
        SInputEvent event;
        bool advances;
    };
    const SCase cases[] = {
        {kLeftRelease, true},
        {kPadOne, true},
        {{INPUT_MOUSE_PRESSED, MOUSECODE_LEFT, 1}, false},
        {{INPUT_MOUSE_RELEASED, MOUSECODE_RIGHT, 0}, false},
        {{INPUT_PAD_PRESSED, 0, 1}, false},
        {{INPUT_PAD_RELEASED, 1, 0}, false},
        {{INPUT_KEY_PRESSED, 1, 1}, false},
    };
    for (const SCase& c : cases)
    {
        // Each case reopens the conversation with its line already complete, so the press is not
        // used up finishing the typing; step and the waiting flag are reset for the next case.
        talk.Open(&manager, "TEXT_LINE_ONE");
        talk.SetNext(4, "");
        manager.CompleteDialog();
        step = 2;
        // Every input is claimed while waiting, but only the two advance inputs take step 4, and
        // since the next text is empty, that also ends the wait.
        EXPECT_TRUE(Press(c.event)) << "type " << c.event.type << " code " << c.event.code;
        EXPECT_EQ(step, c.advances ? 4 : 2) << "type " << c.event.type << " code " << c.event.code;
        EXPECT_EQ(talk.IsWaiting(), !c.advances);
        talk.SetWaiting(false);
    }
    EXPECT_FALSE(Press(kLeftRelease)) << "not waiting: not the conversation's";
    EXPECT_EQ(step, 2);
}

TEST_F(ConversationTest, FirstPressCompletesTheLineTheSecondMovesOnWithTheVoice)
{
    CStubVoice first, second;
    talk.Open(&manager, "TEXT_ZEUS1");
    talk.Speak(&first);
    talk.SetNext(4, "TEXT_ZEUS2", &second);
    // A quarter second of typing leaves the line unfinished, so the first press completes it
    // instead of advancing.
    manager.Update(0.25f);
    ASSERT_FALSE(manager.IsDialogComplete());

    EXPECT_TRUE(Press(kLeftRelease));
    EXPECT_TRUE(manager.IsDialogComplete()) << "the whole line shows";
    EXPECT_EQ(step, 2) << "and the conversation stays where it is";
    EXPECT_EQ(timer, 1.5f);

    // The second press takes step 4, zeroes the timer and starts TEXT_ZEUS2 at its first
    // character; the queued voice does not start while the first voice is still playing.
    EXPECT_TRUE(Press(kLeftRelease));
    EXPECT_EQ(step, 4);
    EXPECT_EQ(timer, 0.0f);
    EXPECT_TRUE(talk.IsWaiting());
    EXPECT_EQ(manager.GetDialogText(), u"TEXT_ZEUS2");
    EXPECT_EQ(manager.GetDialogCharactersShown(), 0u) << "the next line types itself out";
    EXPECT_EQ(second.GetState(), Audio::CAudioPlayer::STATE_STOPPED) << "the first voice still speaks";
    EXPECT_EQ(talk.GetCurrentVoice(), &first);

    // The scene's step 4 names what follows; the first voice has ended meanwhile.
    talk.SetNext(5, "TEXT_ZEUS3", &second);
    // Once the first voice has stopped, advancing starts the queued voice and makes it the current
    // one.
    first.SetState(Audio::CAudioPlayer::STATE_STOPPED);
    manager.CompleteDialog();
    EXPECT_TRUE(Press(kPadOne));
    EXPECT_EQ(step, 5);
    EXPECT_EQ(second.GetState(), Audio::CAudioPlayer::STATE_PLAYING);
    EXPECT_EQ(talk.GetCurrentVoice(), &second);

    // An empty next text ends the conversation: waiting stops and the dialog line closes.
    talk.SetNext(6, "");
    manager.CompleteDialog();
    EXPECT_TRUE(Press(kLeftRelease));
    EXPECT_EQ(step, 6);
    EXPECT_FALSE(talk.IsWaiting());
    EXPECT_FALSE(manager.IsDialogActive()) << "the dialog line closes with the conversation";
    talk.ForgetVoices();
    EXPECT_EQ(talk.GetCurrentVoice(), nullptr);
}

TEST(Conversation, WithoutADialogLineItStillPagesThrough)
{
    CConversation talk;
    int32_t step = 1;
    float timer = 3.0f;
    // With a null manager there is no dialog line to type or complete, so the first press moves
    // straight to step 7.
    talk.Open(nullptr, "TEXT_X");
    talk.SetNext(7, "TEXT_Y");
    EXPECT_TRUE(talk.OnInput(kLeftRelease, nullptr, step, timer));
    EXPECT_EQ(step, 7);
    EXPECT_TRUE(talk.IsWaiting());
    // Reset clears both the waiting flag and the queued step.
    talk.Reset();
    EXPECT_FALSE(talk.IsWaiting());
    EXPECT_EQ(talk.GetNextStep(), 0);
}
