#pragma once
// The music player: streams a music resource through two OpenAL buffers of a
// tenth of a second each, refilling whichever has played.
//
// Contract:
// - Decodes only while it holds a voice; without one it advances by the
//   clock like every player and resumes decoding from there.
// - A non-looping piece stops once its last buffer has played out, not when
//   decoding reaches the end; a looping piece wraps inside a fill.
// - Music has one or two channels; anything else cannot be played. Music is
//   never positioned: it plays at the listener under the music volume.
// - Lives in its music manager's player list from construction to
//   destruction.

#include "audio/AudioPlayer.h"
#include "audio/OggDecoder.h"
#include "audio/SoundBuffer.h"

namespace Audio
{
class CSoundOGGManager;

class COGGPlayer final : public CAudioPlayer
{
  public:
    // Rates outside this range would make buffers of no frames or of absurd
    // size.
    static constexpr uint32_t kMinRate = 10;
    static constexpr uint32_t kMaxRate = 384000;

    COGGPlayer(CAudioManager* manager, CSoundOGGManager* music);
    ~COGGPlayer() override;

    bool Play(int32_t music, uint32_t priority, bool loop);

    void Stop() override;
    uint32_t GetLength() const override { return m_length; }
    uint32_t GetRate() const override { return m_rate; }
    void Rewind() override;
    bool AcquireVoice() override;
    void ReleaseVoice() override;
    bool HasVoice() const override { return m_voice != -1; }
    void SetVoiceState(int state) override;
    void ApplyParams(float gain, float pitch) override;
    int GetVoiceState() const override;
    void Compute3D(float, float&, float&) override {}
    uint32_t GetVoicePosition() const override;
    void SetVoicePosition(uint32_t frames) override;
    void OnVoiceLost(int voice) override;

    bool IsValid() const { return m_valid; }
    int32_t GetMusic() const { return m_music; }
    int GetChannels() const { return m_channels; }
    bool IsEndOfStream() const { return m_endOfStream; }
    int GetVoice() const { return m_voice; }
    uint32_t GetBufferFrames() const { return m_bufferA.GetFrameCount(); }
    void DetachMusicManager() { m_musicManager = nullptr; }

  private:
    bool FillBuffer(CSoundBuffer* buffer);
    void FillAndQueueBoth();

    CSoundOGGManager* m_musicManager;
    bool m_valid = false;
    int32_t m_music = -1;
    COggDecoder m_decoder; // owns the stream over the resource's data and the vorbisfile state
    int m_channels = 0;
    uint32_t m_rate = 0;
    uint32_t m_length = 0;
    bool m_endOfStream = false;
    int m_voice = -1;
    CSoundBuffer* m_front;
    CSoundBuffer* m_back;
    CSoundBuffer m_bufferA;
    CSoundBuffer m_bufferB;
};
} // namespace Audio
