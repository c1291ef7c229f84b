#pragma once
// One node of a parsed definition block: typed attributes addressed by name,
// child blocks addressed by name, and child blocks addressed by position.
//
// Contract:
// - Nodes are reference counted (IRefCounted). A parent holds one reference to
//   each of its children; the parent pointer is not a reference (it is reset
//   when the parent goes first). Releasing the last reference of a node
//   releases its children; this never recurses, so a tree nested arbitrarily
//   deep is destroyed without exhausting the stack.
// - Attributes and named children are separate name spaces; names are
//   case-sensitive byte strings, unique within a node (the parser keeps the
//   first definition of a name).
// - Only the parser builds nodes. A finished node's contents sit in one
//   compact block (entries in definition order, names and strings in a text
//   pool, a hash index when the node holds many names); Clear drops it, and
//   expanding the node builds a new one.
// - Iteration by index follows definition order; callers wanting byte-wise
//   name order sort the names (std::string_view compares bytes as unsigned).
// - Pointers returned by GetString stay valid until the node is cleared or
//   destroyed.
// - Not thread-safe: everything runs on the main thread.

#include "core/defblock/DefValue.h"
#include "core/refcount/RefCounted.h"

#include <cstdint>
#include <new>
#include <string_view>

namespace DefinitionBlock
{
class CDefArena;
class CDefParser;

class CDefNode : public IRefCounted
{
  public:
    // A node with no parent, in its own heap block (the root of a load).
    static CDefNode* CreateRoot();

    CDefNode* GetParent() const { return m_parent; }
    // Where the node's body lies in the input buffer it was parsed from.
    uint32_t GetBodyOffset() const { return m_bodyOffset; }
    uint32_t GetBodyLength() const { return m_bodyLength; }
    // True once the body has been parsed (by a full parse or an expansion).
    bool IsComplete() const { return m_complete; }

    // Removes every attribute and child (releasing the children) and marks the
    // node incomplete.
    void Clear();

    CDefNode* GetChild(std::string_view name) const;
    CDefNode* GetChildAt(uint32_t index) const { return index < m_unnamedCount ? Unnamed()[index] : nullptr; }
    uint32_t GetChildCount() const { return m_unnamedCount; }
    bool HasKey(std::string_view name) const { return FindAttribute(name) != nullptr; }

    // Typed reads: the default when the attribute is missing or its kind does
    // not convert (see SDefValue).
    int32_t GetInt(std::string_view name, int32_t defaultValue) const;
    uint32_t GetUInt(std::string_view name, uint32_t defaultValue) const;
    float GetFloat(std::string_view name, float defaultValue) const;
    bool GetBool(std::string_view name, bool defaultValue) const;
    const char* GetString(std::string_view name, const char* defaultValue) const;
    bool GetValue(std::string_view name, SDefValue* out) const;

    // Read-only iteration in definition order.
    uint32_t GetAttributeCount() const { return m_attributeCount; }
    std::string_view GetAttributeName(uint32_t index) const;
    SDefValue GetAttributeValue(uint32_t index) const;
    uint32_t GetNamedChildCount() const { return m_namedCount; }
    std::string_view GetNamedChildName(uint32_t index) const;
    CDefNode* GetNamedChildByIndex(uint32_t index) const
    {
        return index < m_namedCount ? Named()[index].node : nullptr;
    }

    // Nodes live in their parse's arena (or, for roots, on the heap); the last
    // Release hands the memory back to whichever it came from.
    static void* operator new(size_t size, CDefArena* arena);
    static void operator delete(CDefNode* node, std::destroying_delete_t);

  private:
    friend class CDefParser;

    struct SAttribute
    {
        uint32_t nameOffset; // in the text pool
        uint32_t payload;    // numeric bits, or the offset of a string (terminated) in the text pool
        uint16_t nameLength; // names and strings are at most 2047 bytes
        uint16_t textLength;
        EDefValueKind kind;
    };
    struct SNamedChild
    {
        uint32_t nameOffset;
        uint32_t nameLength;
        CDefNode* node;
    };

    CDefNode(CDefArena* arena, CDefNode* parent);
    ~CDefNode() override;

    // The contents block holds, in this order: named children, unnamed
    // children, attributes, the attribute hash index, the named-child hash
    // index (each index present only for a large node, its size derived from
    // the count) and the text pool.
    static size_t ContentsSize(uint32_t attributes, uint32_t named, uint32_t unnamed, uint32_t textBytes);
    const SNamedChild* Named() const { return reinterpret_cast<const SNamedChild*>(m_contents); }
    CDefNode* const* Unnamed() const { return reinterpret_cast<CDefNode* const*>(Named() + m_namedCount); }
    const SAttribute* Attributes() const
    {
        return reinterpret_cast<const SAttribute*>(Unnamed() + m_unnamedCount);
    }
    const uint32_t* AttributeIndex() const
    {
        return reinterpret_cast<const uint32_t*>(Attributes() + m_attributeCount);
    }
    const uint32_t* NamedIndex() const;
    const char* TextPool() const;
    std::string_view Text(uint32_t offset, uint32_t length) const
    {
        return std::string_view(TextPool() + offset, length);
    }
    const SAttribute* FindAttribute(std::string_view name) const;
    void ReleaseChild(CDefNode* child);
    static void DrainPending();
    void ReleaseContents();

    CDefNode* m_parent;
    CDefArena* m_arena;         // holds this node (null: heap), one reference
    CDefArena* m_contentsArena; // holds m_contents (null: none), one reference
    uint8_t* m_contents = nullptr;
    uint32_t m_attributeCount = 0;
    uint32_t m_namedCount = 0;
    uint32_t m_unnamedCount = 0;
    uint32_t m_bodyOffset = 0;
    uint32_t m_bodyLength = 0;
    bool m_complete = false;
    // Set while parsing for a block whose name was already taken: it is parsed
    // but owned by nobody, and the parser releases it when it closes.
    bool m_detached = false;
};
} // namespace DefinitionBlock
