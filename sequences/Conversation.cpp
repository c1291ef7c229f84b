/*
 * Pages dialog lines with the player. Open shows a line and starts waiting, and SetNext stores
 * what follows it. While waiting, OnInput turns an advance event into one of three things:
 * completing the line still typing, opening the next line, or ending. Voices are pointers the
 * scene owns; only their state is set and read here.
 */
#include "sequences/Conversation.h"

#include "audio/AudioPlayer.h"
#include "game/world/GameHooks.h"

namespace
{
constexpr int32_t kAdvanceButton = 1;
}

bool CConversation::IsAdvance(const SInputEvent& event)
{
    return (event.type == INPUT_PAD_PRESSED && event.code == kAdvanceButton) ||
           (event.type == INPUT_MOUSE_RELEASED && event.code == MOUSECODE_LEFT);
}

void CConversation::Open(IWorldSequences* dialog, const std::string& key)
{
    if (dialog) dialog->ShowDialog(key);
    m_waiting = true;
}

void CConversation::SetNext(int32_t step, const std::string& key, Audio::CAudioPlayer* voice)
{
    m_nextStep = step;
    m_nextKey = key;
    m_nextVoice = voice;
}

void CConversation::Speak(Audio::CAudioPlayer* voice)
{
    if (!voice) return;
    voice->SetState(Audio::CAudioPlayer::STATE_PLAYING);
    m_currentVoice = voice;
}

void CConversation::ForgetVoices()
{
    m_nextVoice = m_currentVoice = nullptr;
}

// Assigns a default-built conversation, so the stored key, the step and both voices are cleared
// too.
void CConversation::Reset()
{
    *this = CConversation();
}

bool CConversation::OnInput(const SInputEvent& event, IWorldSequences* dialog, int32_t& step,
                            float& stepTimer)
{
    if (!m_waiting) return false;
    if (!IsAdvance(event)) return true;
    // The first press only finishes a line that is still typing; a later press moves the step.
    if (dialog && !dialog->IsDialogComplete())
    {
        dialog->CompleteDialog();
        return true;
    }
    step = m_nextStep;
    stepTimer = 0.0f;
    // An empty next key ends the conversation: the step still moves, the waiting stops and the
    // dialog line is hidden.
    if (m_nextKey.empty())
    {
        m_waiting = false;
        if (dialog) dialog->HideDialog();
        return true;
    }
    if (dialog) dialog->ShowDialog(m_nextKey);
    // A voice still speaking is not cut off by the next one.
    if (m_nextVoice && (!m_currentVoice || m_currentVoice->GetState() == Audio::CAudioPlayer::STATE_STOPPED))
        Speak(m_nextVoice);
    return true;
}
