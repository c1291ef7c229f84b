/*
 * Reads an animation graph from a definition-block tree into layers of nodes and resolves each
 * node's clip through the clip manager. Load and LoadFromText both clear the graph, parse the
 * text, run Build and pass the outcome to Finish, which clears again on failure, so a failed load
 * keeps neither layers nor clip references. Build fills layers and nodes in file order, taking one
 * clip reference per node that has a clip path, and only then builds the name-to-index maps.
 * ReleaseClips returns those references on unload or destruction. Keywords become integers through
 * small tables that fall back to a default for unknown or null words.
 */
#include "engine/anim/AnimGraph.h"

#include "core/defblock/DefBlock.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimEventListener.h"
#include "engine/anim/AnimGraphInstance.h"

#include <cstring>
#include <new>

namespace Engine
{
namespace
{
struct SKeyword
{
    const char* word;
    int32_t value;
};

// Linear scan with exact, case-sensitive strcmp; the first matching entry wins, and a null word
// gives the fallback.
int32_t Lookup(const SKeyword* table, size_t count, const char* word, int32_t fallback)
{
    if (!word) return fallback;
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].word, word) == 0) return table[i].value;
    return fallback;
}

// The values mirror the enums of the format; in kGroups both "DEFAULT" and "LOGIC" give 1.
constexpr SKeyword kPlayModes[] = {
    {"LOOP", 0}, {"ONE_TIME", 1}, {"LOOP_REVERSE", 2}, {"ONE_TIME_REVERSE", 3}};
constexpr SKeyword kAdvanceModes[] = {{"TIME", 0}, {"SPACE", 1}};
constexpr SKeyword kTransitionModes[] = {{"REPLACE", 0}, {"FADE", 1}, {"FADE_SYNC", 2}};
constexpr SKeyword kGroups[] = {{"NONE", 0}, {"DEFAULT", 1}, {"LOGIC", 1}, {"AUDIO", 2}, {"ALL", 3}};
constexpr SKeyword kEventTypes[] = {{"EVENT_NONE", 0}, {"END_ANIM", 1},   {"TRANSITION", 2}, {"USER_DEF", 3},
                                    {"STEP_LEFT", 4},  {"STEP_RIGHT", 5}, {"METAL1", 6},     {"METAL2", 7}};

// The count is deduced from the array, so callers cannot pass a wrong table length.
template <size_t N> int32_t Lookup(const SKeyword (&table)[N], const char* word, int32_t fallback)
{
    return Lookup(table, N, word, fallback);
}

// A 64-character field: at most 63 characters are kept.
std::string Field(const char* text)
{
    // A null text gives an empty field; strnlen stops at 63, so a 100-character name keeps its
    // first 63 characters.
    if (!text) return std::string();
    return std::string(text, strnlen(text, kAnimNameLength - 1));
}

std::string Field(const CDefBlock& block, const char* key)
{
    return Field(block.GetString(key, ""));
}

// One transition per child block, in file order; duplicates are kept, and FindTransition returns
// the first one that matches.
void ReadTransitions(const CDefBlock& list, std::vector<AnimGraphTransition>& out)
{
    for (uint32_t i = 0, n = list.GetChildCount(); i < n; ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        AnimGraphTransition transition;
        transition.target = Field(block, "NAME");
        transition.mode = ParseAnimTransitionMode(block.GetString("TRANSITION_MODE", "FADE"));
        transition.time = block.GetFloat("TRANSITION_TIME", 0.2f);
        out.push_back(std::move(transition));
    }
}

void ReadEvents(const CDefBlock& list, std::vector<AnimGraphEventDef>& out)
{
    for (uint32_t i = 0, n = list.GetChildCount(); i < n; ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        AnimGraphEventDef event;
        // An unknown GROUP gives 0, and FireEvent delivers a group-0 event to no listener, because
        // the group masks share no bit with 0.
        event.group = ParseAnimEventGroup(block.GetString("GROUP", ""));
        event.type = ParseAnimEventType(block.GetString("TYPE", ""));
        event.params = Field(block, "PARAMS");
        event.frame = block.GetUInt("FRAME", 0);
        out.push_back(std::move(event));
    }
}

void ReadNode(const CDefBlock& block, AnimGraphNode& node)
{
    node.name = Field(block, "NAME");
    node.clipPath = Field(block, "ANIM");
    node.playMode = ParseAnimPlayMode(block.GetString("PLAY_MODE", "LOOP"));
    node.advanceMode = ParseAnimAdvanceMode(block.GetString("ADV_MODE", "TIME"));
    node.inTransitionMode = ParseAnimTransitionMode(block.GetString("IN_TRANSITION_MODE", "FADE"));
    node.inTransitionTime = block.GetFloat("IN_TRANSITION_TIME", 0.2f);
    node.weight = block.GetFloat("WEIGHT", 1.0f);
    float speed = block.GetFloat("SPEED", 1.0f);
    // Only the magnitude is stored, so SPEED -2 and SPEED 2 both give 2.
    node.speed = speed < 0.0f ? -speed : speed;
    node.allowLoop = block.GetBool("ALLOW_LOOP", false);
    ReadTransitions(block.GetChild("OUT_TRANSITIONS"), node.transitions);
    ReadEvents(block.GetChild("EVENTS"), node.events);
}

// Each held reference is released once and the index reset to -1, so the second pass made by
// Finish and then the destructor releases nothing twice.
void ReleaseClips(std::vector<AnimGraphLayer>& layers)
{
    for (AnimGraphLayer& layer : layers)
        for (AnimGraphNode& node : layer.nodes)
        {
            if (node.clipIndex != -1 && node.clips) node.clips->Release(node.clipIndex);
            node.clipIndex = -1;
        }
}
} // namespace

int32_t ParseAnimPlayMode(const char* word)
{
    return Lookup(kPlayModes, word, 0);
}
int32_t ParseAnimAdvanceMode(const char* word)
{
    return Lookup(kAdvanceModes, word, 0);
}
// Only the transition mode falls back to FADE (1); the other parsers fall back to 0.
int32_t ParseAnimTransitionMode(const char* word)
{
    return Lookup(kTransitionModes, word, TRANSITION_MODE_FADE);
}
uint32_t ParseAnimEventGroup(const char* word)
{
    return static_cast<uint32_t>(Lookup(kGroups, word, 0));
}
int32_t ParseAnimEventType(const char* word)
{
    return Lookup(kEventTypes, word, 0);
}

// Compares up to 64 characters against targets cut to 63, so a query longer than 63 characters
// matches no target here, whereas FindNode cuts the query first.
const AnimGraphTransition* AnimGraphNode::FindTransition(const char* target) const
{
    if (!target) return nullptr;
    for (const AnimGraphTransition& transition : transitions)
        if (std::strncmp(transition.target.c_str(), target, kAnimNameLength) == 0) return &transition;
    return nullptr;
}

int32_t AnimGraphLayer::FindNode(const char* name) const
{
    if (!name) return -1;
    // The query is cut to 63 characters like the stored keys; std::less<> lets the string_view be
    // looked up without building a std::string.
    auto it = nodeIndex.find(std::string_view(name, strnlen(name, kAnimNameLength - 1)));
    return it == nodeIndex.end() ? -1 : it->second;
}

CAnimGraph::CAnimGraph(CEngine* engine, IResourceManager* manager, int32_t handle, CAnimManager* clips)
    : IManagedEngineResource(engine, manager, handle), m_clips(clips)
{
}

CAnimGraph::~CAnimGraph()
{
    CAnimGraph::Unload();
}

// Clips are released before the layers are cleared, because the handles live only in the nodes.
void CAnimGraph::Unload()
{
    ReleaseClips(m_layers);
    m_layers.clear();
    m_layerIndex.clear();
    IManagedEngineResource::Unload();
}

int32_t CAnimGraph::FindLayer(const char* name) const
{
    if (!name) return -1;
    auto it = m_layerIndex.find(std::string_view(name, strnlen(name, kAnimNameLength - 1)));
    return it == m_layerIndex.end() ? -1 : it->second;
}

// Unload runs first, so a reload drops the old layers and clip references before reading.
bool CAnimGraph::Load(std::string_view name)
{
    Unload();
    CDefBlock root;
    bool read = root.LoadFile(name, -1);
    return Finish(name, read && Build(root));
}

bool CAnimGraph::LoadFromText(std::string_view name, const void* text, size_t size)
{
    Unload();
    CDefBlock root;
    bool read = root.LoadFromMemory(name, text, size, -1);
    return Finish(name, read && Build(root));
}

// The name is set even when the build failed; the loaded flag follows the build result.
bool CAnimGraph::Finish(std::string_view name, bool built)
{
    if (!built) Unload();
    SetLoaded(built);
    SetName(name);
    return built;
}

// Returns false at the first problem and leaves a partial graph for Finish to unload. Layers are
// sized up front, so every reference taken so far sits in m_layers, where ReleaseClips finds it.
bool CAnimGraph::Build(const CDefBlock& root)
{
    CDefBlock layers = root.GetChild("ANIM_LAYERS");
    uint32_t layerCount = layers.GetChildCount();
    if (layerCount == 0) return false;
    m_layers.resize(layerCount);
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        CDefBlock block = layers.GetChildAt(i);
        AnimGraphLayer& layer = m_layers[i];
        layer.name = Field(block, "NAME");
        layer.firstBone = Field(block, "FIRST_BONE");
        layer.weight = block.GetFloat("WEIGHT", 1.0f);
        CDefBlock nodes = block.GetChild("NODES");
        uint32_t nodeCount = nodes.GetChildCount();
        if (nodeCount == 0) return false;
        layer.nodes.resize(nodeCount);
        for (uint32_t j = 0; j < nodeCount; ++j)
        {
            AnimGraphNode& node = layer.nodes[j];
            node.clips = m_clips;
            ReadNode(nodes.GetChildAt(j), node);
            // A node without ANIM is accepted and keeps clipIndex -1; StartNode then gives its
            // layer no clip instance.
            if (node.clipPath.empty()) continue;
            // Without a clip manager, any node that names a clip fails the load.
            node.clipIndex = m_clips ? m_clips->Acquire(node.clipPath) : -1;
            if (node.clipIndex == -1) return false;
        }
        for (uint32_t j = 0; j < nodeCount; ++j)
            if (!layer.nodeIndex.emplace(layer.nodes[j].name, static_cast<int32_t>(j)).second) return false;
    }
    for (uint32_t i = 0; i < layerCount; ++i)
        if (!m_layerIndex.emplace(m_layers[i].name, static_cast<int32_t>(i)).second) return false;
    return true;
}

CAnimGraph* CAnimGraphManager::CreateResource(int32_t handle)
{
    // With nothrow, an allocation failure returns null instead of throwing.
    return new (std::nothrow) CAnimGraph(m_engine, this, handle, m_clips);
}

// Acquire loads or finds the graph; Bind takes the instance's own reference, so the handle is
// released whether binding succeeds, fails or the allocation returns null.
CAnimGraphInstance* CAnimGraphManager::CreateInstance(std::string_view path)
{
    int32_t handle = Acquire(path);
    if (handle == -1) return nullptr;
    CAnimGraphInstance* instance = new (std::nothrow) CAnimGraphInstance(m_engine, this);
    if (instance && !instance->Bind(handle))
    {
        instance->Release();
        instance = nullptr;
    }
    // The instance holds its own reference now; the load's goes back.
    Release(handle);
    return instance;
}
} // namespace Engine
