#pragma once
// Animation layers of a model instance, and what the animation code needs to
// know about the model instance it drives.
//
// How a model instance uses this header:
// - It derives from IAnimTarget and implements the skeleton queries (bone
//   count, link id of its model, bone lookup by name, each bone's children in
//   the model's child order) and the reference count used by the graph
//   instance that attaches to it. Child queries must answer -1 for anything
//   out of range; the mask builder copes with damaged child lists (cycles,
//   repeated children) on its own.
// - It owns one CAnimLayers (returned by GetAnimLayers) and forwards its
//   layer operations to it:
//     AddLayer(first, w)            -> m_layers.AddLayer(*this, first, w)
//     AddLayerByBoneName(name, w)   -> m_layers.AddLayerByBoneName(*this, name, w)
//     RemoveLayer / ClearLayers / GetLayerAnim / IsLayerAnimFinished -> same
//     SetLayerAnim(l, inst)         -> m_layers.SetLayerAnim(l, inst, linkId)
//     FadeLayerAnim(l, inst, t)     -> m_layers.FadeLayerAnim(l, inst, t, linkId)
//     FadeLayerAnimSync(l, inst, t) -> m_layers.FadeLayerAnimSync(l, inst, t, linkId)
//   where linkId is the link id of the bound model. The instance arguments
//   carry one reference that the layers take over, even on failure.
// - In its Update (dt, displacement): when it has layers it calls
//   UpdateLayers(dt, displacement); the pose must then be recomputed unless
//   the bones were valid and HasEntries() is false.
// - When it recomputes bones it first calls EvaluatePose over the animation
//   pose of every bone (SAnimPoseSpan can walk a member of a larger per-bone
//   record through its stride), then composes local = bind pose relative to
//   the parent followed by that animation pose.
// - Its destructor (or SetModel) may simply let CAnimLayers go: destroying it
//   releases every entry's instance.
//
// Layer contract: entries are kept oldest first; each owns one reference of
// its (possibly null) anim instance. A null instance blends the masked bones
// towards the identity transform (the rest pose). Layer indices out of range
// are refused: the setters release the given instance and return false.

#include "core/math/Transform.h"
#include "core/refcount/RefPtr.h"
#include "engine/anim/AnimInstance.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
class CAnimInstance;
class CAnimLayers;

// The model instance as the animation code sees it.
class IAnimTarget
{
  public:
    // False while no model is bound: layers added then are invalid.
    virtual bool HasAnimSkeleton() const = 0;
    virtual int32_t GetAnimBoneCount() const = 0;
    // Link id of the bound model's resource header; clips must carry the same.
    virtual uint32_t GetAnimLinkId() const = 0;
    // First bone whose name matches on at most 64 characters; -1 when none.
    virtual int32_t FindAnimBone(const char* name) const = 0;
    // Children of a bone in the model's child order; -1 for a bad index.
    virtual uint32_t GetAnimChildCount(int32_t bone) const = 0;
    virtual int32_t GetAnimChild(int32_t bone, uint32_t index) const = 0;
    virtual CAnimLayers& GetAnimLayers() = 0;
    // The graph instance holds one reference to the target it is attached to.
    virtual void AddAnimTargetRef() = 0;
    virtual void ReleaseAnimTarget() = 0;

  protected:
    ~IAnimTarget() = default;
};

// Where the pose evaluation writes: count transform records, each stride bytes
// after the previous one.
struct SAnimPoseSpan
{
    SAnimPoseSpan() = default;
    SAnimPoseSpan(STransform* poses, uint32_t poseCount)
        : base(reinterpret_cast<uint8_t*>(poses)), count(poseCount)
    {
    }
    SAnimPoseSpan(STransform* first, uint32_t poseCount, size_t strideBytes)
        : base(reinterpret_cast<uint8_t*>(first)), stride(strideBytes), count(poseCount)
    {
    }
    STransform& operator[](uint32_t i) const { return *reinterpret_cast<STransform*>(base + i * stride); }

    uint8_t* base = nullptr;
    size_t stride = sizeof(STransform);
    uint32_t count = 0;
};

enum EAnimLayerEntryState : int32_t
{
    ENTRY_ACTIVE = 0,           // weight stays
    ENTRY_FADE_IN = 1,          // rises at the rate; at 1 -> ENTRY_ACTIVE
    ENTRY_FADE_IN_THEN_OUT = 2, // rises at the rate; at 1 -> ENTRY_FADE_OUT
    ENTRY_FADE_OUT = 3          // falls at the rate; at 0 the entry goes
};

struct AnimLayerEntry
{
    TRefPtr<CAnimInstance> instance; // null = rest pose
    int32_t state = ENTRY_ACTIVE;
    float weight = 0.0f;
    float fadeRate = 0.0f; // weight per second
};

struct BoneMaskEntry
{
    int32_t bone = 0;
    float weight = 1.0f;
};

class CAnimLayer
{
  public:
    bool valid = false;
    std::vector<AnimLayerEntry> entries; // oldest first
    std::vector<BoneMaskEntry> mask;
    float weight = 1.0f;
};

class CAnimLayers
{
  public:
    CAnimLayers() = default;
    CAnimLayers(const CAnimLayers&) = delete;
    CAnimLayers& operator=(const CAnimLayers&) = delete;
    ~CAnimLayers();

    // Appends a layer masking firstBone's subtree (depth-first pre-order), or
    // every bone when firstBone < 0. Returns its index, or -1 when the target
    // has no skeleton or firstBone is beyond its bones (the layer is still
    // appended, invalid and empty, so layer numbers stay in step).
    int32_t AddLayer(const IAnimTarget& target, int32_t firstBone, float weight);
    // Unknown or empty names give a whole-skeleton layer.
    int32_t AddLayerByBoneName(const IAnimTarget& target, const char* name, float weight);
    void RemoveLayer(int32_t index);
    void ClearLayers();

    // REPLACE, FADE and FADE_SYNC. Each takes over the caller's reference. An
    // instance whose clip's link id differs from modelLinkId is released and
    // the layer goes to the rest pose by the same transition; false then.
    bool SetLayerAnim(int32_t layer, CAnimInstance* instance, uint32_t modelLinkId);
    bool FadeLayerAnim(int32_t layer, CAnimInstance* instance, float fadeTime, uint32_t modelLinkId);
    bool FadeLayerAnimSync(int32_t layer, CAnimInstance* instance, float fadeTime, uint32_t modelLinkId);

    // The newest entry's instance; null when there is none.
    CAnimInstance* GetLayerAnim(int32_t layer) const;
    // True when there is no newest entry or it has no instance.
    bool IsLayerAnimFinished(int32_t layer) const;

    // Advances fades (removing finished fade-outs) and every remaining
    // instance. displacement: the model's movement since its last update, in
    // its previous local frame (drives SPACE clips).
    void UpdateLayers(float dt, const SVector3& displacement);
    // Resets every pose to identity, then blends each layer's entries over the
    // masked bones. Bones beyond poses.count are skipped.
    void EvaluatePose(const SAnimPoseSpan& poses) const;

    size_t GetLayerCount() const { return m_layers.size(); }
    bool IsEmpty() const { return m_layers.empty(); }
    // True when some layer holds an entry (the pose then changes every frame).
    bool HasEntries() const;
    const CAnimLayer* GetLayer(int32_t index) const;

  private:
    CAnimLayer* Layer(int32_t index);
    bool Transition(int32_t layer, CAnimInstance* instance, int mode, float fadeTime, uint32_t modelLinkId);
    static void ReleaseEntries(CAnimLayer& layer);

    std::vector<CAnimLayer> m_layers;
};
} // namespace Engine
