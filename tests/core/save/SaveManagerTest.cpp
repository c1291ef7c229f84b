/*
 * Checks the 32-byte SSaveSlot file form, CSaveManager's treasure helpers, and CSaveManager's
 * handling of three slot files in the user folder. The fixture uses the temporary folder as both
 * game and user folder, so slotN.dat files can be written and read directly. A before-rename hook
 * counts every per-user write and can make it fail. This lets the tests assert how many writes
 * happen and simulate an interrupted save. Status values from GetStatus and the CFileSystem slot
 * calls are compared as bare numbers.
 */
#include "core/save/SaveManager.h"
#include "core/filesystem/FileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Gives a slot's encoded file bytes, so slots and files can be compared byte for byte.
std::string Bytes(const SSaveSlot& slot)
{
    uint8_t bytes[SSaveSlot::kFileSize];
    slot.Encode(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Starts from Reset's defaults and marks the slot as used before setting the given fields.
SSaveSlot Record(uint32_t level, uint32_t treasures = 0, uint32_t achievements = 0)
{
    SSaveSlot slot;
    slot.Reset();
    slot.empty = 0;
    slot.level = level;
    slot.treasureMask = treasures;
    slot.achievements = achievements;
    return slot;
}

class SaveManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override { StartFileSystem(m_dir.Path()); }
    void TearDown() override { CFileSystem::Destroy(); }

    void StartFileSystem(const std::string& userDir)
    {
        CFileSystem* fs = CFileSystem::Create({m_dir.Path(), userDir, true});
        ASSERT_NE(fs, nullptr);
        // Every per-user write passes here once, just before its rename.
        fs->SetBeforeRenameHook(
            [this](const std::string&)
            {
                ++m_writes;
                return !m_failWrites;
            });
    }
    std::string SlotFile(int i) const { return m_dir / ("slot" + std::to_string(i) + ".dat"); }
    void WriteSlot(int i, const std::string& bytes) { WriteTestFile(SlotFile(i), bytes); }
    std::string ReadSlot(int i) const { return ReadTestFile(SlotFile(i)); }

    CTempDir m_dir;
    CSaveManager m_saves;
    int m_writes = 0;
    bool m_failWrites = false;
};
} // namespace

TEST(SaveSlot, FileFormIsLittleEndianWithZeroedFillers)
{
    SSaveSlot slot = Record(0x0A0B0C0D, 0x11223344, 0x80000001);
    slot.playTime = 0x01020304;
    slot.gameCompleted = 1;
    slot.secretLevelDone = 2;
    slot.reserved[0] = slot.reserved[1] = 0xFFFFFFFF;
    slot.padding[0] = slot.padding[1] = 0xFF;
    // Layout traced from the expectation. Bytes 0-3 hold empty (0) and 4-7 the level 0x0A0B0C0D
    // low byte first. Bytes 8-11 hold the treasure mask, and 12-19 are zero even though reserved
    // was set to all ones. Bytes 20-23 hold playTime, 24 gameCompleted and 25 secretLevelDone.
    // Bytes 26-27 are zeroed padding, and 28-31 hold achievements 0x80000001 as 01 00 00 80.
    const uint8_t expected[32] = {0,    0,    0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0x44, 0x33, 0x22,
                                  0x11, 0,    0, 0, 0,    0,    0,    0,    0,    0x04, 0x03,
                                  0x02, 0x01, 1, 2, 0,    0,    0x01, 0,    0,    0x80};
    EXPECT_EQ(Bytes(slot), std::string(reinterpret_cast<const char*>(expected), 32));

    // Decoding also yields zero fillers, so a round trip matches the original encoding.
    SSaveSlot back = SSaveSlot::Decode(expected);
    EXPECT_EQ(Bytes(back), Bytes(slot));
    EXPECT_EQ(back.reserved[0], 0u);
    EXPECT_EQ(back.padding[1], 0u);
}

TEST(SaveSlot, TreasureHelpers)
{
    struct SCase
    {
        int number;
        uint32_t bit;
    } bits[] = {{1, 0x1}, {2, 0x2}, {20, 0x80000}, {0, 0}, {21, 0}, {-1, 0}, {32, 0}, {1000, 0}};
    // Treasure n maps to bit n-1 for n from 1 to 20; any other number gives 0. CountTreasures
    // counts only the low 20 bits: 0x80005 has bits 0, 2 and 19, giving 3.
    for (const SCase& c : bits)
        EXPECT_EQ(CSaveManager::TreasureBit(c.number), c.bit) << c.number;
    EXPECT_EQ(CSaveManager::CountTreasures(0xFFFFF), 20);
    EXPECT_EQ(CSaveManager::CountTreasures(0xFFFFFFFF), 20);
    EXPECT_EQ(CSaveManager::CountTreasures(0xFFF00000), 0);
    EXPECT_EQ(CSaveManager::CountTreasures(0x80005), 3);
}

TEST_F(SaveManagerTest, FirstStartCreatesThreeEmptySlots)
{
    // Before Init there are no slots and the status is 8. Init creates three files holding the
    // empty encoding, and indices outside 0-2 return null.
    EXPECT_EQ(m_saves.GetStatus(), 8);
    EXPECT_EQ(m_saves.GetSlot(0), nullptr);
    EXPECT_TRUE(m_saves.Init());
    EXPECT_EQ(m_saves.GetStatus(), 0);
    EXPECT_TRUE(m_saves.AreSavesEnabled());
    SSaveSlot empty;
    empty.Reset();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ReadSlot(i), Bytes(empty)) << i;
        EXPECT_EQ(Bytes(*m_saves.GetSlot(i)), Bytes(empty)) << i;
    }
    EXPECT_EQ(m_saves.GetSlot(3), nullptr);
    EXPECT_EQ(m_saves.GetSlot(-1), nullptr);
}

TEST_F(SaveManagerTest, WrongSizedSlotsAreReplacedOthersKept)
{
    SSaveSlot kept = Record(7, 0x30, 0x4);
    kept.playTime = 4000;
    // Files of 31 and 33 bytes are replaced with the empty encoding. The 32-byte file in slot 1 is
    // read and kept as is.
    WriteSlot(0, std::string(31, '\x01'));
    WriteSlot(1, Bytes(kept));
    WriteSlot(2, std::string(33, '\x01'));
    m_saves.Init();
    EXPECT_EQ(m_saves.GetStatus(), 0);
    EXPECT_TRUE(m_saves.AreSavesEnabled());
    SSaveSlot empty;
    empty.Reset();
    EXPECT_EQ(ReadSlot(0), Bytes(empty));
    EXPECT_EQ(ReadSlot(1), Bytes(kept));
    EXPECT_EQ(ReadSlot(2), Bytes(empty));
    EXPECT_EQ(Bytes(*m_saves.GetSlot(1)), Bytes(kept));
}

TEST_F(SaveManagerTest, LevelCheckOnRead)
{
    struct SCase
    {
        uint32_t stored, read;
    } cases[] = {{0, 0},   {1, 1},   {12, 12},   {13, 0},      {97, 0},   {98, 98},
                 {99, 99}, {100, 0}, {999, 999}, {1000, 1000}, {1001, 0}, {0xFFFFFFFF, 0}};
    // Among the tested values, 0-12, 98, 99, 999 and 1000 are read unchanged. The others, 13, 97,
    // 100, 1001 and 0xFFFFFFFF, are read as level 0 while the file on disk stays untouched.
    for (const SCase& c : cases)
    {
        WriteSlot(2, Bytes(Record(c.stored)));
        m_saves.Init();
        EXPECT_EQ(m_saves.GetSlot(2)->level, c.read) << c.stored;
        EXPECT_EQ(ReadSlot(2), Bytes(Record(c.stored))) << "reading must not rewrite the file";
    }
}

TEST_F(SaveManagerTest, PreparationFailureKeepsSavesInMemory)
{
    // A folder where slot 1 should be can be neither removed nor replaced.
    std::filesystem::create_directory(SlotFile(1));
    // A valid slot 0 exists, yet the blocked slot 1 makes Init fail as a whole with status 7. No
    // slot is read, and disk reads and writes are refused.
    WriteSlot(0, Bytes(Record(5)));
    m_saves.Init();
    EXPECT_EQ(m_saves.GetStatus(), 7);
    EXPECT_FALSE(m_saves.AreSavesEnabled());
    EXPECT_EQ(m_saves.GetSlot(0)->level, 0u); // not read: defaults
    m_writes = 0;
    EXPECT_FALSE(m_saves.WriteSlot(0));
    EXPECT_FALSE(m_saves.ReadSlot(0));
    // The grant succeeds in memory but never reaches the hook, so the file keeps level 5.
    EXPECT_TRUE(m_saves.GrantAchievement(2)); // kept in memory only
    EXPECT_EQ(m_writes, 0);
    EXPECT_EQ(ReadSlot(0), Bytes(Record(5)));
}

TEST_F(SaveManagerTest, WithoutFileSystemOrUserFolderSavesAreDisabled)
{
    // Even with no file system, a current slot exists and is empty. An empty user folder disables
    // saving in the same way.
    CFileSystem::Destroy();
    m_saves.Init();
    EXPECT_EQ(m_saves.GetStatus(), 7);
    EXPECT_FALSE(m_saves.AreSavesEnabled());
    ASSERT_NE(m_saves.GetCurrentSlot(), nullptr);
    EXPECT_EQ(m_saves.GetCurrentSlot()->empty, 1u);

    StartFileSystem("");
    CSaveManager saves;
    saves.Init();
    EXPECT_EQ(saves.GetStatus(), 7);
    EXPECT_FALSE(saves.AreSavesEnabled());
}

TEST_F(SaveManagerTest, AchievementIsWrittenOnlyWhenNew)
{
    m_saves.Init();
    m_saves.SetCurrentSlot(1);
    m_writes = 0;
    // Only the first grant writes. 35 lands on bit 3 again, and byte 28 of slot 1 becomes 0x08
    // while slot 0 is unaffected.
    EXPECT_TRUE(m_saves.GrantAchievement(3));
    EXPECT_FALSE(m_saves.GrantAchievement(3));
    EXPECT_FALSE(m_saves.GrantAchievement(35)); // the same bit, modulo 32
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(ReadSlot(1).substr(28), std::string("\x08\0\0\0", 4));
    EXPECT_EQ(m_saves.GetSlot(0)->achievements, 0u);
}

TEST_F(SaveManagerTest, StoringProgress)
{
    struct SCase
    {
        const char* name;
        bool secretRun, keepLevel, restart, advance;
        uint32_t level;
    } cases[] = {
        {"same level", false, false, false, false, 4},     {"advance", false, false, false, true, 5},
        {"restart", false, false, true, true, 1},          {"keep level", false, true, true, true, 9},
        {"secret-level run", true, false, false, true, 9},
    };
    for (const SCase& c : cases)
    {
        WriteSlot(0, Bytes(Record(9, 0x1)));
        m_saves.Init();
        m_saves.SetSecretLevelRun(c.secretRun);
        m_saves.SetKeepLevel(c.keepLevel);
        m_writes = 0;
        // The stored record is level 9 with treasures 0x1, and the call passes level 4, time 321
        // and treasures 0x6. The result is level 4 plain, 5 when advancing, 1 on restart and 9
        // under keep level. Treasures merge to 0x7 and time becomes 321, except in a secret-level
        // run, which keeps level 9, treasures 0x1 and time 0. Every case writes once.
        m_saves.StoreProgress(4, 321, 0x6, c.restart, c.advance);
        EXPECT_EQ(m_writes, 1) << c.name;
        SSaveSlot stored = Record(c.level, c.secretRun ? 0x1 : 0x7);
        stored.playTime = c.secretRun ? 0 : 321;
        EXPECT_EQ(ReadSlot(0), Bytes(stored)) << c.name;
    }
}

TEST_F(SaveManagerTest, UntouchedRunChangesAndWritesNothing)
{
    WriteSlot(0, Bytes(Record(3, 0x5, 0x1)));
    m_saves.Init();
    const std::string before = Bytes(*m_saves.GetCurrentSlot());
    // While untouched, every mutating call leaves both memory and file as they were and reaches
    // the hook zero times.
    m_saves.SetLeftUntouched(true);
    m_writes = 0;

    EXPECT_FALSE(m_saves.GrantAchievement(7));
    m_saves.StoreProgress(999, 100, 0xFF, false, true);
    m_saves.AddTreasures(0xF0);
    m_saves.SetSecretLevelDone();
    m_saves.SetGameCompleted();
    EXPECT_FALSE(m_saves.DeleteCurrentSlot());
    EXPECT_FALSE(m_saves.WriteCurrentSlot());
    m_saves.ResetAll();

    EXPECT_EQ(m_writes, 0);
    EXPECT_EQ(Bytes(*m_saves.GetCurrentSlot()), before);
    EXPECT_EQ(ReadSlot(0), before);

    // Choosing a new game in the menu is the player's decision to play for real.
    m_saves.StartNewGame();
    EXPECT_FALSE(m_saves.IsLeftUntouched());
    EXPECT_EQ(m_saves.GetCurrentSlot()->level, 1u);
    EXPECT_EQ(m_saves.GetCurrentSlot()->empty, 0u);
    EXPECT_TRUE(m_saves.GrantAchievement(7));
    EXPECT_EQ(m_writes, 1);
}

TEST_F(SaveManagerTest, NewGameAndDeleteFromTheMenu)
{
    WriteSlot(2, Bytes(Record(6, 0x3, 0x2)));
    m_saves.Init();
    m_saves.SetCurrentSlot(2);
    m_saves.SetSecretLevelRun(true);
    m_saves.SetLevelSelectorRun(true);
    m_saves.SetKeepLevel(true);
    // A new game clears the secret, level-selector and keep-level flags and resets the level to 1.
    // Treasures and achievements are kept, as the expected Record(1, 0x3, 0x2) shows.
    m_saves.StartNewGame();
    EXPECT_FALSE(m_saves.IsSecretLevelRun() || m_saves.IsLevelSelectorRun() || m_saves.IsKeepLevel());
    EXPECT_EQ(Bytes(*m_saves.GetCurrentSlot()), Bytes(Record(1, 0x3, 0x2)));

    // Deleting rewrites the slot's file with the empty encoding rather than leaving it missing.
    EXPECT_TRUE(m_saves.DeleteCurrentSlot());
    SSaveSlot empty;
    empty.Reset();
    EXPECT_EQ(ReadSlot(2), Bytes(empty));
}

TEST_F(SaveManagerTest, ResetAllStartsOver)
{
    for (int i = 0; i < 3; ++i)
        WriteSlot(i, Bytes(Record(i + 2)));
    m_saves.Init();
    // ResetAll writes the empty encoding to all three files and zeroes the levels in memory.
    m_saves.ResetAll();
    SSaveSlot empty;
    empty.Reset();
    EXPECT_EQ(m_saves.GetStatus(), 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ReadSlot(i), Bytes(empty)) << i;
        EXPECT_EQ(m_saves.GetSlot(i)->level, 0u) << i;
    }
}

TEST_F(SaveManagerTest, InterruptedWriteKeepsThePreviousSave)
{
    WriteSlot(0, Bytes(Record(4, 0x1)));
    m_saves.Init();
    m_failWrites = true; // the temporary file is complete, the rename never happens
    m_saves.StoreProgress(4, 60, 0x2, false, true);
    EXPECT_FALSE(m_saves.WriteCurrentSlot());
    // The failed write keeps level 5 in memory, while the file still holds level 4.
    EXPECT_EQ(m_saves.GetCurrentSlot()->level, 5u); // progress is still kept in memory
    EXPECT_EQ(ReadSlot(0), Bytes(Record(4, 0x1)));
    // Only the three slot files may remain. The temporary file from the failed write must be gone.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "no temporary file may be left behind";

    m_failWrites = false;
    // A fresh manager reads the old save, confirming the interrupted write changed nothing on
    // disk.
    CSaveManager restarted;
    restarted.Init();
    EXPECT_EQ(Bytes(*restarted.GetSlot(0)), Bytes(Record(4, 0x1)));
}

TEST_F(SaveManagerTest, SlotFileStatusCodes)
{
    CFileSystem* fs = CFileSystem::Get();
    uint8_t record[32] = {1};
    // Observed codes: InitSaveSlots with no slots returns 4. Reading an absent slot returns 3 and
    // deleting one returns 7. Write, read and delete of an existing slot return 0. Index -1 gives
    // 3 on read and 7 on write.
    EXPECT_EQ(fs->InitSaveSlots(0, nullptr, 0), 4);
    EXPECT_EQ(fs->ReadSlotFile(0, record, 32), 3);
    EXPECT_EQ(fs->DeleteSlotFile(0), 7);
    EXPECT_EQ(fs->WriteSlotFile(0, record, 32), 0);
    EXPECT_EQ(fs->ReadSlotFile(0, record, 32), 0);
    EXPECT_EQ(fs->DeleteSlotFile(0), 0);
    EXPECT_EQ(fs->ReadSlotFile(-1, record, 32), 3);
    EXPECT_EQ(fs->WriteSlotFile(-1, record, 32), 7);
    EXPECT_EQ(fs->GetSlotPath(2), m_dir / "slot2.dat");

    // Initialising three slots from a record creates files 0-2, and DeleteAllSlotFiles removes
    // each of them.
    EXPECT_EQ(fs->InitSaveSlots(3, record, 32), 0);
    EXPECT_EQ(fs->DeleteAllSlotFiles(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(TestFileExists(SlotFile(i))) << i;
}

TEST_F(SaveManagerTest, LevelTimeAchievementsExistForTheTwelveLevelsOnly)
{
    m_saves.Init();
    m_saves.StartNewGame();
    m_writes = 0;
    struct SCase
    {
        uint32_t level, seconds;
        bool granted;
    };
    // A grant sets bit level+1, for example bit 13 for level 12, and writes once. Level 12 passes
    // at 480 seconds but not 481, and level 2 passes at 190 but not 196. Levels 0, 13, 98, 99 and
    // 999 never grant.
    const SCase cases[] = {
        {2, 190, true}, {2, 196, false}, {1, 285, true}, {12, 481, false}, {12, 480, true},
        {0, 1, false},  {13, 1, false},  {98, 1, false}, {99, 1, false},   {999, 1, false},
    };
    for (const SCase& c : cases)
    {
        const uint32_t before = m_saves.GetCurrentSlot()->achievements;
        const int writes = m_writes;
        EXPECT_EQ(m_saves.GrantLevelTimeAchievement(c.level, c.seconds), c.granted) << c.level << " " << c.seconds;
        const uint32_t expected = c.granted ? before | (1u << (c.level + 1)) : before;
        EXPECT_EQ(m_saves.GetCurrentSlot()->achievements, expected) << c.level;
        EXPECT_EQ(m_writes, writes + (c.granted ? 1 : 0)) << c.level;
    }
    // A developer run of a test level grants and writes nothing either.
    m_saves.SetLeftUntouched(true);
    m_writes = 0;
    EXPECT_FALSE(m_saves.GrantLevelTimeAchievement(3, 10));
    EXPECT_EQ(m_writes, 0);
}

TEST_F(SaveManagerTest, AnUntouchedRunReadsWholeSlotsAndRepairsOrWritesNothing)
{
    // Slot 0 sound, slot 1 damaged (31 bytes), slot 2 missing.
    WriteSlot(0, Bytes(Record(7, 0x5)));
    // A slot 1 file cut to 31 bytes is damaged, which an untouched Init must not repair.
    WriteSlot(1, Bytes(Record(3)).substr(0, 31));
    m_saves.SetLeftUntouched(true);
    // Init succeeds and reads the sound slot. The damaged and missing slots come out empty, saving
    // stays disabled, and later calls write nothing and create no file for slot 2.
    EXPECT_TRUE(m_saves.Init());
    EXPECT_EQ(m_saves.GetSlot(0)->level, 7u);
    EXPECT_EQ(m_saves.GetSlot(0)->treasureMask, 0x5u);
    EXPECT_EQ(m_saves.GetSlot(1)->empty, 1u);
    EXPECT_EQ(m_saves.GetSlot(2)->empty, 1u);
    EXPECT_FALSE(m_saves.AreSavesEnabled());
    m_saves.StoreProgress(8, 100, 0xFF, false, true);
    EXPECT_FALSE(m_saves.GrantAchievement(4));
    EXPECT_FALSE(m_saves.WriteCurrentSlot());
    m_saves.ResetAll();
    EXPECT_EQ(m_writes, 0);
    EXPECT_EQ(ReadSlot(0), Bytes(Record(7, 0x5)));
    EXPECT_EQ(ReadSlot(1).size(), 31u);
    EXPECT_FALSE(std::filesystem::exists(SlotFile(2)));
}
