#pragma once
// CSoundSet: the one-shot sounds of a game object, acquired by path once and
// played by index. A sound that cannot be loaded, or a process without an
// audio manager, leaves its index silent: playing it does nothing and says
// so (false). Every sound is heard at the listener (the heroine carries the
// listener, the controller's shots are hers).
// Main thread only.

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace Audio
{
class CSoundEmitter;
}

class CSoundSet
{
  public:
    CSoundSet() = default;
    ~CSoundSet() { Release(); }
    CSoundSet(const CSoundSet&) = delete;
    CSoundSet& operator=(const CSoundSet&) = delete;

    // Appends the sounds in order; the index of the first one.
    int32_t Load(std::initializer_list<const char*> paths);
    void Release();
    void Seed(uint32_t seed) { m_random.seed(seed); }

    bool Play(int32_t index, float volume);
    // One of count sounds from first, at random.
    bool PlayOneOf(int32_t first, int32_t count, float volume);
    // A uniform integer in [0, count) from the set's own generator.
    int32_t Pick(int32_t count);
    float Uniform01();

    // A looping emitter of one sound, stopped until started (null when the
    // sound is silent). The set owns it.
    Audio::CSoundEmitter* MakeLoop(int32_t index, float volume);

    size_t GetCount() const { return m_sounds.size(); }
    bool IsLoaded(int32_t index) const;

  private:
    std::vector<int32_t> m_sounds;
    std::vector<Audio::CSoundEmitter*> m_loops;
    std::minstd_rand m_random{7u};
};
