// Parses the input as a definition block fully and depth-limited, expands
// every block of the shallow tree in both ways, and reads every value. Include
// lines resolve in a small folder of files that include each other and the
// input itself. Numeric text is also checked against the C library's scanf.

#include "core/defblock/DefBlock.h"
#include "core/defblock/DefValue.h"
#include "core/filesystem/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using DefinitionBlock::CDefNode;

namespace
{
// If the file cannot be opened, nothing is written and the caller is not told, so a later include
// of that path simply finds nothing.
void WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Runs once, through the static in the entry point, so the folder and the file system last for the
// whole run. a.txt includes b.txt, and b.txt includes a.txt and fuzz.txt, which every input
// overwrites, so includes always form a cycle the loader has to end. The sizeof minus one keeps
// each string's terminating NUL out of the file.
std::string StartFileSystem()
{
    char templ[] = "/tmp/halcyra-defblock-fuzz-XXXXXX";
    std::string root = mkdtemp(templ);
    const char a[] = "*A 1 *K { *X 1 } { *U 2 } @b.txt\n*AFTER 3";
    const char b[] = "*B 2 @a.txt\n@fuzz.txt\n";
    WriteFile(root + "/a.txt", a, sizeof a - 1);
    WriteFile(root + "/b.txt", b, sizeof b - 1);
    CFileSystem::SConfig config;
    config.dataRoot = root;
    config.plain = true;
    // Later include lines resolve through this file system, so a failed Create aborts the run.
    if (!CFileSystem::Create(config)) std::abort();
    return root;
}

volatile uint64_t g_sink;

// Reads everything a node offers and checks the tree's invariants.
void Touch(const CDefBlock& block, int maxNodes)
{
    // Depth-first walk with an explicit stack, so deep nesting in the input grows a vector rather
    // than the call stack; maxNodes caps the number of nodes visited.
    std::vector<const CDefNode*> stack;
    if (block.GetNode()) stack.push_back(block.GetNode());
    uint64_t sink = 0;
    for (int visited = 0; !stack.empty() && visited < maxNodes; ++visited)
    {
        const CDefNode* node = stack.back();
        stack.pop_back();
        for (uint32_t i = 0; i < node->GetAttributeCount(); ++i)
        {
            std::string_view name = node->GetAttributeName(i);
            SDefValue value;
            // Each name listed by index must be found again by name, and its value must be
            // readable.
            if (!node->HasKey(name) || !node->GetValue(name, &value)) std::abort();
            sink += static_cast<uint32_t>(node->GetInt(name, 1)) + node->GetUInt(name, 2) +
                    node->GetBool(name, true);
            float f = node->GetFloat(name, 3.0f);
            // f == f is false only for NaN, so a NaN value adds 0 without being treated as a
            // failure.
            sink += f == f;
            sink += std::strlen(node->GetString(name, ""));
        }
        for (uint32_t i = 0; i < node->GetNamedChildCount(); ++i)
        {
            const CDefNode* child = node->GetNamedChildByIndex(i);
            // A named child must be the one its name looks up, and it must point back to this node
            // as its parent.
            if (node->GetChild(node->GetNamedChildName(i)) != child || child->GetParent() != node)
                std::abort();
            stack.push_back(child);
        }
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
        {
            if (node->GetChildAt(i)->GetParent() != node) std::abort();
            stack.push_back(node->GetChildAt(i));
        }
    }
    g_sink = sink; // keeps the reads from being optimised away
}

void ExpandChildren(const CDefBlock& parent, int depthLimit)
{
    CDefNode* node = parent.GetNode();
    // Named children take indices 0 to named-1, and the rest map onto unnamed children by
    // subtraction. For example, with 2 named and 3 unnamed, i = 3 reads GetChildAt(1).
    for (uint32_t i = 0; i < node->GetNamedChildCount() + node->GetChildCount(); ++i)
    {
        CDefBlock child = i < node->GetNamedChildCount() ? parent.GetChild(node->GetNamedChildName(i))
                                                         : parent.GetChildAt(i - node->GetNamedChildCount());
        child.Expand(depthLimit);
        Touch(child, 2000);
    }
}

void CheckNumbers(const uint8_t* data, size_t size)
{
    size_t n = 0;
    // The test data[n] != 0 is needed because strchr finds the terminating NUL when asked for byte
    // 0, which would let a zero byte into the prefix.
    while (n < size && n < 64 && std::strchr("0123456789+-.Ee", data[n]) && data[n] != 0)
        ++n;
    if (n == 0) return;
    // Holds at most 64 characters plus the terminator.
    char text[65];
    std::memcpy(text, data, n);
    text[n] = '\0';
    float f = 0.0f;
    int d = 0;
    unsigned u = 0;
    // Where scanf matches nothing, the expected value is 0, so the Scan functions must also give 0
    // for that text.
    if (std::sscanf(text, "%f", &f) != 1) f = 0.0f;
    if (std::sscanf(text, "%d", &d) != 1) d = 0;
    if (std::sscanf(text, "%u", &u) != 1) u = 0;
    float mine = DefinitionBlock::ScanFloat(text);
    // Floats are compared by their bytes, so NaN must match NaN, and +0 and -0 must not match each
    // other; == would reject any NaN.
    if (std::memcmp(&mine, &f, sizeof f) != 0 || DefinitionBlock::ScanInt(text) != d ||
        DefinitionBlock::ScanUInt(text) != u)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = StartFileSystem();
    // Rewritten for every input, so includes of fuzz.txt always see the current bytes.
    WriteFile(root + "/fuzz.txt", data, size);
    CheckNumbers(data, size);

    CDefBlock full;
    // Any text must load; a refusal aborts.
    if (!full.LoadFromMemory("fuzz.txt", data, size, -1)) std::abort();
    Touch(full, 100000);

    // Two fresh shallow loads. One expands its children with limit -1; the other expands them with
    // 0, then again with -1 over the same blocks.
    for (int limit : {-1, 0})
    {
        CDefBlock shallow;
        if (!shallow.LoadFromMemory("fuzz.txt", data, size, 0)) std::abort();
        Touch(shallow, 100000);
        ExpandChildren(shallow, limit);
        if (limit == 0) ExpandChildren(shallow, -1); // expand the same blocks again, deeper
    }
    CDefBlock fromFile;
    // The load result is not checked; whatever tree comes out is walked anyway.
    fromFile.LoadFile("a.txt", -1);
    Touch(fromFile, 1000);
    return 0;
}
