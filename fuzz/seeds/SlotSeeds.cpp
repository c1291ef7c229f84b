// Seeds for slot_fuzz (input layout described there): missing files, damaged
// sizes and records with levels on both sides of the level check.

#include "core/save/SaveSlot.h"
#include "fuzz/seeds/Seeds.h"

#include <string>

namespace
{
std::string Record(uint32_t level, uint32_t treasures, uint32_t achievements)
{
    SSaveSlot slot;
    slot.Reset();
    slot.empty = 0;
    slot.level = level;
    slot.treasureMask = treasures;
    slot.playTime = 3600;
    slot.achievements = achievements;
    uint8_t bytes[SSaveSlot::kFileSize];
    slot.Encode(bytes);
    return std::string("\xFF", 1) + std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
} // namespace

static void WriteSlotSeeds(CSeedWriter& out)
{
    out.Add("no-files", std::string(1, '\0'));
    out.Add("three-records", "\x07" + Record(5, 0xFFFFF, 0x3) + Record(13, 1, 0) + Record(98, 0, 0x7FFFF));
    out.Add("wrong-sizes",
            std::string("\x05\x1F") + std::string(31, '\x01') + "\x21" + std::string(33, '\x02'));
    out.Add("empty-file-and-record", std::string("\x03\x00", 2) + Record(1000, 0, 0));
}

HALCYRA_FUZZ_SEEDS("slot_fuzz", WriteSlotSeeds);
