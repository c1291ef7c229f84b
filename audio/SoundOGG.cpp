/*
 * Keeps music compressed in memory and runs players on it. CSoundOGG only checks the stream and
 * records its channels, rate and length. CSoundOGGManager starts players in PlayMusic, tracks
 * those that register through AddPlayer, and updates, suspends or resumes them together.
 */
#include "audio/SoundOGG.h"

#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"

#include <algorithm>

namespace Audio
{
CSoundOGG::~CSoundOGG()
{
    CSoundOGG::Unload();
}

void CSoundOGG::Unload()
{
    m_channels = 0;
    m_rate = 0;
    m_length = 0;
    IManagedAudioResource::Unload();
}

bool CSoundOGG::ParseBody()
{
    SOggInfo info;
    // Only the header information is read here; the data stays compressed for the player to
    // decode.
    if (!COggDecoder::ReadInfo(GetData(), GetDataSize(), &info)) return false;
    m_channels = info.channels;
    m_rate = info.rate;
    m_length = info.frames;
    return true;
}

CSoundOGGManager::~CSoundOGGManager()
{
    StopAndDetachAll();
}

COGGPlayer* CSoundOGGManager::PlayMusic(std::string_view path, uint32_t priority, bool loop)
{
    int32_t music = Acquire(path);
    if (music == -1) return nullptr;
    COGGPlayer* player = new COGGPlayer(m_audioManager, this);
    bool ok = player->Play(music, priority, loop);
    // Released on both paths, so the Acquire is balanced whether or not Play succeeded.
    Release(music); // the player holds its own reference
    if (!ok)
    {
        player->Release();
        return nullptr;
    }
    player->SetState(CAudioPlayer::STATE_PLAYING);
    return player;
}

void CSoundOGGManager::Update(float dt)
{
    // Indexing rereads the size on each pass, so a player added during an update does not
    // invalidate the loop.
    for (size_t i = 0; i < m_players.size(); ++i)
        m_players[i]->Update(dt);
}

void CSoundOGGManager::SuspendAll()
{
    for (COGGPlayer* player : m_players)
        player->Suspend();
}

void CSoundOGGManager::ResumeAll()
{
    for (COGGPlayer* player : m_players)
        player->Resume();
}

void CSoundOGGManager::AddPlayer(COGGPlayer* player)
{
    m_players.push_back(player);
}

void CSoundOGGManager::RemovePlayer(COGGPlayer* player)
{
    auto it = std::find(m_players.begin(), m_players.end(), player);
    if (it != m_players.end()) m_players.erase(it);
}

void CSoundOGGManager::StopAndDetachAll()
{
    std::vector<COGGPlayer*> players;
    // Swapping first leaves m_players empty, so a RemovePlayer call made while a player stops
    // finds nothing to erase and cannot disturb this loop.
    players.swap(m_players);
    for (COGGPlayer* player : players)
    {
        player->Stop();
        player->DetachMusicManager();
        player->DetachAudioManager();
    }
}
} // namespace Audio
