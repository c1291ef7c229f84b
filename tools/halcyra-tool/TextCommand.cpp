// halcyra-tool text: builds the game's UTF-16 text files from UTF-8 sources
// and shows what the game reads from one.

#include "core/text/TextFile.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// Handles the 'text' subcommands. Build strips a UTF-8 byte-order mark, converts the source to
// UTF-16 with Utf8ToUtf16 and writes it with EncodeTextFile. Dump parses a file with ReadTextFile,
// collects the pairs into a sorted map and prints them as JSON through JsonUtf8. RunText checks
// the subcommand and its argument count before calling either one.
const char kUsage[] = "usage: halcyra-tool text build IN OUT\n"
                      "       halcyra-tool text dump FILE\n"
                      "\n"
                      "build  converts IN, UTF-8 text in key/text line pairs (a key line, then its\n"
                      "       text line), into OUT, the UTF-16 little-endian file with byte-order\n"
                      "       mark that the game reads. A UTF-8 byte-order mark on IN is dropped.\n"
                      "dump   prints the key/text pairs the game would store from FILE as one JSON\n"
                      "       object in UTF-8: empty key lines are skipped, a key whose text line is\n"
                      "       empty is dropped, and a later key replaces an earlier one. A file the\n"
                      "       game rejects (no UTF-16 byte-order mark) is an error.\n";

// A JSON string of valid UTF-8 text, kept as UTF-8.
std::string JsonUtf8(std::string_view text)
{
    std::string out = "\"";
    for (char c : text)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (u < 0x20)
        {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        }
        else
            out.push_back(c);
    }
    return out + "\"";
}

int Build(const std::string& inPath, const std::string& outPath)
{
    std::string source;
    if (!ReadHostFile(inPath, source)) return ToolError("cannot read '" + inPath + "'");
    std::string_view text = source;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::u16string wide;
    size_t bad = 0;
    if (!Utf8ToUtf16(text, wide, &bad))
    {
        size_t line = 1;
        for (size_t i = 0; i < bad; ++i)
            line += text[i] == '\n';
        return ToolError("'" + inPath + "' line " + std::to_string(line) + ": not valid UTF-8");
    }
    if (!WriteHostFile(outPath, EncodeTextFile(wide))) return ToolError("cannot write '" + outPath + "'");
    return 0;
}

int Dump(const std::string& path)
{
    std::string bytes;
    if (!ReadHostFile(path, bytes)) return ToolError("cannot read '" + path + "'");
    std::vector<STextPair> pairs;
    if (!ReadTextFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pairs))
        return ToolError("'" + path +
                         "' is not a game text file: it does not start with the UTF-16 "
                         "little-endian byte-order mark (FF FE)");
    std::map<std::string, std::u16string> table;
    // insert_or_assign makes a later key replace an earlier one, and std::map orders the output by
    // key bytes rather than file order.
    for (STextPair& pair : pairs)
        table.insert_or_assign(std::move(pair.key), std::move(pair.text));
    std::string out = "{";
    // The first entry gets no comma before it, while each later one gets a comma and a newline. An
    // empty table prints as {}.
    const char* separator = "\n  ";
    for (const auto& [key, text] : table)
    {
        out += separator + JsonUtf8(Utf16ToUtf8(WidenKey(key))) + ": " + JsonUtf8(Utf16ToUtf8(text));
        separator = ",\n  ";
    }
    out += table.empty() ? "}\n" : "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // A help flag anywhere wins first. The subcommand word is matched before the argument count,
    // so each case gets its own message.
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0)
    {
        if (argc != 4) return ToolError("text build needs IN and OUT (see 'halcyra-tool text --help')");
        return Build(argv[2], argv[3]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0)
    {
        if (argc != 3) return ToolError("text dump needs exactly one FILE (see 'halcyra-tool text --help')");
        return Dump(argv[2]);
    }
    if (argc < 2) return ToolError("text needs a subcommand: build or dump (see 'halcyra-tool text --help')");
    return ToolError(std::string("text: unknown subcommand '") + argv[1] + "' (expected build or dump)");
}
} // namespace

HALCYRA_TOOL_COMMAND("text", "build and dump localised text files", RunText);
