#pragma once
// Music: Ogg Vorbis files kept compressed in memory and decoded while they
// play (COGGPlayer).
//
// CSoundOGG reads the whole file and checks that vorbisfile can open it,
// noting channels, rate and the length of its first logical bitstream.
// CSoundOGGManager (type 14) also keeps the list of live music players (not
// owning them) and updates them every frame.

#include "audio/ManagedAudioResource.h"
#include "core/resource/ResourceManager.h"

#include <string_view>
#include <vector>

namespace Audio
{
class COGGPlayer;

class CSoundOGG final : public IManagedAudioResource
{
  public:
    static constexpr int kType = 14;

    CSoundOGG(IResourceManager* manager, int32_t handle, CAudioManager* audio)
        : IManagedAudioResource(manager, handle, audio)
    {
    }
    ~CSoundOGG() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;

    int GetChannels() const { return m_channels; }
    uint32_t GetRate() const { return m_rate; }
    uint32_t GetLength() const { return m_length; } // sample frames

  private:
    int m_channels = 0;
    uint32_t m_rate = 0;
    uint32_t m_length = 0;
};

class CSoundOGGManager final : public CResourceManager<CSoundOGG, CSoundOGG::kType>, public IAudioManaged
{
  public:
    explicit CSoundOGGManager(CAudioManager* audio) : IAudioManaged(audio) {}
    ~CSoundOGGManager() override;

    CSoundOGG* CreateResource(int32_t handle) override { return new CSoundOGG(this, handle, m_audioManager); }

    // Loads (or finds) the music and starts a player on it; the caller owns
    // the player's reference. Null when the music cannot be loaded or played.
    COGGPlayer* PlayMusic(std::string_view path, uint32_t priority, bool loop);

    void Update(float dt);
    void SuspendAll();
    void ResumeAll();
    // Forgets the players without releasing them.
    void Clear() { m_players.clear(); }

    // Players register and leave through these.
    void AddPlayer(COGGPlayer* player);
    void RemovePlayer(COGGPlayer* player);
    // Audio shutdown: stops and detaches every player.
    void StopAndDetachAll();
    size_t GetPlayerCount() const { return m_players.size(); }

  private:
    std::vector<COGGPlayer*> m_players;
};
} // namespace Audio
