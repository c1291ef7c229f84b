/*
 * Finds and runs companion and outside programs without a shell. ToolFolder reads the running
 * program's own path from /proc/self/exe. RunPreview joins that folder with the preview program's
 * name and hands the argument vector to RunChildProgram, which forks, execs and waits. FindOnPath
 * searches the colon-separated folders of PATH for an executable name. A status of 127 marks a
 * child that could not start: the forked child exits with it when execv fails.
 */
#include "tools/halcyra-tool/ChildProgram.h"

#include "tools/halcyra-tool/Command.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

std::string ToolFolder()
{
    char buffer[PATH_MAX];
    // readlink does not end the text with a null byte, so one byte is kept in reserve and the
    // string is built from the length n. An n of 0 or less falls back to the current folder.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    const std::string self(buffer, size_t(n));
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // A name containing a slash is already a path, so it is not searched for. An unset PATH finds
    // nothing.
    if (!path || name.empty() || name.find('/') != std::string::npos) return {};
    const std::string folders(path);
    size_t start = 0;
    // Using <= lets a trailing colon yield a last empty entry. For "/bin:" the loop tries
    // "/bin/name", then "./name" with start 5 equal to the size, then stops at start 6.
    while (start <= folders.size())
    {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos) colon = folders.size();
        // An empty entry is the current folder, as for the shell.
        std::string folder = folders.substr(start, colon - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return {};
}

int RunChildProgram(const std::vector<std::string>& args)
{
    if (args.empty()) return 127;
    // execv takes non-const char*, so the strings are copied and raw points into the copies'
    // buffers. The copies stay alive until the call returns.
    std::vector<std::string> copy = args;
    std::vector<char*> raw;
    for (std::string& a : copy)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    // Flushed before fork so that text still buffered is not written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return 127;
    if (child == 0)
    {
        execv(raw[0], raw.data());
        // _exit rather than exit, so the child neither flushes the stdio buffers it inherited nor
        // runs the parent's exit handlers.
        _exit(127);
    }
    int status = 0;
    // Waits again when a signal interrupts the wait. Any other error counts as a failure to run.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 127;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Example: a child ended by signal 9 gives 128 + 9 = 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

int RunPreview(const std::vector<std::string>& args)
{
    std::vector<std::string> full = {ToolFolder() + "/halcyra-preview"};
    full.insert(full.end(), args.begin(), args.end());
    if (access(full[0].c_str(), X_OK) != 0) return ToolError("halcyra-preview is not beside the tool: " + full[0]);
    const int status = RunChildProgram(full);
    // Any 127 is reported as a failure to run, including a preview program that exits with 127 on
    // its own.
    if (status == 127) return ToolError("cannot run " + full[0]);
    return status;
}
