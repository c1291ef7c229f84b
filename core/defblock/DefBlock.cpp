#include "core/defblock/DefBlock.h"

#include "core/defblock/DefParser.h"

#include <utility>

using DefinitionBlock::CDefInputBuffer;
using DefinitionBlock::CDefNode;
using DefinitionBlock::CDefParser;
using DefinitionBlock::SDefIncludeState;

CDefBlock::CDefBlock(CDefNode* node, CDefInputBuffer* buffer) : m_node(node), m_buffer(buffer)
{
    if (m_node) m_node->AddRef();
    if (m_buffer) m_buffer->AddRef();
}

CDefBlock::CDefBlock(const CDefBlock& other) : CDefBlock(other.m_node, other.m_buffer) {}

CDefBlock::CDefBlock(CDefBlock&& other) noexcept
    : m_node(std::exchange(other.m_node, nullptr)), m_buffer(std::exchange(other.m_buffer, nullptr))
{
}

CDefBlock& CDefBlock::operator=(const CDefBlock& other)
{
    if (this != &other)
    {
        CDefBlock copy(other);
        std::swap(m_node, copy.m_node);
        std::swap(m_buffer, copy.m_buffer);
    }
    return *this;
}

CDefBlock& CDefBlock::operator=(CDefBlock&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        m_node = std::exchange(other.m_node, nullptr);
        m_buffer = std::exchange(other.m_buffer, nullptr);
    }
    return *this;
}

CDefBlock::~CDefBlock()
{
    Reset();
}

void CDefBlock::Reset()
{
    if (m_node) m_node->Release();
    if (m_buffer) m_buffer->Release();
    m_node = nullptr;
    m_buffer = nullptr;
}

bool CDefBlock::ParseInto(CDefInputBuffer* buffer, std::string_view name, const char* text, uint32_t size,
                          int depthLimit)
{
    m_node = CDefNode::CreateRoot();
    SDefIncludeState includes;
    includes.chain.push_back(DefinitionBlock::NormalizeIncludeName(name));
    CDefParser parser(text, size, depthLimit, &includes);
    parser.Parse(0, size, m_node);
    // A full parse never needs the text again.
    if (depthLimit >= 0)
        m_buffer = buffer;
    else if (buffer)
        buffer->Release();
    return true;
}

bool CDefBlock::LoadFile(std::string_view path, int depthLimit)
{
    Reset();
    CDefInputBuffer* buffer = DefinitionBlock::ReadDefFile(path);
    if (!buffer) return false;
    return ParseInto(buffer, path, buffer->GetText(), buffer->GetSize(), depthLimit);
}

bool CDefBlock::LoadFromMemory(std::string_view name, const void* data, size_t size, int depthLimit)
{
    Reset();
    if ((!data && size > 0) || size > UINT32_MAX) return false;
    uint32_t size32 = static_cast<uint32_t>(size);
    if (depthLimit < 0) return ParseInto(nullptr, name, static_cast<const char*>(data), size32, depthLimit);
    CDefInputBuffer* buffer = CDefInputBuffer::CreateCopy(data, size32, name);
    return ParseInto(buffer, name, buffer->GetText(), size32, depthLimit);
}

bool CDefBlock::Expand(int depthLimit)
{
    if (!m_node) return false;
    m_node->Clear();
    if (!m_buffer) return false;
    SDefIncludeState includes;
    includes.chain.push_back(DefinitionBlock::NormalizeIncludeName(m_buffer->GetName()));
    CDefParser parser(m_buffer->GetText(), m_buffer->GetSize(), depthLimit, &includes);
    parser.Parse(m_node->GetBodyOffset(), m_node->GetBodyLength(), m_node);
    return true;
}

void CDefBlock::Clear()
{
    if (m_node) m_node->Clear();
}

CDefBlock CDefBlock::GetChild(std::string_view name) const
{
    CDefNode* child = m_node ? m_node->GetChild(name) : nullptr;
    return child ? CDefBlock(child, m_buffer) : CDefBlock();
}

CDefBlock CDefBlock::GetChildAt(uint32_t index) const
{
    CDefNode* child = m_node ? m_node->GetChildAt(index) : nullptr;
    return child ? CDefBlock(child, m_buffer) : CDefBlock();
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
