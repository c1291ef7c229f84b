/*
 * Streams a music resource through two sound buffers that swap roles. Play takes a reference on
 * the resource and opens the decoder over its data, AcquireVoice fills and queues both buffers,
 * and each ApplyParams takes a played buffer off the voice, refills it and queues it again.
 * m_front and m_back point at m_bufferA and m_bufferB; after each refill they swap, so m_front
 * names the buffer expected to finish next. Once a fill reports a non-looping end, m_endOfStream
 * stops further refills. Stop releases the voice, the decoder, the buffers and the reference, in
 * that order.
 */
#include "audio/OGGPlayer.h"

#include "audio/AudioManager.h"
#include "audio/SoundOGG.h"

#include <utility>

namespace Audio
{
COGGPlayer::COGGPlayer(CAudioManager* manager, CSoundOGGManager* music)
    : CAudioPlayer(manager), m_musicManager(music), m_front(&m_bufferA), m_back(&m_bufferB),
      m_bufferA(manager), m_bufferB(manager)
{
    if (m_musicManager) m_musicManager->AddPlayer(this);
}

COGGPlayer::~COGGPlayer()
{
    Stop();
    if (m_musicManager) m_musicManager->RemovePlayer(this);
}

bool COGGPlayer::Play(int32_t music, uint32_t priority, bool loop)
{
    Stop();
    Setup(priority, loop ? uint32_t(FLAG_LOOP) : 0u);
    CSoundOGG* resource = m_musicManager ? m_musicManager->Get(music) : nullptr;
    // m_music is set only after the reference is held, so Stop releases only a reference that was
    // actually taken.
    if (!resource || m_musicManager->AddRef(music) == 0) return false;
    m_music = music;
    m_endOfStream = false;
    m_channels = resource->GetChannels();
    m_rate = resource->GetRate();
    m_length = resource->GetLength();

    int format = m_channels == 1 ? int(SOUND_FORMAT_MONO16) : int(SOUND_FORMAT_STEREO16);
    // Example: at 44100 Hz a buffer holds 4410 frames, which is 17640 bytes in 16-bit stereo.
    uint32_t frames = m_rate / 10; // a tenth of a second
    // The buffers are created without data so that they own zeroed memory that Lock can hand out;
    // a failure goes through Stop, which also drops the reference just taken.
    bool ok = (m_channels == 1 || m_channels == 2) && m_rate >= kMinRate && m_rate <= kMaxRate &&
              m_bufferA.Create(format, frames, m_rate, nullptr, 0) &&
              m_bufferB.Create(format, frames, m_rate, nullptr, 0) &&
              m_decoder.Open(resource->GetData(), resource->GetDataSize());
    if (!ok)
    {
        Stop();
        return false;
    }
    m_front = &m_bufferA;
    m_back = &m_bufferB;
    m_valid = true;
    return true;
}

void COGGPlayer::Stop()
{
    // The voice is freed before the buffers it may still have queued are destroyed.
    ReleaseVoice();
    m_decoder.Close();
    m_bufferA.Destroy();
    m_bufferB.Destroy();
    if (m_music != -1 && m_musicManager) m_musicManager->Release(m_music);
    m_music = -1;
    m_endOfStream = false;
    CAudioPlayer::Stop();
    m_valid = false;
}

void COGGPlayer::Rewind()
{
    CAudioPlayer::Rewind();
    // Only the decoder moves; audio already queued on the voice plays out before the rewound data
    // arrives.
    m_decoder.Seek(0);
    m_endOfStream = false;
}

bool COGGPlayer::FillBuffer(CSoundBuffer* buffer)
{
    uint32_t size = 0;
    uint8_t* data = static_cast<uint8_t*>(buffer->Lock(&size));
    // With no locked memory the fill counts as the end, which stops further refills.
    bool more = data ? m_decoder.Fill(data, size, IsLooping()) : false;
    if (data) buffer->Unlock();
    return more;
}

void COGGPlayer::FillAndQueueBoth()
{
    // Both pointers are reset so that the first buffer queued is m_front, which is the one
    // ApplyParams expects to come off first.
    m_front = &m_bufferA;
    m_back = &m_bufferB;
    m_endOfStream = !FillBuffer(m_front);
    m_audioManager->QueueBuffer(m_voice, m_front->GetBufferName());
    // A piece shorter than one buffer needs no second one.
    if (!m_endOfStream)
    {
        m_endOfStream = !FillBuffer(m_back);
        m_audioManager->QueueBuffer(m_voice, m_back->GetBufferName());
    }
}

bool COGGPlayer::AcquireVoice()
{
    if (m_voice != -1) return true;
    if (!m_valid || !m_audioManager) return false;
    int voice = m_audioManager->AllocVoice(this, m_priority);
    if (voice == -1) return false;
    m_voice = voice;
    // A newly allocated voice starts with both buffers filled from the decoder's current position.
    FillAndQueueBoth();
    return true;
}

void COGGPlayer::ReleaseVoice()
{
    if (m_voice == -1) return;
    if (m_audioManager) m_audioManager->FreeVoice(m_voice);
    m_voice = -1;
}

void COGGPlayer::OnVoiceLost(int)
{
    // The manager has already taken the voice back, so only the index is forgotten and no
    // FreeVoice follows.
    m_voice = -1;
}

void COGGPlayer::SetVoiceState(int state)
{
    if (m_voice != -1 && m_audioManager) m_audioManager->SetVoiceState(m_voice, state);
}

int COGGPlayer::GetVoiceState() const
{
    if (m_voice == -1 || !m_audioManager) return STATE_STOPPED;
    if (!m_endOfStream || m_audioManager->GetQueuedBuffers(m_voice) > 0) return m_state;
    return STATE_STOPPED;
}

uint32_t COGGPlayer::GetVoicePosition() const
{
    uint64_t position = m_decoder.Tell();
    // Tell counts decoded frames, which run ahead of what is audible by the buffers still queued;
    // values beyond 32 bits are clamped.
    return position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
}

void COGGPlayer::SetVoicePosition(uint32_t frames)
{
    if (m_voice == -1 || !m_audioManager) return;
    // Buffers still queued cannot be refilled: start the queue afresh.
    m_audioManager->ClearVoiceQueue(m_voice);
    m_decoder.Seek(frames);
    m_endOfStream = false;
    FillAndQueueBoth();
}

void COGGPlayer::ApplyParams(float gain, float pitch)
{
    if (m_voice == -1 || !m_audioManager) return;
    CAudioManager& audio = *m_audioManager;
    int voiceState = audio.GetVoiceState(m_voice);
    if (!m_endOfStream && voiceState != m_state)
    {
        // A stream that ran dry while playing restarts from fresh data;
        // playing the spent queue again would repeat old audio.
        if (voiceState == VOICE_STOPPED && m_state == STATE_PLAYING)
        {
            audio.ClearVoiceQueue(m_voice);
            FillAndQueueBoth();
        }
        audio.SetVoiceState(m_voice, m_state);
    }
    // At most one buffer is refilled per update.
    int processed = audio.GetProcessedBuffers(m_voice);
    // When nothing has been processed but the queue is empty and data remains, a buffer is
    // refilled anyway so that a drained voice is fed again.
    if (processed > 0 || (audio.GetQueuedBuffers(m_voice) == 0 && !m_endOfStream))
    {
        uint32_t played = processed > 0 ? audio.UnqueueBuffer(m_voice) : kNoBufferName;
        // A buffer that could not be taken off is still queued and must not
        // be refilled; the next update tries again.
        if (processed == 0 || played != kNoBufferName)
        {
            // Refill the buffer that actually came off the queue.
            if (played == m_back->GetBufferName()) std::swap(m_front, m_back);
            if (!m_endOfStream)
            {
                m_endOfStream = !FillBuffer(m_front);
                audio.QueueBuffer(m_voice, m_front->GetBufferName());
            }
            // This swap also runs after the end, when nothing was refilled, so m_front stays on
            // the buffer that has been queued longest.
            std::swap(m_front, m_back);
        }
    }
    audio.SetVoiceParams(m_voice, SVector3{}, gain, pitch, AUDIO_CATEGORY_MUSIC);
}
} // namespace Audio
