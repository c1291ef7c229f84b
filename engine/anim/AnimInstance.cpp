/*
 * Advances one playback cursor over a clip and blends its samples into bone poses. Play binds the
 * clip through the base class, checks it, and resets the time, the speed sign, the loop counts and
 * the per-track sample cursors. Update saves the previous time and loop count, then advances by
 * time or by displacement. Wrap then folds the time back into the clip, or clamps it and marks the
 * clip finished. SyncTo copies another cursor's phase for synchronised fades, and the blend
 * methods sample the bound clip at the current time through the shared sampler.
 */
#include "engine/anim/AnimInstance.h"

#include "engine/anim/Anim.h"
#include "engine/anim/AnimLayer.h"

#include <cmath>
#include <cstdint>

namespace Engine
{
namespace
{
// Past this many clip lengths the wrap is done by division, so that a huge
// step (a huge speed, a corrupt frame rate) cannot spin for ages.
constexpr float kWrapBatch = 8.0f;

// Adds in double and saturates to the int32 range, so neither a long run nor a batched wrap can
// overflow: INT32_MAX plus 1 stays INT32_MAX.
int32_t AddLoops(int32_t loops, double delta)
{
    double sum = static_cast<double>(loops) + delta;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}
} // namespace

CAnimInstance::CAnimInstance(CEngine* engine, CAnimManager* manager)
    : IEngineInstance(engine, manager), m_animManager(manager)
{
}

CAnimInstance::~CAnimInstance()
{
    // Gives the clip reference back when the instance is destroyed while still bound.
    CAnimInstance::Unbind();
}

bool CAnimInstance::Bind(int32_t handle)
{
    return Play(handle, ANIM_LOOP, ANIM_ADVANCE_TIME, 1.0f);
}

void CAnimInstance::Unbind()
{
    m_valid = false;
    m_clip = nullptr;
    m_clipIndex = -1;
    IResourceInstance::Unbind();
}

bool CAnimInstance::Play(int32_t clipIndex, int32_t playMode, int32_t advanceMode, float speed)
{
    // Unbinding first gives back any clip this cursor held, so replaying never holds two
    // references.
    Unbind();
    const CAnim* clip = nullptr;
    if (IResourceInstance::Bind(clipIndex))
    {
        m_clipIndex = clipIndex;
        clip = m_animManager->Get(clipIndex);
    }
    // A clip needs at least two frames for a nonzero duration: 31 frames give a duration of 30,
    // while a zero duration would never leave Wrap's loops.
    bool valid = clip && clip->IsLoaded() && clip->GetFrameCount() > 1 && clip->GetEngine() == m_engine;
    if (!valid)
    {
        // The base bind may have succeeded before a check failed, so this drops that reference
        // too.
        Unbind();
        return false;
    }
    m_clip = clip;
    m_valid = true;
    m_duration = static_cast<float>(clip->GetFrameCount() - 1);
    m_time = playMode == ANIM_ONE_TIME_REVERSE ? m_duration : 0.0f;
    // Reverse modes negate the speed; LOOP_REVERSE starts at 0, so its first step goes negative
    // and Wrap moves it near the end with loops -1.
    m_speed = playMode == ANIM_ONE_TIME_REVERSE || playMode == ANIM_LOOP_REVERSE ? -speed : speed;
    m_finished = false;
    m_playMode = playMode;
    m_advanceMode = advanceMode;
    m_loops = m_previousLoops = 0;
    // The first frame-event window starts empty, at the start position.
    m_previousTime = m_time;
    // Three cursor hints per bone track, one per channel, all starting at key 0; the sampler uses
    // them only while the size matches the clip.
    m_cursors.lo.assign(static_cast<size_t>(clip->GetBoneTrackCount()) * 3, 0u);
    return true;
}

void CAnimInstance::SyncTo(const CAnimInstance& leader)
{
    // The negated test also refuses a NaN duration, and zero would divide.
    if (!(leader.m_duration > 0.0f)) return;
    // Example: a leader with duration 20 at time 5 puts this cursor, with duration 40, at time 10.
    m_time = m_duration * (leader.m_time / leader.m_duration);
    m_previousTime = m_duration * (leader.m_previousTime / leader.m_duration);
    // Shifts the loop count so that loops minus previous loops equals the leader's: if the leader
    // wrapped once last update, this cursor reports one wrap too.
    m_previousLoops = AddLoops(m_loops, -(static_cast<double>(leader.m_loops) - leader.m_previousLoops));
}

void CAnimInstance::Update(float dt, const SVector3& displacement)
{
    // Saved before the early return, so a finished or invalid clip reports an empty window
    // (previous equals current).
    m_previousTime = m_time;
    m_previousLoops = m_loops;
    if (m_finished || !m_valid) return;
    if (m_advanceMode == ANIM_ADVANCE_SPACE)
    {
        SVector3 motion = m_clip->GetMotion().position;
        float length = Length(motion);
        if (std::fabs(length) > 1e-5f) m_time += Dot(motion, displacement) / (length * length) * m_duration;
    }
    else
        m_time += dt * m_speed * m_clip->GetFrameRate();
    Wrap();
}

void CAnimInstance::Wrap()
{
    switch (m_playMode)
    {
    case ANIM_LOOP:
    case ANIM_LOOP_REVERSE:
        if (!std::isfinite(m_time))
        {
            // No position within the loop follows from an infinite step.
            m_time = 0.0f;
            return;
        }
        // Example: with duration 30, time 1000 gives remainder 10 and loops += round(990/30) = 33.
        // Time -100 gives fmod -10, moved to 20, and loops += round(-120/30) = -4.
        if (m_time < -kWrapBatch * m_duration || m_time >= kWrapBatch * m_duration)
        {
            // fmod is exact, so the remainder lands inside the clip whatever
            // the magnitude; the loop count is as close as a double gets.
            double time = m_time, remainder = std::fmod(time, static_cast<double>(m_duration));
            if (remainder < 0.0) remainder += m_duration;
            m_loops = AddLoops(m_loops, std::round((time - remainder) / m_duration));
            m_time = remainder > 0.0 ? static_cast<float>(remainder) : 0.0f;
        }
        // These loops then take only a few steps, and they also catch a remainder that rounded up
        // to the duration when cast to float.
        while (m_time < 0.0f)
        {
            m_time += m_duration;
            m_loops = AddLoops(m_loops, -1);
        }
        while (m_time >= m_duration)
        {
            m_time -= m_duration;
            m_loops = AddLoops(m_loops, 1);
        }
        break;
    case ANIM_ONE_TIME:
        // One-time modes clamp at the end and set finished; Update then stops advancing until the
        // next Play.
        if (m_time > m_duration)
        {
            m_time = m_duration;
            m_finished = true;
        }
        break;
    case ANIM_ONE_TIME_REVERSE:
        if (m_time < 0.0f)
        {
            m_time = 0.0f;
            m_finished = true;
        }
        break;
    // Other play modes leave the time unwrapped.
    default:
        break;
    }
}

void CAnimInstance::BlendBoneInto(const SAnimPoseSpan& poses, int32_t bone, float weight) const
{
    // Bones beyond the poses are rejected here; bones without a track fail in the sampler and are
    // left alone as well.
    if (!m_valid || bone < 0 || static_cast<uint32_t>(bone) >= poses.count) return;
    STransform sample;
    if (!SampleAnimBoneColumns(m_clip->GetKeyColumns(), bone, m_time, sample, &m_cursors)) return;
    // The blend weight is the caller's times the instance weight, for example 0.5 * 0.8 = 0.4.
    BlendAnimTransform(poses[bone], sample, weight * m_weight);
}

void CAnimInstance::BlendMaskInto(const SAnimPoseSpan& poses, const BoneMaskEntry* mask, size_t count,
                                  float weight) const
{
    if (!m_valid) return;
    BlendAnimMask(m_clip->GetKeyColumns(), m_time, poses, mask, count, weight, m_weight, &m_cursors);
}
} // namespace Engine
