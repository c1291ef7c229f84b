// Animation layers as a model instance owns them: bone masks, the REPLACE,
// FADE and FADE_SYNC transitions with their fade timings, the skeleton check
// by link id, and the blended pose.

#include "tests/engine/anim/AnimTestSupport.h"

using namespace Engine;
using AnimTest::CAnimFixture;
using AnimTest::CTestTarget;
using AnimTest::RampClip;

namespace
{
// Link id shared by the target skeleton and by the ramp and long clips; the other clip takes kLink
// + 1 so that its skeleton check fails.
constexpr uint32_t kLink = 7;

// Lists a layer's mask bones in stored order and checks that each entry carries weight 1, since a
// layer's own weight is kept apart from its mask. The layer index must exist, because GetLayer's
// result is used without a check.
std::vector<int32_t> MaskOf(const CAnimLayers& layers, int32_t layer)
{
    std::vector<int32_t> bones;
    for (const BoneMaskEntry& entry : layers.GetLayer(layer)->mask)
    {
        EXPECT_EQ(entry.weight, 1.0f);
        bones.push_back(entry.bone);
    }
    return bones;
}

class AnimLayers : public CAnimFixture
{
  protected:
    // Loads three four-track clips of 10 fps, so with the ramp clips frame time equals seconds
    // times 10. Ramp and other differ only in link id.
    void SetUp() override
    {
        CAnimFixture::SetUp();
        m_ramp = AddClip("Anims/Ramp.anm", RampClip(11, 10.0f, 4, kLink)); // duration 10, 10 fps
        m_long = AddClip("Anims/Long.anm", RampClip(21, 10.0f, 4, kLink)); // duration 20
        m_other = AddClip("Anims/Other.anm", RampClip(11, 10.0f, 4, kLink + 1));
        ASSERT_NE(m_ramp, -1);
        ASSERT_NE(m_long, -1);
        ASSERT_NE(m_other, -1);
    }
    void TearDown() override
    {
        // Layers are cleared first so every instance they hold is released; a count of 1 is then
        // only the fixture's own reference from AddClip.
        m_target.GetAnimLayers().ClearLayers();
        // Every instance the layers took over has been released with them.
        EXPECT_EQ(m_clips.Get(m_ramp)->GetRefCount(), 1);
        EXPECT_EQ(m_clips.Get(m_long)->GetRefCount(), 1);
        m_clips.Release(m_ramp);
        m_clips.Release(m_long);
        m_clips.Release(m_other);
        CAnimFixture::TearDown();
    }
    // Creates a LOOP, TIME instance at speed 1 and can advance it first (0.5 s gives time 5). Its
    // reference goes to SetLayerAnim or FadeLayerAnim, which release it when they refuse it.
    CAnimInstance* Play(int32_t clip, float seconds = 0.0f, int32_t mode = ANIM_LOOP)
    {
        CAnimInstance* instance = m_clips.CreateInstance(clip, mode, ANIM_ADVANCE_TIME, 1.0f);
        EXPECT_NE(instance, nullptr);
        if (instance && seconds > 0) instance->Update(seconds, {});
        return instance;
    }
    CAnimLayers& Layers() { return m_target.GetAnimLayers(); }
    // Entries of layer 0 in order, oldest first; a fade appends the new entry last.
    const AnimLayerEntry& Entry(size_t i) { return Layers().GetLayer(0)->entries[i]; }
    size_t EntryCount() { return Layers().GetLayer(0)->entries.size(); }

    // Bone 0 has children 1 and 2; bone 1 has child 3: pre-order 0 1 3 2.
    CTestTarget m_target{{-1, 0, 0, 1}, kLink};
    // Clip indices from AddClip; -1 means the load failed.
    int32_t m_ramp = -1, m_long = -1, m_other = -1;
};
} // namespace

TEST_F(AnimLayers, MasksCoverSubtreesInPreOrder)
{
    CAnimLayers& layers = Layers();
    // A root of -1 masks all bones in index order 0 1 2 3, while a named root walks its subtree in
    // pre-order. The return value is the new layer's index.
    EXPECT_EQ(layers.AddLayer(m_target, -1, 1.0f), 0);
    EXPECT_EQ(layers.AddLayer(m_target, 0, 1.0f), 1);
    EXPECT_EQ(layers.AddLayer(m_target, 1, 0.5f), 2);
    EXPECT_EQ(layers.AddLayerByBoneName(m_target, "Bone2", 1.0f), 3);
    // An unknown or empty bone name falls back to the whole skeleton, as the four-bone masks below
    // show.
    EXPECT_EQ(layers.AddLayerByBoneName(m_target, "Nope", 1.0f), 4);
    EXPECT_EQ(layers.AddLayerByBoneName(m_target, "", 1.0f), 5);
    EXPECT_EQ(layers.AddLayer(m_target, 4, 1.0f), -1); // beyond the bones: invalid, but counted
    EXPECT_EQ(layers.GetLayerCount(), 7u);
    EXPECT_EQ(MaskOf(layers, 0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(MaskOf(layers, 1), (std::vector<int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(MaskOf(layers, 2), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(layers.GetLayer(2)->weight, 0.5f);
    EXPECT_EQ(MaskOf(layers, 3), (std::vector<int32_t>{2}));
    EXPECT_EQ(MaskOf(layers, 4).size(), 4u);
    EXPECT_EQ(MaskOf(layers, 5).size(), 4u);
    EXPECT_FALSE(layers.GetLayer(6)->valid);
    EXPECT_TRUE(MaskOf(layers, 6).empty());
    // A negative index is ignored. Removing layer 2 shifts later layers down, so the Bone2 layer
    // becomes index 2.
    layers.RemoveLayer(-1);
    layers.RemoveLayer(2);
    EXPECT_EQ(layers.GetLayerCount(), 6u);
    EXPECT_EQ(MaskOf(layers, 2), (std::vector<int32_t>{2}));

    CTestTarget unbound({-1, 0}, kLink);
    unbound.m_hasSkeleton = false;
    // A target without a skeleton gets no layer at all.
    EXPECT_EQ(unbound.GetAnimLayers().AddLayer(unbound, -1, 1.0f), -1);
}

TEST_F(AnimLayers, DamagedChildListsCannotLoopTheMask)
{
    // Each bone is visited once: from bone 0 the walk reaches 1 and 2 as its children and does not
    // return to 0 through 1's child list.
    CTestTarget cyclic({1, 0, 0}, kLink); // 0 and 1 name each other as parent
    CAnimLayers& layers = cyclic.GetAnimLayers();
    ASSERT_EQ(layers.AddLayer(cyclic, 0, 1.0f), 0);
    EXPECT_EQ(MaskOf(layers, 0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(AnimLayers, ReplaceCutsAtOnce)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    // A layer with no entry reports finished and no instance.
    EXPECT_TRUE(Layers().IsLayerAnimFinished(0)); // no entry yet
    EXPECT_EQ(Layers().GetLayerAnim(0), nullptr);
    CAnimInstance* a = Play(m_ramp);
    EXPECT_TRUE(Layers().SetLayerAnim(0, a, kLink));
    // The second SetLayerAnim drops the first entry outright, leaving one active entry at full
    // weight.
    EXPECT_TRUE(Layers().SetLayerAnim(0, Play(m_long), kLink));
    ASSERT_EQ(EntryCount(), 1u);
    EXPECT_EQ(Entry(0).state, ENTRY_ACTIVE);
    EXPECT_EQ(Entry(0).weight, 1.0f);
    EXPECT_EQ(Layers().GetLayerAnim(0)->GetClipIndex(), m_long);
    EXPECT_EQ(m_clips.Get(m_ramp)->GetRefCount(), 1); // a was released
    EXPECT_FALSE(Layers().IsLayerAnimFinished(0));
}

TEST_F(AnimLayers, FadeTimingsAndTheFadeInThenOutStep)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    Layers().SetLayerAnim(0, Play(m_ramp), kLink);
    // A fade time of 0.25 s gives a rate of 4 weight per second, so each 0.125 s update moves a
    // weight by 0.5.
    ASSERT_TRUE(Layers().FadeLayerAnim(0, Play(m_long), 0.25f, kLink));
    ASSERT_EQ(EntryCount(), 2u);
    EXPECT_EQ(Entry(0).state, ENTRY_FADE_IN_THEN_OUT);
    EXPECT_EQ(Entry(1).state, ENTRY_FADE_IN);
    EXPECT_EQ(Entry(1).weight, 0.0f);

    const struct
    {
        size_t entries;
        int32_t oldState;
        float oldWeight;
        int32_t newState;
        float newWeight;
    } steps[] = {
        {2, ENTRY_FADE_OUT, 1.0f, ENTRY_FADE_IN, 0.5f}, // the old entry's one update at weight 1
        {2, ENTRY_FADE_OUT, 0.5f, ENTRY_ACTIVE, 1.0f},  // 0.25 s: the new one is in
        {1, -1, 0.0f, ENTRY_ACTIVE, 1.0f},              // the old one reached 0 and went
    };
    for (const auto& step : steps)
    {
        // The old entry first spends one update in fade-in at weight 1, then loses 0.5 per update
        // and is removed at 0. The new entry gains 0.5 per update, from 0 to 0.5 and then 1, where
        // it turns active.
        m_target.Update(0.125f);
        ASSERT_EQ(EntryCount(), step.entries);
        if (step.entries == 2)
        {
            EXPECT_EQ(Entry(0).state, step.oldState);
            EXPECT_EQ(Entry(0).weight, step.oldWeight);
        }
        EXPECT_EQ(Entry(step.entries - 1).state, step.newState);
        EXPECT_EQ(Entry(step.entries - 1).weight, step.newWeight);
    }
    EXPECT_EQ(m_clips.Get(m_ramp)->GetRefCount(), 1);
    // Every remaining instance advanced with the layers: 3 x 0.125 s at 10 fps.
    EXPECT_FLOAT_EQ(Layers().GetLayerAnim(0)->GetTime(), 3.75f);
}

TEST_F(AnimLayers, FadeRatesFromTinyAndNegativeTimes)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    Layers().FadeLayerAnim(0, Play(m_ramp), 0.0f, kLink);
    // A fade time of 0 becomes a finite rate of 1000000, so a single 1/60 s update completes the
    // fade.
    EXPECT_EQ(Entry(0).fadeRate, 1000000.0f);
    m_target.Update(1.0f / 60);
    EXPECT_EQ(Entry(0).state, ENTRY_ACTIVE);
    // A negative fade time fades over its magnitude instead of never ending.
    Layers().FadeLayerAnim(0, Play(m_long), -0.5f, kLink);
    // A fade time of -0.5 gives a rate of 1 / 0.5 = 2.
    EXPECT_EQ(Entry(1).fadeRate, 2.0f);
    // Three 0.25 s updates: the old entry holds weight 1 for one, then drops 0.5 per update and is
    // gone after the third.
    for (int i = 0; i < 3; ++i)
        m_target.Update(0.25f);
    ASSERT_EQ(EntryCount(), 1u);
    EXPECT_EQ(Layers().GetLayerAnim(0)->GetClipIndex(), m_long);
}

TEST_F(AnimLayers, EntriesAlreadyFadingOutKeepTheirRate)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    Layers().SetLayerAnim(0, Play(m_ramp), kLink);
    Layers().FadeLayerAnim(0, Play(m_long), 0.5f, kLink);
    m_target.Update(0.125f);
    ASSERT_EQ(Entry(0).state, ENTRY_FADE_OUT);
    // The new fade time of 0.125 gives rate 8 to the entry still fading in and to the new entry.
    // Entry 0, already fading out, keeps its rate of 2 from the 0.5 s fade.
    Layers().FadeLayerAnim(0, Play(m_ramp), 0.125f, kLink);
    ASSERT_EQ(EntryCount(), 3u);
    EXPECT_EQ(Entry(0).fadeRate, 2.0f);
    EXPECT_EQ(Entry(1).state, ENTRY_FADE_IN_THEN_OUT);
    EXPECT_EQ(Entry(1).fadeRate, 8.0f);
    EXPECT_EQ(Entry(2).state, ENTRY_FADE_IN);
}

TEST_F(AnimLayers, FadeSyncStartsAtTheSamePhase)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    // Time 5 of a clip of duration 10 is phase 0.5.
    Layers().SetLayerAnim(0, Play(m_ramp, 0.5f), kLink); // time 5 of 10
    ASSERT_TRUE(Layers().FadeLayerAnimSync(0, Play(m_long), 0.2f, kLink));
    EXPECT_FLOAT_EQ(Layers().GetLayerAnim(0)->GetTime(), 10.0f); // half of 20
    EXPECT_EQ(Entry(1).state, ENTRY_FADE_IN);
    // Over a rest-pose entry there is no phase to follow.
    Layers().SetLayerAnim(0, nullptr, kLink);
    // After SetLayerAnim with a null instance, the layer holds a rest-pose entry and the follower
    // starts at 0.
    Layers().FadeLayerAnimSync(0, Play(m_long), 0.2f, kLink);
    EXPECT_EQ(Layers().GetLayerAnim(0)->GetTime(), 0.0f);
}

TEST_F(AnimLayers, FadeSyncTakesOverTheLeadersLastStep)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    // The leader runs over 10 frames, the follower over 20: phases double.
    const struct
    {
        int32_t mode;
        std::vector<float> steps; // seconds
        float time, previousTime;
        int32_t wrap; // loops - previous loops
    } cases[] = {
        {ANIM_LOOP, {}, 0.0f, 0.0f, 0},
        {ANIM_LOOP, {0.5f}, 10.0f, 0.0f, 0},
        {ANIM_LOOP, {0.75f, 0.5f}, 5.0f, 15.0f, 1},     // the leader wrapped forwards
        {ANIM_LOOP_REVERSE, {0.25f}, 15.0f, 0.0f, -1},  // and backwards
        {ANIM_ONE_TIME_REVERSE, {}, 20.0f, 20.0f, 0},   // placed at its end, nothing played
        {ANIM_ONE_TIME_REVERSE, {0.25f}, 15.0f, 20.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.steps.size() << " steps");
        // Example for LOOP with steps 0.75 and 0.5: the leader goes 0 to 7.5, then wraps from 12.5
        // to 2.5 with one loop. Doubled over 20 frames, the follower reads time 5, previous time
        // 15 and a wrap of 1.
        CAnimInstance* leader = Play(m_ramp, 0.0f, c.mode);
        for (float dt : c.steps)
            leader->Update(dt, {});
        Layers().SetLayerAnim(0, leader, kLink);
        ASSERT_TRUE(Layers().FadeLayerAnimSync(0, Play(m_long), 0.2f, kLink));
        const CAnimInstance* follower = Layers().GetLayerAnim(0);
        EXPECT_FLOAT_EQ(follower->GetTime(), c.time);
        EXPECT_FLOAT_EQ(follower->GetPreviousTime(), c.previousTime);
        EXPECT_EQ(follower->GetLoops() - follower->GetPreviousLoops(), c.wrap);
    }
}

TEST_F(AnimLayers, AnotherSkeletonsClipGoesToTheRestPose)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    Layers().SetLayerAnim(0, Play(m_ramp, 0.5f), kLink);
    // The clip of another link id is refused and released, yet a rest-pose entry with a null
    // instance still fades in over the old one.
    EXPECT_FALSE(Layers().FadeLayerAnim(0, Play(m_other), 0.25f, kLink));
    EXPECT_EQ(m_clips.Get(m_other)->GetRefCount(), 1); // released at once
    ASSERT_EQ(EntryCount(), 2u);
    EXPECT_EQ(Entry(1).instance, nullptr);
    EXPECT_EQ(Layers().GetLayerAnim(0), nullptr);
    EXPECT_TRUE(Layers().IsLayerAnimFinished(0));
    m_target.Update(0.125f); // rest entry at 0.5 over the clip (x = 6.25 by now)
    EXPECT_FLOAT_EQ(m_target.Pose()[2].position.x, 3.125f);
    m_target.Update(0.125f);
    m_target.Update(0.125f);
    // After three updates the old entry has faded out, leaving the rest pose: position 0 and
    // identity rotation on every bone.
    std::vector<STransform> pose = m_target.Pose();
    for (const STransform& bone : pose)
    {
        EXPECT_EQ(bone.position.x, 0.0f);
        EXPECT_EQ(bone.rotation.w, 1.0f);
    }
    // SetLayerAnim also refuses another skeleton and releases the instance.
    EXPECT_FALSE(Layers().SetLayerAnim(0, Play(m_other), kLink));
    EXPECT_EQ(m_clips.Get(m_other)->GetRefCount(), 1);
}

TEST_F(AnimLayers, LayersOutOfRangeReleaseWhatTheyAreGiven)
{
    Layers().AddLayer(m_target, -1, 1.0f);
    // Index 1 is past the single layer and -1 is negative. Both calls return false and release the
    // instance, so the ramp count stays at 1.
    EXPECT_FALSE(Layers().SetLayerAnim(1, Play(m_ramp), kLink));
    EXPECT_FALSE(Layers().FadeLayerAnim(-1, Play(m_ramp), 0.2f, kLink));
    EXPECT_EQ(m_clips.Get(m_ramp)->GetRefCount(), 1);
    EXPECT_EQ(Layers().GetLayerAnim(3), nullptr);
    EXPECT_TRUE(Layers().IsLayerAnimFinished(3));
}

TEST_F(AnimLayers, PoseBlendsLayersInOrderOverTheirMasks)
{
    CAnimLayers& layers = Layers();
    layers.AddLayer(m_target, -1, 1.0f);
    layers.AddLayer(m_target, 1, 0.5f);                // bones 1 and 3
    layers.SetLayerAnim(0, Play(m_ramp, 0.5f), kLink); // x = 5 everywhere
    layers.SetLayerAnim(1, Play(m_long, 0.2f), kLink); // x = 2, at half weight
    // Bones 1 and 3 get 5 + 0.5 * (2 - 5) = 3.5. Bones 0 and 2 lie outside layer 1's mask and keep
    // layer 0's 5.
    std::vector<STransform> pose = m_target.Pose();
    EXPECT_FLOAT_EQ(pose[0].position.x, 5.0f);
    EXPECT_FLOAT_EQ(pose[1].position.x, 3.5f);
    EXPECT_FLOAT_EQ(pose[2].position.x, 5.0f);
    EXPECT_FLOAT_EQ(pose[3].position.x, 3.5f);
    layers.GetLayerAnim(1)->SetWeight(0.0f); // the instance weight multiplies too
    EXPECT_FLOAT_EQ(m_target.Pose()[3].position.x, 5.0f);

    // Poses reached through a stride, as a member of a larger bone record.
    struct SBone
    {
        STransform local, world, animation;
        float matrix[16];
    } bones[4];
    bones[1].animation.position.x = 99;
    // With a stride of sizeof(SBone), only each record's animation member is written. The 99 is
    // overwritten by layer 0's full weight, and the local member is untouched.
    layers.EvaluatePose(SAnimPoseSpan(&bones[0].animation, 4, sizeof(SBone)));
    EXPECT_FLOAT_EQ(bones[1].animation.position.x, 5.0f);
    EXPECT_EQ(bones[1].local.position.x, 0.0f);
}

TEST_F(AnimLayers, BonesBeyondTheClipsTracksStayAtRest)
{
    int32_t twoBones = AddClip("Anims/Two.anm", RampClip(11, 10.0f, 2, kLink));
    Layers().AddLayer(m_target, -1, 1.0f);
    Layers().SetLayerAnim(0, Play(twoBones, 0.5f), kLink);
    std::vector<STransform> pose = m_target.Pose();
    // The two-track clip moves bone 1 only. Bones 2 and 3 lie beyond its tracks and stay at rest.
    EXPECT_FLOAT_EQ(pose[1].position.x, 5.0f);
    EXPECT_EQ(pose[2].position.x, 0.0f);
    EXPECT_EQ(pose[3].position.x, 0.0f);
    // Fewer poses than mask entries (a smaller model bound since): no overrun.
    std::vector<STransform> shortPose(1);
    // Evaluation stops at the span's count of 1 and writes only bone 0.
    Layers().EvaluatePose(SAnimPoseSpan(shortPose.data(), 1));
    EXPECT_FLOAT_EQ(shortPose[0].position.x, 5.0f);
    // Layers are cleared before the release because they hold an instance of this clip.
    Layers().ClearLayers();
    m_clips.Release(twoBones);
}
