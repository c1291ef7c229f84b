/*
 * Turns world events into music: single-track events cross-fade to one track, "PLAY_LIST" installs
 * a comma-separated play list, and "FADE_OUT_MUSIC" fades the current track out. Each track gets
 * one lazily opened player, kept stopped until SetTrack fades it in. Update then steps the running
 * list. m_current and m_currentTrack are shared by SetTrack, the event handler and Update. Attach
 * must precede events arriving, and Release stops and drops every player.
 */
#include "game/player/Ambientador.h"

#include "audio/AudioManager.h"
#include "audio/OGGPlayer.h"
#include "audio/SoundOGG.h"
#include "game/world/World.h"

#include <cstring>

using Audio::CAudioPlayer;
using Audio::COGGPlayer;

namespace
{
// One row per track id, in id order. fade is the seconds SetTrack uses both to bring this track in
// and to take the previous one out.
struct STrack
{
    const char* listName; // "" for none
    const char* event;    // the single-track event, "" for none
    const char* file;     // null: no player
    float fade;
};

// Indexed by track id.
const STrack kTracks[CAmbientador::kTrackCount] = {
    {"", "", nullptr, 4.0f},
    {"", "PLAY_MAIN_THEME", nullptr, 4.0f},
    {"S1", "PLAY_DEMO1", "Musics/Cor_Demo1.ogg", 4.0f},
    {"S2", "PLAY_DEMO2", "Musics/Cor_Demo2.ogg", 4.0f},
    {"S3", "PLAY_DEMO3", "Musics/Cor_Demo3.ogg", 4.0f},
    {"S4", "PLAY_DEMO4", "Musics/Cor_Demo4.ogg", 4.0f},
    {"S5", "PLAY_DEMO5", "Musics/Cor_Demo5.ogg", 4.0f},
    {"S6", "PLAY_DEMO6", "Musics/Cor_Demo6.ogg", 4.0f},
    {"WIND", "PLAY_WIND", "Musics/winds.ogg", 4.0f},
    {"BATTLE", "PLAY_BATTLE_MUSIC", "Musics/battle.ogg", 1.0f},
    {"T1", "PLAY_TRACK1", "Musics/Track4.ogg", 2.0f},
    {"T2", "PLAY_TRACK2", "Musics/Track4.ogg", 2.0f},
    {"T3", "PLAY_TRACK3", "Musics/Track4.ogg", 2.0f},
    {"T4", "PLAY_TRACK4", "Musics/Track4.ogg", 2.0f},
    {"T5", "PLAY_TRACK5", "Musics/Track4.ogg", 2.0f},
};

bool ValidId(int32_t id)
{
    return id >= 0 && id < CAmbientador::kTrackCount;
}

// Seconds the player has left; 0 once it cannot tell (no rate, past its end).
float TimeLeft(const COGGPlayer& player)
{
    // For example, length 441000, position 264600 and rate 44100 give 4.0. The early return keeps
    // the unsigned subtraction from wrapping when the position has run past the end.
    const uint32_t length = player.GetLength(), position = player.GetPlayPosition(), rate = player.GetRate();
    if (rate == 0 || position >= length) return 0;
    return float(length - position) / float(rate);
}
} // namespace

CAmbientador::CAmbientador() = default;

CAmbientador::~CAmbientador()
{
    Release();
}

const char* CAmbientador::GetTrackFile(int32_t id)
{
    return ValidId(id) ? kTracks[id].file : nullptr;
}

float CAmbientador::GetFadeTime(int32_t id)
{
    return ValidId(id) ? kTracks[id].fade : kDefaultFade;
}

int32_t CAmbientador::GetTrackId(std::string_view name)
{
    if (name.empty()) return 0;
    for (int32_t id = 0; id < kTrackCount; ++id)
        if (name == kTracks[id].listName) return id;
    return 0;
}

int32_t CAmbientador::GetEventTrack(std::string_view event)
{
    if (event.empty()) return 0;
    for (int32_t id = 0; id < kTrackCount; ++id)
        if (event == kTracks[id].event) return id;
    return 0;
}

void CAmbientador::Init()
{
    m_current = nullptr;
    SetTrack(0);
}

void CAmbientador::Release()
{
    Detach();
    // Players stop at once here, without a fade. Clearing m_failed lets a later PrepareTrack try
    // every file again.
    for (TRefPtr<COGGPlayer>& player : m_players)
    {
        if (player) player->SetState(CAudioPlayer::STATE_STOPPED);
        player.Reset();
    }
    m_failed = {};
    m_list.clear();
    m_current = nullptr;
    m_currentTrack = 0;
    m_listPosition = 0;
    m_listRunning = false;
}

void CAmbientador::Attach(CWorld* world)
{
    // Attaching the same world twice returns early, so the director is never added as a receiver
    // twice.
    if (world == m_world) return;
    Detach();
    m_world = world;
    if (!m_world) return;
    m_world->AddEventReceiver(this);
    SGameHooks hooks = m_world->GetGameHooks();
    // Only an empty music hook is taken. Detach clears it only while it still names this director,
    // so another director's hook survives.
    if (!hooks.music)
    {
        hooks.music = this;
        m_world->SetGameHooks(hooks);
    }
}

void CAmbientador::Detach()
{
    if (!m_world) return;
    m_world->RemoveEventReceiver(this);
    SGameHooks hooks = m_world->GetGameHooks();
    if (hooks.music == this)
    {
        hooks.music = nullptr;
        m_world->SetGameHooks(hooks);
    }
    m_world = nullptr;
}

COGGPlayer* CAmbientador::GetPlayer(int32_t id) const
{
    return ValidId(id) ? m_players[size_t(id)].Get() : nullptr;
}

bool CAmbientador::IsPlaying(const COGGPlayer* player)
{
    return player && player->GetState() != CAudioPlayer::STATE_STOPPED;
}

COGGPlayer* CAmbientador::PrepareTrack(int32_t id)
{
    if (!ValidId(id) || !kTracks[id].file) return nullptr;
    TRefPtr<COGGPlayer>& slot = m_players[size_t(id)];
    // A track that already has a player, or that failed once, returns at once. Its slot is null in
    // the failed case, so the file is not reopened. A missing audio or music manager returns null
    // without marking the track failed, so it is tried again later.
    if (slot || m_failed[size_t(id)]) return slot.Get();
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    Audio::CSoundOGGManager* music = audio ? audio->GetMusicManager() : nullptr;
    if (!music) return nullptr;
    slot = TRefPtr<COGGPlayer>::Adopt(music->PlayMusic(kTracks[id].file, kMusicPriority, false));
    if (!slot)
    {
        m_failed[size_t(id)] = true;
        return nullptr;
    }
    // Ready, silent, to be faded in when chosen.
    slot->SetState(CAudioPlayer::STATE_STOPPED);
    return slot.Get();
}

void CAmbientador::SetTrack(int32_t id)
{
    // A track without a file gives next == null. For example, id 1 fades out the current track
    // over 4 s and leaves m_current null with m_currentTrack 1.
    const float fade = GetFadeTime(id);
    COGGPlayer* next = PrepareTrack(id);
    // One already on its way out (a play list that switched over) keeps its
    // own, quicker fade.
    if (IsPlaying(m_current) && m_current != next && m_current->GetFader().GetTarget() > 0)
        m_current->FadeTo(0, fade, CAudioPlayer::STATE_STOPPED);
    if (next && !IsPlaying(next))
    {
        next->SetState(CAudioPlayer::STATE_PLAYING);
        next->GetFader().SetFactor(0);
        next->FadeTo(1, fade, CAudioPlayer::STATE_NONE);
    }
    else if (next && next->GetFader().GetTarget() < 1.0f)
    {
        // Chosen again while it was still fading out: it comes back from
        // where it is instead of stopping under the new choice.
        next->FadeTo(1, fade, CAudioPlayer::STATE_NONE);
    }
    m_current = next;
    m_currentTrack = id;
}

void CAmbientador::StopAll()
{
    for (TRefPtr<COGGPlayer>& player : m_players)
        if (player) player->SetState(CAudioPlayer::STATE_STOPPED);
    m_current = nullptr;
    m_currentTrack = 0;
    // A list left running would start its next entry at the next update.
    StopList();
}

void CAmbientador::StopList()
{
    m_listRunning = false;
    m_listPosition = 0;
}

void CAmbientador::ParseList(const std::string& text)
{
    m_list.clear();
    size_t start = 0;
    // The <= lets the piece after the last comma be read. For example, "S1,,T2" yields {2, 10}:
    // the empty piece maps to 0 and is skipped. Empty text gives one empty piece and so an empty
    // list.
    while (start <= text.size())
    {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const int32_t id = GetTrackId(std::string_view(text).substr(start, comma - start));
        if (id != 0) m_list.push_back(id);
        start = comma + 1;
    }
}

void CAmbientador::PrepareList(const std::string& list)
{
    ParseList(list);
    for (int32_t id : m_list)
        PrepareTrack(id);
}

void CAmbientador::StartListAt(int32_t index)
{
    if (index < 0 || size_t(index) >= m_list.size()) return;
    SetTrack(m_list[size_t(index)]);
    m_listPosition = index;
    m_listRunning = true;
}

void CAmbientador::Update(float dt)
{
    (void)dt; // the players advance with the audio manager's update
    // The list moves on once the current track has stopped or has under kListLead seconds left,
    // wrapping to the start. With three entries at position 2, next is 3, so it restarts at 0.
    if (!m_listRunning || m_listPosition < 0 || size_t(m_listPosition) >= m_list.size()) return;
    if (IsPlaying(m_current) && TimeLeft(*m_current) >= kListLead) return;
    const size_t next = size_t(m_listPosition) + 1;
    StartListAt(next < m_list.size() ? int32_t(next) : 0);
}

bool CAmbientador::OnWorldEvent(const SWorldEvent& event)
{
    if (const int32_t id = GetEventTrack(event.name))
    {
        // Returning false for the track already chosen leaves the event for other receivers and
        // keeps a running list going.
        if (id == m_currentTrack) return false;
        SetTrack(id);
        StopList();
        return true;
    }
    if (event.name == "PLAY_LIST")
    {
        // If the new list starts with the entry that was playing, for example "S2,T1" while "S2"
        // ran, only the position resets. The music is not restarted.
        const bool listRan = m_listRunning && m_listPosition >= 0 && size_t(m_listPosition) < m_list.size();
        const int32_t remembered = listRan ? m_list[size_t(m_listPosition)] : 0;
        ParseList(event.params);
        if (m_list.empty())
        {
            StopList();
            return true;
        }
        if (m_list[0] == remembered)
        {
            m_listPosition = 0;
            m_listRunning = true;
            return true;
        }
        // Starting the 1-second fade first means SetTrack finds this player's target already at 0
        // and leaves the quicker fade alone.
        if (IsPlaying(m_current)) m_current->FadeTo(0, kListSwitchFade, CAudioPlayer::STATE_STOPPED);
        StartListAt(0);
        return true;
    }
    if (event.name == "FADE_OUT_MUSIC")
    {
        if (IsPlaying(m_current)) m_current->FadeTo(0, kDefaultFade, CAudioPlayer::STATE_STOPPED);
        m_current = nullptr;
        // Forgetting the track as well lets the next event choose it again.
        m_currentTrack = 0;
        StopList();
        return true;
    }
    return false;
}
