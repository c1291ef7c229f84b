/*
 * Reads and writes the scripted-input text format. Load pulls a file into memory under a size cap
 * and hands it to Parse, which checks each line with ParseLine and sorts the events by frame.
 * DeliverFrame then walks the events with a cursor and feeds each one to the window callbacks
 * once. CInputRecorder writes the same lines through FormatScriptedInput, so a recording loads
 * back as a script.
 */
#include "app/platform/ScriptedInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace
{
// Indexed by EScriptedInputKind. Parsing maps a word to its position, and formatting maps a kind
// back to its word, so the two orders must stay the same.
const char* const kKindNames[] = {"key-down", "key-up", "mouse-down", "mouse-up", "mouse-move"};

template <typename T> bool ParseNumber(std::string_view text, T* out)
{
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < line.size())
    {
        size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    return words;
}

bool ParseLine(std::string_view line, SScriptedInput* input, std::string* why)
{
    std::vector<std::string_view> words = SplitWords(line);
    if (words.size() < 3)
    {
        *why = "expected FRAME EVENT ARGUMENTS";
        return false;
    }
    if (!ParseNumber(words[0], &input->frame) || input->frame > CInputScript::kMaxFrame)
    {
        *why = "bad frame number '" + std::string(words[0]) + "'";
        return false;
    }
    auto kind = std::find(std::begin(kKindNames), std::end(kKindNames), words[1]);
    if (kind == std::end(kKindNames))
    {
        *why = "unknown event '" + std::string(words[1]) + "'";
        return false;
    }
    input->kind = static_cast<EScriptedInputKind>(kind - std::begin(kKindNames));
    // Fields the kind does not use are zeroed, so every parsed event is fully defined.
    input->code = 0;
    input->x = input->y = 0.0;
    if (input->kind == SCRIPTED_MOUSE_MOVE)
    {
        bool ok = words.size() == 4 && ParseNumber(words[2], &input->x) && ParseNumber(words[3], &input->y) &&
                  std::isfinite(input->x) && std::isfinite(input->y) && std::fabs(input->x) <= 1e6 &&
                  std::fabs(input->y) <= 1e6;
        if (!ok) *why = "mouse-move needs X and Y (numbers within +-1000000)";
        return ok;
    }
    const bool key = input->kind == SCRIPTED_KEY_DOWN || input->kind == SCRIPTED_KEY_UP;
    const int32_t limit = key ? 511 : 7;
    if (words.size() != 3 || !ParseNumber(words[2], &input->code) || input->code < 0 || input->code > limit)
    {
        *why = key ? "key events need one key CODE from 0 to 511" : "mouse buttons are 0 to 7";
        return false;
    }
    return true;
}
} // namespace

bool CInputScript::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        *error = "cannot read '" + path + "'";
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last read is short and sets failbit, but gcount still reports its bytes, so they are
    // appended before the loop ends. The cap is checked per chunk, so at most one 64 KiB chunk
    // past it is read.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxFileSize)
        {
            *error = "'" + path + "' is larger than 64 MiB";
            return false;
        }
    }
    if (!Parse(text, error))
    {
        *error = "'" + path + "' " + *error;
        return false;
    }
    return true;
}

bool CInputScript::Parse(std::string_view text, std::string* error)
{
    m_events.clear();
    // Resetting the cursor makes a script that is parsed again deliver from its first event.
    m_next = 0;
    size_t lineNumber = 0;
    while (!text.empty())
    {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before the blank and comment tests, so reported numbers match the file's own
        // lines, CRLF files included.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        SScriptedInput input{};
        std::string why;
        if (!ParseLine(line, &input, &why))
        {
            *error = "line " + std::to_string(lineNumber) + ": " + why;
            // A rejected script keeps no events, so nothing from it is delivered.
            m_events.clear();
            return false;
        }
        m_events.push_back(input);
    }
    // Stable, so events of one frame keep file order. The lines '5 key-down 65', '2 mouse-move 10
    // 20' and '5 key-up 65' deliver the move at frame 2, then the down and the up at frame 5.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const SScriptedInput& a, const SScriptedInput& b) { return a.frame < b.frame; });
    return true;
}

void CInputScript::DeliverFrame(uint64_t frame, const SWindowCallbacks& callbacks)
{
    // Takes every undelivered event whose frame is at or before this one. Events for skipped
    // frames are therefore delivered late rather than lost.
    for (; m_next < m_events.size() && m_events[m_next].frame <= frame; ++m_next)
    {
        const SScriptedInput& input = m_events[m_next];
        switch (input.kind)
        {
        case SCRIPTED_KEY_DOWN:
        case SCRIPTED_KEY_UP:
            callbacks.Key(input.code, input.kind == SCRIPTED_KEY_DOWN ? 1 : 0, true);
            break;
        case SCRIPTED_MOUSE_DOWN:
        case SCRIPTED_MOUSE_UP:
            callbacks.MouseButton(input.code, input.kind == SCRIPTED_MOUSE_DOWN ? 1 : 0, true);
            break;
        case SCRIPTED_MOUSE_MOVE:
            callbacks.MouseMove(input.x, input.y, true);
            break;
        }
    }
}

std::string FormatScriptedInput(const SScriptedInput& input)
{
    std::string text = std::to_string(input.frame) + " " + kKindNames[input.kind] + " ";
    if (input.kind != SCRIPTED_MOUSE_MOVE) return text + std::to_string(input.code);
    char numbers[80];
    // %.17g prints enough digits for a double to read back as the same value, so replayed mouse
    // positions match the recorded ones.
    std::snprintf(numbers, sizeof numbers, "%.17g %.17g", input.x, input.y);
    return text + numbers;
}

bool CInputRecorder::Open(const std::string& path)
{
    // Any earlier file is closed first and the failure flag is reset, so each recording reports
    // only its own errors.
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    m_failed = false;
    return m_file != nullptr;
}

bool CInputRecorder::Close()
{
    if (!m_file) return !m_failed;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

void CInputRecorder::RecordKey(int32_t code, bool down)
{
    // Each record is one line stamped with the frame last passed to SetFrame. A failed write marks
    // the recording failed but does not stop later writes.
    if (m_file &&
        std::fprintf(
            m_file, "%s\n",
            FormatScriptedInput({m_frame, down ? SCRIPTED_KEY_DOWN : SCRIPTED_KEY_UP, code, 0, 0}).c_str()) <
            0)
        m_failed = true;
}

void CInputRecorder::RecordMouseButton(int button, bool down)
{
    if (m_file && std::fprintf(m_file, "%s\n",
                               FormatScriptedInput(
                                   {m_frame, down ? SCRIPTED_MOUSE_DOWN : SCRIPTED_MOUSE_UP, button, 0, 0})
                                   .c_str()) < 0)
        m_failed = true;
}

void CInputRecorder::RecordMouseMove(double x, double y)
{
    if (m_file && std::fprintf(m_file, "%s\n",
                               FormatScriptedInput({m_frame, SCRIPTED_MOUSE_MOVE, 0, x, y}).c_str()) < 0)
        m_failed = true;
}
