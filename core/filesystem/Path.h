#pragma once
// Path helpers shared by the file system and the resource managers.

#include <cstddef>
#include <string>
#include <string_view>

// Lower-cases every ASCII letter and turns each backslash into a slash.
std::string NormalizePath(std::string_view path);
// Same into a caller's buffer of bufferSize bytes (truncated, always terminated).
void NormalizePath(std::string_view path, char* buffer, size_t bufferSize);

// Index just after the last '/' or '\\' (0 when there is none).
size_t GetFileNameStart(std::string_view path);
// Index of the last '.' when it comes after the last separator, else -1.
int GetExtensionPos(std::string_view path);
// File name without folders and, unless keepExtension, without its extension.
// False on an empty result.
bool GetBaseName(std::string_view path, bool keepExtension, std::string& out);
// The number formed by the trailing decimal digits, or -1 when the string does
// not end in a digit; stripped receives the string without those digits.
int GetTrailingNumber(std::string_view text, std::string* stripped = nullptr);
// 0 when a and b match: compared up to the first '*' in either (a match), ASCII
// case ignored, '?' in either matching any one character but the other's end.
// Otherwise 1 when a's character is the greater after upper-casing, else -1.
int WildcardCompare(std::string_view a, std::string_view b);

// A data path is safe when it is relative and has no ".." component, so it
// cannot name anything outside the folder it is looked up in.
bool IsSafeRelativePath(std::string_view path);
