#pragma once
// Intrusive reference counting for shared objects (definition-block nodes,
// resources, resource instances). A new object starts with a count of 1: that
// is its creator's reference. Release deletes the object when the count falls
// to 0. Counting is not atomic: everything runs on the main thread.

#include <cstdint>

class IRefCounted
{
public:
    IRefCounted() = default;
    IRefCounted(const IRefCounted&) = delete;
    IRefCounted& operator=(const IRefCounted&) = delete;
    virtual ~IRefCounted() = default;

    virtual int32_t AddRef() { return ++m_refCount; }
    virtual int32_t Release()
    {
        int32_t count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }

    int32_t GetRefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 1;
};
