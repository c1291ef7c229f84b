/*
 * Keeps the three saved-game records in memory and moves them to and from the slot files through
 * CFileSystem, encoding each with SSaveSlot. Init must run first: it sets m_hasRecords, without
 * which GetSlot and ChangeableCurrent give null. Every record change passes through
 * ChangeableCurrent, so the left-untouched flag blocks them all in one place.
 */
#include "core/save/SaveManager.h"

#include "core/filesystem/FileSystem.h"

#include <bit>

// Treasure 3 gives 4 (bit 2); 0 and 21 give 0, so an out-of-range number adds nothing when OR-ed
// into a mask.
uint32_t CSaveManager::TreasureBit(int number)
{
    return number >= 1 && number <= static_cast<int>(SSaveSlot::kTreasureCount) ? 1u << (number - 1) : 0;
}

int CSaveManager::CountTreasures(uint32_t mask)
{
    // Bits above 19 are masked off first: 0x100007 counts 3, not 4.
    return std::popcount(mask & ((1u << SSaveSlot::kTreasureCount) - 1));
}

bool CSaveManager::Init()
{
    // Defaults and disabled saving are set before anything can fail, so each early return leaves a
    // usable manager that stays off the disk.
    SSaveSlot defaults;
    defaults.Reset();
    m_savesEnabled = false;
    for (SSaveSlot& record : m_records)
        record = defaults;
    m_hasRecords = true;

    CFileSystem* fs = CFileSystem::Get();
    if (!fs)
    {
        m_status = FILE_STATUS_CANNOT_WRITE;
        return true;
    }
    // This runs before InitSaveSlots, which would recreate missing or wrong-sized files.
    if (m_leftUntouched)
    {
        ReadWithoutPreparing(*fs);
        return true;
    }
    uint8_t bytes[SSaveSlot::kFileSize];
    defaults.Encode(bytes);
    m_status = fs->InitSaveSlots(kSlotCount, bytes, SSaveSlot::kFileSize);
    if (m_status != FILE_STATUS_OK) return true;
    // The first slot that cannot be read disables saving for every slot, and
    // the ones after it keep their defaults (ReadSlot refuses once disabled).
    m_savesEnabled = true;
    for (int i = 0; i < kSlotCount; ++i)
        m_savesEnabled = ReadSlot(i) && m_savesEnabled;
    return true;
}

void CSaveManager::ReadWithoutPreparing(CFileSystem& fs)
{
    // Preparing would replace missing and damaged files: a run that may not
    // change the saved games reads the sound ones and keeps defaults for the
    // rest, with saving off.
    m_status = FILE_STATUS_OK;
    for (int i = 0; i < kSlotCount; ++i)
    {
        const std::string path = fs.GetSlotPath(i);
        // Without preparation a file may be missing or of any size, so only files of exactly 32
        // bytes are read; the rest keep their defaults.
        if (path.empty() || fs.GetUserFileSize(path) != SSaveSlot::kFileSize) continue;
        uint8_t bytes[SSaveSlot::kFileSize] = {};
        if (fs.ReadSlotFile(i, bytes, SSaveSlot::kFileSize) != FILE_STATUS_OK) continue;
        m_records[i] = SSaveSlot::Decode(bytes);
        m_records[i].ApplyLevelCheck();
    }
}

void CSaveManager::ResetAll()
{
    // An untouched run deletes nothing and skips Init too, so its records stay as they are.
    if (m_leftUntouched) return;
    if (CFileSystem* fs = CFileSystem::Get())
        for (int i = 0; i < kSlotCount; ++i)
            fs->DeleteSlotFile(i);
    Init();
}

const SSaveSlot* CSaveManager::GetSlot(int index) const
{
    return m_hasRecords && index >= 0 && index < kSlotCount ? &m_records[index] : nullptr;
}

void CSaveManager::SetCurrentSlot(int index)
{
    // An index outside 0..2 is ignored, which keeps m_currentSlot a valid index for
    // ChangeableCurrent.
    if (index >= 0 && index < kSlotCount) m_currentSlot = index;
}

bool CSaveManager::ReadSlot(int index)
{
    CFileSystem* fs = CFileSystem::Get();
    if (!m_savesEnabled || !fs || !GetSlot(index)) return false;
    // Zero-filled first: a short file is not detected by the file layer, and
    // the record must not pick up stale bytes.
    uint8_t bytes[SSaveSlot::kFileSize] = {};
    if (fs->ReadSlotFile(index, bytes, SSaveSlot::kFileSize) != FILE_STATUS_OK) return false;
    m_records[index] = SSaveSlot::Decode(bytes);
    m_records[index].ApplyLevelCheck();
    return true;
}

bool CSaveManager::WriteSlot(int index)
{
    CFileSystem* fs = CFileSystem::Get();
    if (!m_savesEnabled || m_leftUntouched || !fs || !GetSlot(index)) return false;
    uint8_t bytes[SSaveSlot::kFileSize];
    m_records[index].Encode(bytes);
    return fs->WriteSlotFile(index, bytes, SSaveSlot::kFileSize) == FILE_STATUS_OK;
}

SSaveSlot* CSaveManager::ChangeableCurrent()
{
    return m_hasRecords && !m_leftUntouched ? &m_records[m_currentSlot] : nullptr;
}

uint32_t CSaveManager::LevelTimeLimit(uint32_t level)
{
    static constexpr uint32_t kLimits[12] = {285, 195, 480, 450, 285, 330, 330, 390, 540, 405, 300, 480};
    return level >= 1 && level <= 12 ? kLimits[level - 1] : 0;
}

bool CSaveManager::GrantLevelTimeAchievement(uint32_t level, uint32_t seconds)
{
    const uint32_t limit = LevelTimeLimit(level);
    // The limit itself still counts: level 3 in 480 seconds grants achievement 4, in 481 nothing;
    // levels 0 and 13 have limit 0 and are refused.
    if (limit == 0 || seconds > limit) return false;
    return GrantAchievement(level + 1);
}

bool CSaveManager::GrantAchievement(uint32_t n)
{
    SSaveSlot* record = ChangeableCurrent();
    // The true result reports a new bit, not whether the write that follows succeeded.
    if (!record || !record->GrantAchievement(n)) return false;
    WriteCurrentSlot();
    return true;
}

void CSaveManager::StoreProgress(uint32_t level, uint32_t playTime, uint32_t runningTreasureMask,
                                 bool restart, bool advance)
{
    SSaveSlot* record = ChangeableCurrent();
    if (!record) return;
    // A secret-level run changes nothing here yet still writes, saving whatever AddTreasures or
    // the Set calls changed in memory.
    if (!m_secretLevelRun)
    {
        // Restart wins over advance: level 4 with both stores 1, with advance alone 5. A
        // keep-level run still stores play time and treasures, which are only ever OR-ed in.
        if (!m_keepLevel) record->level = restart ? 1 : advance ? level + 1 : level;
        record->playTime = playTime;
        record->treasureMask |= runningTreasureMask;
    }
    WriteCurrentSlot();
}

void CSaveManager::AddTreasures(uint32_t mask)
{
    if (SSaveSlot* record = ChangeableCurrent()) record->treasureMask |= mask;
}

void CSaveManager::SetSecretLevelDone()
{
    if (SSaveSlot* record = ChangeableCurrent()) record->secretLevelDone = 1;
}

void CSaveManager::SetGameCompleted()
{
    if (SSaveSlot* record = ChangeableCurrent()) record->gameCompleted = 1;
}

void CSaveManager::StartNewGame()
{
    // The untouched flag is cleared first so ChangeableCurrent below hands out the record; nothing
    // is written here.
    m_leftUntouched = false;
    m_secretLevelRun = false;
    m_levelSelectorRun = false;
    m_keepLevel = false;
    if (SSaveSlot* record = ChangeableCurrent())
    {
        record->level = 1;
        record->empty = 0;
    }
}

bool CSaveManager::DeleteCurrentSlot()
{
    SSaveSlot* record = ChangeableCurrent();
    if (!record) return false;
    // Reset puts empty back to 1; the result is the write's, false while saves are disabled.
    record->Reset();
    return WriteCurrentSlot();
}
