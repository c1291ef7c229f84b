/*
 * Manages a model instance's animation layers. Each layer has a bone mask built from the target's
 * skeleton and a list of entries, oldest first. Each entry is a reference-counted anim instance,
 * or none for the rest pose, with a fade state and a weight. Transition is the one path behind the
 * three setters: it takes over the caller's reference, checks the clip against the model's link
 * id, then either replaces all entries or starts a cross-fade. UpdateLayers advances fades and
 * instances each frame and removes entries that have faded out. EvaluatePose resets the poses to
 * identity and blends every layer's entries over its mask in order.
 */
#include "engine/anim/AnimLayer.h"

#include "engine/anim/Anim.h"
#include "engine/anim/AnimInstance.h"

#include <cmath>

namespace Engine
{
namespace
{
enum ETransition
{
    TRANSITION_REPLACE = 0,
    TRANSITION_FADE = 1,
    TRANSITION_FADE_SYNC = 2
};

// Fade rate in weight per second. A negative fade time fades over its
// magnitude: a negative rate would never reach either end, leaving the new
// clip invisible and the old entries piling up.
float FadeRate(float fadeTime)
{
    float magnitude = std::fabs(fadeTime);
    // Example: 0.25 s gives 4 per second and -0.5 s gives 2. Magnitudes at or below 1e-5 give 1e6,
    // so the fade completes within the next update for any ordinary frame time.
    return magnitude > 1e-5f ? 1.0f / magnitude : 1000000.0f;
}

// Depth-first pre-order: the bone, then each child's subtree in child order.
// Out-of-range and already visited children are skipped, so a damaged child
// list can neither loop nor list a bone twice.
void MaskSubtree(const IAnimTarget& target, int32_t root, int32_t boneCount, std::vector<BoneMaskEntry>& mask)
{
    std::vector<bool> visited(static_cast<size_t>(boneCount), false);
    std::vector<int32_t> stack{root};
    while (!stack.empty())
    {
        int32_t bone = stack.back();
        stack.pop_back();
        // The range check comes before indexing visited, so out-of-range children from the target
        // never touch it.
        if (bone < 0 || bone >= boneCount || visited[bone]) continue;
        visited[bone] = true;
        mask.push_back(BoneMaskEntry{bone, 1.0f});
        uint32_t children = target.GetAnimChildCount(bone);
        // Caps the child count at boneCount, so a damaged count cannot push an unbounded number of
        // entries for one bone.
        if (children > static_cast<uint32_t>(boneCount)) children = static_cast<uint32_t>(boneCount);
        // Children are pushed last first so the stack pops them in child order: children 1 and 2
        // push 2 then 1, and 1's subtree is listed before 2's.
        for (uint32_t i = children; i-- > 0;)
            stack.push_back(target.GetAnimChild(bone, i));
    }
}
} // namespace

CAnimLayers::~CAnimLayers()
{
    ClearLayers();
}

int32_t CAnimLayers::AddLayer(const IAnimTarget& target, int32_t firstBone, float weight)
{
    CAnimLayer layer;
    layer.weight = weight;
    int32_t boneCount = target.HasAnimSkeleton() ? target.GetAnimBoneCount() : 0;
    // A first bone at or past the bone count makes the layer invalid; a negative one means the
    // whole skeleton.
    layer.valid = target.HasAnimSkeleton() && firstBone < boneCount;
    if (layer.valid)
    {
        if (firstBone < 0)
            for (int32_t bone = 0; bone < boneCount; ++bone)
                layer.mask.push_back(BoneMaskEntry{bone, 1.0f});
        else
            MaskSubtree(target, firstBone, boneCount, layer.mask);
    }
    int32_t index = static_cast<int32_t>(m_layers.size());
    // Appended even when invalid, so layer indices keep matching the order of AddLayer calls.
    m_layers.push_back(std::move(layer));
    return m_layers.back().valid ? index : -1;
}

int32_t CAnimLayers::AddLayerByBoneName(const IAnimTarget& target, const char* name, float weight)
{
    // A null or empty name skips the lookup, and FindAnimBone answers -1 for an unknown one; both
    // give a whole-skeleton layer.
    int32_t bone = name && name[0] ? target.FindAnimBone(name) : -1;
    return AddLayer(target, bone, weight);
}

void CAnimLayers::ReleaseEntries(CAnimLayer& layer)
{
    for (AnimLayerEntry& entry : layer.entries)
        entry.instance.Reset();
    layer.entries.clear();
}

void CAnimLayers::RemoveLayer(int32_t index)
{
    CAnimLayer* layer = Layer(index);
    if (!layer) return;
    ReleaseEntries(*layer);
    // Layers after the removed one move down one index.
    m_layers.erase(m_layers.begin() + index);
}

void CAnimLayers::ClearLayers()
{
    for (CAnimLayer& layer : m_layers)
        ReleaseEntries(layer);
    m_layers.clear();
}

CAnimLayer* CAnimLayers::Layer(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < m_layers.size() ? &m_layers[index] : nullptr;
}

const CAnimLayer* CAnimLayers::GetLayer(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_layers.size() ? &m_layers[index] : nullptr;
}

bool CAnimLayers::Transition(int32_t index, CAnimInstance* given, int mode, float fadeTime,
                             uint32_t modelLinkId)
{
    // Adopting first means every return path below releases the caller's reference when it is not
    // stored, including the bad-index return.
    TRefPtr<CAnimInstance> instance = TRefPtr<CAnimInstance>::Adopt(given);
    CAnimLayer* layer = Layer(index);
    if (!layer) return false;
    bool fits = true;
    // An instance without a clip counts as a mismatch too and is released.
    if (instance && (!instance->GetClip() || instance->GetClip()->GetLinkId() != modelLinkId))
    {
        // Another skeleton's clip: the layer goes to the rest pose instead.
        instance.Reset();
        fits = false;
    }
    if (mode == TRANSITION_REPLACE)
    {
        ReleaseEntries(*layer);
        // REPLACE leaves exactly one entry, at full weight with no fade.
        layer->entries.push_back(AnimLayerEntry{std::move(instance), ENTRY_ACTIVE, 1.0f, 0.0f});
        return fits;
    }
    if (mode == TRANSITION_FADE_SYNC && instance && !layer->entries.empty())
    {
        const CAnimInstance* newest = layer->entries.back().instance.Get();
        if (newest) instance->SyncTo(*newest);
    }
    float rate = FadeRate(fadeTime);
    for (AnimLayerEntry& entry : layer->entries)
    {
        // Entries already fading out keep their own rate. The others rise to 1 at the new rate and
        // then fall, so an entry already at weight 1 turns to fading out on its next update.
        if (entry.state == ENTRY_FADE_IN_THEN_OUT || entry.state == ENTRY_FADE_OUT) continue;
        entry.state = ENTRY_FADE_IN_THEN_OUT;
        entry.fadeRate = rate;
    }
    // Example with a fade time of 0.5 s: the rate is 2, so the new entry reaches weight 1 after
    // 0.5 s. The previously active entry switches to fading out on the next update and is removed
    // about 0.5 s later.
    layer->entries.push_back(AnimLayerEntry{std::move(instance), ENTRY_FADE_IN, 0.0f, rate});
    return fits;
}

bool CAnimLayers::SetLayerAnim(int32_t layer, CAnimInstance* instance, uint32_t modelLinkId)
{
    return Transition(layer, instance, TRANSITION_REPLACE, 0.0f, modelLinkId);
}

bool CAnimLayers::FadeLayerAnim(int32_t layer, CAnimInstance* instance, float fadeTime, uint32_t modelLinkId)
{
    return Transition(layer, instance, TRANSITION_FADE, fadeTime, modelLinkId);
}

bool CAnimLayers::FadeLayerAnimSync(int32_t layer, CAnimInstance* instance, float fadeTime,
                                    uint32_t modelLinkId)
{
    return Transition(layer, instance, TRANSITION_FADE_SYNC, fadeTime, modelLinkId);
}

CAnimInstance* CAnimLayers::GetLayerAnim(int32_t index) const
{
    const CAnimLayer* layer = GetLayer(index);
    // The newest entry is the last one; the result is null both for a layer without entries and
    // for a rest-pose entry.
    return layer && !layer->entries.empty() ? layer->entries.back().instance.Get() : nullptr;
}

bool CAnimLayers::IsLayerAnimFinished(int32_t index) const
{
    const CAnimInstance* instance = GetLayerAnim(index);
    // A bad or empty layer and a rest-pose entry all read as finished, like a one-time clip that
    // has ended.
    return !instance || instance->IsFinished();
}

bool CAnimLayers::HasEntries() const
{
    for (const CAnimLayer& layer : m_layers)
        if (!layer.entries.empty()) return true;
    return false;
}

void CAnimLayers::UpdateLayers(float dt, const SVector3& displacement)
{
    for (CAnimLayer& layer : m_layers)
    {
        for (size_t i = 0; i < layer.entries.size();)
        {
            // The reference is used only before a possible erase; after an erase the loop
            // continues without it.
            AnimLayerEntry& entry = layer.entries[i];
            switch (entry.state)
            {
            case ENTRY_FADE_IN:
            case ENTRY_FADE_IN_THEN_OUT:
                entry.weight += entry.fadeRate * dt;
                if (entry.weight >= 1.0f)
                {
                    entry.weight = 1.0f;
                    entry.state = entry.state == ENTRY_FADE_IN ? ENTRY_ACTIVE : ENTRY_FADE_OUT;
                }
                break;
            case ENTRY_FADE_OUT:
                entry.weight -= entry.fadeRate * dt;
                if (entry.weight <= 0.0f)
                {
                    entry.instance.Reset();
                    layer.entries.erase(layer.entries.begin() + static_cast<ptrdiff_t>(i));
                    // No increment: the erase shifts the next entry into index i, and the
                    // faded-out instance is not advanced.
                    continue;
                }
                break;
            default:
                break;
            }
            // Fading entries still advance their clips, so a clip keeps moving while it fades out.
            if (entry.instance) entry.instance->Update(dt, displacement);
            ++i;
        }
    }
}

void CAnimLayers::EvaluatePose(const SAnimPoseSpan& poses) const
{
    // Identity first, so layers blend over the rest pose and nothing from an earlier evaluation
    // remains.
    for (uint32_t bone = 0; bone < poses.count; ++bone)
        poses[bone] = STransform();
    const STransform identity;
    for (const CAnimLayer& layer : m_layers)
    {
        // Entries go oldest first and layers in order, so later ones blend over what earlier ones
        // wrote, at entry weight × layer weight.
        for (const AnimLayerEntry& entry : layer.entries)
        {
            float w = entry.weight * layer.weight;
            if (entry.instance)
            {
                entry.instance->BlendMaskInto(poses, layer.mask.data(), layer.mask.size(), w);
                continue;
            }
            // A rest-pose entry blends each masked bone toward identity at entry × layer × mask
            // weight, skipping mask bones beyond the poses.
            for (const BoneMaskEntry& mask : layer.mask)
                if (mask.bone >= 0 && static_cast<uint32_t>(mask.bone) < poses.count)
                    BlendAnimTransform(poses[mask.bone], identity, w * mask.weight);
        }
    }
}
} // namespace Engine
