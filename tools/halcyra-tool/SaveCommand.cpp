// halcyra-tool save: inspects slot files and runs the game's slot preparation
// against a per-user folder.

#include "core/filesystem/FileSystem.h"
#include "core/save/SaveManager.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Gives halcyra-tool two save subcommands. show reads one file whole, insists on the exact slot
// size, decodes it with SSaveSlot::Decode and prints the fields as JSON. init checks the folder
// and starts a plain CFileSystem over it. It then lets CSaveManager prepare and read the slots and
// builds the JSON from the manager's status and records. Only after that does it destroy the file
// system.
const char kUsage[] = "usage: halcyra-tool save show FILE\n"
                      "       halcyra-tool save init --user-dir DIR\n"
                      "\n"
                      "show  prints the record of a slot file (exactly 32 bytes) as JSON, as\n"
                      "      stored: {\"empty\", \"level\", \"treasures\" (the treasure bit mask),\n"
                      "      \"playTime\" (seconds), \"gameCompleted\", \"secretLevelDone\",\n"
                      "      \"achievements\" (bit mask)}.\n"
                      "init  prepares the slot files slot0.dat .. slot2.dat in DIR the way the game\n"
                      "      does at start-up (missing or wrong-sized files are recreated empty),\n"
                      "      reads them and prints {\"status\", \"savesEnabled\", \"slots\": [3 records]}\n"
                      "      with the records as the game holds them (levels it cannot continue at\n"
                      "      read as 0). Status 0: usable; 7: a file could not be removed or written.\n";

std::string RecordJson(const SSaveSlot& slot)
{
    char buf[256];
    // gameCompleted and secretLevelDone are converted to unsigned so that each argument matches
    // its %u.
    std::snprintf(
        buf, sizeof buf,
        "{\"empty\": %u, \"level\": %u, \"treasures\": %u, \"playTime\": %u, \"gameCompleted\": %u, "
        "\"secretLevelDone\": %u, \"achievements\": %u}",
        slot.empty, slot.level, slot.treasureMask, slot.playTime, unsigned(slot.gameCompleted),
        unsigned(slot.secretLevelDone), slot.achievements);
    return buf;
}

int Show(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return ToolError("cannot read '" + path + "'");
    std::ostringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    // The size must equal SSaveSlot::kFileSize exactly; shorter or longer files are refused before
    // anything is decoded.
    if (bytes.size() != SSaveSlot::kFileSize)
        return ToolError("'" + path + "' is not a slot file: it has " + std::to_string(bytes.size()) +
                         " bytes, a slot file has exactly " + std::to_string(SSaveSlot::kFileSize));
    SSaveSlot slot = SSaveSlot::Decode(reinterpret_cast<const uint8_t*>(bytes.data()));
    std::printf("%s\n", RecordJson(slot).c_str());
    return 0;
}

int Init(const std::string& userDir)
{
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing, and such a path is
    // reported as not a folder.
    if (!std::filesystem::is_directory(userDir, ec)) return ToolError("'" + userDir + "' is not a folder");
    // Plain mode: slot files need no data folders, so none are searched.
    if (!CFileSystem::Create({".", userDir, true})) return ToolError("cannot start the file system");
    CSaveManager saves;
    saves.Init();
    // A nonzero status is still reported as JSON and the command exits 0, so callers must read the
    // status field.
    std::string out = "{\"status\": " + std::to_string(saves.GetStatus()) +
                      ", \"savesEnabled\": " + (saves.AreSavesEnabled() ? "true" : "false") +
                      ", \"slots\": [";
    for (int i = 0; i < CSaveManager::kSlotCount; ++i)
        out += (i ? ", " : "") + RecordJson(*saves.GetSlot(i));
    out += "]}\n";
    CFileSystem::Destroy();
    std::fputs(out.c_str(), stdout);
    return 0;
}

int RunSave(int argc, char** argv)
{
    // A help flag anywhere in the arguments wins over the subcommand.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // show takes exactly one FILE, and init takes exactly --user-dir DIR in that order.
    if (argc >= 2 && std::strcmp(argv[1], "show") == 0)
    {
        if (argc != 3) return ToolError("save show needs exactly one FILE (see 'halcyra-tool save --help')");
        return Show(argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "init") == 0)
    {
        if (argc != 4 || std::strcmp(argv[2], "--user-dir") != 0)
            return ToolError("save init needs --user-dir DIR (see 'halcyra-tool save --help')");
        return Init(argv[3]);
    }
    if (argc < 2) return ToolError("save needs a subcommand: show or init (see 'halcyra-tool save --help')");
    return ToolError(std::string("save: unknown subcommand '") + argv[1] + "' (expected show or init)");
}
} // namespace

HALCYRA_TOOL_COMMAND("save", "inspect and prepare saved-game slot files", RunSave);
