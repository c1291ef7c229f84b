/*
 * Wraps one sound handle, -1 meaning none. Load acquires it from the sound manager after releasing
 * any earlier handle, Release gives it back, and the play calls hand it to the audio context at a
 * fixed priority. Each call looks the audio manager up again, so without one Load leaves -1 and
 * the play calls return false.
 */
#include "game/props/PropSound.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/SoundFX.h"

namespace
{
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

void CPropSound::Load(const char* path)
{
    Release();
    if (Audio::CSoundFXManager* sounds = Sounds()) m_sound = sounds->Acquire(path);
}

void CPropSound::Release()
{
    // Without this check a handle of -1 would be passed back to the manager.
    if (m_sound == -1) return;
    if (Audio::CSoundFXManager* sounds = Sounds()) sounds->Release(m_sound);
    m_sound = -1;
}

bool CPropSound::PlayAt(Math::SVector3 position, float range, float volume) const
{
    Audio::CAudioContext* context = Context();
    if (m_sound == -1 || !context) return false;
    return context->PlaySound(m_sound, position, range, volume, 1.0f, kPriority, 0);
}

bool CPropSound::Play2D() const
{
    Audio::CAudioContext* context = Context();
    if (m_sound == -1 || !context) return false;
    return context->PlaySound2D(m_sound, kPriority);
}
