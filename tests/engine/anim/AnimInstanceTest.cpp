// Clips through their manager and the playback cursor: loading, Play's
// refusals, the four play modes with their wraps and loop counts, and the
// SPACE advance mode.

#include "core/refcount/RefPtr.h"
#include "tests/engine/anim/AnimTestSupport.h"

#include <cmath>

using namespace Engine;
using AnimTest::CAnimFixture;
using AnimTest::RampClip;

namespace
{
class AnimInstance : public CAnimFixture
{
  protected:
    // A clip of 11 frames (duration 10) at 10 frames per second.
    void SetUp() override
    {
        CAnimFixture::SetUp();
        m_clip = AddClip("Anims/Ramp.anm", RampClip(11, 10.0f, 2, 7));
        ASSERT_NE(m_clip, -1);
    }
    void TearDown() override
    {
        m_clips.Release(m_clip);
        EXPECT_EQ(m_clips.GetLoadedCount(), 0u);
        CAnimFixture::TearDown();
    }

    using InstancePtr = TRefPtr<CAnimInstance>;

    int32_t m_clip = -1;
};
} // namespace

TEST_F(AnimInstance, ClipLoadsInPlaceAndCarriesItsLinkId)
{
    const CAnim* clip = m_clips.Get(m_clip);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetFrameCount(), 11u);
    EXPECT_EQ(clip->GetFrameRate(), 10.0f);
    EXPECT_EQ(clip->GetBoneTrackCount(), 2u);
    EXPECT_EQ(clip->GetKeyCount(ANIM_CHANNEL_POSITION), 4u);
    EXPECT_EQ(clip->GetLinkId(), 7u);
    // The key arrays point into the loaded body.
    const uint8_t* block = clip->GetBlock();
    EXPECT_GE(clip->GetData().keys[0], block);
    EXPECT_LT(clip->GetData().keys[0], block + clip->GetBlockSize());
}

TEST_F(AnimInstance, DamagedClipFailsItsLoadAndLeavesNothing)
{
    SAnimDesc desc = RampClip(11, 10.0f, 1, 7);
    desc.overrideTracks = true;
    desc.tracks.resize(1);
    desc.tracks[0].first[0] = 1;
    desc.tracks[0].count[0] = 2; // one key past the array
    WriteData("Anims/Bad.anm", BuildAnim(desc));
    EXPECT_EQ(m_clips.Acquire("Anims/Bad.anm"), -1);
    EXPECT_EQ(m_clips.Find("Anims/Bad.anm"), -1);
    EXPECT_TRUE(m_clips.Validate());
}

TEST_F(AnimInstance, PlayRefusesWhatCannotPlay)
{
    int32_t single = AddClip("Anims/Single.anm", RampClip(1, 10.0f, 1, 7));
    ASSERT_NE(single, -1);
    EXPECT_EQ(m_clips.CreateInstance(-1, ANIM_LOOP, ANIM_ADVANCE_TIME, 1), nullptr);
    EXPECT_EQ(m_clips.CreateInstance(single, ANIM_LOOP, ANIM_ADVANCE_TIME, 1), nullptr);
    EXPECT_EQ(m_clips.CreateInstance(99, ANIM_LOOP, ANIM_ADVANCE_TIME, 1), nullptr);
    InstancePtr instance =
        InstancePtr::Adopt(m_clips.CreateInstance(m_clip, ANIM_LOOP, ANIM_ADVANCE_TIME, 1));
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->Play(single, ANIM_LOOP, ANIM_ADVANCE_TIME, 1));
    EXPECT_FALSE(instance->IsValid());
    EXPECT_EQ(instance->GetClip(), nullptr);
    // A refused Play holds no reference: the clip goes with its last user.
    m_clips.Release(single);
    EXPECT_EQ(m_clips.Find("Anims/Single.anm"), -1);
    // Binding through the resource instance plays LOOP / TIME at speed 1.
    EXPECT_TRUE(instance->Bind(m_clip));
    EXPECT_EQ(instance->GetPlayMode(), ANIM_LOOP);
    EXPECT_EQ(instance->GetSpeed(), 1.0f);
    EXPECT_EQ(m_clips.Get(m_clip)->GetRefCount(), 2);
    instance->Unbind();
    EXPECT_EQ(m_clips.Get(m_clip)->GetRefCount(), 1);
}

TEST_F(AnimInstance, PlayModesWrapClampAndCountLoops)
{
    const struct
    {
        int32_t mode;
        float speed;
        std::vector<float> steps; // seconds
        float time;
        int32_t loops;
        bool finished;
    } cases[] = {
        {ANIM_LOOP, 1, {1.25f}, 2.5f, 1, false},
        {ANIM_LOOP, 1, {0.5f, 0.5f}, 0.0f, 1, false}, // landing on the duration wraps to 0
        {ANIM_LOOP, 2, {3.0f}, 0.0f, 6, false},
        {ANIM_LOOP_REVERSE, 1, {0.25f}, 7.5f, -1, false}, // the first update wraps to the end
        {ANIM_LOOP_REVERSE, 1, {0.25f, 1.0f}, 7.5f, -2, false},
        {ANIM_ONE_TIME, 1, {0.5f, 0.75f}, 10.0f, 0, true},
        {ANIM_ONE_TIME, 1, {1.0f}, 10.0f, 0, false}, // exactly on the end: not past it
        {ANIM_ONE_TIME_REVERSE, 1, {0.25f}, 7.5f, 0, false},
        {ANIM_ONE_TIME_REVERSE, 1, {0.75f, 0.5f}, 0.0f, 0, true},
    };
    for (const auto& c : cases)
    {
        InstancePtr instance =
            InstancePtr::Adopt(m_clips.CreateInstance(m_clip, c.mode, ANIM_ADVANCE_TIME, c.speed));
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->GetTime(), c.mode == ANIM_ONE_TIME_REVERSE ? 10.0f : 0.0f);
        // Nothing has been played yet: the previous time is the start.
        EXPECT_EQ(instance->GetPreviousTime(), instance->GetTime());
        for (float dt : c.steps)
            instance->Update(dt, {});
        EXPECT_FLOAT_EQ(instance->GetTime(), c.time) << "mode " << c.mode;
        EXPECT_EQ(instance->GetLoops(), c.loops) << "mode " << c.mode;
        EXPECT_EQ(instance->IsFinished(), c.finished) << "mode " << c.mode;
    }
}

TEST_F(AnimInstance, OneTimeFinishesOnceAndThenStands)
{
    InstancePtr instance =
        InstancePtr::Adopt(m_clips.CreateInstance(m_clip, ANIM_ONE_TIME, ANIM_ADVANCE_TIME, 1));
    instance->Update(0.75f, {});
    instance->Update(0.75f, {});
    EXPECT_TRUE(instance->IsFinished());
    EXPECT_EQ(instance->GetTime(), 10.0f);
    EXPECT_FLOAT_EQ(instance->GetPreviousTime(), 7.5f);
    instance->Update(0.75f, {});
    EXPECT_EQ(instance->GetTime(), 10.0f);
    EXPECT_EQ(instance->GetPreviousTime(), 10.0f);
    // Still sampled at its last frame.
    std::vector<STransform> poses(2);
    instance->BlendBoneInto(SAnimPoseSpan(poses.data(), 2), 1, 1.0f);
    EXPECT_FLOAT_EQ(poses[1].position.x, 10.0f);
    // Only a new Play clears finished.
    ASSERT_TRUE(instance->Play(m_clip, ANIM_ONE_TIME, ANIM_ADVANCE_TIME, 1));
    EXPECT_FALSE(instance->IsFinished());
    EXPECT_EQ(instance->GetTime(), 0.0f);
}

TEST_F(AnimInstance, SpaceModeFollowsTheMotion)
{
    SAnimDesc desc = RampClip(11, 10.0f, 1, 7);
    desc.motion[0] = 4.0f; // the clip moves the model 4 units along x
    int32_t walking = AddClip("Anims/Walk.anm", desc);
    int32_t still = AddClip("Anims/Still.anm", RampClip(11, 10.0f, 1, 7));
    InstancePtr walk = InstancePtr::Adopt(m_clips.CreateInstance(walking, ANIM_LOOP, ANIM_ADVANCE_SPACE, 3));
    InstancePtr stand = InstancePtr::Adopt(m_clips.CreateInstance(still, ANIM_LOOP, ANIM_ADVANCE_SPACE, 3));
    walk->Update(0.5f, V3(1, 5, 0)); // a quarter of the motion; speed and dt unused
    EXPECT_FLOAT_EQ(walk->GetTime(), 2.5f);
    walk->Update(0.5f, V3(-2, 0, 0)); // backwards past the start wraps
    EXPECT_FLOAT_EQ(walk->GetTime(), 7.5f);
    EXPECT_EQ(walk->GetLoops(), -1);
    stand->Update(0.5f, V3(100, 0, 0)); // no motion: never advances
    EXPECT_EQ(stand->GetTime(), 0.0f);
    walk.Reset();
    stand.Reset();
    m_clips.Release(walking);
    m_clips.Release(still);
}

TEST_F(AnimInstance, HugeOrInfiniteStepsDoNotHang)
{
    InstancePtr instance =
        InstancePtr::Adopt(m_clips.CreateInstance(m_clip, ANIM_LOOP, ANIM_ADVANCE_TIME, 1e30f));
    instance->Update(1.0f, {});
    EXPECT_GE(instance->GetTime(), 0.0f);
    EXPECT_LT(instance->GetTime(), 10.0f);
    EXPECT_EQ(instance->GetLoops(), INT32_MAX);
    instance->Update(1e30f, {}); // infinite step
    EXPECT_EQ(instance->GetTime(), 0.0f);
    InstancePtr reverse =
        InstancePtr::Adopt(m_clips.CreateInstance(m_clip, ANIM_LOOP_REVERSE, ANIM_ADVANCE_TIME, 12345.0f));
    reverse->Update(1.0f, {});
    EXPECT_GE(reverse->GetTime(), 0.0f);
    EXPECT_LT(reverse->GetTime(), 10.0f);
    EXPECT_EQ(reverse->GetLoops(), -12345);
}
