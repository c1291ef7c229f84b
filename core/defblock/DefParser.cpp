/*
 * Parses definition-block text in one pass driven by a byte-class table. A '*' reads a pending
 * name, any other non-space character starts a value for that name, '{' opens a child (named when
 * a name is pending), '}' closes it, '//' starts a line comment and '@' merges an included file.
 * All open blocks share flat stacks of attributes, named children, unnamed children and text, and
 * each frame records where its segment starts. Only the top frame ever grows, so CloseBlock can
 * copy the top segment into the node's arena-allocated contents block and truncate the stacks.
 * Blocks at depths IsActive rejects are only counted, and their bodies are left for a later
 * expansion.
 */
#include "core/defblock/DefParser.h"

#include "core/defblock/DefArena.h"
#include "core/defblock/DefInputBuffer.h"
#include "core/defblock/DefNameIndex.h"
#include "core/filesystem/FileSystem.h"

#include <array>
#include <cstring>

namespace DefinitionBlock
{
namespace
{
enum ECharClass : uint8_t
{
    CHAR_OTHER,
    CHAR_SPACE, // space, tab, line feed, carriage return, NUL
    CHAR_STAR,
    CHAR_AT,
    CHAR_OPEN,
    CHAR_CLOSE,
    CHAR_SLASH
};

constexpr std::array<uint8_t, 256> kCharClass = []
{
    std::array<uint8_t, 256> t{};
    // NUL counts as white space. Every byte left unset stays 0, which is CHAR_OTHER.
    t[' '] = t['\t'] = t['\n'] = t['\r'] = t[0] = CHAR_SPACE;
    t['*'] = CHAR_STAR;
    t['@'] = CHAR_AT;
    t['{'] = CHAR_OPEN;
    t['}'] = CHAR_CLOSE;
    t['/'] = CHAR_SLASH;
    return t;
}();

// Characters that may end a name or an unquoted value; '/' only does when a
// second '/' follows (a comment).
constexpr std::array<bool, 256> kTokenStop = []
{
    std::array<bool, 256> t{};
    // '*' and '@' do not stop a token, so they are special only where a token would begin.
    t[' '] = t['\t'] = t['\n'] = t['\r'] = t['{'] = t['}'] = t['/'] = true;
    return t;
}();

uint8_t Byte(const char* p)
{
    return static_cast<uint8_t>(*p);
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool IsCommentAt(const char* p, const char* end)
{
    // Needs both bytes before end, so a '/' in the last position is never a comment.
    return p + 1 < end && p[0] == '/' && p[1] == '/';
}

std::string_view Cut(const char* start, const char* stop)
{
    size_t length = static_cast<size_t>(stop - start);
    // Only the kept length is cut. Callers move past the whole scanned token, so the remainder of
    // an overlong token is dropped, not read as a new token.
    return std::string_view(start,
                            length < CDefParser::kMaxTokenLength ? length : CDefParser::kMaxTokenLength);
}

// A name or unquoted value: up to white space, a brace, a comment or the end.
const char* ScanToken(const char* p, const char* end, uint8_t* classBits)
{
    uint8_t bits = 0;
    for (; p < end; ++p)
    {
        uint8_t c = Byte(p);
        // A '/' ends a token only when it starts a comment: "a/b" is one token, while "a//b" gives
        // "a".
        if (kTokenStop[c] && (c != '/' || IsCommentAt(p, end))) break;
        // Collects the text class of every byte; ClassifyUnquoted later turns the union into a
        // value kind.
        bits |= kDefTextClass[c];
    }
    *classBits = bits;
    return p;
}

const char* SkipComment(const char* p, const char* end)
{
    while (p < end && !IsLineEnd(*p))
        ++p;
    return p;
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    // Copies the float's bits into an integer without aliasing the object.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t NumericBits(EDefValueKind kind, std::string_view text)
{
    switch (kind)
    {
    case DEFVALUE_FLOAT:
        return FloatBits(ScanFloat(text));
    case DEFVALUE_UINT:
        return ScanUInt(text);
    case DEFVALUE_INT:
        // The cast keeps the two's-complement bits, and the typed reads convert them back.
        return static_cast<uint32_t>(ScanInt(text));
    default:
        // Strings get 0 here; AddAttribute replaces their payload with the text offset.
        return 0;
    }
}
} // namespace

// Splits the path on '/' and '\', drops empty and "." parts, lowercases ASCII letters and joins
// the parts with '/'. For example, "Data\.\Foo//Bar.def" becomes "data/foo/bar.def". The result is
// used only to detect an include loop; the file is still read by the raw path.
std::string NormalizeIncludeName(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    size_t pos = 0;
    // The loop runs while pos <= size, so the part after the last separator is also handled; pos =
    // size + 1 ends it.
    while (pos <= path.size())
    {
        size_t stop = path.find_first_of("/\\", pos);
        if (stop == std::string_view::npos) stop = path.size();
        std::string_view part = path.substr(pos, stop - pos);
        if (!part.empty() && part != ".")
        {
            if (!out.empty()) out.push_back('/');
            for (char c : part)
                out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        pos = stop + 1;
    }
    return out;
}

CDefInputBuffer* ReadDefFile(std::string_view path)
{
    CFileSystem* fileSystem = CFileSystem::Get();
    // Returns null when there is no file system or the read fails. Otherwise the caller owns the
    // new buffer's reference.
    if (!fileSystem) return nullptr;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> data = fileSystem->ReadWholeFile(path, &size);
    if (!data) return nullptr;
    return new CDefInputBuffer(std::move(data), size, path);
}

CDefParser::~CDefParser() = default;

CDefArena* CDefParser::Arena()
{
    // Sized from the text: a tree takes a few times the bytes of its text.
    if (!m_arena) m_arena = TRefPtr<CDefArena>::Adopt(new CDefArena(size_t{m_expectedBytes} * 2));
    return m_arena.Get();
}

uint32_t CDefParser::PushText(std::string_view text)
{
    // Returns an offset into the shared text stack. Each string is followed by a NUL, which is why
    // GetString can hand out pool pointers directly. CloseBlock turns these offsets into
    // pool-relative ones.
    uint32_t offset = static_cast<uint32_t>(m_textStack.size());
    m_textStack.insert(m_textStack.end(), text.begin(), text.end());
    m_textStack.push_back('\0');
    return offset;
}

// Keeps a frame's hash index in step with its stack segment once the segment
// outgrows a linear scan; rebuilt whenever it would pass half full.
template <class Entry>
static void UpdateFrameIndex(std::vector<uint32_t>& index, const std::vector<Entry>& stack, uint32_t start,
                             const std::vector<char>& text)
{
    uint32_t count = static_cast<uint32_t>(stack.size()) - start;
    auto nameAt = [&](uint32_t i)
    {
        const Entry& e = stack[start + i];
        return std::string_view(text.data() + e.nameOffset, e.nameLength);
    };
    // With 16 or fewer entries the segment is scanned linearly and no index is kept.
    if (count <= kLinearLookupLimit) return;
    // The index still has room (at most half full after this entry), so only the newest entry, the
    // last one pushed, is inserted.
    if (!index.empty() && count * 2 <= index.size())
    {
        PutInNameIndex(index.data(), static_cast<uint32_t>(index.size()), nameAt(count - 1), count - 1);
        return;
    }
    // Rebuilt at the next size. The 17th entry builds 64 slots holding all 17; entries up to 32
    // are then inserted one by one; the 33rd needs 66 slots, so the index is rebuilt at 128.
    index.resize(NameIndexSizeFor(count));
    BuildNameIndex(index.data(), static_cast<uint32_t>(index.size()), count, nameAt);
}

template <class Entry>
static bool FrameHasName(const std::vector<uint32_t>& index, const std::vector<Entry>& stack, uint32_t start,
                         const std::vector<char>& text, std::string_view name)
{
    // Looks only within the frame's own segment, so a parent's or sibling's names never clash with
    // this block's.
    return LookUpName(static_cast<uint32_t>(stack.size()) - start, index.data(),
                      static_cast<uint32_t>(index.size()), name,
                      [&](uint32_t i)
                      {
                          const Entry& e = stack[start + i];
                          return std::string_view(text.data() + e.nameOffset, e.nameLength);
                      }) >= 0;
}

bool CDefParser::AddAttribute(SFrame& frame, std::string_view name, EDefValueKind kind, uint32_t bits,
                              std::string_view text)
{
    // A duplicate is refused before anything is pushed, so the stacks stay unchanged.
    if (FrameHasName(frame.attributeIndex, m_attributes, frame.attributeStart, m_textStack, name))
        return false; // the first definition wins
    // Names and strings are cut to kMaxTokenLength, so their lengths fit.
    CDefNode::SAttribute entry{};
    entry.nameOffset = PushText(name);
    // The cast is exact because Cut limits names and strings to kMaxTokenLength.
    entry.nameLength = static_cast<uint16_t>(name.size());
    entry.kind = kind;
    entry.payload = bits;
    if (kind == DEFVALUE_STRING)
    {
        // For strings, the payload becomes the offset of the stored text. Numeric bits, including
        // those copied by MergeInto, are kept as given.
        entry.payload = PushText(text);
        entry.textLength = static_cast<uint16_t>(text.size());
    }
    m_attributes.push_back(entry);
    UpdateFrameIndex(frame.attributeIndex, m_attributes, frame.attributeStart, m_textStack);
    return true;
}

bool CDefParser::AttachChild(SFrame& frame, std::string_view name, CDefNode* child)
{
    // On false the caller still owns the child; the frame holds no reference to it.
    if (FrameHasName(frame.namedIndex, m_named, frame.namedStart, m_textStack, name)) return false;
    m_named.push_back({PushText(name), static_cast<uint32_t>(name.size()), child});
    UpdateFrameIndex(frame.namedIndex, m_named, frame.namedStart, m_textStack);
    return true;
}

void CDefParser::OpenBlock(CDefNode* node)
{
    // Records the current size of each stack as this block's segment start. The hash indexes start
    // empty.
    m_frames.push_back({node,
                        static_cast<uint32_t>(m_attributes.size()),
                        static_cast<uint32_t>(m_named.size()),
                        static_cast<uint32_t>(m_unnamed.size()),
                        static_cast<uint32_t>(m_textStack.size()),
                        {},
                        {}});
}

// Copies the top frame's entries into one contents block of its node (see
// CDefNode's layout) and pops them.
void CDefParser::CloseBlock()
{
    SFrame& frame = m_frames.back();
    CDefNode* node = frame.node;
    uint32_t attributes = static_cast<uint32_t>(m_attributes.size()) - frame.attributeStart;
    uint32_t named = static_cast<uint32_t>(m_named.size()) - frame.namedStart;
    uint32_t unnamed = static_cast<uint32_t>(m_unnamed.size()) - frame.unnamedStart;
    uint32_t textBytes = static_cast<uint32_t>(m_textStack.size()) - frame.textStart;
    // With no entries the node keeps null contents. Text is pushed only together with an entry, so
    // no text bytes can be lost here.
    if (attributes + named + unnamed > 0)
    {
        CDefArena* arena = Arena();
        node->m_contents = static_cast<uint8_t*>(
            arena->Allocate(CDefNode::ContentsSize(attributes, named, unnamed, textBytes)));
        // The node takes its own arena reference, so its contents outlive the parser.
        arena->AddRef();
        node->m_contentsArena = arena;
        node->m_attributeCount = attributes;
        node->m_namedCount = named;
        node->m_unnamedCount = unnamed;

        auto* namedOut = const_cast<CDefNode::SNamedChild*>(node->Named());
        for (uint32_t i = 0; i < named; ++i)
        {
            namedOut[i] = m_named[frame.namedStart + i];
            // Rebases stack offsets to pool offsets: with textStart 500, a name stored at 512
            // becomes 12.
            namedOut[i].nameOffset -= frame.textStart;
        }
        if (unnamed > 0)
            std::memcpy(const_cast<CDefNode**>(node->Unnamed()), m_unnamed.data() + frame.unnamedStart,
                        unnamed * sizeof(CDefNode*));
        auto* attributesOut = const_cast<CDefNode::SAttribute*>(node->Attributes());
        for (uint32_t i = 0; i < attributes; ++i)
        {
            attributesOut[i] = m_attributes[frame.attributeStart + i];
            attributesOut[i].nameOffset -= frame.textStart;
            // Only a string's payload is a text offset; numeric bits stay untouched.
            if (attributesOut[i].kind == DEFVALUE_STRING) attributesOut[i].payload -= frame.textStart;
        }
        char* text = const_cast<char*>(node->TextPool());
        if (textBytes > 0) std::memcpy(text, m_textStack.data() + frame.textStart, textBytes);
        // Built fresh over the copied entries, because the node's index lives inside its contents
        // block and reads names from its own pool.
        if (uint32_t size = NameIndexSizeFor(attributes))
            BuildNameIndex(const_cast<uint32_t*>(node->AttributeIndex()), size, attributes,
                           [&](uint32_t i) {
                               return std::string_view(text + attributesOut[i].nameOffset,
                                                       attributesOut[i].nameLength);
                           });
        if (uint32_t size = NameIndexSizeFor(named))
            BuildNameIndex(const_cast<uint32_t*>(node->NamedIndex()), size, named,
                           [&](uint32_t i) {
                               return std::string_view(text + namedOut[i].nameOffset, namedOut[i].nameLength);
                           });
    }
    // Truncating to the frame's starts leaves the stacks ending where the parent's segment ended.
    m_attributes.resize(frame.attributeStart);
    m_named.resize(frame.namedStart);
    m_unnamed.resize(frame.unnamedStart);
    m_textStack.resize(frame.textStart);
    m_frames.pop_back();
}

// Adds what the included root defines and the block does not; the children
// now belong (also) to this block, so they point back to it.
void CDefParser::MergeInto(SFrame& frame, CDefNode& source)
{
    // AddAttribute refuses names already present, so the block's earlier definitions beat included
    // ones, and included ones beat the block's later definitions.
    for (uint32_t i = 0; i < source.m_attributeCount; ++i)
    {
        const CDefNode::SAttribute& a = source.Attributes()[i];
        AddAttribute(frame, source.Text(a.nameOffset, a.nameLength), a.kind, a.payload,
                     a.kind == DEFVALUE_STRING ? source.Text(a.payload, a.textLength) : std::string_view());
    }
    for (uint32_t i = 0; i < source.m_namedCount; ++i)
    {
        const CDefNode::SNamedChild& c = source.Named()[i];
        if (AttachChild(frame, source.Text(c.nameOffset, c.nameLength), c.node))
        {
            // Only children that were attached get a reference. A refused one stays owned by the
            // included root alone and goes away with it.
            c.node->AddRef();
            c.node->m_parent = frame.node;
        }
    }
    for (uint32_t i = 0; i < source.m_unnamedCount; ++i)
    {
        CDefNode* child = source.Unnamed()[i];
        child->AddRef();
        // Repointing the parent means that when the included root is released, ReleaseChild leaves
        // this link alone; the extra reference taken here keeps the child alive.
        child->m_parent = frame.node;
        m_unnamed.push_back(child);
    }
}

CDefNode* CDefParser::LoadInclude(std::string_view path)
{
    // The include is refused when no include state is shared, when the nesting cap is reached or
    // when the include count cap is reached.
    if (!m_includes || m_includes->chain.size() >= SDefIncludeState::kMaxIncludeNesting ||
        m_includes->includeCount >= SDefIncludeState::kMaxIncludes)
        return nullptr;
    std::string name = NormalizeIncludeName(path);
    for (const std::string& open : m_includes->chain)
        if (open == name) return nullptr;
    TRefPtr<CDefInputBuffer> buffer = TRefPtr<CDefInputBuffer>::Adopt(ReadDefFile(path));
    if (!buffer) return nullptr;
    m_includes->includeCount++;
    m_includes->includedBytes += buffer->GetSize();
    // The count and byte totals accumulate across the whole load through the shared state. Once
    // the byte cap is passed, this and every later include fail.
    if (m_includes->includedBytes > SDefIncludeState::kMaxIncludedBytes) return nullptr;
    CDefNode* root = CDefNode::CreateRoot();
    m_includes->chain.push_back(std::move(name));
    {
        // The nested parser has no depth limit and shares the include state. It is scoped so that
        // it is destroyed before the chain is popped. Its success is not checked: the root keeps
        // whatever was parsed.
        CDefParser nested(buffer->GetText(), buffer->GetSize(), -1, m_includes);
        nested.Parse(0, buffer->GetSize(), root);
    }
    m_includes->chain.pop_back();
    return root;
}

void CDefParser::ReadName(SCursor& c)
{
    uint8_t unused;
    // The name stays pending until a value or a '{' uses it; a second '*' replaces it.
    const char* stop = ScanToken(c.p, c.end, &unused);
    c.pending = Cut(c.p, stop);
    c.hasPending = true;
    c.p = stop;
}

bool CDefParser::Include(SCursor& c)
{
    // Includes need the whole file parsed at once: a depth-limited parse could
    // not expand the merged nodes later.
    if (m_depthLimit >= 0) return false;
    const char* stop = c.p;
    // The path runs to the line end or a comment, spaces included.
    while (stop < c.end && !IsLineEnd(*stop) && !IsCommentAt(stop, c.end))
        ++stop;
    TRefPtr<CDefNode> included = TRefPtr<CDefNode>::Adopt(LoadInclude(Cut(c.p, stop)));
    c.p = stop;
    // Returning false makes Parse stop at this point.
    if (!included) return false;
    MergeInto(m_frames.back(), *included);
    return true;
}

void CDefParser::Open(SCursor& c)
{
    if (IsActive(c.depth))
    {
        // The child's body offset is the byte just after '{', since c.p has already moved past it.
        CDefNode* child = new (Arena()) CDefNode(Arena(), c.current);
        child->m_bodyOffset = static_cast<uint32_t>(c.p - m_text);
        if (!c.hasPending)
            m_unnamed.push_back(child);
        else if (!AttachChild(m_frames.back(), c.pending, child))
            child->m_detached = true; // the first block of this name wins
        c.hasPending = false;
        c.current = child;
        OpenBlock(child);
    }
    // The depth is counted even where blocks are not built, so braces inside skipped bodies stay
    // balanced.
    c.depth++;
}

bool CDefParser::Close(SCursor& c)
{
    // Checked before the decrement: a block is complete only if its own contents lay at an active
    // depth. A block built just at the limit still closes below but stays incomplete, ready to be
    // expanded.
    if (IsActive(c.depth)) c.current->m_complete = true;
    // A '}' too many at the top level returns false, which stops the parse.
    if (c.depth == 0) return false; // a '}' too many
    c.depth--;
    if (IsActive(c.depth))
    {
        CDefNode* closed = c.current;
        // c.p is already past the '}', so the length excludes it: a body starting at 10 with '}'
        // at 25 has length 15.
        closed->m_bodyLength = static_cast<uint32_t>(c.p - 1 - m_text) - closed->m_bodyOffset;
        // Returns to the enclosing block, since the next entries belong to it.
        c.current = closed->m_parent;
        CloseBlock();
        // Released only after CloseBlock has written the contents it was parsed into.
        if (closed->m_detached) closed->Release();
    }
    return true;
}

// c.p is at the value's first character.
bool CDefParser::Value(SCursor& c)
{
    std::string_view text;
    EDefValueKind kind = DEFVALUE_STRING;
    // A quoted value runs to the closing quote or the line end and is always a string; an
    // unterminated quote keeps what precedes the line end.
    if (*c.p == '"')
    {
        const char* open = ++c.p;
        while (c.p < c.end && *c.p != '"' && !IsLineEnd(*c.p))
            ++c.p;
        text = Cut(open, c.p);
        if (c.p < c.end && *c.p == '"') ++c.p;
    }
    else
    {
        uint8_t bits = 0;
        const char* stop = ScanToken(c.p, c.end, &bits);
        text = Cut(c.p, stop);
        // The token was cut, so its kind is recomputed from the kept characters alone.
        if (text.size() < static_cast<size_t>(stop - c.p))
        {
            bits = 0; // cut: only the kept characters decide the kind
            for (char k : text)
                bits |= kDefTextClass[static_cast<uint8_t>(k)];
        }
        c.p = stop;
        kind = ClassifyUnquoted(bits);
    }
    // The value's text has already been consumed. Without a pending name it is dropped and the
    // parse stops.
    if (!c.hasPending) return false; // a value needs a name
    // A duplicate name is dropped silently, so the first definition wins.
    AddAttribute(m_frames.back(), c.pending, kind, NumericBits(kind, text), text);
    c.hasPending = false;
    return true;
}

bool CDefParser::Parse(uint32_t start, uint32_t length, CDefNode* root)
{
    // Clamps the range to the text: with size 100, start 120 becomes 100 and length becomes 0.
    if (start > m_size) start = m_size;
    if (length > m_size - start) length = m_size - start;
    m_expectedBytes = length;
    root->m_bodyOffset = start;
    root->m_bodyLength = length;
    // The root counts as complete from the start, since its body is parsed right here.
    root->m_complete = true;
    OpenBlock(root);

    SCursor c{m_text + start, m_text + start + length, root, 0, {}, false};
    bool going = true;
    while (going && c.p < c.end)
    {
        // c.p moves past the byte before the dispatch, so every case sees the following byte.
        switch (kCharClass[Byte(c.p++)])
        {
        case CHAR_SPACE:
            while (c.p < c.end && kCharClass[Byte(c.p)] == CHAR_SPACE)
                ++c.p;
            continue;
        case CHAR_SLASH:
            if (c.p < c.end && *c.p == '/')
            {
                c.p = SkipComment(c.p, c.end);
                continue;
            }
            // A lone '/' falls through and starts a value like any other character.
            break; // a lone '/' is an ordinary character
        case CHAR_STAR:
            // Outside the active depth a '*' is ignored, so no name becomes pending there.
            if (IsActive(c.depth)) ReadName(c);
            continue;
        case CHAR_AT:
            // An include that fails or is refused ends the loop.
            going = Include(c);
            continue;
        case CHAR_OPEN:
            Open(c);
            continue;
        case CHAR_CLOSE:
            going = Close(c);
            continue;
        default:
            break;
        }
        // Any other character starts a value; deeper than the limit it is
        // merely skipped (quotes are not recognised there).
        if (IsActive(c.depth))
        {
            // Steps back so that Value sees the value's first character.
            --c.p;
            going = Value(c);
        }
    }

    // Blocks left open at a stop or at the end keep what they hold, except
    // those that lost to an earlier block of the same name: nobody owns them.
    while (!m_frames.empty())
    {
        // This loop also closes the root's own frame, which Close never pops, so it runs on every
        // parse.
        CDefNode* node = m_frames.back().node;
        CloseBlock();
        if (node->m_detached) node->Release();
    }
    // Succeeds only if nothing stopped the loop and every '{' was closed.
    return going && c.depth == 0;
}
} // namespace DefinitionBlock
