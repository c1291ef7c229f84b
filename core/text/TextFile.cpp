/*
 * Reads and writes the localised text file format. ReadTextFile checks the byte-order mark. A line
 * reader then walks the remaining bytes as little-endian UTF-16 units and turns each key line and
 * the text line after it into a pair with a narrowed key. EncodeTextFile produces bytes that
 * ReadTextFile reads back the same way. The UTF-8 and UTF-16 converters and the key narrowing and
 * widening are standalone helpers that share no state.
 */
#include "core/text/TextFile.h"

namespace
{
constexpr char16_t kByteOrderMark = 0xFEFF;

// Walks the code units of a file body, one line at a time.
class CLineReader
{
  public:
    // units is a count of 16-bit code units, not bytes, so data must hold 2 * units bytes.
    CLineReader(const uint8_t* data, size_t units) : m_data(data), m_units(units) {}

    bool AtEnd() const { return m_next >= m_units; }

    // The next line without its line feed and carriage returns; false at the end.
    bool ReadLine(std::u16string& line)
    {
        line.clear();
        if (AtEnd()) return false;
        // Units after the last line feed form a final line. A body ending in a line feed yields no
        // extra empty line, because AtEnd is already true on the next call.
        while (m_next < m_units)
        {
            char16_t unit = Unit(m_next++);
            if (unit == u'\n') break;
            if (unit != u'\r') line.push_back(unit);
        }
        return true;
    }

    char16_t Unit(size_t index) const
    {
        // The low byte comes first, so bytes FF FE read as 0xFEFF.
        return static_cast<char16_t>(m_data[2 * index] | m_data[2 * index + 1] << 8);
    }

  private:
    const uint8_t* m_data;
    size_t m_units;
    size_t m_next = 0;
};
} // namespace

bool ReadTextFile(const uint8_t* data, size_t size, std::vector<STextPair>& pairs)
{
    pairs.clear();
    // A one-unit reader over the first two bytes reads the mark, so the file must begin with bytes
    // FF FE; the body reader then starts past them.
    if (!data || size < 2 || CLineReader(data, 1).Unit(0) != kByteOrderMark) return false;
    // The integer division drops an odd trailing byte: 7 bytes give (7 - 2) / 2 = 2 units.
    CLineReader reader(data + 2, (size - 2) / 2);
    std::u16string key, text;
    while (reader.ReadLine(key))
    {
        if (key.empty()) continue;
        // The text line is consumed even when it is empty. Lines "A", "", "B", "x" give only the
        // pair B/x: the empty text drops A, and the next key read is "B".
        if (!reader.ReadLine(text) || text.empty()) continue;
        pairs.push_back({NarrowKey(key), text});
    }
    return true;
}

std::string NarrowKey(std::u16string_view key)
{
    std::string out;
    out.reserve(key.size());
    for (char16_t unit : key)
        out.push_back(unit <= 0xFF ? static_cast<char>(unit) : '_');
    return out;
}

std::u16string WidenKey(std::string_view key)
{
    std::u16string out;
    out.reserve(key.size());
    for (char c : key)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

bool Utf8ToUtf16(std::string_view in, std::u16string& out, size_t* errorOffset)
{
    out.clear();
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size())
    {
        size_t start = i;
        // i moves past the lead here and past each continuation byte below, so start keeps the
        // sequence's first byte for errorOffset.
        uint32_t lead = static_cast<unsigned char>(in[i++]);
        uint32_t cp;
        int extra;
        uint32_t minimum;
        if (lead < 0x80)
            cp = lead, extra = 0, minimum = 0;
        else if ((lead & 0xE0) == 0xC0)
            cp = lead & 0x1F, extra = 1, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            cp = lead & 0x0F, extra = 2, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            cp = lead & 0x07, extra = 3, minimum = 0x10000;
        else
            extra = -1, cp = 0, minimum = 0;
        // The truncation check: i never exceeds in.size(), so the subtraction cannot wrap.
        bool ok = extra >= 0 && in.size() - i >= static_cast<size_t>(extra);
        for (int k = 0; ok && k < extra; ++k)
        {
            uint32_t c = static_cast<unsigned char>(in[i++]);
            ok = (c & 0xC0) == 0x80;
            // Example for E2 82 AC: cp starts at 0x2, becomes 0x82, then 0x20AC.
            cp = cp << 6 | (c & 0x3F);
        }
        // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Leads F5 to F7
        // pass the four-byte mask but decode above 0x10FFFF.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            if (errorOffset) *errorOffset = start;
            return false;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            // Example: U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 | cp >> 10));
            out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
    }
    return true;
}

static void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out.push_back(static_cast<char>(cp));
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        // Example: U+1F600 gives the bytes F0 9F 98 80.
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf16ToUtf8(std::u16string_view in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        uint32_t unit = in[i];
        // A high surrogate followed by a low one joins into one code point, and ++i skips the low
        // unit: 0xD83D, 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF)
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (in[++i] - 0xDC00));
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            AppendUtf8(out, 0xFFFD);
        else
            AppendUtf8(out, unit);
    }
    return out;
}

std::vector<uint8_t> EncodeTextFile(std::u16string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(2 + 2 * text.size());
    // FF FE, then each unit low byte first, which is the layout ReadTextFile checks for.
    out.push_back(0xFF);
    out.push_back(0xFE);
    for (char16_t unit : text)
    {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}
