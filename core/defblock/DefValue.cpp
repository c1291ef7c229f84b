#include "core/defblock/DefValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace
{
// A float truncated toward zero, as 32 bits. Values an int64 cannot hold and
// NaN give the processor's "integer indefinite" pattern rather than undefined
// behaviour; everything else wraps like the integer conversions do.
uint32_t TruncateToBits(float value)
{
    if (!(std::fabs(value) < 9.2233720368547758e18f)) return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Sign and magnitude of the longest "[+-]digits" prefix, saturating like the C
// library's strtol family. False when no digit follows the optional sign.
bool ScanMagnitude(std::string_view text, bool* negative, uint64_t* magnitude, bool* overflow)
{
    size_t pos = 0;
    *negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) *negative = text[pos++] == '-';
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    uint64_t value = 0;
    *overflow = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
    {
        uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            *overflow = true;
        else
            value = value * 10 + digit;
    }
    *magnitude = value;
    return true;
}

const float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Exact decimal-to-float for the common short forms ("12.5", "-0.25", "3e2"):
// a mantissa below 2^24 and a power of ten up to 10^10 are both exact floats,
// so one multiplication or division rounds correctly. False when the text needs
// the general (slower) conversion.
bool FastScanFloat(std::string_view text, float* out)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    uint32_t mantissa = 0;
    int scale = 0;
    bool any = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, any = true)
    {
        if (mantissa > (1u << 24) / 10) return false;
        mantissa = mantissa * 10 + static_cast<uint32_t>(text[pos] - '0');
    }
    if (pos < text.size() && text[pos] == '.')
    {
        for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, any = true)
        {
            if (mantissa > (1u << 24) / 10) return false;
            mantissa = mantissa * 10 + static_cast<uint32_t>(text[pos] - '0');
            scale--;
        }
    }
    if (!any) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E'))
    {
        size_t e = pos + 1;
        bool expNegative = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) expNegative = text[e++] == '-';
        if (e < text.size() && IsDigit(text[e]))
        {
            int exponent = 0;
            for (; e < text.size() && IsDigit(text[e]); ++e)
            {
                if (exponent > 100) return false;
                exponent = exponent * 10 + (text[e] - '0');
            }
            scale += expNegative ? -exponent : exponent;
        }
    }
    if (mantissa > (1u << 24) || scale < -10 || scale > 10) return false;
    float value = static_cast<float>(mantissa);
    value = scale >= 0 ? value * kPow10[scale] : value / kPow10[-scale];
    *out = negative ? -value : value;
    return true;
}

locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
} // namespace

namespace DefinitionBlock
{
EDefValueKind ClassifyUnquoted(uint8_t classBits)
{
    if (classBits & DEFTEXT_NOT_NUMERIC) return DEFVALUE_STRING;
    if (classBits & DEFTEXT_HAS_DOT) return DEFVALUE_FLOAT;
    if (classBits & DEFTEXT_NOT_UNSIGNED) return DEFVALUE_INT;
    return DEFVALUE_UINT;
}

// "%d" reads through a long and keeps the low 32 bits.
int32_t ScanInt(std::string_view text)
{
    bool negative = false, overflow = false;
    uint64_t magnitude = 0;
    if (!ScanMagnitude(text, &negative, &magnitude, &overflow)) return 0;
    int64_t value;
    if (negative)
        value =
            (overflow || magnitude > (uint64_t{1} << 63)) ? INT64_MIN : static_cast<int64_t>(0 - magnitude);
    else
        value = (overflow || magnitude > uint64_t{INT64_MAX}) ? INT64_MAX : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// "%u" reads through an unsigned long (a '-' negates modulo 2^64) and keeps
// the low 32 bits.
uint32_t ScanUInt(std::string_view text)
{
    bool negative = false, overflow = false;
    uint64_t magnitude = 0;
    if (!ScanMagnitude(text, &negative, &magnitude, &overflow)) return 0;
    uint64_t value = overflow ? UINT64_MAX : (negative ? 0 - magnitude : magnitude);
    return static_cast<uint32_t>(value);
}

float ScanFloat(std::string_view text)
{
    float value = 0.0f;
    if (FastScanFloat(text, &value)) return value;
    // The general case needs a terminated copy; the parser never hands over
    // more than 2047 characters, so the scratch buffer holds any value it reads.
    char scratch[2048];
    size_t length = text.size() < sizeof scratch - 1 ? text.size() : sizeof scratch - 1;
    std::memcpy(scratch, text.data(), length);
    scratch[length] = '\0';
    char* end = scratch;
    // The C locale, whatever the process's locale: data files always use '.'.
    locale_t locale = CLocale();
    value = locale ? strtof_l(scratch, &end, locale) : std::strtof(scratch, &end);
    return end == scratch ? 0.0f : value;
}

SDefValue MakeDefValue(std::string_view text, bool quoted)
{
    SDefValue value;
    uint8_t bits = 0;
    if (quoted)
        bits = DEFTEXT_NOT_NUMERIC;
    else
        for (char c : text)
            bits |= kDefTextClass[static_cast<uint8_t>(c)];
    value.kind = ClassifyUnquoted(bits);
    switch (value.kind)
    {
    case DEFVALUE_FLOAT:
        value.f = ScanFloat(text);
        break;
    case DEFVALUE_UINT:
        value.u = ScanUInt(text);
        break;
    case DEFVALUE_INT:
        value.i = ScanInt(text);
        break;
    default:
        value.s.assign(text);
        break;
    }
    return value;
}
} // namespace DefinitionBlock

bool SDefValue::ToInt(int32_t* out) const
{
    switch (kind)
    {
    case DEFVALUE_INT:
        *out = i;
        return true;
    case DEFVALUE_UINT:
        *out = static_cast<int32_t>(u);
        return true;
    case DEFVALUE_FLOAT:
        *out = static_cast<int32_t>(TruncateToBits(f));
        return true;
    default:
        return false;
    }
}

bool SDefValue::ToUInt(uint32_t* out) const
{
    switch (kind)
    {
    case DEFVALUE_INT:
        *out = static_cast<uint32_t>(i);
        return true;
    case DEFVALUE_UINT:
        *out = u;
        return true;
    case DEFVALUE_FLOAT:
        *out = TruncateToBits(f);
        return true;
    default:
        return false;
    }
}

bool SDefValue::ToFloat(float* out) const
{
    switch (kind)
    {
    case DEFVALUE_INT:
        *out = static_cast<float>(i);
        return true;
    case DEFVALUE_UINT:
        *out = static_cast<float>(u);
        return true;
    case DEFVALUE_FLOAT:
        *out = f;
        return true;
    default:
        return false;
    }
}

bool SDefValue::ToBool(bool* out) const
{
    uint32_t bits = 0;
    if (!ToUInt(&bits)) return false;
    *out = bits != 0;
    return true;
}
