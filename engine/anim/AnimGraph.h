#pragma once
// Engine::CAnimGraph: an animation graph, resource type 11, read from a
// definition-block text file (".ang"): layers of named nodes, each naming a
// clip with its play mode, how other nodes hand over to it, and the frame
// events of its clip. Immutable once loaded.
//
//   *ANIM_LAYERS {
//     { *NAME "Cuerpo" *FIRST_BONE "" *WEIGHT 1.0
//       *NODES {
//         { *NAME "Parado" *ANIM "Anims/Parado.anm" *PLAY_MODE "LOOP" *ADV_MODE "TIME"
//           *IN_TRANSITION_MODE "FADE" *IN_TRANSITION_TIME 0.2 *SPEED 1.0 *ALLOW_LOOP 0
//           *OUT_TRANSITIONS { { *NAME "Andar" *TRANSITION_MODE "REPLACE" *TRANSITION_TIME 0 } }
//           *EVENTS { { *GROUP "AUDIO" *TYPE "STEP_LEFT" *PARAMS "" *FRAME 5 } } } } } }
//
// Strings are kept in 64-character fields (at most 63 characters). Each node
// with a clip holds one reference to the clip's handle in the clip manager.
// The load fails (and keeps nothing) on: an unreadable file, no layers, a
// layer without nodes, a clip that cannot be loaded, two layers of one name,
// two nodes of one name in a layer.
//
// Engine::CAnimGraphManager: the graph manager; it needs the clip manager
// (SetAnimManager) before graphs can resolve clips. CreateInstance gives a
// graph instance bound to a graph.

#include "engine/device/EngineResourceManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CDefBlock;

namespace Engine
{
class CAnimManager;
class CAnimGraphInstance;

constexpr size_t kAnimNameLength = 64; // field size; 63 characters are kept

enum EAnimTransitionMode : int32_t
{
    TRANSITION_MODE_REPLACE = 0,
    TRANSITION_MODE_FADE = 1,
    TRANSITION_MODE_FADE_SYNC = 2
};

struct AnimGraphTransition
{
    std::string target;
    int32_t mode = TRANSITION_MODE_FADE;
    float time = 0.2f;
};

struct AnimGraphEventDef
{
    uint32_t group = 0;
    int32_t type = 0;
    std::string params;
    uint32_t frame = 0;
};

struct AnimGraphNode
{
    CAnimManager* clips = nullptr;
    std::string name;
    std::string clipPath;
    int32_t clipIndex = -1; // one reference while not -1
    int32_t playMode = 0;
    int32_t advanceMode = 0;
    int32_t inTransitionMode = TRANSITION_MODE_FADE;
    float inTransitionTime = 0.2f;
    std::vector<AnimGraphTransition> transitions;
    std::vector<AnimGraphEventDef> events;
    float speed = 1.0f;
    float weight = 1.0f;
    bool allowLoop = false;

    // The first out transition whose target equals name on 64 characters.
    const AnimGraphTransition* FindTransition(const char* name) const;
};

struct AnimGraphLayer
{
    std::string name;
    std::string firstBone;
    float weight = 1.0f;
    std::vector<AnimGraphNode> nodes;
    std::map<std::string, int32_t, std::less<>> nodeIndex;

    // Node index by name (cut to 63 characters like the stored names); -1.
    int32_t FindNode(const char* name) const;
};

// Keyword tables of the graph format; unknown words give the stated default.
int32_t ParseAnimPlayMode(const char* word);       // LOOP (0) by default
int32_t ParseAnimAdvanceMode(const char* word);    // TIME (0) by default
int32_t ParseAnimTransitionMode(const char* word); // FADE (1) by default
uint32_t ParseAnimEventGroup(const char* word);    // 0 by default
int32_t ParseAnimEventType(const char* word);      // 0 by default

class CAnimGraph : public IManagedEngineResource
{
  public:
    static constexpr int kType = 11;

    CAnimGraph(CEngine* engine, IResourceManager* manager, int32_t handle, CAnimManager* clips = nullptr);
    ~CAnimGraph() override;

    int GetType() const override { return kType; }
    // Reads the text file; the resource name becomes name.
    bool Load(std::string_view name) override;
    // The same from text in memory (name: for messages and the resource name).
    bool LoadFromText(std::string_view name, const void* text, size_t size);
    void Unload() override;
    // Graphs are text: there is no binary body to parse.
    bool ParseBody() override { return true; }

    size_t GetLayerCount() const { return m_layers.size(); }
    const AnimGraphLayer& GetLayer(size_t i) const { return m_layers[i]; }
    int32_t FindLayer(const char* name) const;
    CAnimManager* GetAnimManager() const { return m_clips; }

  private:
    bool Build(const CDefBlock& root);
    bool Finish(std::string_view name, bool built);

    CAnimManager* m_clips;
    std::vector<AnimGraphLayer> m_layers;
    std::map<std::string, int32_t, std::less<>> m_layerIndex;
};

class CAnimGraphManager : public CEngineResourceManager<CAnimGraph, CAnimGraph::kType>
{
  public:
    explicit CAnimGraphManager(CEngine* engine, CAnimManager* clips = nullptr)
        : CEngineResourceManager(engine), m_clips(clips)
    {
    }

    void SetAnimManager(CAnimManager* clips) { m_clips = clips; }
    CAnimManager* GetAnimManager() const { return m_clips; }

    CAnimGraph* CreateResource(int32_t handle) override;
    // Loads (or finds) the graph and binds a new instance to it; the caller
    // gets the instance's one reference. Null when the graph cannot be loaded.
    CAnimGraphInstance* CreateInstance(std::string_view path);

  private:
    CAnimManager* m_clips;
};
} // namespace Engine
