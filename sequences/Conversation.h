#pragma once
// CConversation: the dialog lines a scene pages through with the player. The
// scene's step that opens a line shows it (Open), and names what comes after
// it: the step to go to, the next line's key (empty: the conversation ends
// there) and the voice that speaks it. While the conversation waits, the
// scene hands it every input event:
// - only a pad button 1 press or a release of the left mouse button moves it
//   on; every other event is swallowed (used, nothing done);
// - a line still typing is completed first, so a hurried press never skips
//   a line unread;
// - otherwise the scene goes to the next step with its step timer at 0, and
//   either the next line opens (its voice starts unless the current one is
//   still speaking) or the dialog line closes and the waiting ends.
// Voices belong to the scene; the conversation only starts them and
// remembers which one speaks. Main thread only.

#include "core/input/InputEvent.h"

#include <cstdint>
#include <string>

namespace Audio
{
class CAudioPlayer;
}
class IWorldSequences;

class CConversation
{
  public:
    // Shows a line and waits on it; what comes after is set with SetNext.
    void Open(IWorldSequences* dialog, const std::string& key);
    void SetNext(int32_t step, const std::string& key, Audio::CAudioPlayer* voice = nullptr);
    // While waiting: true (the event was the conversation's), moving step
    // and stepTimer on when the player advances. Not waiting: false, nothing
    // touched.
    bool OnInput(const SInputEvent& event, IWorldSequences* dialog, int32_t& step, float& stepTimer);

    bool IsWaiting() const { return m_waiting; }
    void SetWaiting(bool waiting) { m_waiting = waiting; }
    int32_t GetNextStep() const { return m_nextStep; }
    const std::string& GetNextKey() const { return m_nextKey; }
    Audio::CAudioPlayer* GetCurrentVoice() const { return m_currentVoice; }
    // Starts a voice outside the paging (a scene's first line) as the current one.
    void Speak(Audio::CAudioPlayer* voice);
    // Forgets the voices (a scene fading them out at its end, or releasing them).
    void ForgetVoices();
    // Back to nothing said: a scene starting again.
    void Reset();

    // The two events that move a conversation on.
    static bool IsAdvance(const SInputEvent& event);

  private:
    bool m_waiting = false;
    int32_t m_nextStep = 0;
    std::string m_nextKey;
    Audio::CAudioPlayer* m_nextVoice = nullptr;
    Audio::CAudioPlayer* m_currentVoice = nullptr;
};
