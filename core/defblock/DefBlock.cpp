/*
 * Manages CDefBlock handles, each holding a counted node and an optional input buffer. A load
 * resets the handle, creates a root and runs CDefParser over the text, with the include chain
 * seeded by the normalised name. The buffer is kept only for depth-limited parses, so that Expand
 * can re-parse a node's body later. The accessors forward to the node, and an empty handle returns
 * the caller's default.
 */
#include "core/defblock/DefBlock.h"

#include "core/defblock/DefParser.h"

#include <utility>

using DefinitionBlock::CDefInputBuffer;
using DefinitionBlock::CDefNode;
using DefinitionBlock::CDefParser;
using DefinitionBlock::SDefIncludeState;

CDefBlock::CDefBlock(CDefNode* node, CDefInputBuffer* buffer)
    : m_node(TRefPtr<CDefNode>::Acquire(node)), m_buffer(TRefPtr<CDefInputBuffer>::Acquire(buffer))
{
}

void CDefBlock::Reset()
{
    // The node goes first: its strings may lie in the buffer.
    m_node.Reset();
    m_buffer.Reset();
}

bool CDefBlock::ParseInto(CDefInputBuffer* buffer, std::string_view name, const char* text, uint32_t size,
                          int depthLimit)
{
    m_node = TRefPtr<CDefNode>::Adopt(CDefNode::CreateRoot());
    SDefIncludeState includes;
    includes.chain.push_back(DefinitionBlock::NormalizeIncludeName(name));
    CDefParser parser(text, size, depthLimit, &includes);
    // The root is parsed over the whole text, from offset 0 to size.
    parser.Parse(0, size, m_node.Get());
    // A full parse never needs the text again.
    TRefPtr<CDefInputBuffer> adopted = TRefPtr<CDefInputBuffer>::Adopt(buffer);
    if (depthLimit >= 0) m_buffer = std::move(adopted);
    // Syntax errors never make this fail; they only shorten the tree.
    return true;
}

bool CDefBlock::LoadFile(std::string_view path, int depthLimit)
{
    // Resetting first means a failed read leaves the handle empty and never holding the previous
    // tree.
    Reset();
    CDefInputBuffer* buffer = DefinitionBlock::ReadDefFile(path);
    if (!buffer) return false;
    return ParseInto(buffer, path, buffer->GetText(), buffer->GetSize(), depthLimit);
}

bool CDefBlock::LoadFromMemory(std::string_view name, const void* data, size_t size, int depthLimit)
{
    Reset();
    // Rejects null data with a nonzero size, and sizes that do not fit the parser's 32-bit range.
    // Null data with size 0 parses as empty text.
    if ((!data && size > 0) || size > UINT32_MAX) return false;
    uint32_t size32 = static_cast<uint32_t>(size);
    // For a full parse nothing is copied, so the caller's data only has to live through this call.
    if (depthLimit < 0) return ParseInto(nullptr, name, static_cast<const char*>(data), size32, depthLimit);
    CDefInputBuffer* buffer = CDefInputBuffer::CreateCopy(data, size32, name);
    return ParseInto(buffer, name, buffer->GetText(), size32, depthLimit);
}

bool CDefBlock::Expand(int depthLimit)
{
    if (!m_node) return false;
    // Clearing first drops the children of the earlier parse, so the re-parse never adds
    // duplicates.
    m_node->Clear();
    if (!m_buffer) return false;
    SDefIncludeState includes;
    // Seeding the chain with the buffer's name means includes in the body are checked against the
    // same file as in the first load.
    includes.chain.push_back(DefinitionBlock::NormalizeIncludeName(m_buffer->GetName()));
    CDefParser parser(m_buffer->GetText(), m_buffer->GetSize(), depthLimit, &includes);
    // Only the node's own body range within the shared buffer is parsed again.
    parser.Parse(m_node->GetBodyOffset(), m_node->GetBodyLength(), m_node.Get());
    return true;
}

void CDefBlock::Clear()
{
    if (m_node) m_node->Clear();
}

CDefBlock CDefBlock::GetChild(std::string_view name) const
{
    CDefNode* child = m_node ? m_node->GetChild(name) : nullptr;
    // The child shares this handle's buffer, and a missing child gives an empty handle, so reads
    // can be chained without null checks.
    return child ? CDefBlock(child, m_buffer.Get()) : CDefBlock();
}

CDefBlock CDefBlock::GetChildAt(uint32_t index) const
{
    CDefNode* child = m_node ? m_node->GetChildAt(index) : nullptr;
    return child ? CDefBlock(child, m_buffer.Get()) : CDefBlock();
}

uint32_t CDefBlock::GetChildCount() const
{
    return m_node ? m_node->GetChildCount() : 0;
}

bool CDefBlock::HasKey(std::string_view name) const
{
    return m_node && m_node->HasKey(name);
}

int32_t CDefBlock::GetInt(std::string_view name, int32_t defaultValue) const
{
    return m_node ? m_node->GetInt(name, defaultValue) : defaultValue;
}

uint32_t CDefBlock::GetUInt(std::string_view name, uint32_t defaultValue) const
{
    return m_node ? m_node->GetUInt(name, defaultValue) : defaultValue;
}

float CDefBlock::GetFloat(std::string_view name, float defaultValue) const
{
    return m_node ? m_node->GetFloat(name, defaultValue) : defaultValue;
}

bool CDefBlock::GetBool(std::string_view name, bool defaultValue) const
{
    return m_node ? m_node->GetBool(name, defaultValue) : defaultValue;
}

const char* CDefBlock::GetString(std::string_view name, const char* defaultValue) const
{
    return m_node ? m_node->GetString(name, defaultValue) : defaultValue;
}
