#pragma once
// Where the game's data and the player's files live on Linux.
//
// Data root (a folder holding DataPC/, content2/ or DataEXT/), first match wins:
// an explicit --data folder, $HALCYRA_DATA_ROOT, the current directory, the
// executable's folder (and its data/ subfolder), the installed share folder.
// Per-user folder: $HALCYRA_USER_DIR, else $XDG_DATA_HOME (default
// ~/.local/share) + "/Kestrelworks/Halcyra/".

#include <string>
#include <vector>

struct SDataRootSearch
{
    std::string root;               // the folder found, with a trailing '/'; "" when none
    std::vector<std::string> tried; // every folder looked at, in order
};

// True when folder holds a readable DataPC/, content2/ or DataEXT/.
bool IsDataRoot(const std::string& folder);
SDataRootSearch FindDataRoot(const std::string& explicitRoot);
// The message printed when no data root is found: every place looked at and
// how to point the program elsewhere.
std::string DescribeMissingDataRoot(const SDataRootSearch& search, const char* program);
// How to point the program at other data (whole lines): the end of every
// message about missing data.
const char* GetDataRootHint();

// The per-user folder with its trailing '/'. An explicit folder wins over the
// environment. "" when no folder can be determined.
std::string GetUserDirectory(const std::string& explicitDir = "");
std::string GetExecutableDirectory();
