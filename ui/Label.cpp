#include "ui/Label.h"

#include "ui/GUIManager.h"

#include "core/platform/Service.h"
#include "core/text/TextFile.h"
#include "core/text/TextManager.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"

#include <algorithm>

namespace
{
const char* const kFontPaths[GUI_FONT_COUNT] = {"Fonts/Arial16.fnt", "Fonts/lithoB16.fnt", "Fonts/lithoB16.fnt",
                                                "Fonts/lithoB40.fnt"};
// Language 0 (Japanese) needs a font with its glyphs for every kind.
const char* const kJapaneseFont = "Fonts/Fury.fnt";

// Text anchors of the 2D renderer.
constexpr int32_t kAnchorLeft = 0;
constexpr int32_t kAnchorRight = 1;
constexpr int32_t kAnchorCentre = 4;

Engine::CFontManager* Fonts()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    return engine ? engine->GetFontManager() : nullptr;
}

bool IsBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u' ' || c == u'@';
}
} // namespace

std::u16string WrapLabelText(std::u16string_view text, int32_t maxChars)
{
    if (maxChars == CLabel::kNoWrap) return std::u16string(text);
    // A maximum below one character could never place anything on a line.
    const size_t m = static_cast<size_t>(std::max(maxChars, 1));
    const size_t n = text.size();
    std::u16string out;
    out.reserve(n + n / m + 2);
    size_t s = 0, b = 0, i = 0;
    bool haveBreak = false;
    while (i < n)
    {
        bool end = false;
        // Too long: the line so far passed the limit, or the last character
        // would take it one past (a break before it still fits).
        if (i - s > m || (i == n - 1 && i - s >= m))
            end = true;
        else if (i == n - 1)
        {
            b = n;
            haveBreak = end = true;
        }
        else if (IsBreak(text[i]))
        {
            b = i;
            haveBreak = true;
            end = text[i] == u'@';
        }
        if (!end)
        {
            ++i;
            continue;
        }
        if (haveBreak)
        {
            out.append(text.substr(s, b - s));
            s = b + 1;
        }
        else
        {
            // One word longer than a line: it is cut, and nothing of it is lost.
            out.append(text.substr(s, m));
            s += m;
        }
        out.push_back(u'\n');
        b = s;
        haveBreak = false;
        // The first character of the new line is examined too: a line may
        // hold a single character, and two "@" in a row make an empty line.
        i = s;
    }
    return out;
}

std::u16string WidenGUIText(std::string_view text)
{
    std::u16string out;
    if (Utf8ToUtf16(text, out)) return out;
    // Not UTF-8: each byte is the character of the same number.
    out.clear();
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

CLabel::CLabel(CGUIManager* manager) : CControl(manager), m_text(u"No Text")
{
}

CLabel::~CLabel()
{
    ReleaseFont();
}

void CLabel::Clear()
{
    ReleaseFont();
}

void CLabel::ReleaseFont()
{
    if (m_font >= 0)
        if (Engine::CFontManager* fonts = Fonts()) fonts->Release(m_font);
    m_font = -1;
}

const char* CLabel::GetFontPath(int32_t kind, int32_t language)
{
    if (kind < 0 || kind >= GUI_FONT_COUNT) return nullptr;
    return language == 0 ? kJapaneseFont : kFontPaths[kind];
}

bool CLabel::SetFont(int32_t kind)
{
    ReleaseFont();
    const char* path = GetFontPath(kind, m_manager ? m_manager->GetLanguage() : 1);
    if (!path) return false;
    if (Engine::CFontManager* fonts = Fonts()) m_font = fonts->Acquire(path);
    return m_font >= 0;
}

bool CLabel::SetFontFile(const std::string& path)
{
    ReleaseFont();
    if (Engine::CFontManager* fonts = Fonts(); fonts && !path.empty()) m_font = fonts->Acquire(path);
    return m_font >= 0;
}

void CLabel::SetText(std::string_view text, bool localised)
{
    if (localised)
    {
        if (CTextManager* texts = TService<CTextManager>::Get())
            SetTextW(texts->GetText(text));
        else
            SetTextW(WidenGUIText(text));
        return;
    }
    SetTextW(WidenGUIText(text));
}

void CLabel::SetTextW(std::u16string_view text)
{
    m_text = WrapLabelText(text, m_maxLineLength);
}

void CLabel::Render(float dt)
{
    if (!IsVisible()) return;
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (engine && engine->Get2DRenderer())
    {
        float s = GetEffectiveScale();
        Engine::SColor color = GetEffectiveColor();
        Engine::SColor shadow{0.0f, 0.0f, 0.0f, color.a};
        int32_t anchor = m_textCentered ? kAnchorCentre : m_textRightAligned ? kAnchorRight : kAnchorLeft;
        engine->Get2DRenderer()->AddWideTextEx(anchor, GetAbsolutePosition(), {s, s}, 0.0f,
                                               reinterpret_cast<const uint16_t*>(m_text.c_str()),
                                               m_font >= 0 ? m_font : 0, color, m_textShadow, shadow,
                                               {1.5f, 1.5f});
    }
    CControl::Render(dt);
}
