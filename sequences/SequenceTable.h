#pragma once
// Which sequences a level has: one row per sequence class, with the level it
// belongs to and the world event (its name) that starts it. A class plugs in
// by giving its row a maker, &MakeSequence<CSeqL4Zeus>; a row without a maker
// is a scene not written yet and is skipped when a level is built.
//
// Levels 1 to 12 (except 7) and 1000 take their own rows (2 and 1000 have
// none); every other id, 7 included, takes every row, which is how a test
// level or a hub gets to try every scene.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSequence;
class CWorld;

using SequenceMaker = std::unique_ptr<CSequence> (*)(CWorld* world);

template <class T> std::unique_ptr<CSequence> MakeSequence(CWorld* world)
{
    return std::make_unique<T>(world);
}

struct SSequenceRow
{
    int32_t level = 0;
    std::string name;
    SequenceMaker make = nullptr;
};

// The rows of the levels this game ships with.
const std::vector<SSequenceRow>& GetSequenceTable();
// True when a level id takes only its own rows rather than every row.
bool HasOwnSequenceRows(int32_t levelId);
// The rows of a table a level takes, in table order.
std::vector<const SSequenceRow*> SelectSequenceRows(const std::vector<SSequenceRow>& table, int32_t levelId);
