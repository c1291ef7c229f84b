// halcyra-preview SUBCOMMAND ...: see Preview.h.
#include "tools/preview/Preview.h"

#include <cstdio>
#include <cstring>

// Filled by CPreviewRegistrar objects during static initialisation. The function-local static is
// built on first use, so it exists whichever file registers first.
std::vector<SPreviewCommand>& GetPreviewCommands()
{
    static std::vector<SPreviewCommand> commands;
    return commands;
}

int PreviewError(const std::string& message)
{
    std::fprintf(stderr, "halcyra-preview: %s\n", message.c_str());
    return 1;
}

int main(int argc, char** argv)
{
    // A matched subcommand gets argv shifted by one, with its own name as argv[0].
    if (argc >= 2)
        for (const SPreviewCommand& command : GetPreviewCommands())
            if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
    // A help flag prints the list to stdout with status 0. No argument, or an unknown name, prints
    // it to stderr with status 1.
    FILE* out = argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) ? stdout : stderr;
    std::fputs("usage: halcyra-preview SUBCOMMAND ARGS... (SUBCOMMAND --help for its own)\n", out);
    for (const SPreviewCommand& command : GetPreviewCommands())
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    return out == stdout ? 0 : 1;
}
