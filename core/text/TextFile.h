#pragma once
// The localised text file format, shared by the game and the tool.
//
// A file is UTF-16 little-endian starting with the byte-order mark U+FEFF; a
// file without it is rejected. Lines end at U+000A, U+000D is dropped
// wherever it appears, and a last line without a line feed still counts. The
// lines form pairs, a key line then a text line: an empty key line is skipped
// on its own, and a pair whose text line is empty is dropped. A trailing odd
// byte is not a code unit and is ignored.
//
// Keys are narrow strings: each code unit up to U+00FF becomes the byte of the
// same value and any other becomes '_' (WidenKey is the inverse for the bytes
// it produces), so keys round-trip for the ASCII names the data uses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct STextPair
{
    std::string key;
    std::u16string text;
};

// The file's pairs in file order (a key may repeat; storing them in order lets
// the later one win). False, with no pairs, when the byte-order mark is missing.
bool ReadTextFile(const uint8_t* data, size_t size, std::vector<STextPair>& pairs);

std::string NarrowKey(std::u16string_view key);
std::u16string WidenKey(std::string_view key);

// UTF-8 to UTF-16. False on malformed UTF-8 (overlong forms, surrogates, code
// points above U+10FFFF, truncated sequences); errorOffset receives the byte
// offset of the first bad sequence.
bool Utf8ToUtf16(std::string_view in, std::u16string& out, size_t* errorOffset = nullptr);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD so the result is
// always valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view in);

// A complete file: the byte-order mark, then every code unit little-endian.
std::vector<uint8_t> EncodeTextFile(std::u16string_view text);
