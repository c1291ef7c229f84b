#pragma once
// Sound effects: short mono PCM wave files decoded once into an OpenAL
// buffer. Game code names them "X.snd"; the file read is "X.wav" (the last
// three characters of the name replaced). The name stays the manager's key.
//
// CSoundFXManager hands out sound indices (resource handles, type 13) that
// emitters play; it needs the audio manager's OpenAL context.

#include "audio/ManagedAudioResource.h"
#include "audio/SoundBuffer.h"
#include "core/resource/ResourceManager.h"

#include <memory>

namespace Audio
{
class CSoundFX final : public IManagedAudioResource
{
  public:
    static constexpr int kType = 13;

    CSoundFX(IResourceManager* manager, int32_t handle, CAudioManager* audio)
        : IManagedAudioResource(manager, handle, audio)
    {
    }
    ~CSoundFX() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;
    std::string GetFilePath(std::string_view name) const override;

    // Null until loaded.
    const CSoundBuffer* GetBuffer() const { return m_buffer.get(); }

  private:
    std::unique_ptr<CSoundBuffer> m_buffer;
};

class CSoundFXManager final : public CResourceManager<CSoundFX, CSoundFX::kType>, public IAudioManaged
{
  public:
    explicit CSoundFXManager(CAudioManager* audio) : IAudioManaged(audio) {}
    CSoundFX* CreateResource(int32_t handle) override { return new CSoundFX(this, handle, m_audioManager); }
};
} // namespace Audio
