#pragma once
// A volume with a fade: the user's volume times a fade factor that moves
// linearly towards a target. The manager has three (master, music, sound);
// every player has its own.
//
// Contract:
// - The end callback of a fade runs exactly once: when the fade reaches its
//   target, at once when the fade has nothing to do (no time, or already at
//   the target), and never when a newer FadeTo replaces the fade first.
// - The callback is forgotten before it runs, so it may start another fade
//   on the same fader.
// - Effective gain: 0 when muted, else volume x factor.

namespace Audio
{
class CVolumeFader
{
  public:
    using EndCallback = void (*)(void* user, int argument);

    enum EFadeState : int
    {
        FADE_IDLE = 0,
        FADE_RISING = 1,
        FADE_FALLING = 2
    };

    explicit CVolumeFader(float volume = 1.0f) : m_volume(volume) {}

    // Starts a fade of the factor to target over time seconds.
    void FadeTo(float target, float time, EndCallback callback = nullptr, void* user = nullptr,
                int argument = 0);
    // Advances a running fade by dt seconds.
    void Update(float dt);

    float GetEffectiveGain() const { return m_mute ? 0.0f : m_volume * m_factor; }

    float GetVolume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume < 0.0f ? 0.0f : volume; }
    float GetFactor() const { return m_factor; }
    // Sets the factor and the target together, ending any fade without its callback.
    void SetFactor(float factor);
    float GetTarget() const { return m_target; }
    float GetRate() const { return m_rate; }
    int GetState() const { return m_state; }
    bool IsMuted() const { return m_mute; }
    void SetMute(bool mute) { m_mute = mute; }

  private:
    void Finish();
    void RunCallback();

    float m_volume;
    float m_factor = 1.0f;
    float m_target = 1.0f;
    float m_rate = 0.0f; // factor units per second
    int m_state = FADE_IDLE;
    EndCallback m_callback = nullptr;
    void* m_user = nullptr;
    int m_argument = 0;
    bool m_mute = false;
};
} // namespace Audio
