// The `.ang` graph loader over arbitrary text, and a graph instance driving a
// small skeleton with whatever loaded: every node requested in turn, a few
// frames each, the pose evaluated. Clip paths resolve against a data folder
// holding "Anims/a.anm" (LOOP-friendly, 4 bones) and "Anims/b.anm" (one
// frame: refused by Play) and "Anims/c.anm" (another skeleton); anything else
// fails the load.

#include "core/filesystem/FileSystem.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/anim/AnimLayer.h"
#include "tests/support/AnimChain.h"
#include "tools/assetlib/AnimWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The skeleton link id. a.anm and b.anm carry it, while c.anm is written with kLink + 1.
constexpr uint32_t kLink = 5;

// Counts every event the graph sends and aborts if an event's node, layer or params string is
// longer than 63 characters.
struct CCounter : Engine::IAnimEventListener
{
    void OnAnimEvent(const Engine::AnimEvent& event) override
    {
        if (std::strlen(event.node) > 63 || std::strlen(event.layer) > 63 || std::strlen(event.params) > 63)
            std::abort();
        ++count;
    }
    size_t count = 0;
};

// Truncates on open, so each input fully replaces the previous g.ang.
void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

SAnimDesc Clip(uint32_t frames, uint32_t link)
{
    SAnimDesc clip;
    clip.linkId = link;
    clip.frameCount = frames;
    clip.frameRate = 24.0f;
    clip.bones.resize(3); // one bone short of the skeleton
    for (SAnimBoneDesc& bone : clip.bones)
    {
        // For a.anm (12 frames), the position keys fall on frames 0, 3 and 11. For b.anm (1
        // frame), the last key also falls on frame 0.
        bone.keys[ANIM_KEYS_POSITION] = {{0, {0, 0, 0}}, {3, {1, 2, 3}}, {uint16_t(frames - 1), {0, 1, 0}}};
        bone.keys[ANIM_KEYS_ROTATION] = {MakeRotationKey(0, 0, 0, 0.7071f, 0.7071f)};
    }
    return clip;
}

struct SWorld
{
    // Runs once per process through the static in the fuzz entry. The clip files are written
    // before the file system is created over root, so they are in place when it starts.
    SWorld()
    {
        char pattern[] = "/tmp/animgraph_fuzz.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/DataPC/Anims");
        Write(root + "/DataPC/Anims/a.anm", BuildAnim(Clip(12, kLink)));
        Write(root + "/DataPC/Anims/b.anm", BuildAnim(Clip(1, kLink)));
        Write(root + "/DataPC/Anims/c.anm", BuildAnim(Clip(12, kLink + 1)));
        CFileSystem::SConfig config;
        config.dataRoot = root;
        if (!CFileSystem::Create(config)) std::abort();
        clips.Init();
        graphs.Init();
    }
    ~SWorld()
    {
        CFileSystem::Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    Engine::CAnimManager clips{nullptr};
    // Declared after clips because it holds a pointer to it, so clips is constructed first and
    // destroyed last.
    Engine::CAnimGraphManager graphs{nullptr, &clips};
};

void Drive(Engine::CAnimGraphInstance& instance)
{
    // A fresh four-bone chain for each input, so layer state from earlier inputs cannot reach this
    // graph.
    CAnimChain target{4, kLink, {"Root", "Spine", "Arm", "Hand"}};
    CCounter counter;
    instance.AddListener(&counter, Engine::ANIM_GROUP_ALL);
    instance.Attach(&target);
    std::vector<Engine::STransform> poses(4);
    const Engine::CAnimGraph* graph = instance.GetGraph();
    const float steps[] = {0.0f, 0.05f, 0.3f, 1.0f / 60};
    size_t requests = 0;
    // Caps node requests at 64 across all layers. The outer check stops moving on to further
    // layers once the cap is reached, and the inner break ends the current layer.
    for (size_t l = 0; l < graph->GetLayerCount() && requests < 64; ++l)
        for (const Engine::AnimGraphNode& node : graph->GetLayer(l).nodes)
        {
            if (++requests > 64) break;
            // Every third request passes 0.5f and the others pass -1.0f.
            instance.RequestNode(node.name.c_str(), requests % 3 == 0 ? 0.5f : -1.0f);
            for (float dt : steps)
            {
                instance.Update(dt);
                target.layers.UpdateLayers(dt, Engine::V3(0.1f, 0, 0));
                target.layers.EvaluatePose(Engine::SAnimPoseSpan(poses.data(), 4));
            }
            // The result is ignored; the call is made only to run it against each node.
            instance.IsPlaying(node.name.c_str());
        }
    // Detaching and clearing the layers must bring the chain's reference count back to 1, or the
    // run aborts.
    instance.Attach(nullptr);
    target.layers.ClearLayers();
    if (target.refs != 1) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld world;
    // Each input overwrites the same g.ang before the graph manager loads it.
    Write(world.root + "/DataPC/g.ang", std::vector<uint8_t>(data, data + size));
    // Null when the text, or any clip it names, fails to load. The loaded-count check below still
    // runs in that case.
    Engine::CAnimGraphInstance* instance = world.graphs.CreateInstance("g.ang");
    if (instance)
    {
        Drive(*instance);
        // Releasing the only instance must free the graph and every clip it loaded, which the
        // counts below verify.
        instance->Release();
    }
    // Nothing outlives its users: every graph and clip went with them.
    if (world.graphs.GetLoadedCount() != 0 || world.clips.GetLoadedCount() != 0) std::abort();
    return 0;
}
