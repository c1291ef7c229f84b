// Localised text files: any bytes must read without crashing, every pair the
// reader yields must obey the format's rules, and the UTF-8 conversions the
// tool uses must round-trip.

#include "core/text/TextFile.h"
#include "core/text/TextManager.h"

#include <cstdlib>

static void Check(bool condition)
{
    if (!condition) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<STextPair> pairs;
    bool accepted = ReadTextFile(data, size, pairs);
    Check(accepted == (size >= 2 && data[0] == 0xFF && data[1] == 0xFE));
    for (const STextPair& pair : pairs)
    {
        Check(!pair.key.empty() && !pair.text.empty());
        Check(pair.key.find_first_of("\r\n") == std::string::npos);
        Check(pair.text.find_first_of(u"\r\n") == std::u16string::npos);
        std::u16string back;
        Check(Utf8ToUtf16(Utf16ToUtf8(pair.text), back)); // always valid UTF-8
    }

    CTextManager texts;
    Check(texts.AddFile(data, size) == accepted);
    for (const STextPair& pair : pairs)
        Check(texts.HasText(pair.key));
    Check(texts.GetText("TEXT_FUZZ_MISSING") == u"TEXT_FUZZ_MISSING" || texts.HasText("TEXT_FUZZ_MISSING"));

    std::string_view asUtf8(reinterpret_cast<const char*>(data), size);
    std::u16string wide;
    if (Utf8ToUtf16(asUtf8, wide)) Check(Utf16ToUtf8(wide) == asUtf8);
    return 0;
}
