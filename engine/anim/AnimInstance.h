#pragma once
// Engine::CAnimInstance: one playback cursor over one clip. Holds a reference
// to its clip's handle from Play until it is unbound or destroyed; starts with
// a reference count of 1 (the creator's). Times are in frames.
//
//   play mode             start     speed  at the end
//   0 LOOP                0         +      wraps (loops += 1)
//   1 ONE_TIME            0         +      stops at the last frame, finished
//   2 LOOP_REVERSE        0         -      wraps (loops -= 1; first update wraps)
//   3 ONE_TIME_REVERSE    duration  -      stops at frame 0, finished
//
// Wherever the cursor is placed (the start of a play mode, a synchronised
// cross-fade), the previous time goes with it: frame events only ever see
// frames that were played.
//
// Advance modes: 0 TIME (time += dt * speed * frame rate), 1 SPACE (time
// follows the model's displacement along the clip's motion; speed unused).

#include "core/math/Transform.h"
#include "engine/anim/AnimSampler.h"
#include "engine/anim/EngineInstance.h"

#include <cstdint>

namespace Engine
{
class CAnim;
class CAnimManager;
struct SAnimPoseSpan;

enum EAnimPlayMode : int32_t
{
    ANIM_LOOP = 0,
    ANIM_ONE_TIME = 1,
    ANIM_LOOP_REVERSE = 2,
    ANIM_ONE_TIME_REVERSE = 3
};

enum EAnimAdvanceMode : int32_t
{
    ANIM_ADVANCE_TIME = 0,
    ANIM_ADVANCE_SPACE = 1
};

class CAnimInstance : public IEngineInstance
{
  public:
    CAnimInstance(CEngine* engine, CAnimManager* manager);
    ~CAnimInstance() override;

    // Binding a clip index is Play (index, LOOP, TIME, 1).
    bool Bind(int32_t handle) override;
    // Forgets the clip and gives its reference back.
    void Unbind() override;

    // False (and unbound) for an unknown index, a clip that is not loaded, has
    // fewer than two frames or belongs to another engine.
    bool Play(int32_t clipIndex, int32_t playMode, int32_t advanceMode, float speed);
    // dt in seconds; displacement: the model's movement (SPACE mode).
    void Update(float dt, const SVector3& displacement);
    // Blends this bone's sample at the current time into poses[bone] with
    // weight times the instance weight. Bones the clip has no track for, or
    // beyond the poses, are left alone.
    void BlendBoneInto(const SAnimPoseSpan& poses, int32_t bone, float weight) const;
    // BlendBoneInto for every bone of a layer's mask, each with weight times
    // its mask weight, sampled in batches.
    void BlendMaskInto(const SAnimPoseSpan& poses, const BoneMaskEntry* mask, size_t count, float weight) const;

    bool IsValid() const { return m_valid; }
    const CAnim* GetClip() const { return m_clip; }
    int32_t GetClipIndex() const { return m_clipIndex; }
    int32_t GetPlayMode() const { return m_playMode; }
    int32_t GetAdvanceMode() const { return m_advanceMode; }
    bool IsFinished() const { return m_finished; }
    float GetTime() const { return m_time; }
    // Takes over the leader's phase (the cross-fade in step): time and
    // previous time at the same fractions of this clip's duration, and the
    // leader's last wrap, so that the frames the leader played last are
    // neither played again nor lost for frame events. A leader without
    // duration leaves this cursor where it is.
    void SyncTo(const CAnimInstance& leader);
    float GetSpeed() const { return m_speed; }
    float GetWeight() const { return m_weight; }
    void SetWeight(float weight) { m_weight = weight; }
    float GetDuration() const { return m_duration; }
    int32_t GetLoops() const { return m_loops; }
    int32_t GetPreviousLoops() const { return m_previousLoops; }
    float GetPreviousTime() const { return m_previousTime; }

  private:
    void Wrap();

    bool m_valid = false;
    CAnimManager* m_animManager;
    int32_t m_clipIndex = -1;
    const CAnim* m_clip = nullptr;
    int32_t m_playMode = ANIM_LOOP;
    int32_t m_advanceMode = ANIM_ADVANCE_TIME;
    bool m_finished = false;
    float m_time = 0.0f;
    float m_speed = 1.0f;
    float m_weight = 1.0f;
    float m_duration = 0.0f;
    int32_t m_loops = 0;
    int32_t m_previousLoops = 0;
    float m_previousTime = 0.0f;
    // Where each track's key pair was last found; only a hint, so sampling
    // stays logically const.
    mutable SAnimSampleCursors m_cursors;
};
} // namespace Engine
