#pragma once
// Helpers shared by the test programs.

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder (or under parent),
// removed with its contents when the object goes out of scope. Path() has no
// trailing '/'.
class CTempDir
{
public:
    CTempDir();
    explicit CTempDir(const std::string& parent);
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Path() + "/" + relative
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

// Writes bytes to path, creating parent folders. Fails the test on error.
void WriteTestFile(const std::string& path, const std::string& bytes);
void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadTestFile(const std::string& path);
bool TestFileExists(const std::string& path);

struct SToolResult
{
    int status = -1;
    std::string out;
    std::string err;
};
// Runs halcyra-tool with the given arguments (no shell involved), capturing
// stdout and stderr. cwd, when not empty, is the working directory.
SToolResult RunTool(const std::vector<std::string>& args, const std::string& cwd = "");

// Puts into DataPC/ of dataRoot what the render engine needs to start: the
// shader sources of data-src/Shaders, the two gradient textures and a small
// debug font (Fonts/Arial16.fnt).
void InstallEngineTestData(const std::string& dataRoot);
