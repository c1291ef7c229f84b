#include "sequences/CinematicText.h"

#include "core/defblock/DefBlock.h"
#include "core/platform/Service.h"
#include "core/text/TextManager.h"
#include "sequences/Cinematic.h"

using namespace CinematicFormat;

CCinematicText::CCinematicText(CCinematic* parent) : CCinematicGraphic(parent) {}

CCinematicText::~CCinematicText()
{
    CCinematicText::Release();
}

bool CCinematicText::ReadKeys(const CDefBlock& block, float defaultStart)
{
    const bool ok = CCinematicGraphic::ReadKeys(block, defaultStart);
    const bool japanese = m_parent && m_parent->GetLanguage() == CCinematic::kLanguageJapanese;
    ReadTextKeys(block, japanese, &m_keys);
    const CTextManager* texts = TService<CTextManager>::Get();
    if (m_keys.translate && texts)
        m_text = texts->GetText(m_keys.text);
    else
        m_text.assign(m_keys.text.begin(), m_keys.text.end());
    return ok;
}

void CCinematicText::Release()
{
    m_text.clear();
    CCinematicGraphic::Release();
}

void CCinematicText::Draw() {}
