#pragma once
// PCM samples and the OpenAL buffer made from them.
//
// Contract:
// - Create either refers to caller-owned samples (which must outlive the
//   buffer: a sound effect's file data) or allocates and owns zeroed memory
//   of frames x bytes-per-frame (a music player's stream buffer).
// - The buffer is valid only when OpenAL accepted the upload; every other
//   outcome leaves it invalid with no OpenAL buffer.
// - Lock / Unlock give write access to owned memory; Unlock uploads the whole
//   buffer again. An OpenAL buffer may only be refilled while no voice has it
//   queued.
// Needs the audio manager's OpenAL context to be current.

#include "audio/AudioManaged.h"

#include <cstdint>

class IAllocator;

namespace Audio
{
enum ESoundFormat : int
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_MONO8 = 1,
    SOUND_FORMAT_MONO16 = 2,
    SOUND_FORMAT_STEREO8 = 3,
    SOUND_FORMAT_STEREO16 = 4
};

// Bytes per sample frame of a format; 0 for an unknown format.
uint32_t GetBytesPerFrame(int format);

constexpr uint32_t kNoBufferName = 0xFFFFFFFFu;

class ISoundBuffer
{
  public:
    virtual ~ISoundBuffer() = default;
    virtual const void* GetData() const = 0;
    virtual int GetFormat() const = 0;
    virtual uint32_t GetFrequency() const = 0;
    virtual uint32_t GetFrameCount() const = 0;
    virtual uint32_t GetBufferName() const = 0; // kNoBufferName when none
};

class CSoundBuffer final : public IAudioManaged, public ISoundBuffer
{
  public:
    explicit CSoundBuffer(CAudioManager* manager) : IAudioManaged(manager) {}
    ~CSoundBuffer() override;
    CSoundBuffer(const CSoundBuffer&) = delete;
    CSoundBuffer& operator=(const CSoundBuffer&) = delete;

    // data == null: allocate. size is the byte count of data (checked to hold
    // every frame). Returns the validity.
    bool Create(int format, uint32_t frames, uint32_t frequency, const void* data, uint32_t size);
    void Destroy();

    void* Lock(uint32_t* size);
    bool Unlock();

    bool IsValid() const { return m_valid; }
    uint32_t GetDataSize() const { return m_dataSize; }

    const void* GetData() const override { return m_data; }
    int GetFormat() const override { return m_format; }
    uint32_t GetFrequency() const override { return m_frequency; }
    uint32_t GetFrameCount() const override { return m_frames; }
    uint32_t GetBufferName() const override { return m_bufferName; }

  private:
    bool Upload();

    bool m_valid = false;
    uint8_t* m_data = nullptr;
    bool m_ownsData = false;
    IAllocator* m_dataAllocator = nullptr; // where owned data came from
    int m_format = SOUND_FORMAT_NONE;
    uint32_t m_frequency = 0;
    uint32_t m_frames = 0;
    uint32_t m_dataSize = 0;
    void* m_locked = nullptr;
    uint32_t m_lockedSize = 0;
    uint32_t m_bufferName = kNoBufferName;
};
} // namespace Audio
