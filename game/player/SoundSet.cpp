/*
 * Keeps a list of sound handles that are loaded by path and played by index. Load appends one
 * handle per path, using -1 when the sound-effect manager is missing or refuses the path, and
 * returns the index where that batch starts. Play and MakeLoop look up the audio context on every
 * call and do nothing for a silent index. Loops made by MakeLoop are kept so that Release can stop
 * and free them together with the handles. Random choices come from the set's own generator, and
 * Seed makes them repeatable.
 */
#include "game/player/SoundSet.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/AudioPlayer.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundFX.h"

namespace
{
// The same priority is used for one-shot plays and for loop emitters.
constexpr uint32_t kPriority = 2;

// The manager is fetched on each call, so this returns null in a process without audio, and every
// caller treats null as silence.
Audio::CSoundFXManager* Sounds()
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    return audio ? audio->GetSoundFXManager() : nullptr;
}

Audio::CAudioContext* Context()
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    return audio ? audio->GetContext() : nullptr;
}
} // namespace

int32_t CSoundSet::Load(std::initializer_list<const char*> paths)
{
    // The first new index is the current size. For example, after three sounds are loaded, Load of
    // two more paths returns 3 and fills indices 3 and 4.
    const int32_t first = int32_t(m_sounds.size());
    // A -1 is pushed even without a manager, so every path still takes its slot and later indices
    // stay in line.
    Audio::CSoundFXManager* sounds = Sounds();
    for (const char* path : paths)
        m_sounds.push_back(sounds ? sounds->Acquire(path) : -1);
    return first;
}

void CSoundSet::Release()
{
    // The loop emitters are stopped and freed before the sound handles they were made from.
    for (Audio::CSoundEmitter* loop : m_loops)
    {
        loop->Stop();
        loop->Release();
    }
    // Both vectors are cleared, so a second Release, such as the one in the destructor, finds
    // nothing left to free.
    m_loops.clear();
    if (Audio::CSoundFXManager* sounds = Sounds())
        for (int32_t sound : m_sounds)
            if (sound != -1) sounds->Release(sound);
    m_sounds.clear();
}

bool CSoundSet::IsLoaded(int32_t index) const
{
    // This rejects negative indices, indices past the end and slots that failed to load.
    return index >= 0 && size_t(index) < m_sounds.size() && m_sounds[size_t(index)] != -1;
}

bool CSoundSet::Play(int32_t index, float volume)
{
    Audio::CAudioContext* context = Context();
    if (!context || !IsLoaded(index)) return false;
    return context->PlaySound2D(m_sounds[size_t(index)], volume, 1.0f, kPriority);
}

int32_t CSoundSet::Pick(int32_t count)
{
    // A count of 1 or less returns 0 without drawing from the generator, so PlayOneOf(first, 1, v)
    // always plays first.
    if (count <= 1) return 0;
    // Both bounds are inclusive, so a count of 4 yields 0 to 3.
    return int32_t(std::uniform_int_distribution<int32_t>(0, count - 1)(m_random));
}

float CSoundSet::Uniform01()
{
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_random);
}

bool CSoundSet::PlayOneOf(int32_t first, int32_t count, float volume)
{
    // PlayOneOf(5, 3, v) plays index 5, 6 or 7. A picked slot that is silent or out of range makes
    // Play return false.
    return Play(first + Pick(count), volume);
}

Audio::CSoundEmitter* CSoundSet::MakeLoop(int32_t index, float volume)
{
    Audio::CAudioContext* context = Context();
    if (!context || !IsLoaded(index)) return nullptr;
    Audio::CSoundEmitter* loop = context->CreateEmitter(m_sounds[size_t(index)], kPriority,
                                                        Audio::CAudioPlayer::FLAG_LOOP | Audio::CAudioPlayer::FLAG_2D);
    if (!loop) return nullptr;
    loop->SetVolume(volume);
    // The emitter is created stopped, and the caller starts it.
    loop->SetState(Audio::CAudioPlayer::STATE_STOPPED);
    // The set keeps the pointer and frees it in Release, so callers must not free it themselves.
    m_loops.push_back(loop);
    return loop;
}
