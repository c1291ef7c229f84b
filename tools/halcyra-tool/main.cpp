// halcyra-tool: the modder's toolbox and our tests' helper. Dispatches to the
// subcommands registered in this folder's other files.

#include "tools/halcyra-tool/Command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// A function-local static is built on its first call, so code that runs during static
// initialisation in other files can fill it before main starts.
std::vector<SToolCommand>& GetToolCommands()
{
    static std::vector<SToolCommand> commands;
    return commands;
}

bool IsHelpFlag(const char* arg)
{
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// Returns 1 so that a command can end with `return ToolError(...)` and hand that on as its exit
// status.
int ToolError(const std::string& message)
{
    std::fprintf(stderr, "halcyra-tool: %s\n", message.c_str());
    return 1;
}

static void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: halcyra-tool COMMAND [ARGS...]\n\n"
                      "Reads, writes and inspects Halcyra's data formats.\n\ncommands:\n");
    // `auto` makes a copy of the vector, not a reference. Only the copy is sorted for printing,
    // and the shared table keeps the registration order that main's lookup walks.
    auto commands = GetToolCommands();
    std::sort(commands.begin(), commands.end(),
              [](const SToolCommand& a, const SToolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const SToolCommand& c : commands)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\nRun 'halcyra-tool COMMAND --help' for a command's usage.\n");
}

// Exit status is 1 for a missing or unknown command, 0 for help or version, and otherwise whatever
// the matched command returns.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        PrintUsage(stderr);
        return 1;
    }
    if (IsHelpFlag(argv[1]))
    {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("halcyra-tool %s\n", HALCYRA_VERSION);
        return 0;
    }
    // Only the first registered command with a matching name runs. It sees its own name as
    // argv[0]: "halcyra-tool X a b" calls run(3, {"X", "a", "b"}).
    for (const SToolCommand& c : GetToolCommands())
        if (std::strcmp(c.name, argv[1]) == 0)
            return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "halcyra-tool: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return 1;
}
