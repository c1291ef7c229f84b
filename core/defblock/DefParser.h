#pragma once
// The definition-block parser (internal to core/defblock: callers use
// CDefBlock).
//
// One parse reads a byte range of a text into a starting node that acts as the
// root of the parse. Levels deeper than the depth limit (a negative limit
// means none) are only counted: their blocks become incomplete shells that
// know their body range and can be expanded later. Errors (a value without a
// name, a '}' too many, an include in a depth-limited parse, an include that
// cannot be read) stop the parse; whatever was built stays in the tree.
//
// Names, values and include paths are taken straight from the text, never
// copied character by character; anything past 2047 characters is cut off.
//
// Includes are parsed fully from their own files and merged into the current
// node. A file that is already being parsed further up the include chain
// (compared by normalised name) is refused like an unreadable file, and so is
// an include nested more than kMaxIncludeNesting files deep or past
// kMaxIncludes files or kMaxIncludedBytes of included text in one load:
// without these a file including itself would recurse until the stack ran out,
// and a few files including each other repeatedly would take exponential time.

#include "core/defblock/DefArena.h"
#include "core/defblock/DefNode.h"
#include "core/refcount/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace DefinitionBlock
{
class CDefArena;
class CDefInputBuffer;

struct SDefIncludeState
{
    static constexpr size_t kMaxIncludeNesting = 32;
    static constexpr uint32_t kMaxIncludes = 4096;
    static constexpr uint64_t kMaxIncludedBytes = uint64_t{256} << 20;

    std::vector<std::string> chain; // normalised names of the files being parsed, outermost first
    uint32_t includeCount = 0;
    uint64_t includedBytes = 0;
};

// The form under which files are compared in the include chain: ASCII lower
// case, '/' separators, no empty or "." components.
std::string NormalizeIncludeName(std::string_view path);

// The whole file through the process's file system; null when there is no
// file system or the file cannot be read.
CDefInputBuffer* ReadDefFile(std::string_view path);

class CDefParser
{
  public:
    static constexpr size_t kMaxTokenLength = 2047;

    CDefParser(const char* text, uint32_t size, int depthLimit, SDefIncludeState* includes)
        : m_text(text), m_size(size), m_depthLimit(depthLimit), m_includes(includes)
    {
    }
    ~CDefParser();
    CDefParser(const CDefParser&) = delete;
    CDefParser& operator=(const CDefParser&) = delete;

    // Parses [start, start + length) of the text (clamped to the text) into
    // node, which must be empty. True when the parse reached the end of the
    // range at depth 0.
    bool Parse(uint32_t start, uint32_t length, CDefNode* node);

  private:
    // An open block at an active depth. Its entries are collected on the
    // parser's stacks (a block's entries sit above its parent's, as blocks
    // nest) and copied into one block of the node when it closes.
    struct SFrame
    {
        CDefNode* node;
        uint32_t attributeStart, namedStart, unnamedStart, textStart;
        std::vector<uint32_t> attributeIndex; // hash indexes, once the block is large
        std::vector<uint32_t> namedIndex;
    };

    // Where the parse is: position, the current node (the innermost open block
    // at an active depth), the depth counting every open block, and the name
    // waiting for its value or block.
    struct SCursor
    {
        const char* p;
        const char* end;
        CDefNode* current;
        int64_t depth;
        std::string_view pending;
        bool hasPending;
    };

    // The handlers of the parse loop; false stops the parse.
    void ReadName(SCursor& c);
    bool Include(SCursor& c);
    void Open(SCursor& c);
    bool Close(SCursor& c);
    bool Value(SCursor& c);

    bool IsActive(int64_t depth) const { return m_depthLimit < 0 || depth <= m_depthLimit; }
    CDefArena* Arena();
    uint32_t PushText(std::string_view text);
    bool AddAttribute(SFrame& frame, std::string_view name, EDefValueKind kind, uint32_t bits,
                      std::string_view text);
    bool AttachChild(SFrame& frame, std::string_view name, CDefNode* child);
    void OpenBlock(CDefNode* node);
    void CloseBlock();
    void MergeInto(SFrame& frame, CDefNode& source);
    CDefNode* LoadInclude(std::string_view path);

    const char* m_text;
    uint32_t m_size;
    int m_depthLimit;
    SDefIncludeState* m_includes;
    uint32_t m_expectedBytes = 0;
    TRefPtr<CDefArena> m_arena;
    std::vector<SFrame> m_frames;
    std::vector<CDefNode::SAttribute> m_attributes;
    std::vector<CDefNode::SNamedChild> m_named;
    std::vector<CDefNode*> m_unnamed;
    std::vector<char> m_textStack;
};
} // namespace DefinitionBlock
