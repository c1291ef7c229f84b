#pragma once
// CCinematicGraphic: a visible segment with key-framed position, rotation,
// scale and colour, in project units on the film's canvas.
//
// Contract:
// - ReadKeys reads the four tracks (the list form when its block holds keys,
//   otherwise the start/end form) and evaluates them at time 0.
// - Update evaluates the tracks at the segment's elapsed time and multiplies
//   the colour's alpha by the effective alpha; a paused graphic keeps its
//   last values.

#include "core/cinematic/CinematicFormat.h"
#include "sequences/CinematicSegment.h"

class CCinematicGraphic : public CCinematicSegment
{
  public:
    explicit CCinematicGraphic(CCinematic* parent) : CCinematicSegment(parent) {}

    bool ReadKeys(const CDefBlock& block, float defaultStart) override;
    void Reset() override;
    void Update(float dt) override;

    // Current values.
    float GetX() const { return m_position[0]; }
    float GetY() const { return m_position[1]; }
    float GetRotation() const { return m_rotation[0]; }
    float GetScaleX() const { return m_scale[0]; }
    float GetScaleY() const { return m_scale[1]; }
    // r, g, b, a (a already multiplied by the effective alpha after Update).
    const float* GetColor() const { return m_color; }
    const CinematicFormat::STrack& GetTrack(int32_t track) const { return m_tracks[track]; }

  protected:
    void Evaluate(float t);

    CinematicFormat::STrack m_tracks[CinematicFormat::kTrackCount];
    float m_position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_rotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
