#pragma once
// A typed attribute value of a definition block and the rules that turn text
// into one.
//
// The kind of an unquoted value is decided by its characters alone: made only
// of 0-9 + - . E e it is a number (a float when it holds '.', unsigned when it
// holds only digits and '+', else a signed integer), otherwise a string. The
// numeric conversions behave exactly like the C library's scanf "%f", "%u" and
// "%d" on this platform: they read the longest prefix that forms a number and
// give 0 when nothing can be read, so "1e3" is the integer 1 and "2.5e1" the
// float 25. Quoted values are always strings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum EDefValueKind : uint8_t
{
    DEFVALUE_NONE = 0,
    DEFVALUE_INT = 1,
    DEFVALUE_UINT = 2,
    DEFVALUE_FLOAT = 3,
    DEFVALUE_STRING = 4
};

struct SDefValue
{
    EDefValueKind kind = DEFVALUE_NONE;
    union
    {
        int32_t i;
        uint32_t u;
        float f;
    };
    std::string s; // the payload of a string value

    SDefValue() : i(0) {}

    // Typed reads with the conversion table of the format; false (out untouched)
    // when the kind does not convert (strings never become numbers and numbers
    // never become strings).
    bool ToInt(int32_t* out) const;
    bool ToUInt(uint32_t* out) const;
    bool ToFloat(float* out) const;
    bool ToBool(bool* out) const;
};

namespace DefinitionBlock
{
// Classification of one unquoted value's characters, gathered while scanning.
enum : uint8_t
{
    DEFTEXT_NOT_NUMERIC = 1, // a character outside 0-9 + - . E e
    DEFTEXT_HAS_DOT = 2,     // a '.'
    DEFTEXT_NOT_UNSIGNED = 4 // '-', 'E' or 'e'
};
// Per byte: the classification bits above.
inline constexpr std::array<uint8_t, 256> kDefTextClass = []
{
    std::array<uint8_t, 256> bits{};
    for (uint8_t& b : bits)
        b = DEFTEXT_NOT_NUMERIC;
    for (int c = '0'; c <= '9'; ++c)
        bits[c] = 0;
    bits['+'] = 0;
    bits['-'] = DEFTEXT_NOT_UNSIGNED;
    bits['E'] = DEFTEXT_NOT_UNSIGNED;
    bits['e'] = DEFTEXT_NOT_UNSIGNED;
    bits['.'] = DEFTEXT_HAS_DOT;
    return bits;
}();

EDefValueKind ClassifyUnquoted(uint8_t classBits);

// The scanf-compatible conversions. Text need not be terminated; a conversion
// that reads nothing yields 0.
int32_t ScanInt(std::string_view text);
uint32_t ScanUInt(std::string_view text);
float ScanFloat(std::string_view text);

// The value a piece of text gets in a definition block.
SDefValue MakeDefValue(std::string_view text, bool quoted);
} // namespace DefinitionBlock
