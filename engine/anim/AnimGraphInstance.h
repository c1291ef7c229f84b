#pragma once
// Engine::CAnimGraphInstance: the animation state of one animated object. It
// is bound to a graph (one reference on the graph's handle), attached to a
// model instance through IAnimTarget (one reference on it; model layer i is
// graph layer i), keeps the current node of every layer, starts clips on the
// model's layers when a node is requested and reports events to listeners.
//
// Per frame: the owner calls Update, then the model instance's own update
// (which advances the clips). A RequestNode takes effect at the next Update;
// several requests before it leave only the last target. Frame events look at
// the time window the clip advanced in the previous frame:
//   wrapped forward  (Lp < L): t > h or p < h
//   wrapped backward (L < Lp): t < h or p > h
//   no wrap, p <= t:           p < h < t
//   no wrap, p > t:            t < h < p
// and nothing fires while |t - p| <= 1e-5. END_ANIM fires once per request,
// when a one-time clip has finished. Listeners are called synchronously and
// must not destroy the instance from inside OnAnimEvent; they may add or
// remove listeners.

#include "engine/anim/AnimEventListener.h"
#include "engine/anim/EngineInstance.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
class CAnimGraph;
class CAnimGraphManager;
class CAnimInstance;
class IAnimTarget;
struct AnimGraphNode;

struct AnimGraphLayerState
{
    int32_t current = -1; // node index in the graph layer; -1 none
    int32_t previous = -1;
    int32_t transitionMode = 0;
    float transitionTime = 0.0f;
    bool pending = false;           // a node change waits for the next Update
    bool endArmed = true;           // END_ANIM not yet raised for this request
    float durationOverride = -1.0f; // seconds; -1 none
};

struct AnimListenerEntry
{
    IAnimEventListener* listener = nullptr;
    uint32_t groupMask = 0;
};

class CAnimGraphInstance : public IEngineInstance
{
  public:
    CAnimGraphInstance(CEngine* engine, CAnimGraphManager* manager);
    ~CAnimGraphInstance() override;

    // Valid when the graph is loaded; sizes and resets the layer states.
    bool Bind(int32_t handle) override;
    // Also lets go of the attached target.
    void Unbind() override;

    // Releases the previous target, resets the layer states; for a target,
    // rebuilds its layers from the graph's and keeps a reference to it.
    void Attach(IAnimTarget* target);
    IAnimTarget* GetTarget() const { return m_target; }

    // Requests the node on every layer that knows it; false when none changed.
    // durationOverride: seconds one pass of the clip should last, -1 none.
    bool RequestNode(const char* name, float durationOverride = -1.0f);
    // Applies pending requests and fires events. dt is not used: the clips
    // advance in the model instance's update.
    void Update(float dt);
    // Some layer's current node has this name and its clip is not finished.
    bool IsPlaying(const char* name) const;

    void AddListener(IAnimEventListener* listener, uint32_t groupMask);
    void RemoveListener(IAnimEventListener* listener);
    void FireEvent(uint32_t group, int32_t type, const char* layer, const char* nodeName, const char* params);

    bool IsValid() const { return m_valid; }
    const CAnimGraph* GetGraph() const { return m_graph; }
    const AnimGraphLayerState* GetLayerState(size_t layer) const
    {
        return layer < m_states.size() ? &m_states[layer] : nullptr;
    }
    // The current node of a layer, or null.
    const AnimGraphNode* GetCurrentNode(size_t layer) const;

  private:
    void ResetStates();
    void StartNode(size_t layer, AnimGraphLayerState& state);
    void FireFrameEvents(size_t layer, const AnimGraphNode& node, const CAnimInstance& instance);
    void DetachTarget();

    bool m_valid = false;
    CAnimGraphManager* m_graphManager;
    int32_t m_graphIndex = -1;
    const CAnimGraph* m_graph = nullptr;
    IAnimTarget* m_target = nullptr;
    std::vector<AnimGraphLayerState> m_states;
    std::vector<AnimListenerEntry> m_listeners;
};
} // namespace Engine
