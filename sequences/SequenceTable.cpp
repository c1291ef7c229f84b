/*
 * Holds the table of scripted sequences and picks the rows a level id takes. GetSequenceTable
 * builds its static table on the first call and hands out the same one after that.
 * SelectSequenceRows asks HasOwnSequenceRows whether the id filters at all. It returns pointers
 * into the table it was given, so they stay valid only while that table lives.
 */
#include "sequences/SequenceTable.h"

#include "sequences/Sequence.h"

const std::vector<SSequenceRow>& GetSequenceTable()
{
    // One line per class: its maker replaces the nullptr when it lands.
    static const std::vector<SSequenceRow> table = {
        {1, "SEQ_L1_END", nullptr},       // CSeqL1End
        {1, "SEQ_L2_ZEUS", nullptr},      // CSeqL2Zeus
        {3, "SEQ_L3_HYDRA", nullptr},     // CSeqL3Hydra
        {4, "SEQ_L4_SATIRO", nullptr},    // CSeqL4Satiro
        {4, "SEQ_L4_SATIRO2", nullptr},   // CSeqL4Satiro2
        {4, "SEQ_L4_ZEUS", nullptr},      // CSeqL4Zeus
        {4, "SEQ_L4_START", nullptr},     // CSeqL4Start
        {5, "SEQ_L5_HESTIA", nullptr},    // CSeqL5Hestia
        {6, "SEQ_L6_EOLO", nullptr},      // CSeqL6Eolo
        {8, "SEQ_L8_HYDRAS", nullptr},    // CSeqL8Hydras
        {9, "SEQ_L9_ARGOS", nullptr},     // CSeqL9Argos
        {10, "SEQ_L10_ORACULO", nullptr}, // CSeqL10Oraculo
        {11, "SEQ_L11_HELIOS", nullptr},  // CSeqL11Helios
        {12, "SEQ_L12_END", nullptr},     // CSeqL12End
        {12, "SEQ_L12_HELIOS", nullptr},  // CSeqL12Helios
        {12, "SEQ_L12_START", nullptr},   // CSeqL12Start
    };
    return table;
}

bool HasOwnSequenceRows(int32_t levelId)
{
    // Level 7 is false and takes every row, as does 0 or any negative id. 1000 is true, but no row
    // carries 1000, so it gets an empty selection.
    return (levelId >= 1 && levelId <= 12 && levelId != 7) || levelId == 1000;
}

std::vector<const SSequenceRow*> SelectSequenceRows(const std::vector<SSequenceRow>& table, int32_t levelId)
{
    const bool own = HasOwnSequenceRows(levelId);
    std::vector<const SSequenceRow*> rows;
    for (const SSequenceRow& row : table)
        if (!own || row.level == levelId) rows.push_back(&row);
    return rows;
}
