#pragma once
// CAmbientador: the level's music director. It listens to the world's events
// and switches, cross-fades and sequences the music tracks they name, and
// runs play lists that move on to the next track shortly before the current
// one ends.
//
// Tracks (id, name in play lists, file, fade time):
//   1        (main theme)  none: choosing it only fades out  4 s
//   2 .. 7   "S1" .. "S6"  Musics/Cor_Demo1..6.ogg           4 s
//   8        "WIND"        Musics/winds.ogg                  4 s
//   9        "BATTLE"      Musics/battle.ogg                 1 s
//   10 .. 14 "T1" .. "T5"  Musics/Track4.ogg (own player each) 2 s
//
// Events:
//   "PLAY_MAIN_THEME" 1, "PLAY_DEMO1".."PLAY_DEMO6" 2..7, "PLAY_WIND" 8,
//   "PLAY_BATTLE_MUSIC" 9, "PLAY_TRACK1".."PLAY_TRACK5" 10..14: the track
//     (not handled when it is already the current one); the list stops.
//   "PLAY_LIST" (params "S1,T2,...") a new play list; when it starts with
//     the entry already playing that one simply goes on.
//   "FADE_OUT_MUSIC" fades the current music out over 4 s; the list stops.
//
// Contract:
// - The in-game mode owns it for the mode's whole life. Attach (world)
//   registers it as the world's event receiver and, when the world's hooks
//   name no music director, as that; Detach undoes both and forgets the
//   world. Detach is safe twice and after the world's Shutdown;
//   the director never keeps a pointer to a world it was detached from.
// - A track's player is made the first time the track is needed (the music
//   opened, then stopped at once, ready to fade in); a file that cannot be
//   played leaves the track without a player, so choosing it only fades out
//   what plays. Release stops and lets go of every player.
// - Without an audio manager nothing plays and nothing fails.
// Main thread only.

#include "core/refcount/RefPtr.h"
#include "game/world/GameHooks.h"
#include "game/world/WorldEvent.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Audio
{
class COGGPlayer;
}
class CWorld;

class CAmbientador : public IWorldEventReceiver, public IMusicDirector
{
  public:
    static constexpr int32_t kTrackCount = 15; // ids 0 .. 14
    static constexpr uint32_t kMusicPriority = 31;
    // A play list moves on when the current track has less than this left.
    static constexpr float kListLead = 4.0f;
    static constexpr float kDefaultFade = 4.0f;
    static constexpr float kListSwitchFade = 1.0f;

    CAmbientador();
    ~CAmbientador() override;
    CAmbientador(const CAmbientador&) = delete;
    CAmbientador& operator=(const CAmbientador&) = delete;

    void Init();
    void Release();
    void Attach(CWorld* world);
    void Detach();
    CWorld* GetWorld() const { return m_world; }

    void SetTrack(int32_t id);
    void StopAll();
    // IMusicDirector: the list of names ("S1,T2,...") with every track made
    // ready to play.
    void PrepareList(const std::string& list) override;
    void StartListAt(int32_t index);
    void Update(float dt);
    bool OnWorldEvent(const SWorldEvent& event) override;

    // Track tables.
    static const char* GetTrackFile(int32_t id);
    static float GetFadeTime(int32_t id);
    // The id of a play-list name; 0 for an unknown one.
    static int32_t GetTrackId(std::string_view name);
    // The id a single-track event asks for; 0 for any other event.
    static int32_t GetEventTrack(std::string_view event);

    int32_t GetCurrentTrack() const { return m_currentTrack; }
    Audio::COGGPlayer* GetCurrentPlayer() const { return m_current; }
    // The track's player, or null when it has none (yet).
    Audio::COGGPlayer* GetPlayer(int32_t id) const;
    const std::vector<int32_t>& GetList() const { return m_list; }
    int32_t GetListPosition() const { return m_listPosition; }
    bool IsListRunning() const { return m_listRunning; }

  private:
    // The track's player, made on first use; null when it cannot have one.
    Audio::COGGPlayer* PrepareTrack(int32_t id);
    void ParseList(const std::string& text);
    void StopList();
    static bool IsPlaying(const Audio::COGGPlayer* player);

    CWorld* m_world = nullptr;
    std::vector<int32_t> m_list;
    std::array<TRefPtr<Audio::COGGPlayer>, kTrackCount> m_players;
    // A track whose music failed to open is not tried again every time.
    std::array<bool, kTrackCount> m_failed{};
    Audio::COGGPlayer* m_current = nullptr;
    int32_t m_listPosition = 0;
    bool m_listRunning = false;
    int32_t m_currentTrack = 0;
};
