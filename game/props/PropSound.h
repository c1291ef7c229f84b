#pragma once
// CPropSound: one named sound effect a prop holds from Init to Release. The
// sound is acquired from the audio layer when there is one; a prop without
// audio (a tool, a test) or with a missing file plays nothing and says so by
// the results of the Play calls.

#include "core/math/Vector.h"

#include <cstdint>

class CPropSound
{
  public:
    static constexpr uint32_t kPriority = 5;

    CPropSound() = default;
    ~CPropSound() { Release(); }
    CPropSound(const CPropSound&) = delete;
    CPropSound& operator=(const CPropSound&) = delete;

    // Acquires the sound (a second load replaces the first).
    void Load(const char* path);
    void Release();
    bool IsLoaded() const { return m_sound != -1; }
    int32_t GetHandle() const { return m_sound; }

    bool PlayAt(Math::SVector3 position, float range, float volume = 1.0f) const;
    bool Play2D() const;

  private:
    int32_t m_sound = -1;
};
