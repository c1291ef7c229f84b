// halcyra-tool defblock: inspects definition-block text files.

#include "core/defblock/DefBlock.h"
#include "core/filesystem/FileSystem.h"
#include "tools/assetlib/Json.h"
#include "tools/halcyra-tool/Command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using DefinitionBlock::CDefNode;

namespace
{
const char kUsage[] = "usage: halcyra-tool defblock dump [--depth N] FILE\n"
                      "\n"
                      "Parses FILE (a path on this machine, read directly) as a definition block and\n"
                      "prints its tree as JSON on stdout. Include lines ('@path') are resolved\n"
                      "relative to the current directory.\n"
                      "\n"
                      "  --depth N   parse only levels 0..N (N >= 0), as the level loader does;\n"
                      "              deeper blocks are left unexpanded, and any include line stops\n"
                      "              the parse. Without it the whole file is parsed.\n"
                      "\n"
                      "Output: a single line followed by a line feed, with \", \" between members\n"
                      "and \": \" after names, and no other white space. Each node is\n"
                      "  {\"attrs\": {NAME: {\"kind\": KIND, \"value\": VALUE}, ...},\n"
                      "   \"children\": {NAME: NODE, ...}, \"list\": [NODE, ...]}\n"
                      "where KIND is \"int\", \"uint\", \"float\" or \"string\"; attributes and named\n"
                      "children are in byte-wise name order, unnamed children in text order. A node\n"
                      "whose body was not parsed (beyond --depth, or a block never closed) gets a\n"
                      "last member \"complete\": false. Floats are printed with %.9g (null when not\n"
                      "finite); names and strings are JSON strings with every byte above 127\n"
                      "written as \\u00XX.\n";

// Every kind other than int, uint and float is written as a string.
std::string ValueJson(const SDefValue& value)
{
    char buf[32];
    switch (value.kind)
    {
    case DEFVALUE_INT:
        std::snprintf(buf, sizeof buf, "%d", value.i);
        return std::string("{\"kind\": \"int\", \"value\": ") + buf + "}";
    case DEFVALUE_UINT:
        std::snprintf(buf, sizeof buf, "%u", value.u);
        return std::string("{\"kind\": \"uint\", \"value\": ") + buf + "}";
    case DEFVALUE_FLOAT:
        return "{\"kind\": \"float\", \"value\": " + JsonFloat(value.f) + "}";
    default:
        return "{\"kind\": \"string\", \"value\": " + JsonQuote(value.s) + "}";
    }
}

// Returns the indices 0..count-1 ordered by the names nameAt gives, compared with <. nameAt runs
// on both sides of every comparison. Equal names end up in no particular order, since std::sort is
// not stable.
template <class NameAt> std::vector<uint32_t> SortedByName(uint32_t count, NameAt nameAt)
{
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return nameAt(a) < nameAt(b); });
    return order;
}

// Written with an explicit stack: a hostile file may nest blocks far deeper
// than recursion could follow.
class CJsonDumper
{
  public:
    // Enter writes the root's opening and pushes its frame. Each Step then writes one child's
    // start or one closing until the stack is empty. m_out is moved out at the end, so each dumper
    // serves a single Dump.
    std::string Dump(const CDefNode* root)
    {
        Enter(root);
        while (!m_stack.empty())
            Step();
        m_out += '\n';
        return std::move(m_out);
    }

  private:
    // One open node. namedOrder holds its named children in name order, and next is the next child
    // to write. inList is set once the named children are done and the unnamed list is being
    // written.
    struct SFrame
    {
        const CDefNode* node;
        std::vector<uint32_t> namedOrder;
        uint32_t next;
        bool inList;
    };

    // Writes every attribute at once, since attributes hold no nested nodes. It then leaves the
    // children object open for Step.
    void Enter(const CDefNode* node)
    {
        m_out += "{\"attrs\": {";
        std::vector<uint32_t> attributes =
            SortedByName(node->GetAttributeCount(), [&](uint32_t i) { return node->GetAttributeName(i); });
        for (size_t k = 0; k < attributes.size(); ++k)
        {
            if (k > 0) m_out += ", ";
            m_out += JsonQuote(node->GetAttributeName(attributes[k]));
            m_out += ": ";
            m_out += ValueJson(node->GetAttributeValue(attributes[k]));
        }
        m_out += "}, \"children\": {";
        m_stack.push_back(
            {node,
             SortedByName(node->GetNamedChildCount(), [&](uint32_t i) { return node->GetNamedChildName(i); }),
             0, false});
    }

    // Makes one move for the top frame: write the next named child, switch to the list, write the
    // next list child, or close the node.
    void Step()
    {
        SFrame& frame = m_stack.back();
        const CDefNode* node = frame.node;
        // next is advanced before Enter may push, because push_back can reallocate m_stack and
        // leave frame dangling.
        uint32_t index = frame.next++;
        if (!frame.inList)
        {
            if (index < frame.namedOrder.size())
            {
                if (index > 0) m_out += ", ";
                m_out += JsonQuote(node->GetNamedChildName(frame.namedOrder[index]));
                m_out += ": ";
                Enter(node->GetNamedChildByIndex(frame.namedOrder[index])); // invalidates frame
                return;
            }
            m_out += "}, \"list\": [";
            // Reached once the named children run out. The list part starts at index 0 on the next
            // Step.
            frame.inList = true;
            frame.next = 0;
            return;
        }
        if (index < node->GetChildCount())
        {
            if (index > 0) m_out += ", ";
            Enter(node->GetChildAt(index));
            return;
        }
        // Closes the list and the node. A node whose body was not parsed gets "complete": false as
        // its last member.
        m_out += node->IsComplete() ? "]}" : "], \"complete\": false}";
        m_stack.pop_back();
    }

    std::string m_out;
    std::vector<SFrame> m_stack;
};

// Accepts a whole decimal number from 0 to 1000000. Empty text, trailing text or a negative value
// is refused. Example: "3" gives 3, and "3x" fails.
bool ParseDepth(const char* text, int* depth)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000) return false;
    *depth = static_cast<int>(value);
    return true;
}

int RunDump(int argc, char** argv)
{
    // -1 means no --depth was given, so the whole file is parsed.
    int depth = -1;
    std::string path;
    for (int i = 1; i < argc; ++i)
    {
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--depth") == 0)
        {
            if (i + 1 >= argc || !ParseDepth(argv[i + 1], &depth))
                return ToolError("defblock dump: --depth needs a number of levels (0 or more)");
            ++i;
        }
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return ToolError(std::string("defblock dump: unknown option '") + argv[i] + "'");
        else if (!path.empty())
            return ToolError("defblock dump: only one FILE may be given");
        else
            path = argv[i];
    }
    if (path.empty()) return ToolError("defblock dump: no FILE given (see 'halcyra-tool defblock --help')");
    std::string text;
    if (!ReadHostFile(path, text)) return ToolError("defblock dump: cannot read '" + path + "'");

    // Includes are looked up as plain files below the current directory.
    CFileSystem::SConfig config;
    // A file system is created only so include lines can resolve: it is rooted at the current
    // directory and set to plain files.
    config.dataRoot = ".";
    config.plain = true;
    CFileSystem::Create(config);
    CDefBlock block;
    bool loaded = block.LoadFromMemory(path, text.data(), text.size(), depth);
    // The JSON is built before Reset, while the parsed nodes are still alive.
    std::string json = loaded ? CJsonDumper().Dump(block.GetNode()) : std::string();
    // Torn down in the reverse order of setup: first the block, then the file system.
    block.Reset();
    CFileSystem::Destroy();
    // A load failure is reported as "too large", the only message this path gives.
    if (!loaded) return ToolError("defblock dump: '" + path + "' is too large");
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}

int RunDefblock(int argc, char** argv)
{
    // Shifts argv so RunDump sees "dump" as argv[0], because its loop starts at index 1.
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) return RunDump(argc - 1, argv + 1);
    if (argc >= 2 && IsHelpFlag(argv[1]))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // For a missing or unknown subcommand the usage goes to stderr, followed by the error message.
    std::fputs(kUsage, stderr);
    return ToolError(argc >= 2 ? std::string("defblock: unknown subcommand '") + argv[1] + "'"
                               : std::string("defblock: missing subcommand"));
}
} // namespace

HALCYRA_TOOL_COMMAND("defblock", "dump definition-block text files as JSON", RunDefblock);
