// Animation graphs: the `.ang` loader and its failures, and the graph
// instance driving a model's layers: node requests, transitions, END_ANIM,
// frame events with their exact windows, listener groups.

#include "core/refcount/RefPtr.h"
#include "engine/anim/AnimGraphInstance.h"
#include "tests/engine/anim/AnimTestSupport.h"

#include <string>

using namespace Engine;
using AnimTest::CAnimFixture;
using AnimTest::CTestTarget;
using AnimTest::RampClip;

namespace
{
constexpr uint32_t kLink = 7;

struct CRecorder : IAnimEventListener
{
    void OnAnimEvent(const AnimEvent& event) override { events.push_back(event); }
    std::vector<std::string> Describe()
    {
        std::vector<std::string> out;
        for (const AnimEvent& e : events)
            out.push_back(std::to_string(e.type) + ":" + e.layer + ":" + e.node + ":" + e.params);
        events.clear();
        return out;
    }
    std::vector<AnimEvent> events;
};

using Strings = std::vector<std::string>;

// Two layers: "Cuerpo" over the whole skeleton, "Brazo" over bone 1's subtree.
const char* const kGraph = R"(
*ANIM_LAYERS {
  { *NAME "Cuerpo" *WEIGHT 1.0
    *NODES {
      { *NAME "Parado" *ANIM "Anims/Loop.anm" }
      { *NAME "Andar" *ANIM "Anims/Walk.anm" *IN_TRANSITION_MODE "FADE" *IN_TRANSITION_TIME 0.25
        *OUT_TRANSITIONS { { *NAME "Parado" *TRANSITION_MODE "REPLACE" *TRANSITION_TIME 0 } }
        *EVENTS {
          { *GROUP "AUDIO" *TYPE "STEP_LEFT" *PARAMS "izq" *FRAME 5 }
          { *GROUP "LOGIC" *TYPE "USER_DEF" *PARAMS "zero" *FRAME 0 }
          { *TYPE "STEP_RIGHT" *FRAME 2 }
          { *GROUP "ALL" *TYPE "METAL1" *FRAME 7 } } }
      { *NAME "Muerte" *ANIM "Anims/Once.anm" *PLAY_MODE "ONE_TIME" *IN_TRANSITION_MODE "REPLACE" }
      { *NAME "Saltar" *ANIM "Anims/Once.anm" *PLAY_MODE "ONE_TIME" *IN_TRANSITION_MODE "REPLACE" *ALLOW_LOOP 1 }
      { *NAME "Lento" *ANIM "Anims/Thirty.anm" *IN_TRANSITION_MODE "REPLACE" *SPEED -3 }
      { *NAME "Quieto" *IN_TRANSITION_MODE "FADE" *IN_TRANSITION_TIME 0.5 } } }
  { *NAME "Brazo" *FIRST_BONE "Bone1" *WEIGHT 0.5
    *NODES {
      { *NAME "Nada" }
      { *NAME "Andar" *ANIM "Anims/Loop.anm" *PLAY_MODE "LOOP_REVERSE" *ADV_MODE "SPACE" *IN_TRANSITION_MODE "FADE_SYNC" } } } }
)";

// Footsteps on a walk and a run whose steps fall at the same phases (a
// quarter and three quarters of the loop), cross-faded in step both ways, and
// a clip played backwards from its end.
const char* const kStepsGraph = R"(
*ANIM_LAYERS {
  { *NAME "Cuerpo"
    *NODES {
      { *NAME "Parado" *ANIM "Anims/Loop.anm" }
      { *NAME "Andar" *ANIM "Anims/Stride.anm"
        *OUT_TRANSITIONS { { *NAME "Correr" *TRANSITION_MODE "FADE_SYNC" *TRANSITION_TIME 0.2 } }
        *EVENTS { { *GROUP "AUDIO" *TYPE "STEP_LEFT" *FRAME 10 } { *GROUP "AUDIO" *TYPE "STEP_RIGHT" *FRAME 30 } } }
      { *NAME "Correr" *ANIM "Anims/Run.anm" *SPEED 1.5
        *OUT_TRANSITIONS { { *NAME "Andar" *TRANSITION_MODE "FADE_SYNC" *TRANSITION_TIME 0.25 } }
        *EVENTS { { *GROUP "AUDIO" *TYPE "STEP_LEFT" *FRAME 5 } { *GROUP "AUDIO" *TYPE "STEP_RIGHT" *FRAME 15 } } }
      { *NAME "Volver" *ANIM "Anims/Once.anm" *PLAY_MODE "ONE_TIME_REVERSE" *IN_TRANSITION_MODE "REPLACE"
        *EVENTS { { *GROUP "AUDIO" *TYPE "METAL1" *FRAME 7 } { *GROUP "AUDIO" *TYPE "METAL2" *FRAME 3 } } } } } }
)";

class AnimGraph : public CAnimFixture
{
  protected:
    void SetUp() override
    {
        CAnimFixture::SetUp();
        WriteData("Anims/Loop.anm", BuildAnim(RampClip(11, 10.0f, 4, kLink)));
        WriteData("Anims/Walk.anm", BuildAnim(RampClip(11, 8.0f, 4, kLink))); // 8 fps: exact steps
        WriteData("Anims/Once.anm", BuildAnim(RampClip(11, 10.0f, 4, kLink)));
        WriteData("Anims/Thirty.anm", BuildAnim(RampClip(30, 30.0f, 4, kLink)));
        WriteData("Anims/Stride.anm", BuildAnim(RampClip(41, 30.0f, 4, kLink)));
        WriteData("Anims/Run.anm", BuildAnim(RampClip(21, 30.0f, 4, kLink)));
        WriteData("AnimGraphs/Test.ang", std::string(kGraph));
        WriteData("AnimGraphs/Steps.ang", std::string(kStepsGraph));
    }
    void TearDown() override
    {
        m_instance.Reset();
        m_target.GetAnimLayers().ClearLayers();
        EXPECT_EQ(m_target.m_refs, 1);
        EXPECT_EQ(m_graphs.GetLoadedCount(), 0u);
        EXPECT_EQ(m_clips.GetLoadedCount(), 0u);
        CAnimFixture::TearDown();
    }
    CAnimGraphInstance* Attach(const char* path = "AnimGraphs/Test.ang")
    {
        m_instance = TRefPtr<CAnimGraphInstance>::Adopt(m_graphs.CreateInstance(path));
        EXPECT_TRUE(m_instance);
        if (!m_instance) return nullptr;
        m_instance->Attach(&m_target);
        m_instance->AddListener(&m_logic, ANIM_GROUP_LOGIC);
        m_instance->AddListener(&m_audio, ANIM_GROUP_AUDIO);
        return m_instance.Get();
    }
    // One frame of an animated entity: the graph, then the model's update.
    void Frame(float dt)
    {
        m_instance->Update(dt);
        m_target.Update(dt);
    }
    bool LoadsFrom(const std::string& text)
    {
        WriteData("AnimGraphs/Case.ang", text);
        int32_t handle = m_graphs.Acquire("AnimGraphs/Case.ang");
        if (handle != -1) m_graphs.Release(handle);
        return handle != -1;
    }
    CAnimInstance* Clip(int32_t layer) { return m_target.GetAnimLayers().GetLayerAnim(layer); }

    CTestTarget m_target{{-1, 0, 0, 1}, kLink};
    TRefPtr<CAnimGraphInstance> m_instance;
    CRecorder m_logic, m_audio;
};

std::string Layer(const std::string& name, const std::string& nodes)
{
    return "{ *NAME \"" + name + "\" *NODES { " + nodes + " } }";
}
std::string Node(const std::string& name, const std::string& clip = "")
{
    return "{ *NAME \"" + name + "\" *ANIM \"" + clip + "\" }";
}
std::string Graph(const std::string& layers)
{
    return "*ANIM_LAYERS { " + layers + " }";
}
} // namespace

TEST_F(AnimGraph, ReadsLayersNodesTransitionsAndEvents)
{
    int32_t handle = m_graphs.Acquire("AnimGraphs/Test.ang");
    ASSERT_NE(handle, -1);
    const Engine::CAnimGraph* graph = m_graphs.Get(handle);
    EXPECT_EQ(graph->GetName(), "AnimGraphs/Test.ang");
    ASSERT_EQ(graph->GetLayerCount(), 2u);
    EXPECT_EQ(graph->FindLayer("Brazo"), 1);
    const AnimGraphLayer& body = graph->GetLayer(0);
    EXPECT_EQ(body.nodes.size(), 6u);
    const AnimGraphNode& walk = body.nodes[body.FindNode("Andar")];
    EXPECT_EQ(walk.inTransitionMode, TRANSITION_MODE_FADE);
    EXPECT_EQ(walk.inTransitionTime, 0.25f);
    ASSERT_EQ(walk.transitions.size(), 1u);
    EXPECT_EQ(walk.transitions[0].mode, TRANSITION_MODE_REPLACE);
    ASSERT_EQ(walk.events.size(), 4u);
    EXPECT_EQ(walk.events[0].group, uint32_t(ANIM_GROUP_AUDIO));
    EXPECT_EQ(walk.events[0].type, STEP_LEFT);
    EXPECT_EQ(walk.events[0].frame, 5u);
    EXPECT_EQ(walk.events[2].group, 0u);  // no GROUP: reaches nobody
    EXPECT_EQ(body.nodes[4].speed, 3.0f); // negative speeds count forwards
    const AnimGraphNode& still = body.nodes[5];
    EXPECT_EQ(still.clipIndex, -1);
    EXPECT_EQ(still.playMode, ANIM_LOOP);
    const AnimGraphNode& arm = graph->GetLayer(1).nodes[1];
    EXPECT_EQ(arm.playMode, ANIM_LOOP_REVERSE);
    EXPECT_EQ(arm.advanceMode, ANIM_ADVANCE_SPACE);
    EXPECT_EQ(arm.inTransitionMode, TRANSITION_MODE_FADE_SYNC);
    EXPECT_EQ(graph->GetLayer(1).firstBone, "Bone1");
    EXPECT_EQ(graph->GetLayer(1).weight, 0.5f);
    // Nodes naming one clip share its handle, one reference each.
    EXPECT_EQ(arm.clipIndex, body.nodes[0].clipIndex);
    EXPECT_EQ(m_clips.Get(arm.clipIndex)->GetRefCount(), 2);
    m_graphs.Release(handle);
    EXPECT_EQ(m_clips.GetLoadedCount(), 0u);
}

TEST_F(AnimGraph, KeywordsAreExactAndUnknownWordsTakeDefaults)
{
    EXPECT_EQ(ParseAnimPlayMode("ONE_TIME_REVERSE"), 3);
    EXPECT_EQ(ParseAnimPlayMode("one_time"), 0);
    EXPECT_EQ(ParseAnimAdvanceMode("SPACE"), 1);
    EXPECT_EQ(ParseAnimAdvanceMode("SPACES"), 0);
    EXPECT_EQ(ParseAnimTransitionMode("CUT"), TRANSITION_MODE_FADE);
    EXPECT_EQ(ParseAnimEventGroup("DEFAULT"), 1u);
    EXPECT_EQ(ParseAnimEventGroup("ALL"), 3u);
    EXPECT_EQ(ParseAnimEventGroup("AUDIO "), 0u);
    EXPECT_EQ(ParseAnimEventType("METAL2"), METAL2);
    EXPECT_EQ(ParseAnimEventType("STEP"), EVENT_NONE);
}

TEST_F(AnimGraph, LoadFailures)
{
    WriteData("Anims/A.anm", BuildAnim(RampClip(11, 10.0f, 1, kLink)));
    const struct
    {
        std::string text;
        bool loads;
    } cases[] = {
        {Graph(Layer("L", Node("A", "Anims/A.anm") + Node("B"))), true},
        {Graph(Layer("L", Node("A")) + Layer("M", Node("A"))), true}, // one name in two layers
        {"", false},
        {"*ANIM_LAYERS { }", false},
        {"*LAYERS { " + Layer("L", Node("A")) + " }", false},
        {Graph("{ *NAME \"L\" }"), false},
        {Graph(Layer("L", Node("A")) + "{ *NAME \"M\" *NODES { } }"), false},
        {Graph(Layer("L", Node("A", "Anims/A.anm") + Node("B", "Anims/Missing.anm"))), false},
        {Graph(Layer("L", Node("A", "Anims/A.anm") + Node("A"))), false}, // duplicate node
        {Graph(Layer("L", "{ } { }")), false},                            // two nodes named ""
        {Graph(Layer("L", Node("A")) + Layer("L", Node("B"))), false},    // duplicate layer
        {Graph(Layer(std::string(70, 'x'), Node("A")) + Layer(std::string(63, 'x') + "y", Node("A"))),
         false}, // equal once cut to 63 characters
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(LoadsFrom(c.text), c.loads) << c.text;
        // A failed load keeps no clip reference behind.
        EXPECT_EQ(m_clips.GetLoadedCount(), 0u) << c.text;
        EXPECT_EQ(m_graphs.GetLoadedCount(), 0u);
    }
    EXPECT_EQ(m_graphs.CreateInstance("AnimGraphs/Missing.ang"), nullptr);
    WriteData("AnimGraphs/Bad.ang", Graph(Layer("L", Node("A") + Node("A"))));
    EXPECT_EQ(m_graphs.CreateInstance("AnimGraphs/Bad.ang"), nullptr);
    EXPECT_TRUE(m_graphs.Validate());
}

TEST_F(AnimGraph, NamesAreCutTo63Characters)
{
    std::string longName(80, 'n');
    WriteData("AnimGraphs/Long.ang", Graph(Layer("L", Node("A") + Node(longName))));
    CAnimGraphInstance* instance = m_graphs.CreateInstance("AnimGraphs/Long.ang");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetGraph()->GetLayer(0).nodes[1].name, std::string(63, 'n'));
    instance->Attach(&m_target);
    EXPECT_TRUE(instance->RequestNode(longName.c_str())); // looked up by its first 63 characters
    instance->Attach(nullptr);
    instance->Release();
}

TEST_F(AnimGraph, AttachBuildsTheModelsLayersAndHoldsIt)
{
    m_target.GetAnimLayers().AddLayer(m_target, -1, 1.0f);
    m_target.GetAnimLayers().AddLayer(m_target, -1, 1.0f);
    m_target.GetAnimLayers().AddLayer(m_target, -1, 1.0f);
    ASSERT_NE(Attach(), nullptr);
    EXPECT_EQ(m_target.m_refs, 2);
    const CAnimLayers& layers = m_target.GetAnimLayers();
    ASSERT_EQ(layers.GetLayerCount(), 2u);
    EXPECT_EQ(layers.GetLayer(0)->mask.size(), 4u);
    EXPECT_EQ(layers.GetLayer(1)->mask.size(), 2u); // Bone1 and its child
    EXPECT_EQ(layers.GetLayer(1)->weight, 0.5f);
    // Right after attaching nothing plays and the first nodes are current.
    EXPECT_EQ(m_instance->GetCurrentNode(0)->name, "Parado");
    EXPECT_FALSE(layers.HasEntries());
    // Attaching the same target again keeps it alive and holds it once.
    m_instance->Attach(&m_target);
    EXPECT_EQ(m_target.m_refs, 2);
    CTestTarget other({-1}, kLink);
    m_instance->Attach(&other);
    EXPECT_EQ(m_target.m_refs, 1);
    EXPECT_EQ(other.m_refs, 2);
    m_instance->Unbind();
    EXPECT_EQ(other.m_refs, 1);
    other.GetAnimLayers().ClearLayers();
}

TEST_F(AnimGraph, RequestsApplyAtTheNextUpdate)
{
    ASSERT_NE(Attach(), nullptr);
    EXPECT_FALSE(m_instance->RequestNode("Volar"));  // no layer knows it
    EXPECT_FALSE(m_instance->RequestNode("Parado")); // current, no ALLOW_LOOP
    EXPECT_TRUE(m_instance->RequestNode("Muerte"));
    EXPECT_TRUE(m_instance->RequestNode("Andar")); // the last request wins
    EXPECT_EQ(m_target.GetAnimLayers().GetLayerAnim(0), nullptr);
    const AnimGraphLayerState* state = m_instance->GetLayerState(0);
    EXPECT_TRUE(state->pending);
    EXPECT_EQ(state->previous, 2); // current at the last request: Muerte
    Frame(0.0f);
    EXPECT_EQ(m_logic.Describe(), (Strings{"2:Cuerpo:Andar:Muerte", "2:Brazo:Andar:Nada"}));
    EXPECT_TRUE(m_audio.events.empty());
    ASSERT_NE(Clip(0), nullptr);
    EXPECT_EQ(Clip(0)->GetClip(), m_clips.Get(m_clips.Find("Anims/Walk.anm")));
    EXPECT_EQ(m_target.GetAnimLayers().GetLayer(0)->entries.back().state, ENTRY_FADE_IN);
    EXPECT_EQ(m_target.GetAnimLayers().GetLayer(0)->entries.back().fadeRate, 4.0f);
    EXPECT_EQ(Clip(1)->GetPlayMode(), ANIM_LOOP_REVERSE);
    EXPECT_TRUE(m_instance->IsPlaying("Andar"));
    EXPECT_FALSE(m_instance->IsPlaying("Parado"));

    // Andar lists a REPLACE transition to Parado: it cuts although Parado's
    // own way in is a fade.
    EXPECT_TRUE(m_instance->RequestNode("Parado"));
    Frame(0.0f);
    ASSERT_EQ(m_target.GetAnimLayers().GetLayer(0)->entries.size(), 1u);
    EXPECT_EQ(m_target.GetAnimLayers().GetLayer(0)->entries[0].state, ENTRY_ACTIVE);
}

TEST_F(AnimGraph, NodeWithoutClipFadesToTheRestPose)
{
    ASSERT_NE(Attach(), nullptr);
    m_instance->RequestNode("Lento");
    Frame(0.125f); // 30 fps at speed 3: x = 11.25
    m_instance->RequestNode("Quieto");
    Frame(0.25f); // the clip goes on to 33.75, wrapping to 4.75; the rest pose fades in half way
    std::vector<STransform> pose = m_target.Pose();
    EXPECT_NEAR(pose[0].position.x, 0.5f * 4.75f, 1e-4f);
    EXPECT_FALSE(m_instance->IsPlaying("Quieto")); // a node without clip never plays
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(m_target.GetAnimLayers().GetLayer(0)->entries.size(), 1u);
    EXPECT_EQ(m_target.Pose()[0].position.x, 0.0f);
}

TEST_F(AnimGraph, FrameEventWindows)
{
    ASSERT_NE(Attach(), nullptr);
    m_instance->RequestNode("Andar");
    Frame(4.625f / 8); // the clip starts and advances to 4.625
    m_logic.Describe();
    EXPECT_EQ(m_audio.Describe(), Strings{}); // window 0 -> 0: nothing; frame 0 not on the first pass
    Frame(0.375f / 8);                        // sees 0 -> 4.625: frame 0 excluded (p < h strict)
    EXPECT_EQ(m_logic.Describe(), Strings{});
    Frame(0.25f / 8); // sees 4.625 -> 5.0: ends exactly on 5: nothing
    EXPECT_EQ(m_audio.Describe(), Strings{});
    Frame(0.0f); // sees 5.0 -> 5.25: starts on 5: nothing
    EXPECT_EQ(m_audio.Describe(), Strings{});

    // A fresh pass: 4.625 -> 5.25 fires once.
    m_instance->RequestNode("Parado");
    Frame(0.0f);
    m_instance->RequestNode("Andar");
    Frame(4.625f / 8);
    Frame(0.625f / 8);
    m_audio.Describe();
    m_logic.Describe(); // the two transitions
    Frame(1.0f / 8);
    EXPECT_EQ(m_audio.Describe(), Strings{"4:Cuerpo:Andar:izq"});
    // Wrapping forward: 6.25 -> 2.25 fires frame 7 (ALL) and frame 0, not 5.
    Frame(6.0f / 8);
    Frame(0.0f);
    EXPECT_EQ(m_audio.Describe(), Strings{"6:Cuerpo:Andar:"});
    EXPECT_EQ(m_logic.Describe(), (Strings{"3:Cuerpo:Andar:zero", "6:Cuerpo:Andar:"}));
    // Standing still fires nothing.
    Frame(0.0f);
    EXPECT_TRUE(m_audio.events.empty() && m_logic.events.empty());
}

TEST_F(AnimGraph, FootstepsFireOnceAcrossAnInPhaseSwitch)
{
    // 0.51 walk frames or 0.765 run frames per update: no update ends on a
    // footstep's frame.
    constexpr float kStep = 0.017f;
    const struct
    {
        const char* from;
        const char* to;
        int framesBefore;
    } switches[] = {
        {"Andar", "Correr", 20}, // the walk's last, unseen step holds its left footstep
        {"Andar", "Correr", 23}, // the walk's left footstep is behind, and the run's
        {"Andar", "Correr", 79}, // the walk wrapped in its last step
        {"Correr", "Andar", 7}, // the run's last, unseen step holds its left footstep
        {"Correr", "Andar", 9}, // the run's left footstep is behind, and the walk's
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(std::string(s.from) + " -> " + s.to + " after " + std::to_string(s.framesBefore));
        ASSERT_NE(Attach("AnimGraphs/Steps.ang"), nullptr);
        m_instance->RequestNode(s.from);
        Strings steps; // type:node of every footstep, in order
        for (int frame = 0; frame < s.framesBefore + 160; ++frame)
        {
            if (frame == s.framesBefore)
            {
                ASSERT_TRUE(m_instance->RequestNode(s.to));
            }
            Frame(kStep);
            EXPECT_LE(m_audio.events.size(), 1u) << "frame " << frame;
            for (const AnimEvent& e : m_audio.events)
                steps.push_back(std::to_string(e.type) + ":" + e.node);
            m_audio.events.clear();
        }
        m_logic.events.clear();
        ASSERT_GE(steps.size(), 4u);
        // Left and right take turns, whichever clip plays them.
        for (size_t i = 1; i < steps.size(); ++i)
            EXPECT_NE(steps[i].substr(0, 2), steps[i - 1].substr(0, 2)) << "step " << i;
        EXPECT_EQ(steps.back().substr(2), s.to);
    }
}

TEST_F(AnimGraph, OneTimeReverseFromItsEndFiresEachEventOnItsWay)
{
    ASSERT_NE(Attach("AnimGraphs/Steps.ang"), nullptr);
    m_instance->RequestNode("Volver");
    Frame(0.125f); // starts at frame 10 and moves to 8.75
    EXPECT_EQ(m_audio.Describe(), Strings{});
    std::vector<Strings> updates;
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(0.125f);
        updates.push_back(m_audio.Describe());
    }
    // 8.75 -> 7.5 -> 6.25 passes frame 7 in the third update; 3.75 -> 2.5
    // passes frame 3 in the sixth; then the clip rests at 0.
    for (size_t i = 0; i < updates.size(); ++i)
    {
        SCOPED_TRACE(i);
        Strings expected;
        if (i == 2) expected = {"6:Cuerpo:Volver:"};
        if (i == 5) expected = {"7:Cuerpo:Volver:"};
        EXPECT_EQ(updates[i], expected);
    }
}

TEST_F(AnimGraph, EndAnimOnceForOneTimeClipsOnly)
{
    ASSERT_NE(Attach(), nullptr);
    m_instance->RequestNode("Muerte");
    Frame(0.5f);
    EXPECT_EQ(m_logic.Describe(), (Strings{"2:Cuerpo:Muerte:Parado"}));
    EXPECT_TRUE(m_instance->IsPlaying("Muerte"));
    Frame(0.75f); // reaches its last frame in the model's update
    EXPECT_EQ(m_logic.Describe(), Strings{});
    EXPECT_FALSE(m_instance->IsPlaying("Muerte"));
    Frame(0.1f);
    EXPECT_EQ(m_logic.Describe(), (Strings{"1:Cuerpo:Muerte:"}));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(m_logic.Describe(), Strings{});
    // Requesting it again without ALLOW_LOOP changes nothing.
    EXPECT_FALSE(m_instance->RequestNode("Muerte"));

    m_instance->RequestNode("Parado");
    for (int i = 0; i < 40; ++i)
        Frame(0.1f);
    for (const AnimEvent& e : m_logic.events)
        EXPECT_NE(e.type, END_ANIM);
}

TEST_F(AnimGraph, AllowLoopRestartsTheCurrentNode)
{
    ASSERT_NE(Attach(), nullptr);
    m_instance->RequestNode("Saltar");
    Frame(0.0f);
    Frame(2.0f);
    Frame(0.0f);
    EXPECT_EQ(m_logic.Describe().back(), "1:Cuerpo:Saltar:");
    EXPECT_TRUE(m_instance->RequestNode("Saltar"));
    Frame(0.0f);
    EXPECT_EQ(m_logic.Describe(), Strings{"2:Cuerpo:Saltar:Saltar"});
    EXPECT_EQ(Clip(0)->GetTime(), 0.0f);
    EXPECT_FALSE(Clip(0)->IsFinished());
    Frame(2.0f);
    Frame(0.0f);
    EXPECT_EQ(m_logic.Describe(), Strings{"1:Cuerpo:Saltar:"}); // armed again by the request
}

TEST_F(AnimGraph, DurationOverrideSetsTheSpeed)
{
    ASSERT_NE(Attach(), nullptr);
    m_instance->RequestNode("Lento", 2.0f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(Clip(0)->GetSpeed(), 0.5f); // 30 frames at 30 fps over 2 s
    m_instance->RequestNode("Andar");
    m_instance->RequestNode("Lento");
    Frame(0.0f);
    EXPECT_FLOAT_EQ(Clip(0)->GetSpeed(), 3.0f); // the node's own speed again
    m_instance->RequestNode("Andar", 0.0f);     // no sensible speed: ignored
    Frame(0.0f);
    EXPECT_FLOAT_EQ(Clip(0)->GetSpeed(), 1.0f);
}

TEST_F(AnimGraph, ListenersAndGroups)
{
    ASSERT_NE(Attach(), nullptr);
    CRecorder both, none;
    m_instance->AddListener(&both, ANIM_GROUP_ALL);
    m_instance->AddListener(&none, ANIM_GROUP_NONE);
    m_instance->AddListener(nullptr, ANIM_GROUP_ALL);
    m_instance->FireEvent(ANIM_GROUP_AUDIO, STEP_LEFT, "L", "N", std::string(100, 'p').c_str());
    m_instance->FireEvent(ANIM_GROUP_NONE, USER_DEF, "L", "N", "");
    m_instance->FireEvent(ANIM_GROUP_ALL, METAL2, "L", "N", "");
    EXPECT_EQ(m_audio.events.size(), 2u);
    EXPECT_EQ(m_logic.events.size(), 1u);
    EXPECT_EQ(both.events.size(), 2u);
    EXPECT_TRUE(none.events.empty());
    EXPECT_EQ(std::string(both.events[0].params), std::string(63, 'p'));
    EXPECT_EQ(both.events[0].group, uint32_t(ANIM_GROUP_AUDIO));
    m_instance->RemoveListener(&both);
    m_instance->RemoveListener(&both); // not there any more: nothing
    m_instance->FireEvent(ANIM_GROUP_ALL, METAL1, "L", "N", "");
    EXPECT_EQ(both.events.size(), 2u);
    EXPECT_EQ(m_audio.events.size(), 3u);
}

TEST_F(AnimGraph, WithoutATargetNothingRuns)
{
    CAnimGraphInstance* instance = m_graphs.CreateInstance("AnimGraphs/Test.ang");
    ASSERT_NE(instance, nullptr);
    CRecorder all;
    instance->AddListener(&all, ANIM_GROUP_ALL);
    EXPECT_TRUE(instance->RequestNode("Andar"));
    instance->Update(0.1f);
    EXPECT_TRUE(all.events.empty());
    EXPECT_FALSE(instance->IsPlaying("Parado"));
    instance->Release();
}
