#pragma once
// The process's audio manager: the OpenAL device and context, a pool of 20
// voices (OpenAL sources) shared by priority, three volume categories and the
// two audio resource managers.
//
// Contract:
// - One instance per process, made by Create and reached through Get; Create
//   returns null (and Get stays null) when no device, context or source can
//   be had: the game then runs without audio objects. Destroy, then Create
//   again, works (the shell's restart loop).
// - Voices belong to players. A player asks with a priority of 1 or more
//   (0 marks a free slot); when all voices are taken, the lowest-priority
//   voice strictly below the request is taken from its owner, who is told
//   through IVoiceUser::OnVoiceLost and carries on without one.
// - Voice states are read from OpenAL once per Update into a cache; players
//   read the cache. Setting a state or the looping flag equal to the cached
//   one does nothing.
// - OpenAL's distance model is off: players compute their own attenuation
//   and pass listener-relative positions; the master volume is the listener
//   gain, the sound and music volumes multiply into each voice by category.
// - Shutdown stops every live player and detaches it, so players released
//   later touch nothing; resource handles must be given back before.
// Main thread only.

#include "audio/AudioManaged.h"
#include "audio/VolumeFader.h"
#include "core/math/Vector.h"
#include "core/platform/Service.h"
#include "core/refcount/RefPtr.h"

#include <cstdint>

namespace Audio
{
class CAudioContext;
class CSoundFXManager;
class CSoundOGGManager;

enum EVoiceState : int
{
    VOICE_PLAYING = 0,
    VOICE_PAUSED = 1,
    VOICE_STOPPED = 2
};

// Bits of a voice's category: which volume faders multiply into its gain.
enum EAudioCategory : uint32_t
{
    AUDIO_CATEGORY_SOUND = 1,
    AUDIO_CATEGORY_MUSIC = 2
};

constexpr uint32_t kNoSourceName = 0xFFFFFFFFu;

struct VoiceSlot
{
    uint32_t source = kNoSourceName;
    uint32_t priority = 0; // 0: free
    int state = VOICE_STOPPED;
    bool looping = false;
    IVoiceUser* owner = nullptr;
};

class CAudioManager
{
  public:
    static constexpr int kVoiceCount = 20;
    static constexpr float kStartFadeTime = 0.3f;

    // Process level. device null opens the default device; a name opens that
    // one (tests use an unknown name to stand for a machine without sound).
    static CAudioManager* Create(float masterVolume, float musicVolume, float soundVolume,
                                 const char* device = nullptr);
    static void Destroy();
    static CAudioManager* Get() { return TService<CAudioManager>::Get(); }

    CAudioManager();
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    bool Init(float masterVolume, float musicVolume, float soundVolume, const char* device = nullptr);
    void Shutdown();
    bool IsInitialised() const { return m_initialised; }
    // Once per frame with the frame time, also while the game is paused.
    void Update(float dt);

    float GetMasterVolume() const { return m_master.GetVolume(); }
    float GetMusicVolume() const { return m_music.GetVolume(); }
    float GetSoundVolume() const { return m_sound.GetVolume(); }
    void SetMasterVolume(float volume) { m_master.SetVolume(Clamp01(volume)); }
    void SetMusicVolume(float volume) { m_music.SetVolume(Clamp01(volume)); }
    void SetSoundVolume(float volume) { m_sound.SetVolume(Clamp01(volume)); }

    // Fade the category out and suspend its players when silent; resume them
    // and fade back in.
    void FadeOutSounds(float time);
    void FadeInSounds(float time);
    void FadeOutMusic(float time);
    void FadeInMusic(float time);

    // The voice pool.
    int AllocVoice(IVoiceUser* owner, uint32_t priority);
    void FreeVoice(int voice);
    void SetVoiceState(int voice, int state);
    int GetVoiceState(int voice) const;
    void SetVoiceLooping(int voice, bool looping);
    bool QueueBuffer(int voice, uint32_t bufferName);
    // Takes the oldest processed buffer off the voice; its name, or
    // kNoBufferName when none was processed.
    uint32_t UnqueueBuffer(int voice);
    // Stops the voice and takes every buffer off it (a stream that restarts).
    void ClearVoiceQueue(int voice);
    int GetQueuedBuffers(int voice) const;
    int GetProcessedBuffers(int voice) const;
    uint32_t GetVoiceOffset(int voice) const;
    void SetVoiceOffset(int voice, uint32_t frames);
    void SetVoiceParams(int voice, const SVector3& position, float gain, float pitch, uint32_t category);
    float GetCategoryGain(uint32_t category) const;

    CSoundFXManager* GetSoundFXManager() const { return m_soundFX; }
    CSoundOGGManager* GetMusicManager() const { return m_musicManager; }
    CAudioContext* GetContext() const { return m_context.Get(); }

    // Diagnostics and tests.
    const VoiceSlot& GetVoiceSlot(int voice) const { return m_voices[voice]; }
    int GetUsedVoiceCount() const { return m_usedVoices; }
    const CVolumeFader& GetMasterFader() const { return m_master; }
    const CVolumeFader& GetMusicFader() const { return m_music; }
    const CVolumeFader& GetSoundFader() const { return m_sound; }
    float GetListenerGain() const;
    float GetVoiceGain(int voice) const; // as set on the source
    const char* GetDeviceName() const;

  private:
    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    bool IsVoice(int voice) const { return voice >= 0 && voice < kVoiceCount; }
    bool OpenDevice(const char* device);
    void ResetSlots();
    static void OnSoundsFadedOut(void* user, int);
    static void OnMusicFadedOut(void* user, int);

    bool m_initialised = false;
    CSoundFXManager* m_soundFX = nullptr;
    CSoundOGGManager* m_musicManager = nullptr;
    TRefPtr<CAudioContext> m_context;
    CVolumeFader m_master{1.0f};
    CVolumeFader m_music{1.0f};
    CVolumeFader m_sound{1.0f};
    VoiceSlot m_voices[kVoiceCount];
    int m_usedVoices = 0;
    void* m_device = nullptr;    // ALCdevice
    void* m_alContext = nullptr; // ALCcontext
};
} // namespace Audio
