#pragma once
// Bases shared by the audio objects.
//
// IAudioManaged: every audio object knows the audio manager it belongs to.
// The manager detaches its live players when it shuts down, so an object
// released after the manager is gone finds a null manager and touches
// nothing.
//
// IVoiceUser: whoever holds one of the manager's voices. OnVoiceLost tells
// the holder that the voice was given to a player of higher priority; the
// holder must forget the index (the slot is no longer its own) and carries
// on without it.

namespace Audio
{
class CAudioManager;

class IAudioManaged
{
  public:
    explicit IAudioManaged(CAudioManager* manager) : m_audioManager(manager) {}
    virtual ~IAudioManaged() = default;

    CAudioManager* GetAudioManager() const { return m_audioManager; }
    void DetachAudioManager() { m_audioManager = nullptr; }

  protected:
    CAudioManager* m_audioManager;
};

class IVoiceUser
{
  public:
    virtual ~IVoiceUser() = default;
    virtual void OnVoiceLost(int voice) = 0;
};
} // namespace Audio
