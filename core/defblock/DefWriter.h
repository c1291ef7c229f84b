#pragma once
// CDefWriter: writes definition-block text files (settings, tools, test
// fixtures).
//
// The writer tracks an indentation that grows by two spaces per open block;
// each write asks whether to indent first and whether to end the line (else a
// single space follows). Every write does nothing while no file is open.
// Numbers are written as "*NAME %u", "*NAME %d" or "*NAME %f" (six decimals,
// so floats round-trip only to that precision). Names are written as given:
// the caller keeps them free of white space, braces and "//".

#include <cstdio>
#include <string_view>

class CDefWriter
{
  public:
    static constexpr int kIndentStep = 2;

    CDefWriter() = default;
    ~CDefWriter() { Close(); }
    CDefWriter(const CDefWriter&) = delete;
    CDefWriter& operator=(const CDefWriter&) = delete;

    // Truncates the file, or appends to it when asked. False when a file is
    // already open or the file cannot be opened.
    bool Open(const char* path, bool append = false);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    void WriteUInt(const char* name, unsigned value, bool lineEnd = true, bool indent = true);
    void WriteInt(const char* name, int value, bool lineEnd = true, bool indent = true);
    void WriteFloat(const char* name, float value, bool lineEnd = true, bool indent = true);
    // A quoted string value. Quoted values have no escapes, so text holding a
    // '"', a line feed or a carriage return cannot be written: false, nothing
    // written.
    bool WriteString(const char* name, std::string_view value, bool lineEnd = true, bool indent = true);
    // name may be null: an unnamed block.
    void BeginBlock(const char* name, bool lineEnd = true, bool indent = true);
    void EndBlock(bool lineEnd = true, bool indent = true);

    int GetIndent() const { return m_indent; }

  private:
    void WriteIndent(bool indent);
    void WriteSeparator(bool lineEnd);

    FILE* m_file = nullptr;
    int m_indent = 0;
};
