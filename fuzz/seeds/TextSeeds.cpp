// Seeds for text_fuzz: small files covering the format's corners.

#include "core/text/TextFile.h"
#include "fuzz/seeds/Seeds.h"

// Writes the text_fuzz seeds. Most are well-formed UTF-16 files from EncodeTextFile covering CRLF
// and bare CR, a missing final newline, empty texts, repeated keys and non-ASCII. Three are
// damaged: one has an odd byte count, one has a lone 0xD800 surrogate, and one is raw UTF-8
// without encoding.
static void WriteTextSeeds(CSeedWriter& out)
{
    out.Add("pairs", EncodeTextFile(u"TEXT_PLAY\nPlay\nTEXT_EXIT\nExit\n"));
    out.Add("crlf-no-final-newline", EncodeTextFile(u"TEXT_A\r\nAl\rpha\r\n\r\nTEXT_B\r\nBeta"));
    out.Add("empty-text-drops-pair", EncodeTextFile(u"TEXT_A\n\nTEXT_B\nB\nTEXT_B\nB2\n"));
    out.Add("non-ascii", EncodeTextFile(u"TEXT_\u00e9\u4e2d\n\u00c1rbol @ \U0001F3DB\n"));
    std::vector<uint8_t> odd = EncodeTextFile(u"TEXT_A\nA");
    odd.push_back(0x41);
    out.Add("odd-length", odd);
    out.Add("lone-surrogate", EncodeTextFile(std::u16string(u"TEXT_S\n") + char16_t(0xD800) + u"x\n"));
    out.Add("utf8-not-accepted", std::string("TEXT_A\n\xC3\xA1rbol\n"));
}

HALCYRA_FUZZ_SEEDS("text_fuzz", WriteTextSeeds);
