#pragma once
// What the level loader had to skip or change in a level file. The game runs
// without a receiver; the level lint installs one to list the problems, each
// with the path of its block ("ENTITIES[3]", "VOLUMES[0]/SCALE").

#include <string>

enum ELevelProblem
{
    LEVEL_PROBLEM_UNKNOWN_BLOCK = 0, // a section or child block nobody reads
    LEVEL_PROBLEM_UNKNOWN_KEY,       // a key nobody reads
    LEVEL_PROBLEM_UNKNOWN_TYPE,      // an entity type the factory does not know: skipped
    LEVEL_PROBLEM_DUPLICATE_NAME,    // a second entity of the same NAME
    LEVEL_PROBLEM_MISSING_FILE,      // a model, graph, particle system or sound not found
    LEVEL_PROBLEM_SKIPPED,           // a block the loader could not use
    LEVEL_PROBLEM_CLAMPED,           // a value the loader replaced or held in range
    LEVEL_PROBLEM_TRAPPED            // a body or volume shut inside a solid volume
};

class ILevelDiagnostics
{
  public:
    virtual ~ILevelDiagnostics() = default;
    virtual void OnLevelProblem(ELevelProblem kind, const std::string& path, const std::string& detail) = 0;
};

// The problem's name as the lint prints it ("unknown-key", "clamped", ...).
const char* GetLevelProblemName(ELevelProblem kind);
