/*
 * Provides the shared test helpers: temporary folders that delete themselves, whole-file reads and
 * writes, running the tool in a child process with its output captured, and filling a data root
 * for the engine. RunTool builds on CTempDir and ReadTestFile. The child sends stdout and stderr
 * into files in a private temporary folder, and the parent reads those files back after waitpid
 * returns. InstallEngineTestData makes its textures and font with the asset writers and writes
 * them through WriteTestFile, so a write error fails the running test.
 */
#include "tests/support/TestSupport.h"

#include "tools/assetlib/FontWriter.h"
#include "tools/assetlib/TexWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

CTempDir::CTempDir() : CTempDir(fs::temp_directory_path().string()) {}

CTempDir::CTempDir(const std::string& parent)
{
    // mkdtemp replaces the trailing XXXXXX inside templ's own buffer, so templ names the created
    // folder afterwards. EXPECT_NE only marks a failure, so construction goes on even when no
    // folder was made.
    std::string templ = (fs::path(parent) / "halcyra-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    m_path = templ;
}

CTempDir::~CTempDir()
{
    // The error_code overload keeps the destructor from throwing, for example when the folder is
    // already gone.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void WriteTestFile(const std::string& path, const std::string& bytes)
{
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // ASSERT_TRUE returns from this void helper only, not from the calling test, so the caller
    // keeps running after a failed write.
    ASSERT_TRUE(out.good()) << path;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteTestFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TestFileExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}


SToolResult RunTool(const std::vector<std::string>& args, const std::string& cwd)
{
    SToolResult result;
    CTempDir capture;
    std::string outPath = capture / "out", errPath = capture / "err";
    // In the child, exit code 126 means the working directory or the redirection failed, and 127
    // means execv returned. The parent turns a death by signal into 128 plus the signal number, so
    // SIGSEGV (11) reports 139.
    pid_t pid = fork();
    if (pid == 0)
    {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        FILE* o = freopen(outPath.c_str(), "wb", stdout);
        FILE* e = freopen(errPath.c_str(), "wb", stderr);
        if (!o || !e)
            _exit(126);
        std::vector<char*> argv;
        std::string tool = HALCYRA_TOOL_PATH;
        argv.push_back(tool.data());
        // execv takes non-const char*, so the arguments are copied into strings the child owns and
        // may modify.
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadTestFile(outPath);
    result.err = ReadTestFile(errPath);
    return result;
}

void InstallEngineTestData(const std::string& dataRoot)
{
    STexLayout layout;
    layout.width = 4;
    layout.height = 1;
    std::vector<uint8_t> white(4 * 4, 255);
    std::vector<uint8_t> tex = BuildTex(layout, white.data(), white.size());
    WriteTestFile(dataRoot + "/DataPC/Textures/FX/Gradient.tex", tex);
    WriteTestFile(dataRoot + "/DataPC/Textures/FX/GradientDOF.tex", tex);
    // The debug font the engine cannot start without: box glyphs for the
    // printable ASCII range.
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c)
        if (c != '#') ascii += c;
    WriteTestFile(dataRoot + "/DataPC/Fonts/Arial16.fnt", BuildFnt(MakeTestFontLayout(ascii.c_str())));
    std::error_code ec;
    fs::create_directories(dataRoot + "/DataPC/Shaders", ec);
    // Errors land in ec and are not checked, so a missing shader source folder copies nothing and
    // does not fail the test.
    for (const auto& entry : fs::directory_iterator(std::string(HALCYRA_SOURCE_DIR) + "/data-src/Shaders", ec))
        fs::copy_file(entry.path(), dataRoot + "/DataPC/Shaders/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing, ec);
}
