// Saved games and System.cfg when the game is killed while writing them. A
// child process writes all four files over and over through the game's own
// writers, each round a new generation; the test kills it with SIGKILL at
// random moments and then reads every file the game would read. Each must hold
// exactly one generation's bytes, either the one it held before the child
// started or one the child wrote, and temporary files must neither sit at a
// name the game reads nor pile up.

#include "app/settings/KeyBindings.h"
#include "app/settings/SystemSettings.h"
#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/save/SaveManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int kKills = 1000;
// Up to 2 ms covers many whole rounds of the child and every point inside one.
constexpr int kMaxDelayMicroseconds = 2000;
// Child k writes generations from (k + 1) * kGenerationsPerChild on, so a
// generation also tells which child wrote it.
constexpr uint32_t kGenerationsPerChild = 1u << 20;
constexpr uint32_t kRandomSeed = 0x5AFE5A7E;

// A kill tests what the writer leaves in the folder, which does not depend on
// whether the flushed bytes reached a disk; a memory-backed folder answers the
// same without waiting on the disk at every flush.
std::string FastTempParent()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path(ec).string();
}

// The record a round of the given generation stores in every slot: the level
// and the play time both follow the generation, so a record mixing two rounds
// matches neither.
std::string SlotBytes(uint32_t generation)
{
    SSaveSlot slot;
    slot.Reset();
    slot.level = 1 + generation % 12;
    slot.playTime = generation;
    uint8_t bytes[SSaveSlot::kFileSize];
    slot.Encode(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

SSettingsValues SettingsValues(uint32_t generation)
{
    SSettingsValues values;
    values.width = generation;
    values.height = generation % 4096;
    values.fullscreen = generation & 1;
    values.vsync = generation & 2;
    values.fsaa = generation % 9;
    values.quality = generation % 3;
    values.music = float(generation % 101) / 100.0f;
    values.sound = float(generation % 37) / 36.0f;
    values.language = generation % 9;
    return values;
}

// Changed bindings make the file longer: a cut-off file loses whole lines.
void SetBindingsOf(uint32_t generation)
{
    for (int action = 0; action < ACTION_COUNT; ++action)
        SetBinding(action, 32 + (generation + 7 * uint32_t(action)) % 200, (generation >> action) & 1);
}

std::string SettingsText(uint32_t generation)
{
    SetBindingsOf(generation);
    return FormatSettings(SettingsValues(generation));
}

// The child's whole life: round after round until it is killed.
[[noreturn]] void WriteUntilKilled(CSaveManager& saves, pid_t parent, uint32_t first)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    for (uint32_t generation = first; generation - first < kGenerationsPerChild; ++generation)
    {
        for (int slot = 0; slot < CSaveManager::kSlotCount; ++slot)
        {
            saves.SetCurrentSlot(slot);
            saves.StoreProgress(1 + generation % 12, generation, 0, false, false);
        }
        SetBindingsOf(generation);
        if (!WriteSettings(SettingsValues(generation))) _exit(2);
    }
    _exit(3);
}

// The generation whose bytes the file holds, or nothing when it holds none.
std::optional<uint32_t> SlotGeneration(const std::string& bytes)
{
    if (bytes.size() != SSaveSlot::kFileSize) return std::nullopt;
    uint32_t generation = SSaveSlot::Decode(reinterpret_cast<const uint8_t*>(bytes.data())).playTime;
    if (bytes != SlotBytes(generation)) return std::nullopt;
    return generation;
}

std::optional<uint32_t> SettingsGeneration(const std::string& text)
{
    unsigned generation = 0;
    if (std::sscanf(text.c_str(), "*WIDTH %u", &generation) != 1 || text != SettingsText(generation))
        return std::nullopt;
    return generation;
}

class KilledWhileSavingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetBindings();
        CMemoryManager::Create();
        CFileSystem::SConfig config;
        config.dataRoot = m_dir / "data";
        config.userDir = m_dir / "user";
        CFileSystem* fs = CFileSystem::Create(config);
        ASSERT_NE(fs, nullptr);
        ASSERT_TRUE(fs->CreateUserDirs());
        for (int slot = 0; slot < CSaveManager::kSlotCount; ++slot)
            m_readNames[fs->GetSlotPath(slot)] = SlotGeneration;
        m_readNames[fs->GetUserDir() + "System.cfg"] = SettingsGeneration;
    }
    void TearDown() override
    {
        CFileSystem::Destroy();
        CMemoryManager::Destroy();
        ResetBindings();
    }

    // Temporary files in the user folder, by the name the game reads that
    // each belongs to; fails the test for any other file.
    std::map<std::string, int> TempFiles()
    {
        std::map<std::string, int> temps;
        for (const auto& entry : std::filesystem::directory_iterator(CFileSystem::Get()->GetUserDir()))
        {
            std::string path = entry.path().string();
            if (m_readNames.count(path)) continue;
            bool known = false;
            for (const auto& [name, generationOf] : m_readNames)
                if (path.rfind(name + ".tmp-", 0) == 0)
                {
                    ++temps[name];
                    known = true;
                }
            EXPECT_TRUE(known) << "unexpected file " << path;
        }
        return temps;
    }

    CTempDir m_dir{FastTempParent()};
    std::map<std::string, std::optional<uint32_t> (*)(const std::string&)> m_readNames;
};
} // namespace

TEST_F(KilledWhileSavingTest, EveryFileIsWholeAfterEveryKill)
{
    CSaveManager saves;
    ASSERT_TRUE(saves.Init());
    ASSERT_TRUE(saves.AreSavesEnabled());
    // Generation 0, written by the same writers before any child runs.
    for (int slot = 0; slot < CSaveManager::kSlotCount; ++slot)
    {
        saves.SetCurrentSlot(slot);
        saves.StoreProgress(1, 0, 0, false, false);
    }
    SetBindingsOf(0);
    ASSERT_TRUE(WriteSettings(SettingsValues(0)));
    std::map<std::string, uint32_t> previous;
    for (const auto& [name, generationOf] : m_readNames)
    {
        std::optional<uint32_t> generation = generationOf(ReadTestFile(name));
        ASSERT_TRUE(generation.has_value()) << name;
        ASSERT_EQ(*generation, 0u) << name;
        previous[name] = 0;
    }

    std::mt19937 random(kRandomSeed);
    std::uniform_int_distribution<int> delay(0, kMaxDelayMicroseconds);
    int newContents = 0;
    int killsLeavingTempFiles = 0;
    for (int kill = 0; kill < kKills && !HasFailure(); ++kill)
    {
        uint32_t first = uint32_t(kill + 1) * kGenerationsPerChild;
        pid_t parent = getpid();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteUntilKilled(saves, parent, first);
        usleep(useconds_t(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself before kill " << kill << " (status " << status << ")";

        for (const auto& [name, generationOf] : m_readNames)
        {
            std::optional<uint32_t> generation = generationOf(ReadTestFile(name));
            ASSERT_TRUE(generation.has_value()) << name << " is torn after kill " << kill;
            bool old = *generation == previous[name];
            bool fromThisChild = *generation >= first && *generation - first < kGenerationsPerChild;
            ASSERT_TRUE(old || fromThisChild)
                << name << " holds generation " << *generation << " after kill " << kill;
            if (!old) ++newContents;
            previous[name] = *generation;
        }
        std::map<std::string, int> temps = TempFiles();
        for (const auto& [name, count] : temps)
            EXPECT_LE(count, 1) << "temporary files of " << name << " pile up after kill " << kill;
        if (!temps.empty()) ++killsLeavingTempFiles;
    }
    // Without new content the children never got to write and nothing was shown.
    EXPECT_GT(newContents, 0);
    RecordProperty("new_contents", newContents);
    RecordProperty("kills_leaving_temp_files", killsLeavingTempFiles);

    // The next save of each file clears what the last kill left, and the
    // game's readers see that save.
    uint32_t last = (kKills + 1) * kGenerationsPerChild;
    for (int slot = 0; slot < CSaveManager::kSlotCount; ++slot)
    {
        saves.SetCurrentSlot(slot);
        saves.StoreProgress(1 + last % 12, last, 0, false, false);
    }
    SetBindingsOf(last);
    ASSERT_TRUE(WriteSettings(SettingsValues(last)));
    EXPECT_TRUE(TempFiles().empty());

    CSaveManager reread;
    ASSERT_TRUE(reread.Init());
    EXPECT_EQ(reread.GetStatus(), 0);
    for (int slot = 0; slot < CSaveManager::kSlotCount; ++slot)
    {
        ASSERT_NE(reread.GetSlot(slot), nullptr);
        EXPECT_EQ(reread.GetSlot(slot)->playTime, last);
        EXPECT_EQ(reread.GetSlot(slot)->level, 1 + last % 12);
    }
    ResetBindings();
    SSystemSettings settings;
    LoadSettings(settings);
    EXPECT_EQ(settings.width, last);
    EXPECT_EQ(settings.height, last % 4096);
    EXPECT_EQ(GetBindingCode(ACTION_RUN2), 32 + (last + 7 * uint32_t(ACTION_RUN2)) % 200);
}
