#pragma once
// The three saved games, kept in memory and mirrored to the slot files of
// the per-user folder.
//
// Contract:
// - Init prepares the slot files (missing or wrong-sized ones are recreated
//   empty without asking) and reads them. Saves stay disabled when the files
//   cannot be prepared, or from the first slot that fails to read; a disabled
//   manager keeps everything in memory and never touches the disk again until
//   the next Init.
// - Records change only through the operations below; GetSlot hands out
//   read-only views.
// - While the run is left untouched (a developer test run), no operation
//   changes a record or writes a file, whatever path it comes from. Only
//   starting a new game ends that state, as the player's explicit choice.
// - Every write replaces a slot file whole through the file system's
//   temporary-file-and-rename path, so an interrupted write leaves the
//   previous save intact.
// - Init on a manager already left untouched reads the slot files that are
//   whole and repairs, creates and writes nothing; saving stays off.
// Needs CFileSystem::Get(); without it Init reports the failed preparation
// (status 7) and saves stay disabled. Main thread only.

#include "core/save/SaveSlot.h"

#include <cstdint>

class CFileSystem;

class CSaveManager
{
  public:
    static constexpr int kSlotCount = 3;

    // 1 << (number - 1) for treasure numbers 1..20, else 0.
    static uint32_t TreasureBit(int number);
    // Number of bits set among bits 0..19.
    static int CountTreasures(uint32_t mask);

    // Always true; the outcome is in GetStatus and AreSavesEnabled.
    bool Init();
    // Deletes the three slot files, then does what Init does.
    void ResetAll();

    // Null before Init or for an index outside 0..2.
    const SSaveSlot* GetSlot(int index) const;
    const SSaveSlot* GetCurrentSlot() const { return GetSlot(m_currentSlot); }
    int GetCurrentSlotIndex() const { return m_currentSlot; }
    void SetCurrentSlot(int index);

    bool ReadSlot(int index);
    bool WriteSlot(int index);
    bool WriteCurrentSlot() { return WriteSlot(m_currentSlot); }

    int GetStatus() const { return m_status; }
    bool AreSavesEnabled() const { return m_savesEnabled; }

    bool IsLeftUntouched() const { return m_leftUntouched; }
    void SetLeftUntouched(bool value) { m_leftUntouched = value; }
    bool IsSecretLevelRun() const { return m_secretLevelRun; }
    void SetSecretLevelRun(bool value) { m_secretLevelRun = value; }
    bool IsLevelSelectorRun() const { return m_levelSelectorRun; }
    void SetLevelSelectorRun(bool value) { m_levelSelectorRun = value; }
    bool IsKeepLevel() const { return m_keepLevel; }
    void SetKeepLevel(bool value) { m_keepLevel = value; }

    // Sets achievement n (mod 32) in the current slot; the slot is written
    // only when the bit is new. Returns true when the bit was new.
    bool GrantAchievement(uint32_t n);
    // The time limit in seconds of level 1..12's time achievement, or 0 for
    // any other level (the test level, the level selector, the secret one).
    static uint32_t LevelTimeLimit(uint32_t level);
    // Achievement level + 1 when level 1..12 took at most its limit; false
    // (nothing granted or written) otherwise.
    bool GrantLevelTimeAchievement(uint32_t level, uint32_t seconds);
    // Progress at the end of a level or when quitting to the menu: the level
    // to continue at (1 on restart, level + 1 on advance, else level; kept on
    // a keep-level run), the total play time and the treasures found so far.
    // A secret-level run writes the record unchanged.
    void StoreProgress(uint32_t level, uint32_t playTime, uint32_t runningTreasureMask, bool restart,
                       bool advance);
    // In-memory changes that the next StoreProgress or write makes permanent.
    void AddTreasures(uint32_t mask);
    void SetSecretLevelDone();
    void SetGameCompleted();
    // The menu's new game in the current slot: level 1, not empty, every run
    // flag cleared.
    void StartNewGame();
    // The menu's delete: the current record back to defaults, written at once
    // so the file stays with an empty record.
    bool DeleteCurrentSlot();

  private:
    void ReadWithoutPreparing(CFileSystem& fs);
    // The current record when it may change, else null.
    SSaveSlot* ChangeableCurrent();

    SSaveSlot m_records[kSlotCount];
    bool m_hasRecords = false;
    int m_currentSlot = 0;
    int m_status = 8;
    bool m_savesEnabled = false;
    bool m_leftUntouched = false;
    bool m_secretLevelRun = false;
    bool m_levelSelectorRun = false;
    bool m_keepLevel = false;
};
