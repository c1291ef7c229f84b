#pragma once
// CCinematicSegment: one element of a film's timeline (an image, a text, a
// piece of music, or the film itself) with its start time, duration, fades
// and opacity.
//
// Contract:
// - ReadKeys reads the common keys (TIME with the caller's default, DURATION,
//   the fades and DRAW_PRIORITY), resets the segment and marks it loaded.
// - Update advances the fades and the segment's clock: a segment with a
//   parent takes its clock from the parent (parent's elapsed - start time), a
//   film without one counts its own. A paused segment stands still.
// - Fades of zero length act at once (no division); the effective alpha is
//   the segment's alpha times its parent's effective alpha.
// - IsFinished: duration <= elapsed.

#include "core/cinematic/CinematicFormat.h"

#include <cstdint>

class CDefBlock;
class CCinematic;

class CCinematicSegment
{
  public:
    enum EFadeState : int32_t
    {
        FADE_STATE_STEADY = 9,
        FADE_STATE_IN = 10,
        FADE_STATE_OUT = 11
    };
    static constexpr float kTolerance = 1e-5f;

    explicit CCinematicSegment(CCinematic* parent) : m_parent(parent) {}
    CCinematicSegment(const CCinematicSegment&) = delete;
    CCinematicSegment& operator=(const CCinematicSegment&) = delete;
    virtual ~CCinematicSegment() = default;

    virtual bool ReadKeys(const CDefBlock& block, float defaultStart);
    virtual void Release();
    virtual void Reset();
    virtual void Update(float dt);
    virtual void Draw() {}
    virtual void OnStart() {}
    virtual void OnStop() {}
    virtual int32_t GetKind() const = 0;
    virtual CCinematic* GetParent() const { return m_parent; }
    virtual void Pause() { m_paused = true; }
    virtual void Resume() { m_paused = false; }

    bool IsFinished() const { return m_keys.duration <= m_elapsed; }
    bool IsLoaded() const { return m_loaded; }
    bool IsPaused() const { return m_paused; }
    float GetElapsed() const { return m_elapsed; }
    float GetStartTime() const { return m_keys.time; }
    float GetDuration() const { return m_keys.duration; }
    bool IsDurationGiven() const { return m_keys.durationGiven; }
    int32_t GetDrawPriority() const { return m_keys.drawPriority; }
    int32_t GetStartFade() const { return m_keys.startFade; }
    int32_t GetEndFade() const { return m_keys.endFade; }
    float GetStartFadeDuration() const { return m_keys.startFadeDuration; }
    float GetEndFadeDuration() const { return m_keys.endFadeDuration; }
    int32_t GetFadeState() const { return m_fadeState; }
    float GetAlpha() const { return m_alpha; }
    float GetEffectiveAlpha() const { return m_effectiveAlpha; }

  protected:
    void SetDuration(float duration) { m_keys.duration = duration; }

    CCinematic* m_parent;
    bool m_loaded = false;
    bool m_paused = false;
    float m_elapsed = 0.0f;
    CinematicFormat::SSegmentKeys m_keys;
    int32_t m_fadeState = FADE_STATE_STEADY;
    float m_alpha = 1.0f;
    float m_effectiveAlpha = 1.0f;
};
