#pragma once
// CCinematicMusic: a piece of music of the film. Its fades are volume fades.
//
// Contract:
// - ReadKeys opens MUSIC as a non-looping music player at priority 31 and
//   stops it at once; without DURATION the segment lasts the piece. Without
//   a player (no audio, no MUSIC, a file that cannot be played) ReadKeys
//   fails, and the segment stays silent for its DURATION (5 s by default).
// - OnStart plays, OnStop stops; the audio manager advances the player every
//   frame, the segment sets its state and volume (effective alpha x VOLUME).

#include "core/refcount/RefPtr.h"
#include "sequences/CinematicSegment.h"

namespace Audio
{
class COGGPlayer;
}

class CCinematicMusic final : public CCinematicSegment
{
  public:
    static constexpr uint32_t kPriority = 31;

    explicit CCinematicMusic(CCinematic* parent);
    ~CCinematicMusic() override;

    bool ReadKeys(const CDefBlock& block, float defaultStart) override;
    void Release() override;
    void Reset() override;
    void Update(float dt) override;
    void OnStart() override;
    void OnStop() override;
    int32_t GetKind() const override { return CinematicFormat::KIND_MUSIC; }

    Audio::COGGPlayer* GetPlayer() const { return m_player; }
    float GetVolume() const { return m_volume; }

  private:
    Audio::COGGPlayer* m_player = nullptr; // one reference, owned
    float m_volume = CinematicFormat::kDefaultMusicVolume;
};
