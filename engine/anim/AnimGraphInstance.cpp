/*
 * Runs an animation graph against one target: each layer tracks its current and previous node,
 * turns requested nodes into started clips with the chosen transition, and raises transition, end
 * and frame events. Bind ties the instance to a loaded graph with one state per layer; Attach then
 * references the target and rebuilds its animation layers from the graph's layers; RequestNode
 * only records a pending change, which the next Update acts on. Update first fires TRANSITION and
 * starts the pending node, then END_ANIM once per start, then the frame events crossed in the last
 * step. Listeners run synchronously and may detach or rebind the instance, so state is re-checked
 * after each call.
 */
#include "engine/anim/AnimGraphInstance.h"

#include "core/refcount/RefPtr.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimInstance.h"
#include "engine/anim/AnimLayer.h"

#include <cmath>
#include <cstring>

namespace Engine
{
namespace
{
// A null text is copied as empty; at most 63 characters are kept and a terminator is always
// written, so a 70-character text gives 63 characters plus '\0'.
void CopyField(char (&out)[kAnimNameLength], const char* text)
{
    if (!text) text = "";
    size_t n = strnlen(text, kAnimNameLength - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Whether an event at frame h lies in the window the clip advanced over.
bool EventFires(float h, float t, float p, int32_t loops, int32_t previousLoops)
{
    // p is the previous time and t the current one. A forward wrap covers (p, end] and [start, t):
    // with p=28 and t=3 over one loop, frames 29 and 1 fire, frame 10 does not. A backward wrap
    // covers [start, p) and (t, end].
    if (previousLoops < loops) return t > h || p < h;
    if (loops < previousLoops) return t < h || p > h;
    // Without a wrap only frames strictly between the two times fire: p=2, t=5 fires 3 and 4, not
    // 2 or 5.
    if (p <= t) return p < h && h < t;
    return t < h && h < p;
}
} // namespace

CAnimGraphInstance::CAnimGraphInstance(CEngine* engine, CAnimGraphManager* manager)
    : IEngineInstance(engine, manager), m_graphManager(manager)
{
}

CAnimGraphInstance::~CAnimGraphInstance()
{
    CAnimGraphInstance::Unbind();
}

// Unbind runs first, so a rebind drops the old target and states; each layer that has nodes then
// starts on node 0.
bool CAnimGraphInstance::Bind(int32_t handle)
{
    Unbind();
    if (!IResourceInstance::Bind(handle)) return false;
    m_graphIndex = handle;
    const CAnimGraph* graph = m_graphManager->Get(handle);
    m_valid = graph && graph->IsLoaded();
    if (!m_valid) return false;
    m_graph = graph;
    m_states.assign(graph->GetLayerCount(), AnimGraphLayerState());
    ResetStates();
    return true;
}

void CAnimGraphInstance::Unbind()
{
    DetachTarget();
    m_valid = false;
    m_graph = nullptr;
    m_graphIndex = -1;
    m_states.clear();
    IResourceInstance::Unbind();
}

void CAnimGraphInstance::DetachTarget()
{
    // The member is cleared before the release, so anything re-entered from ReleaseAnimTarget sees
    // no target.
    IAnimTarget* old = m_target;
    m_target = nullptr;
    if (old) old->ReleaseAnimTarget();
}

void CAnimGraphInstance::ResetStates()
{
    for (size_t i = 0; i < m_states.size(); ++i)
    {
        AnimGraphLayerState& state = m_states[i];
        bool hasNodes = m_graph && i < m_graph->GetLayerCount() && !m_graph->GetLayer(i).nodes.empty();
        // A layer without nodes gets -1. Nothing is pending, so node 0 starts no clip until it is
        // requested.
        state.current = hasNodes ? 0 : -1;
        state.previous = -1;
        state.pending = false;
        state.endArmed = true;
    }
}

void CAnimGraphInstance::Attach(IAnimTarget* target)
{
    // The new reference is taken first, so attaching the same target again
    // cannot destroy it on the way.
    if (target) target->AddAnimTargetRef();
    DetachTarget();
    ResetStates();
    m_target = target;
    if (!target) return;
    CAnimLayers& layers = target->GetAnimLayers();
    // Rebuilt in graph order, so animation layer i is graph layer i, the index that StartNode and
    // Update rely on.
    layers.ClearLayers();
    for (size_t i = 0; m_graph && i < m_graph->GetLayerCount(); ++i)
    {
        const AnimGraphLayer& layer = m_graph->GetLayer(i);
        layers.AddLayerByBoneName(*target, layer.firstBone.c_str(), layer.weight);
    }
}

const AnimGraphNode* CAnimGraphInstance::GetCurrentNode(size_t layer) const
{
    // Null when no graph is bound, the index is out of range, or the layer has no current node.
    if (!m_graph || layer >= m_states.size() || layer >= m_graph->GetLayerCount()) return nullptr;
    int32_t current = m_states[layer].current;
    const std::vector<AnimGraphNode>& nodes = m_graph->GetLayer(layer).nodes;
    return current >= 0 && static_cast<size_t>(current) < nodes.size() ? &nodes[current] : nullptr;
}

// Applies to every layer that has a node of that name; requesting the current node is ignored
// unless that node allows looping. The current node's out transition to the target wins over the
// target's in-transition: from "Parado" to "Andar" this gives REPLACE over 0.
bool CAnimGraphInstance::RequestNode(const char* name, float durationOverride)
{
    if (!m_graph || !name) return false;
    bool changed = false;
    for (size_t i = 0; i < m_states.size() && i < m_graph->GetLayerCount(); ++i)
    {
        const AnimGraphLayer& layer = m_graph->GetLayer(i);
        AnimGraphLayerState& state = m_states[i];
        const AnimGraphNode* current = GetCurrentNode(i);
        const AnimGraphTransition* transition = current ? current->FindTransition(name) : nullptr;
        int32_t target = layer.FindNode(name);
        if (target == -1) continue;
        if (target == state.current && !layer.nodes[target].allowLoop) continue;
        state.previous = state.current;
        state.current = target;
        const AnimGraphNode& node = layer.nodes[target];
        state.transitionMode = transition ? transition->mode : node.inTransitionMode;
        state.transitionTime = transition ? transition->time : node.inTransitionTime;
        state.pending = true;
        state.endArmed = true;
        state.durationOverride = durationOverride;
        changed = true;
    }
    return changed;
}

void CAnimGraphInstance::StartNode(size_t i, AnimGraphLayerState& state)
{
    const AnimGraphNode* node = GetCurrentNode(i);
    CAnimInstance* instance = nullptr;
    if (node && node->clipIndex != -1 && node->clips)
    {
        float speed = node->speed;
        const CAnim* clip = node->clips->Get(node->clipIndex);
        // An override of 0 would ask for an infinitely fast clip: it is
        // treated as no override.
        if (state.durationOverride > 0.0f && clip && clip->IsLoaded())
            speed =
                (static_cast<float>(clip->GetFrameCount()) / clip->GetFrameRate()) / state.durationOverride;
        instance = node->clips->CreateInstance(node->clipIndex, node->playMode, node->advanceMode, speed);
    }
    CAnimLayers& layers = m_target->GetAnimLayers();
    uint32_t linkId = m_target->GetAnimLinkId();
    int32_t layer = static_cast<int32_t>(i);
    // Unknown modes replace the animation without a fade.
    switch (state.transitionMode)
    {
    case TRANSITION_MODE_FADE:
        layers.FadeLayerAnim(layer, instance, state.transitionTime, linkId);
        break;
    case TRANSITION_MODE_FADE_SYNC:
        layers.FadeLayerAnimSync(layer, instance, state.transitionTime, linkId);
        break;
    default:
        layers.SetLayerAnim(layer, instance, linkId);
        break;
    }
}

// The time step is unused; times are read from the layers' clip instances.
void CAnimGraphInstance::Update(float)
{
    for (size_t i = 0; m_target && m_graph && i < m_states.size(); ++i)
    {
        const char* layerName = m_graph->GetLayer(i).name.c_str();
        if (m_states[i].pending)
        {
            const AnimGraphNode* current = GetCurrentNode(i);
            int32_t previous = m_states[i].previous;
            const char* previousName = previous >= 0 ? m_graph->GetLayer(i).nodes[previous].name.c_str() : "";
            // The previous node's name travels in the params field of the TRANSITION event.
            FireEvent(ANIM_GROUP_LOGIC, TRANSITION, layerName, current ? current->name.c_str() : "",
                      previousName);
            // A listener may have detached or unbound this instance meanwhile.
            if (!m_target || !m_graph || i >= m_states.size()) return;
            StartNode(i, m_states[i]);
            m_states[i].pending = false;
        }
        const AnimGraphNode* node = GetCurrentNode(i);
        // Kept alive across the listeners' calls: one may replace the layer's animation.
        TRefPtr<CAnimInstance> instance = TRefPtr<CAnimInstance>::Acquire(
            node ? m_target->GetAnimLayers().GetLayerAnim(static_cast<int32_t>(i)) : nullptr);
        if (!instance) continue;
        // END_ANIM fires once per start; only ResetStates and RequestNode arm it again.
        if (m_states[i].endArmed && instance->IsFinished())
        {
            m_states[i].endArmed = false;
            FireEvent(ANIM_GROUP_LOGIC, END_ANIM, layerName, node->name.c_str(), "");
        }
        // Frame events are skipped if an END_ANIM listener unbound the graph or changed the
        // layer's node.
        if (m_graph && GetCurrentNode(i) == node) FireFrameEvents(i, *node, *instance);
    }
}

void CAnimGraphInstance::FireFrameEvents(size_t i, const AnimGraphNode& node, const CAnimInstance& instance)
{
    float t = instance.GetTime(), p = instance.GetPreviousTime();
    int32_t loops = instance.GetLoops(), previousLoops = instance.GetPreviousLoops();
    // A clip whose time barely moved (1e-5 or less) raises no frame events, so a paused clip does
    // not fire the same events again.
    if (std::fabs(t - p) <= 1e-5f) return;
    const CAnimGraph* graph = m_graph;
    // Stops once a listener unbinds or rebinds the instance, since m_graph then differs from the
    // graph captured here.
    for (size_t e = 0; e < node.events.size() && m_graph == graph; ++e)
    {
        const AnimGraphEventDef& event = node.events[e];
        if (!EventFires(static_cast<float>(event.frame), t, p, loops, previousLoops)) continue;
        FireEvent(event.group, event.type, graph->GetLayer(i).name.c_str(), node.name.c_str(),
                  event.params.c_str());
    }
}

bool CAnimGraphInstance::IsPlaying(const char* name) const
{
    // True when any layer's current node has that name (compared on 64 characters) and its
    // animation has not finished.
    if (!m_target || !m_graph || !name) return false;
    const CAnimLayers& layers = m_target->GetAnimLayers();
    for (size_t i = 0; i < m_states.size(); ++i)
    {
        const AnimGraphNode* node = GetCurrentNode(i);
        if (node && std::strncmp(node->name.c_str(), name, kAnimNameLength) == 0 &&
            !layers.IsLayerAnimFinished(static_cast<int32_t>(i)))
            return true;
    }
    return false;
}

void CAnimGraphInstance::AddListener(IAnimEventListener* listener, uint32_t groupMask)
{
    // A null listener is ignored; one added twice receives each event twice, and RemoveListener
    // drops only its first entry.
    if (listener) m_listeners.push_back(AnimListenerEntry{listener, groupMask});
}

void CAnimGraphInstance::RemoveListener(IAnimEventListener* listener)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
        if (it->listener == listener)
        {
            m_listeners.erase(it);
            return;
        }
}

void CAnimGraphInstance::FireEvent(uint32_t group, int32_t type, const char* layer, const char* nodeName,
                                   const char* params)
{
    // The strings are copied into fixed fields before any listener runs. A listener registered
    // with AUDIO (2) receives group-2 events but not LOGIC (1) events.
    AnimEvent event;
    event.group = group;
    event.type = type;
    CopyField(event.params, params);
    CopyField(event.layer, layer);
    CopyField(event.node, nodeName);
    // By index: a listener may add or remove listeners while it is called.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].groupMask & group) m_listeners[i].listener->OnAnimEvent(event);
}
} // namespace Engine
