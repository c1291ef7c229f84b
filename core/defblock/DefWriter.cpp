/*
 * Each write checks for an open file, pads with the current indentation when asked, prints "*NAME
 * value" and ends with a line feed or a space. BeginBlock raises the indentation after printing
 * its brace and EndBlock lowers it before printing its own, so the calls must pair for nested
 * blocks to line up.
 */
#include "core/defblock/DefWriter.h"

static const char* NameOrEmpty(const char* name)
{
    // A null name writes a bare "*" before the value.
    return name ? name : "";
}

bool CDefWriter::Open(const char* path, bool append)
{
    // Refusing while open keeps the current FILE from being overwritten without a close.
    if (m_file || !path) return false;
    m_file = std::fopen(path, append ? "a" : "w");
    m_indent = 0;
    return m_file != nullptr;
}

void CDefWriter::Close()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

void CDefWriter::WriteIndent(bool indent)
{
    // "%*s" pads the empty string to m_indent characters: an indent of 4 gives four spaces.
    if (indent) std::fprintf(m_file, "%*s", m_indent, "");
}

void CDefWriter::WriteSeparator(bool lineEnd)
{
    std::fputc(lineEnd ? '\n' : ' ', m_file);
}

void CDefWriter::WriteUInt(const char* name, unsigned value, bool lineEnd, bool indent)
{
    if (!m_file) return;
    WriteIndent(indent);
    std::fprintf(m_file, "*%s %u", NameOrEmpty(name), value);
    WriteSeparator(lineEnd);
}

void CDefWriter::WriteInt(const char* name, int value, bool lineEnd, bool indent)
{
    if (!m_file) return;
    WriteIndent(indent);
    std::fprintf(m_file, "*%s %d", NameOrEmpty(name), value);
    WriteSeparator(lineEnd);
}

void CDefWriter::WriteFloat(const char* name, float value, bool lineEnd, bool indent)
{
    if (!m_file) return;
    WriteIndent(indent);
    std::fprintf(m_file, "*%s %f", NameOrEmpty(name), static_cast<double>(value));
    WriteSeparator(lineEnd);
}

bool CDefWriter::WriteString(const char* name, std::string_view value, bool lineEnd, bool indent)
{
    // Checked before any output, so false leaves the file unchanged.
    if (!m_file || value.find_first_of("\"\r\n") != std::string_view::npos) return false;
    WriteIndent(indent);
    std::fprintf(m_file, "*%s \"", NameOrEmpty(name));
    std::fwrite(value.data(), 1, value.size(), m_file);
    std::fputc('"', m_file);
    WriteSeparator(lineEnd);
    return true;
}

void CDefWriter::BeginBlock(const char* name, bool lineEnd, bool indent)
{
    if (!m_file) return;
    if (name)
    {
        WriteIndent(indent);
        std::fprintf(m_file, "*%s", NameOrEmpty(name));
        WriteSeparator(lineEnd);
    }
    WriteIndent(indent);
    std::fputs(lineEnd ? "{\n" : "{ ", m_file);
    m_indent += kIndentStep;
}

void CDefWriter::EndBlock(bool lineEnd, bool indent)
{
    if (!m_file) return;
    // Clamped so an unmatched EndBlock stays at 0 (0 stays 0, 2 becomes 0).
    m_indent = m_indent > kIndentStep ? m_indent - kIndentStep : 0;
    WriteIndent(indent);
    std::fputs(lineEnd ? "}\n" : "} ", m_file);
}
