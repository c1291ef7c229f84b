#pragma once
// halcyra-tool subcommands. Each lives in its own file and registers itself:
//
//   static int RunPak(int argc, char** argv);   // argv[0] is the command name
//   HALCYRA_TOOL_COMMAND("pak", "create, list and extract pack archives", RunPak);
//
// A command prints its usage on --help (exit 0) and a clear message on stderr
// with exit status 1 on bad arguments or unreadable input.

#include <string>
#include <vector>

struct SToolCommand
{
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

std::vector<SToolCommand>& GetToolCommands();

struct CToolCommandRegistrar
{
    CToolCommandRegistrar(const char* name, const char* summary, int (*run)(int, char**))
    {
        GetToolCommands().push_back({name, summary, run});
    }
};

#define HALCYRA_TOOL_CONCAT2(a, b) a##b
#define HALCYRA_TOOL_CONCAT(a, b) HALCYRA_TOOL_CONCAT2(a, b)
#define HALCYRA_TOOL_COMMAND(name, summary, fn)                                                            \
    static CToolCommandRegistrar HALCYRA_TOOL_CONCAT(s_toolCommand, __LINE__)(name, summary, fn)

// Shared helpers for commands.
bool IsHelpFlag(const char* arg);
// Prints "halcyra-tool: <message>" to stderr and returns 1.
int ToolError(const std::string& message);
// Starts the process-wide memory manager and file system the way the game does,
// with an optional data root and per-user folder ("" = the game's own search).
// On failure prints what was searched and returns false.
bool StartToolFileSystem(const std::string& dataRoot, const std::string& userDir);
void StopToolFileSystem();

class CDefBlock;
// Reads a recipe: a host file of definition-block text. On failure prints
// why (unreadable, not a definition block) and returns false.
bool ReadRecipeFile(const std::string& path, CDefBlock& block);

// The whole host file; false when it cannot be read (a folder cannot).
bool ReadHostFile(const std::string& path, std::string& out);
// Creates or replaces the host file, creating its parent folders.
bool WriteHostFile(const std::string& path, const void* data, size_t size);
template <typename Bytes> bool WriteHostFile(const std::string& path, const Bytes& bytes)
{
    return WriteHostFile(path, bytes.data(), bytes.size());
}
