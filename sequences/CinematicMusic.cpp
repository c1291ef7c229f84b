/*
 * Ties a music segment to a stream from the audio manager's music manager. ReadKeys opens the
 * stream stopped and may take the duration from it, OnStart plays it, OnStop and Reset stop it,
 * and Update follows pauses and scales the volume each frame. Release stops the player and gives
 * it back.
 */
#include "sequences/CinematicMusic.h"

#include "audio/AudioManager.h"
#include "audio/OGGPlayer.h"
#include "audio/SoundOGG.h"
#include "core/defblock/DefBlock.h"

using namespace CinematicFormat;

CCinematicMusic::CCinematicMusic(CCinematic* parent) : CCinematicSegment(parent) {}

CCinematicMusic::~CCinematicMusic()
{
    CCinematicMusic::Release();
}

bool CCinematicMusic::ReadKeys(const CDefBlock& block, float defaultStart)
{
    CCinematicSegment::ReadKeys(block, defaultStart);
    if (m_player) Release();
    SMusicKeys keys;
    ReadMusicKeys(block, &keys);
    m_volume = keys.volume;
    // Set before the checks below, so it stays true when they return false.
    m_loaded = true;
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    Audio::CSoundOGGManager* music = audio ? audio->GetMusicManager() : nullptr;
    if (!keys.hasMusic || !music) return false;
    m_player = music->PlayMusic(keys.music, kPriority, false);
    if (!m_player) return false;
    // Stopped, not Stop(): that would close the stream the segment plays later.
    m_player->SetState(Audio::CAudioPlayer::STATE_STOPPED);
    const uint32_t rate = m_player->GetRate();
    // Without a given duration, the length divided by the rate becomes the duration: 441000 at
    // 44100 gives 10 s. A zero rate leaves the duration as it was.
    if (!IsDurationGiven() && rate > 0) SetDuration(float(double(m_player->GetLength()) / double(rate)));
    return true;
}

void CCinematicMusic::Release()
{
    if (m_player)
    {
        // The stream is stopped before the player is released.
        m_player->Stop();
        m_player->Release();
        m_player = nullptr;
    }
    CCinematicSegment::Release();
}

void CCinematicMusic::Reset()
{
    CCinematicSegment::Reset();
    if (m_player) m_player->SetState(Audio::CAudioPlayer::STATE_STOPPED);
}

void CCinematicMusic::Update(float dt)
{
    CCinematicSegment::Update(dt);
    if (!m_player) return;
    if (m_paused)
    {
        // Only a playing stream is paused, so a stopped one is never marked paused and then
        // resumed below.
        if (m_player->GetState() == Audio::CAudioPlayer::STATE_PLAYING)
            m_player->SetState(Audio::CAudioPlayer::STATE_PAUSED);
        return;
    }
    // Back from a pause. A piece that has played out stays stopped: the
    // segment may last longer than its music, which must not start again.
    if (m_player->GetState() == Audio::CAudioPlayer::STATE_PAUSED)
        m_player->SetState(Audio::CAudioPlayer::STATE_PLAYING);
    // Volume follows the effective alpha every frame: alpha 0.5 with volume 0.8 gives 0.4.
    m_player->SetVolume(m_effectiveAlpha * m_volume);
}

void CCinematicMusic::OnStart()
{
    if (m_player) m_player->SetState(Audio::CAudioPlayer::STATE_PLAYING);
}

void CCinematicMusic::OnStop()
{
    if (m_player) m_player->SetState(Audio::CAudioPlayer::STATE_STOPPED);
}
