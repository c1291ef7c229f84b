#pragma once
// CDefBlock: what every reader of a definition-block file holds, by value.
//
// Contract:
// - A handle holds one reference to a node and, after a shallow load, one to
//   the input buffer the node's body lies in. Copies add references; the
//   destructor releases them. A child handle shares its parent's buffer.
// - A handle without a node (empty) answers every read with the default and
//   every child request with another empty handle.
// - LoadFile and LoadFromMemory return true whenever the text was available
//   and a root exists; syntax errors only cut the tree short (what was built
//   before the error stays). With a negative depth limit the whole text is
//   parsed and the buffer is dropped; with a limit of 0 or more the buffer is
//   kept so that the incomplete nodes can be expanded later (Expand).
// - File access goes through the process's CFileSystem; without one, loads
//   and includes fail.
// - Pointers from GetString live as long as the node they came from (until it
//   is cleared or expanded again, or its last handle goes).

#include "core/defblock/DefInputBuffer.h"
#include "core/defblock/DefNode.h"
#include "core/refcount/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class CDefBlock
{
  public:
    CDefBlock() = default;
    // Adds a reference to node and buffer (either may be null).
    CDefBlock(DefinitionBlock::CDefNode* node, DefinitionBlock::CDefInputBuffer* buffer);
    CDefBlock(const CDefBlock& other) = default;
    CDefBlock(CDefBlock&& other) noexcept = default;
    CDefBlock& operator=(const CDefBlock& other) = default;
    CDefBlock& operator=(CDefBlock&& other) noexcept = default;
    ~CDefBlock() { Reset(); }

    // Reads a data file through the file system and parses it with the given
    // depth limit (-1: everything).
    bool LoadFile(std::string_view path, int depthLimit = -1);
    // The same for text already in memory; name identifies it (include-chain
    // checks, the kept buffer's name). A full parse reads data in place; a
    // depth-limited one keeps a copy.
    bool LoadFromMemory(std::string_view name, const void* data, size_t size, int depthLimit = -1);
    // Re-parses the node's own body from the kept buffer. Without a buffer it
    // only clears the node and returns false.
    bool Expand(int depthLimit = -1);
    void Clear();
    // Drops the references: the handle becomes empty.
    void Reset();

    CDefBlock GetChild(std::string_view name) const;
    CDefBlock GetChildAt(uint32_t index) const;
    uint32_t GetChildCount() const;
    bool HasKey(std::string_view name) const;

    int32_t GetInt(std::string_view name, int32_t defaultValue) const;
    uint32_t GetUInt(std::string_view name, uint32_t defaultValue) const;
    float GetFloat(std::string_view name, float defaultValue) const;
    bool GetBool(std::string_view name, bool defaultValue) const;
    const char* GetString(std::string_view name, const char* defaultValue) const;

    bool IsValid() const { return static_cast<bool>(m_node); }
    bool IsComplete() const { return m_node && m_node->IsComplete(); }
    DefinitionBlock::CDefNode* GetNode() const { return m_node.Get(); }
    DefinitionBlock::CDefInputBuffer* GetBuffer() const { return m_buffer.Get(); }

  private:
    bool ParseInto(DefinitionBlock::CDefInputBuffer* buffer, std::string_view name, const char* text,
                   uint32_t size, int depthLimit);

    TRefPtr<DefinitionBlock::CDefNode> m_node;
    TRefPtr<DefinitionBlock::CDefInputBuffer> m_buffer;
};
