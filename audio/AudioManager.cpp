/*
 * Owns the OpenAL device, context and a fixed pool of sources, and lends those sources out as
 * numbered voices to players by priority. Init opens the device with stderr silenced, creates
 * every source, then the two resource managers and the audio context, and starts the master gain
 * at zero rising to full. Any failure unwinds through Shutdown, which can run more than once
 * because each step checks and clears its own pointer. Update advances the three faders, pushes
 * the master gain to the listener, refreshes the cached state of every taken voice, and then
 * updates the context and the music manager. The voice methods ignore out-of-range indices, so a
 * player holding -1 gets neutral results.
 */
#include "audio/AudioManager.h"

#include "audio/AudioContext.h"
#include "audio/SoundBuffer.h"
#include "audio/SoundFX.h"
#include "audio/SoundOGG.h"
#include "core/platform/Assert.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace Audio
{
CAudioManager* CAudioManager::Create(float masterVolume, float musicVolume, float soundVolume,
                                     const char* device)
{
    return TService<CAudioManager>::CreateAndInit(masterVolume, musicVolume, soundVolume, device);
}

void CAudioManager::Destroy()
{
    TService<CAudioManager>::Destroy();
}

CAudioManager::CAudioManager()
{
    ResetSlots();
}

CAudioManager::~CAudioManager()
{
    Shutdown();
}

void CAudioManager::ResetSlots()
{
    for (VoiceSlot& slot : m_voices)
        slot = VoiceSlot{};
    m_usedVoices = 0;
}

namespace
{
// The audio library and the sound system beneath it report a missing or busy
// device on stderr; the game runs on without sound and says nothing unless
// logging was asked for (HALCYRA_LOG).
class CQuietStderr
{
public:
    // Silences stderr for the lifetime of the object, so in OpenDevice it covers device opening,
    // context creation and source generation.
    CQuietStderr()
    {
        if (std::getenv("HALCYRA_LOG"))
            return;
        // The last argument 0 keeps a log level already set in the environment.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        // The original stderr is kept in m_saved. If dup fails, stderr is left as it is and the
        // destructor does nothing.
        m_saved = dup(STDERR_FILENO);
        if (m_saved >= 0)
            dup2(null, STDERR_FILENO);
        close(null);
    }
    ~CQuietStderr()
    {
        if (m_saved < 0)
            return;
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    CQuietStderr(const CQuietStderr&) = delete;
    CQuietStderr& operator=(const CQuietStderr&) = delete;

private:
    int m_saved = -1;
};
} // namespace

// On a partial failure, the device, the context and the sources made so far are already stored.
// Shutdown, which Init calls next, closes them.
bool CAudioManager::OpenDevice(const char* device)
{
    CQuietStderr quiet;
    ALCdevice* alDevice = alcOpenDevice(device);
    if (!alDevice) return false;
    m_device = alDevice;
    ALCcontext* context = alcCreateContext(alDevice, nullptr);
    if (!context) return false;
    m_alContext = context;
    if (!alcMakeContextCurrent(context)) return false;
    // Players do their own distance attenuation and pass listener-relative positions, so OpenAL
    // must not attenuate again.
    alDistanceModel(AL_NONE);
    // Clears any earlier error, so the check after each alGenSources sees only that call.
    alGetError();
    for (VoiceSlot& slot : m_voices)
    {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return false;
        slot.source = source;
    }
    return true;
}

bool CAudioManager::Init(float masterVolume, float musicVolume, float soundVolume, const char* device)
{
    // Clears any earlier device and voices, so Init can be called again after a Destroy or a
    // failed Init.
    Shutdown();
    ResetSlots();
    // libvorbis as packaged offers no allocation hooks, so the decoder's
    // memory comes from the C heap; only our own buffers are tagged.
    if (!OpenDevice(device))
    {
        Shutdown();
        return false;
    }
    m_soundFX = new CSoundFXManager(this);
    m_musicManager = new CSoundOGGManager(this);
    // Adopt takes the reference the new context starts with, rather than adding another.
    m_context = TRefPtr<CAudioContext>::Adopt(new CAudioContext(this));
    if (!m_soundFX->Init() || !m_musicManager->Init() || !m_context->Init())
    {
        Shutdown();
        return false;
    }
    m_master = CVolumeFader(Clamp01(masterVolume));
    m_music = CVolumeFader(Clamp01(musicVolume));
    m_sound = CVolumeFader(Clamp01(soundVolume));
    // Start silent and rise, so the first frames never click.
    alListenerf(AL_GAIN, 0.0f);
    m_master.SetFactor(0.0f);
    m_master.FadeTo(1.0f, kStartFadeTime);
    m_initialised = true;
    return true;
}

void CAudioManager::Shutdown()
{
    // Emitters are stopped and detached while their voices and the OpenAL context still exist; the
    // sources are deleted only afterwards.
    if (m_context)
    {
        m_context->StopAndDetachAll();
        m_context.Reset();
    }
    if (m_musicManager)
    {
        m_musicManager->StopAndDetachAll();
        m_musicManager->Shutdown();
        delete m_musicManager;
        m_musicManager = nullptr;
    }
    if (m_soundFX)
    {
        m_soundFX->Shutdown();
        delete m_soundFX;
        m_soundFX = nullptr;
    }
    m_usedVoices = 0;
    for (VoiceSlot& slot : m_voices)
    {
        if (slot.source != kNoSourceName)
        {
            ALuint source = slot.source;
            alSourceStop(source);
            alDeleteSources(1, &source);
        }
        slot = VoiceSlot{};
    }
    if (m_alContext)
    {
        // The context is made non-current before it is destroyed, and the device is closed last.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_alContext));
        m_alContext = nullptr;
    }
    if (m_device)
    {
        alcCloseDevice(static_cast<ALCdevice*>(m_device));
        m_device = nullptr;
    }
    m_initialised = false;
}

void CAudioManager::Update(float dt)
{
    if (!m_initialised) return;
    m_master.Update(dt);
    m_music.Update(dt);
    m_sound.Update(dt);
    alListenerf(AL_GAIN, m_master.GetEffectiveGain());
    // Free slots (priority 0) are skipped. Their cached state stays as FreeVoice left it.
    for (VoiceSlot& slot : m_voices)
    {
        if (slot.priority == 0) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
        slot.state =
            state == AL_PLAYING ? VOICE_PLAYING : (state == AL_PAUSED ? VOICE_PAUSED : VOICE_STOPPED);
    }
    // These are reached only when initialised, so both pointers were set by a successful Init.
    m_context->Update(dt);
    m_musicManager->Update(dt);
}

// Fader callback. The user pointer is the manager passed in FadeOutSounds; the end-state argument
// is unused. Players are suspended only once the sound category has reached silence.
void CAudioManager::OnSoundsFadedOut(void* user, int)
{
    CAudioManager* self = static_cast<CAudioManager*>(user);
    if (self->m_context) self->m_context->SuspendAll();
}

void CAudioManager::OnMusicFadedOut(void* user, int)
{
    CAudioManager* self = static_cast<CAudioManager*>(user);
    if (self->m_musicManager) self->m_musicManager->SuspendAll();
}

void CAudioManager::FadeOutSounds(float time)
{
    m_sound.FadeTo(0.0f, time, &OnSoundsFadedOut, this);
}

void CAudioManager::FadeInSounds(float time)
{
    // Players are resumed before the fade starts, so they rise with the gain instead of starting
    // once it is already up.
    if (m_context) m_context->ResumeAll();
    m_sound.FadeTo(1.0f, time);
}

void CAudioManager::FadeOutMusic(float time)
{
    m_music.FadeTo(0.0f, time, &OnMusicFadedOut, this);
}

void CAudioManager::FadeInMusic(float time)
{
    if (m_musicManager) m_musicManager->ResumeAll();
    m_music.FadeTo(1.0f, time);
}

int CAudioManager::AllocVoice(IVoiceUser* owner, uint32_t priority)
{
    if (!m_initialised || priority == 0) return -1;
    int taken = -1;
    // When the pool is full, the voice with the lowest priority strictly below the request is
    // taken. For example, with a request of 5 and slot priorities 3, 1, 1 and 7 in the rest, slot
    // 1 is taken: ties keep the first index because the comparison is strict. If no slot is below
    // 5, the result is -1.
    if (m_usedVoices >= kVoiceCount)
    {
        for (int i = 0; i < kVoiceCount; ++i)
            if (m_voices[i].priority < priority &&
                (taken < 0 || m_voices[i].priority < m_voices[taken].priority))
                taken = i;
        if (taken < 0) return -1;
        // The owner is told before FreeVoice clears the slot. FreeVoice lowers the count, and it
        // is raised again below.
        if (m_voices[taken].owner) m_voices[taken].owner->OnVoiceLost(taken);
        FreeVoice(taken);
    }
    else
    {
        for (int i = 0; i < kVoiceCount && taken < 0; ++i)
            if (m_voices[i].priority == 0) taken = i;
        HALCYRA_ASSERT(taken >= 0); // fewer voices in use than there are: one is free
    }
    VoiceSlot& slot = m_voices[taken];
    slot.priority = priority;
    slot.owner = owner;
    ++m_usedVoices;
    // A fresh voice is silent, at normal pitch and not looping until its new owner sets it, so
    // nothing from the previous owner carries over.
    alSourcef(slot.source, AL_GAIN, 0.0f);
    alSourcef(slot.source, AL_PITCH, 1.0f);
    alSourcei(slot.source, AL_LOOPING, AL_FALSE);
    slot.looping = false;
    return taken;
}

void CAudioManager::FreeVoice(int voice)
{
    // A free slot returns early, so freeing a voice twice does not lower the count twice.
    if (!IsVoice(voice) || m_voices[voice].priority == 0) return;
    VoiceSlot& slot = m_voices[voice];
    alSourceStop(slot.source);
    // Setting the buffer to 0 on the stopped source also empties any streaming queue.
    alSourcei(slot.source, AL_BUFFER, 0);
    slot.priority = 0;
    slot.state = VOICE_STOPPED;
    slot.looping = false;
    slot.owner = nullptr;
    HALCYRA_ASSERT(m_usedVoices > 0); // this voice was counted when it was taken
    --m_usedVoices;
}

void CAudioManager::SetVoiceState(int voice, int state)
{
    // A request equal to the cached state does nothing. Update keeps the cache current with OpenAL
    // once per frame.
    if (!IsVoice(voice) || m_voices[voice].state == state) return;
    VoiceSlot& slot = m_voices[voice];
    switch (state)
    {
    case VOICE_PLAYING:
        alSourcePlay(slot.source);
        break;
    case VOICE_PAUSED:
        alSourcePause(slot.source);
        break;
    case VOICE_STOPPED:
        alSourceStop(slot.source);
        break;
    default:
        return;
    }
    slot.state = state;
}

int CAudioManager::GetVoiceState(int voice) const
{
    return IsVoice(voice) ? m_voices[voice].state : VOICE_STOPPED;
}

void CAudioManager::SetVoiceLooping(int voice, bool looping)
{
    if (!IsVoice(voice) || m_voices[voice].looping == looping) return;
    alSourcei(m_voices[voice].source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    m_voices[voice].looping = looping;
}

bool CAudioManager::QueueBuffer(int voice, uint32_t bufferName)
{
    if (!IsVoice(voice) || bufferName == kNoBufferName) return false;
    // Clears any earlier error, so the result reflects only the queue call.
    alGetError();
    ALuint name = bufferName;
    alSourceQueueBuffers(m_voices[voice].source, 1, &name);
    return alGetError() == AL_NO_ERROR;
}

uint32_t CAudioManager::UnqueueBuffer(int voice)
{
    // An invalid index counts as 0 processed, so the index used below is always in range.
    if (GetProcessedBuffers(voice) <= 0) return kNoBufferName;
    alGetError();
    ALuint name = 0;
    alSourceUnqueueBuffers(m_voices[voice].source, 1, &name);
    return alGetError() == AL_NO_ERROR ? name : kNoBufferName;
}

void CAudioManager::ClearVoiceQueue(int voice)
{
    if (!IsVoice(voice)) return;
    alSourceStop(m_voices[voice].source);
    alSourcei(m_voices[voice].source, AL_BUFFER, 0);
    // The cache is reset so that a later SetVoiceState(VOICE_PLAYING) is not skipped as a repeat.
    m_voices[voice].state = VOICE_STOPPED;
}

int CAudioManager::GetQueuedBuffers(int voice) const
{
    if (!IsVoice(voice)) return 0;
    ALint count = 0;
    alGetSourcei(m_voices[voice].source, AL_BUFFERS_QUEUED, &count);
    return count;
}

int CAudioManager::GetProcessedBuffers(int voice) const
{
    if (!IsVoice(voice)) return 0;
    ALint count = 0;
    alGetSourcei(m_voices[voice].source, AL_BUFFERS_PROCESSED, &count);
    return count;
}

uint32_t CAudioManager::GetVoiceOffset(int voice) const
{
    if (!IsVoice(voice)) return 0;
    ALint offset = 0;
    alGetSourcei(m_voices[voice].source, AL_SAMPLE_OFFSET, &offset);
    return offset > 0 ? static_cast<uint32_t>(offset) : 0;
}

void CAudioManager::SetVoiceOffset(int voice, uint32_t frames)
{
    // Offsets above the largest ALint are ignored rather than wrapped negative.
    if (!IsVoice(voice) || frames > 0x7FFFFFFFu) return;
    alSourcei(m_voices[voice].source, AL_SAMPLE_OFFSET, static_cast<ALint>(frames));
    alGetError(); // an offset past the end leaves the voice at its start
}

void CAudioManager::SetVoiceParams(int voice, const SVector3& position, float gain, float pitch,
                                   uint32_t category)
{
    if (!IsVoice(voice)) return;
    ALuint source = m_voices[voice].source;
    // OpenAL refuses negative and non-finite values; a refused call would
    // leave the previous setting audible.
    auto safe = [](float v, float fallback) { return std::isfinite(v) && v >= 0.0f ? v : fallback; };
    alSource3f(source, AL_POSITION, std::isfinite(position.x) ? position.x : 0.0f,
               std::isfinite(position.y) ? position.y : 0.0f, std::isfinite(position.z) ? position.z : 0.0f);
    // Velocity stays zero so that OpenAL adds no Doppler; pitch changes come in through the pitch
    // argument.
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // For example, gain 0.8 on a sound-category voice with the sound fader at 0.5 sets 0.4. A NaN
    // product sets 0.
    alSourcef(source, AL_GAIN, safe(gain * GetCategoryGain(category), 0.0f));
    alSourcef(source, AL_PITCH, safe(pitch, 1.0f));
}

float CAudioManager::GetCategoryGain(uint32_t category) const
{
    // Category bits multiply: 3 applies both faders, and 0 leaves the gain at 1.
    float gain = 1.0f;
    if (category & AUDIO_CATEGORY_SOUND) gain *= m_sound.GetEffectiveGain();
    if (category & AUDIO_CATEGORY_MUSIC) gain *= m_music.GetEffectiveGain();
    return gain;
}

float CAudioManager::GetListenerGain() const
{
    // Returns before any OpenAL call when there is no device or context.
    if (!m_initialised) return 0.0f;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

float CAudioManager::GetVoiceGain(int voice) const
{
    if (!IsVoice(voice) || m_voices[voice].source == kNoSourceName) return 0.0f;
    ALfloat gain = 0.0f;
    alGetSourcef(m_voices[voice].source, AL_GAIN, &gain);
    return gain;
}

const char* CAudioManager::GetDeviceName() const
{
    if (!m_device) return "";
    // The plain device specifier names the library, not the device.
    const ALCchar* name = alcGetString(static_cast<ALCdevice*>(m_device), ALC_ALL_DEVICES_SPECIFIER);
    return name ? name : "";
}
} // namespace Audio
