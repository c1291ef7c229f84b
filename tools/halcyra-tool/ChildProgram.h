#pragma once
// Companion programs of the tool (halcyra-preview beside it) and outside
// programs found on PATH, run with an argument vector: no shell ever sees an
// argument, so file names with spaces or quotes pass as they are.

#include <string>
#include <vector>

// The folder of the running program, where its companions live.
std::string ToolFolder();
// The first executable file called name in the folders of PATH; empty when
// there is none.
std::string FindOnPath(const std::string& name);
// Runs args[0] (a path, not searched) with args and waits for it: its exit
// status, 127 when it cannot start, 128 + the signal that ended it.
int RunChildProgram(const std::vector<std::string>& args);
// Runs "halcyra-preview ARGS..." from the tool's folder; prints why and
// returns 1 when it is not there.
int RunPreview(const std::vector<std::string>& args);
