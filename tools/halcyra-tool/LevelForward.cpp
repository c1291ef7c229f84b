// halcyra-tool level: runs halcyra-level, the program beside the tool that
// holds the level commands. Linting runs the game's own loader, and the game
// library reaches the renderer's device code through its model instances;
// kept in a program of its own, it leaves the tool free of GL.

#include "tools/halcyra-tool/Command.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
int RunLevelForward(int argc, char** argv)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return ToolError("level: cannot find the tool's own folder");
    std::string program(self, size_t(length));
    program = program.substr(0, program.rfind('/') + 1) + "halcyra-level";
    std::vector<char*> args;
    args.push_back(const_cast<char*>(program.c_str()));
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(stdout);
    execv(program.c_str(), args.data());
    return ToolError("level: cannot run " + program + ": " + std::strerror(errno));
}
} // namespace

HALCYRA_TOOL_COMMAND("level", "lint a level file and describe its contents", RunLevelForward);
