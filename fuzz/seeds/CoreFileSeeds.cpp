// Seeds for the pack-archive and resource-header fuzzers.

#include "core/filesystem/ResourceHeader.h"
#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/PackWriter.h"

// Seeds an empty archive and a mixed one with plain and ZLIB entries, including one name added
// twice with different storage. Also seeds a 400-line text that compresses well.
static void WritePakSeeds(CSeedWriter& out)
{
    CPackWriter empty;
    out.Add("empty.pak", empty.Build());
    CPackWriter mixed;
    mixed.Add("levels/e1/l1.txt", "*NAME \"level\"\n{ *X 1 }\n");
    mixed.Add("textures/a.bin", std::string(300, '\x7f'), CPackWriter::ZLIB);
    mixed.Add("dup", "first");
    mixed.Add("dup", "second", CPackWriter::ZLIB);
    out.Add("mixed.pak", mixed.Build());
    CPackWriter zipped;
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "*ENTITY " + std::to_string(i) + " { *POS { 1.5 2 3 } }\n";
    zipped.Add("big.txt", text, CPackWriter::ZLIB);
    out.Add("zipped.pak", zipped.Build());
}
HALCYRA_FUZZ_SEEDS("pak_fuzz", WritePakSeeds);

static void WriteResourceSeeds(CSeedWriter& out)
{
    // Each type gets a 32-byte header declaring a 64-byte body, a multiple of 32 as resource_fuzz
    // requires of accepted headers. The body bytes follow as i*13, truncated to a byte.
    for (int type : {1, 3, 10, 16})
    {
        std::string bytes(32 + 64, '\0');
        WriteResourceHeader(reinterpret_cast<uint8_t*>(bytes.data()), type, 64, 7);
        for (size_t i = 32; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 13);
        out.Add("type" + std::to_string(type), bytes);
    }
}
HALCYRA_FUZZ_SEEDS("resource_fuzz", WriteResourceSeeds);
