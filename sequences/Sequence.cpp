#include "sequences/Sequence.h"

#include "sequences/SequenceManager.h"

CSequence::~CSequence() = default;

void CSequence::SetShowBars(bool show)
{
    m_showBars = show;
    if (m_manager) m_manager->SetBarAlpha(show ? 0.0f : 1.0f);
}
