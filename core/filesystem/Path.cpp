/*
 * String helpers for data paths: normalising to lower case with '/', finding the file name and
 * extension, splitting off trailing digits, a case-blind wildcard comparison, and the check that
 * keeps a path inside its folder. Only ASCII letters change case; every other byte passes through
 * as it is. '/' and '\\' count as separators alike throughout.
 */
#include "core/filesystem/Path.h"

#include <cstring>

static char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

static char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string NormalizePath(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        c = c == '\\' ? '/' : LowerAscii(c);
    return out;
}

void NormalizePath(std::string_view path, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return;
    // Example: bufferSize 4 with "ABCDE" gives "abc" and a terminator.
    size_t n = path.size() < bufferSize - 1 ? path.size() : bufferSize - 1;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = path[i] == '\\' ? '/' : LowerAscii(path[i]);
    buffer[n] = '\0';
}

size_t GetFileNameStart(std::string_view path)
{
    size_t pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? 0 : pos + 1;
}

int GetExtensionPos(std::string_view path)
{
    size_t dot = path.rfind('.');
    // A dot in a folder name, as in "a.b/c", lies before the file name's start and gives -1.
    if (dot == std::string_view::npos || dot < GetFileNameStart(path))
        return -1;
    return static_cast<int>(dot);
}

bool GetBaseName(std::string_view path, bool keepExtension, std::string& out)
{
    size_t start = GetFileNameStart(path);
    std::string_view name = path.substr(start);
    if (!keepExtension)
    {
        int ext = GetExtensionPos(path);
        // For ".hidden" the dot sits at the name's start, so the result is empty and the call
        // returns false.
        if (ext >= 0)
            name = path.substr(start, static_cast<size_t>(ext) - start);
    }
    out.assign(name);
    return !out.empty();
}

int GetTrailingNumber(std::string_view text, std::string* stripped)
{
    size_t end = text.size(), start = end;
    // Example: "slot12" stops at index 4, so stripped is "slot" and 12 is returned; "abc" returns
    // -1 with stripped "abc".
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    if (stripped)
        stripped->assign(text.substr(0, start));
    if (start == end)
        return -1;
    // Saturate rather than overflow on absurdly long digit runs.
    long long value = 0;
    for (size_t i = start; i < end; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // The clamp after each digit keeps value within long long even for thousands of digits.
        if (value > 0x7fffffff)
            value = 0x7fffffff;
    }
    return static_cast<int>(value);
}

int WildcardCompare(std::string_view a, std::string_view b)
{
    size_t i = 0;
    while (true)
    {
        char ca = i < a.size() ? a[i] : '\0';
        char cb = i < b.size() ? b[i] : '\0';
        // A '*' in either string ends the comparison as a match: "AB*" against "abxyz" gives 0.
        if (ca == '*' || cb == '*')
            return 0;
        if (ca == '\0' && cb == '\0')
            return 0;
        // '?' does not match a string's end: "a?" against "a" compares '?' with '\0' and returns
        // 1.
        bool wild = (ca == '?' && cb != '\0') || (cb == '?' && ca != '\0');
        if (!wild)
        {
            char ua = UpperAscii(ca), ub = UpperAscii(cb);
            if (ua != ub)
                return static_cast<unsigned char>(ua) > static_cast<unsigned char>(ub) ? 1 : -1;
        }
        ++i;
    }
}

bool IsSafeRelativePath(std::string_view path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    if (path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // Using <= also examines the part after the last separator, so "a/.." is caught; empty parts
    // such as in "a//b" are allowed.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}
