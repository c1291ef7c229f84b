/*
 * Reads a graphic segment's four key-framed tracks and turns a time into the position, rotation,
 * scale and colour that subclasses draw.
 */
#include "sequences/CinematicGraphic.h"

#include "core/defblock/DefBlock.h"
#include "sequences/Cinematic.h"

using namespace CinematicFormat;

bool CCinematicGraphic::ReadKeys(const CDefBlock& block, float defaultStart)
{
    const bool ok = CCinematicSegment::ReadKeys(block, defaultStart);
    const float sizeX = m_parent ? m_parent->GetProjectSizeX() : kDefaultProjectSizeX;
    const float sizeY = m_parent ? m_parent->GetProjectSizeY() : kDefaultProjectSizeY;
    // Tracks are read against the parent film's project size, or the default size when there is no
    // parent, and spread over this segment's duration.
    ReadTracks(block, sizeX, sizeY, GetDuration(), m_tracks);
    Evaluate(0.0f);
    return ok;
}

void CCinematicGraphic::Reset()
{
    Evaluate(0.0f);
    CCinematicSegment::Reset();
}

void CCinematicGraphic::Update(float dt)
{
    CCinematicSegment::Update(dt);
    if (m_paused) return;
    Evaluate(m_elapsed);
    // Evaluate rewrites the colour every frame, so alpha is scaled once and does not compound.
    m_color[3] *= m_effectiveAlpha;
}

void CCinematicGraphic::Evaluate(float t)
{
    EvaluateTrack(m_tracks[TRACK_POSITION], t, m_position);
    EvaluateTrack(m_tracks[TRACK_ROTATION], t, m_rotation);
    EvaluateTrack(m_tracks[TRACK_SCALE], t, m_scale);
    EvaluateTrack(m_tracks[TRACK_COLOR], t, m_color);
}
