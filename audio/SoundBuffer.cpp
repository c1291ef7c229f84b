/*
 * Holds PCM samples and the OpenAL buffer made from them. Create checks the size, then either
 * points at caller data or allocates zeroed memory, generates an OpenAL buffer and uploads the
 * samples. Lock hands out owned memory and Unlock uploads it again. Destroy resets every field, so
 * Create can run again, and a failed Create leaves neither an OpenAL buffer nor owned memory
 * behind.
 */
#include "audio/SoundBuffer.h"

#include "core/memory/MemoryManager.h"

#include <AL/al.h>
#include <cstring>

namespace Audio
{
uint32_t GetBytesPerFrame(int format)
{
    switch (format)
    {
    case SOUND_FORMAT_MONO8:
        return 1;
    case SOUND_FORMAT_MONO16:
        return 2;
    case SOUND_FORMAT_STEREO8:
        return 2;
    case SOUND_FORMAT_STEREO16:
        return 4;
    default:
        return 0;
    }
}

// Unknown formats fall through to stereo 16, but Create has already refused them through
// GetBytesPerFrame.
static ALenum ToALFormat(int format)
{
    switch (format)
    {
    case SOUND_FORMAT_MONO8:
        return AL_FORMAT_MONO8;
    case SOUND_FORMAT_MONO16:
        return AL_FORMAT_MONO16;
    case SOUND_FORMAT_STEREO8:
        return AL_FORMAT_STEREO8;
    default:
        return AL_FORMAT_STEREO16;
    }
}

CSoundBuffer::~CSoundBuffer()
{
    Destroy();
}

bool CSoundBuffer::Create(int format, uint32_t frames, uint32_t frequency, const void* data, uint32_t size)
{
    Destroy();
    uint32_t frameBytes = GetBytesPerFrame(format);
    // Example: 4410 frames of stereo 16 make 17640 bytes; the 64-bit product keeps huge frame
    // counts from wrapping before the check.
    uint64_t bytes = uint64_t(frames) * frameBytes;
    // OpenAL takes sizes as signed ints; a frequency of 0 cannot be played.
    if (frameBytes == 0 || frequency == 0 || bytes > 0x7FFFFFFFu || (data && bytes > size)) return false;
    m_format = format;
    m_frames = frames;
    m_frequency = frequency;
    m_dataSize = static_cast<uint32_t>(bytes);
    if (data)
        m_data = static_cast<uint8_t*>(const_cast<void*>(data));
    else
    {
        m_dataAllocator = &GetAllocator();
        // A zero-size buffer still allocates one byte, so a null result means only that allocation
        // failed.
        m_data = static_cast<uint8_t*>(m_dataAllocator->Alloc(m_dataSize ? m_dataSize : 1, MEMCAT_AUDIO));
        if (!m_data)
        {
            Destroy();
            return false;
        }
        std::memset(m_data, 0, m_dataSize);
        m_ownsData = true;
    }
    // Pending errors are cleared first so that the check below sees only those from alGenBuffers.
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR)
    {
        Destroy();
        return false;
    }
    m_bufferName = name;
    m_valid = Upload();
    if (!m_valid) Destroy();
    return m_valid;
}

bool CSoundBuffer::Upload()
{
    if (m_bufferName == kNoBufferName) return false;
    alGetError();
    alBufferData(m_bufferName, ToALFormat(m_format), m_data, static_cast<ALsizei>(m_dataSize),
                 static_cast<ALsizei>(m_frequency));
    return alGetError() == AL_NO_ERROR;
}

void CSoundBuffer::Destroy()
{
    if (m_bufferName != kNoBufferName)
    {
        ALuint name = m_bufferName;
        alDeleteBuffers(1, &name);
        // Errors from the delete are discarded so that they do not surface in a later check.
        alGetError();
    }
    if (m_ownsData && m_data) m_dataAllocator->Free(m_data);
    m_dataAllocator = nullptr;
    m_bufferName = kNoBufferName;
    m_data = nullptr;
    m_ownsData = false;
    m_valid = false;
    m_format = SOUND_FORMAT_NONE;
    m_frequency = 0;
    m_frames = 0;
    m_dataSize = 0;
    m_locked = nullptr;
    m_lockedSize = 0;
}

void* CSoundBuffer::Lock(uint32_t* size)
{
    // Caller-owned samples are never handed out for writing.
    if (!m_valid || !m_ownsData)
    {
        if (size) *size = 0;
        return nullptr;
    }
    m_locked = m_data;
    m_lockedSize = m_dataSize;
    if (size) *size = m_lockedSize;
    return m_locked;
}

bool CSoundBuffer::Unlock()
{
    if (!m_locked) return false;
    m_locked = nullptr;
    m_lockedSize = 0;
    return Upload();
}
} // namespace Audio
