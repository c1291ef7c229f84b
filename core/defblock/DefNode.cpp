/*
 * Implements the node's storage, lookups and teardown. Each node sits in an arena or on the heap,
 * and its contents are one block that the counts slice into named children, unnamed children,
 * attributes, two optional hash indexes and a text pool. Lookups run through the shared name
 * index. Releasing the contents either drops a plain reference on each child or, when this node
 * held a child's last reference, puts the child on a thread-local pending list. DrainPending then
 * empties that list from one loop, so destroying a deeply nested tree never recurses. Typed reads
 * find the attribute and convert its stored payload.
 */
#include "core/defblock/DefNode.h"

#include "core/defblock/DefArena.h"
#include "core/defblock/DefNameIndex.h"

#include <chrono>
#include <cstdint>

namespace DefinitionBlock
{
uint32_t NameHashSeed()
{
    // The clock and the stack's address (randomised at start-up): unpredictable
    // enough from outside, and it cannot fail.
    uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Mixes in the address of a local variable, so two runs started at the same clock value still
    // differ.
    mix ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&mix));
    // Folds the high half into the low half so that both halves of the 64-bit mix affect the seed.
    return static_cast<uint32_t>(mix ^ (mix >> 32));
}

namespace
{
// Children whose last reference is going away are destroyed from one loop
// rather than from inside their parent's destructor, so destroying a chain of
// nested blocks takes constant stack depth however deep it is. A node waiting
// there is owned by nobody else, so its parent pointer serves as the link.
// Plain thread-local values: nothing to destroy at exit, when handles held by
// static objects may still be released.
thread_local CDefNode* t_pendingHead = nullptr;
// Set while DrainPending's loop runs. A Release inside that loop destroys a node whose
// ReleaseContents calls DrainPending again; the flag makes that inner call return at once, leaving
// its children on the list for the outer loop to handle.
thread_local bool t_draining = false;
} // namespace

CDefNode::CDefNode(CDefArena* arena, CDefNode* parent)
    : m_parent(parent), m_arena(arena), m_contentsArena(nullptr)
{
    if (m_arena) m_arena->AddRef();
}

CDefNode::~CDefNode()
{
    ReleaseContents();
}

CDefNode* CDefNode::CreateRoot()
{
    // A null arena makes operator new use the global heap; m_arena is then null, so the destroying
    // delete later frees the memory with the global delete.
    return new (static_cast<CDefArena*>(nullptr)) CDefNode(nullptr, nullptr);
}

void* CDefNode::operator new(size_t size, CDefArena* arena)
{
    // An arena-placed node takes one reference on its arena in the constructor, and the destroying
    // delete drops it.
    return arena ? arena->Allocate(size) : ::operator new(size);
}

void CDefNode::operator delete(CDefNode* node, std::destroying_delete_t)
{
    // The arena pointer must be read before the destructor runs, because the node's fields are
    // gone afterwards. Arena memory is not freed node by node; only the reference is dropped.
    CDefArena* arena = node->m_arena;
    node->~CDefNode();
    if (arena)
        arena->Release();
    else
        ::operator delete(node);
}

size_t CDefNode::ContentsSize(uint32_t attributes, uint32_t named, uint32_t unnamed, uint32_t textBytes)
{
    // Both index sizes come from NameIndexSizeFor. For example, 20 attributes need a 64-slot index
    // (256 bytes), while 3 named children need none. The accessors below must slice the block in
    // exactly this order.
    return named * sizeof(SNamedChild) + unnamed * sizeof(CDefNode*) + attributes * sizeof(SAttribute) +
           (size_t{NameIndexSizeFor(attributes)} + NameIndexSizeFor(named)) * sizeof(uint32_t) + textBytes;
}

const uint32_t* CDefNode::NamedIndex() const
{
    // The attribute index occupies NameIndexSizeFor(m_attributeCount) slots, which is 0 for 16 or
    // fewer attributes, so the named index may begin right after the attributes.
    return AttributeIndex() + NameIndexSizeFor(m_attributeCount);
}

const char* CDefNode::TextPool() const
{
    return reinterpret_cast<const char*>(NamedIndex() + NameIndexSizeFor(m_namedCount));
}

void CDefNode::ReleaseChild(CDefNode* child)
{
    // After MergeInto a child may point back to a different block. Its parent is cleared only when
    // it names this node, so a shared child keeps its link to the merging block.
    if (child->m_parent == this) child->m_parent = nullptr; // it may outlive this node, held by a handle
    // Other holders remain, so this node only drops its own reference. Otherwise this is the last
    // reference, and the child is queued instead, with m_parent reused as the list link.
    if (child->GetRefCount() > 1)
    {
        child->Release();
        return;
    }
    child->m_parent = t_pendingHead;
    t_pendingHead = child;
}

void CDefNode::DrainPending()
{
    if (t_draining) return;
    t_draining = true;
    while (CDefNode* node = t_pendingHead)
    {
        // The node is unlinked before Release, because destroying it runs its ReleaseContents,
        // which pushes that node's own children onto this same list.
        t_pendingHead = node->m_parent;
        node->m_parent = nullptr;
        node->Release();
    }
    t_draining = false;
}

void CDefNode::ReleaseContents()
{
    const SNamedChild* named = Named();
    for (uint32_t i = 0; i < m_namedCount; ++i)
        ReleaseChild(named[i].node);
    CDefNode* const* unnamed = Unnamed();
    for (uint32_t i = 0; i < m_unnamedCount; ++i)
        ReleaseChild(unnamed[i]);
    // The children are read out of m_contents before the contents arena reference is dropped,
    // because that block lives in the arena.
    CDefArena* contentsArena = m_contentsArena;
    m_contents = nullptr;
    m_contentsArena = nullptr;
    m_attributeCount = m_namedCount = m_unnamedCount = 0;
    if (contentsArena) contentsArena->Release();
    // Called last, so the children queued above are destroyed even when this is the outermost
    // release.
    DrainPending();
}

void CDefNode::Clear()
{
    ReleaseContents();
    // An incomplete node has to be expanded again before its contents can be read.
    m_complete = false;
}

const CDefNode::SAttribute* CDefNode::FindAttribute(std::string_view name) const
{
    const SAttribute* attributes = Attributes();
    const char* text = TextPool();
    // With 16 or fewer attributes the lookup scans them in order; above that it probes the hash
    // index built when the node was closed.
    int32_t index =
        LookUpName(m_attributeCount, AttributeIndex(), NameIndexSizeFor(m_attributeCount), name,
                   [&](uint32_t i)
                   { return std::string_view(text + attributes[i].nameOffset, attributes[i].nameLength); });
    return index < 0 ? nullptr : &attributes[index];
}

CDefNode* CDefNode::GetChild(std::string_view name) const
{
    const SNamedChild* named = Named();
    const char* text = TextPool();
    int32_t index = LookUpName(m_namedCount, NamedIndex(), NameIndexSizeFor(m_namedCount), name,
                               [&](uint32_t i)
                               { return std::string_view(text + named[i].nameOffset, named[i].nameLength); });
    return index < 0 ? nullptr : named[index].node;
}

bool CDefNode::GetValue(std::string_view name, SDefValue* out) const
{
    // GetAttributeValue copies a string value into the result's own storage.
    const SAttribute* a = FindAttribute(name);
    if (!a) return false;
    *out = GetAttributeValue(static_cast<uint32_t>(a - Attributes()));
    return true;
}

// The numeric reads work on the stored bits directly, never building a string.
#define HALCYRA_DEFNODE_NUMERIC_READ(Type, Name, Method)                                                     \
    Type CDefNode::Name(std::string_view name, Type defaultValue) const                                      \
    {                                                                                                        \
        const SAttribute* a = FindAttribute(name);                                                           \
        if (!a || a->kind == DEFVALUE_STRING) return defaultValue;                                           \
        SDefValue value;                                                                                     \
        value.kind = a->kind;                                                                                \
        value.u = a->payload;                                                                                \
        Type result = defaultValue;                                                                          \
        value.Method(&result);                                                                               \
        return result;                                                                                       \
    }
// Strings are refused before any conversion. Otherwise the payload's bits go to SDefValue's
// method, and result starts at the default, which is returned if the method does not write it.
HALCYRA_DEFNODE_NUMERIC_READ(int32_t, GetInt, ToInt)
HALCYRA_DEFNODE_NUMERIC_READ(uint32_t, GetUInt, ToUInt)
HALCYRA_DEFNODE_NUMERIC_READ(float, GetFloat, ToFloat)
HALCYRA_DEFNODE_NUMERIC_READ(bool, GetBool, ToBool)
#undef HALCYRA_DEFNODE_NUMERIC_READ

const char* CDefNode::GetString(std::string_view name, const char* defaultValue) const
{
    const SAttribute* a = FindAttribute(name);
    if (!a || a->kind != DEFVALUE_STRING) return defaultValue;
    // The parser stores each string followed by a NUL, so this pointer into the pool is already
    // terminated.
    return TextPool() + a->payload;
}

std::string_view CDefNode::GetAttributeName(uint32_t index) const
{
    // An index out of range gives an empty view rather than failing.
    if (index >= m_attributeCount) return {};
    const SAttribute& a = Attributes()[index];
    return Text(a.nameOffset, a.nameLength);
}

SDefValue CDefNode::GetAttributeValue(uint32_t index) const
{
    SDefValue value;
    // An index out of range returns a default-constructed value.
    if (index >= m_attributeCount) return value;
    const SAttribute& a = Attributes()[index];
    value.kind = a.kind;
    if (a.kind == DEFVALUE_STRING)
        value.s.assign(Text(a.payload, a.textLength));
    else
        value.u = a.payload;
    return value;
}

std::string_view CDefNode::GetNamedChildName(uint32_t index) const
{
    if (index >= m_namedCount) return {};
    return Text(Named()[index].nameOffset, Named()[index].nameLength);
}
} // namespace DefinitionBlock
