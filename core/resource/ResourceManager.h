#pragma once
// Typed resource managers: resources loaded by name and shared through
// integer handles.
//
// Contract:
// - A handle is an index into the manager's slot table; -1 means none.
//   Handles stay valid while their resource lives and are reused afterwards,
//   the most recently freed first.
// - Names are compared normalised (lower case, '/' separators, at most 255
//   characters): "Textures\\A.tex" and "textures/a.tex" are one resource.
// - Acquire returns a handle carrying one reference; the caller gives it back
//   with exactly one Release (likewise for every AddRef). The last Release
//   frees the resource and its name.
// - A load that fails leaves nothing behind: no name, no slot, no object, so
//   the next Acquire of that name tries the file again.
// - While a resource is being loaded its name is reserved; a resource that
//   (directly or not) acquires itself while loading gets -1 instead of
//   recursing forever.
// - Shutdown forgets everything without releasing what users still hold:
//   owners shut a manager down only after every user has let go.
// Main thread only.

#include "core/filesystem/Path.h"
#include "core/platform/Assert.h"
#include "core/resource/ManagedResource.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class IResourceManager
{
  public:
    // Find-or-load; a new reference on success, -1 on failure.
    virtual int32_t Acquire(std::string_view name) = 0;
    // The handle of a loaded name, -1 when absent; counts are unchanged.
    virtual int32_t Find(std::string_view name) const = 0;
    // New reference count; 0 (and nothing done) for an unknown or free handle.
    virtual int32_t AddRef(int32_t handle) = 0;
    virtual int32_t Release(int32_t handle) = 0;
    // The resource of a handle; null for an unknown or free handle.
    virtual IManagedResource* GetResource(int32_t handle) const = 0;
    virtual ~IResourceManager() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
};

template <class T, int N> class CResourceManager : public IResourceManager
{
    static_assert(std::is_base_of_v<IManagedResource, T>, "managed resources only");

  public:
    static constexpr int kType = N;
    static constexpr size_t kMaxNameLength = 255;

    CResourceManager() = default;
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    int32_t Acquire(std::string_view name) override
    {
        char key[kMaxNameLength + 1];
        std::string_view normalized = Normalize(name, key);
        auto it = m_names.find(normalized);
        if (it != m_names.end())
        {
            T* loaded = m_slots[it->second].resource;
            if (!loaded) return -1; // still loading: the resource needs itself
            loaded->AddRef();
            return it->second;
        }
        bool reused = m_freeHead != -1;
        int32_t handle = ReserveSlot();
        it = m_names.emplace(std::string(normalized), handle).first;
        m_slots[handle].name = it;
        T* resource = CreateResource(handle);
        if (!resource || !resource->Load(name))
        {
            if (resource) resource->Release();
            m_names.erase(it);
            UnreserveSlot(handle, reused);
            HALCYRA_VALIDATE_CHECK(*this);
            return -1;
        }
        m_slots[handle].resource = resource;
        HALCYRA_VALIDATE_CHECK(*this);
        return handle;
    }

    int32_t Find(std::string_view name) const override
    {
        char key[kMaxNameLength + 1];
        auto it = m_names.find(Normalize(name, key));
        return it == m_names.end() ? -1 : it->second;
    }

    int32_t AddRef(int32_t handle) override
    {
        T* resource = Get(handle);
        return resource ? resource->AddRef() : 0;
    }

    int32_t Release(int32_t handle) override
    {
        T* resource = Get(handle);
        if (!resource) return 0;
        if (resource->GetRefCount() > 1) return resource->Release();
        SSlot& slot = m_slots[handle];
        HALCYRA_ASSERT(slot.name->second == handle); // a live slot's name entry points back at it
        m_names.erase(slot.name);
        slot.resource = nullptr;
        slot.nextFree = m_freeHead;
        m_freeHead = handle;
        HALCYRA_VALIDATE_CHECK(*this);
        return resource->Release();
    }

    T* Get(int32_t handle) const
    {
        return handle >= 0 && static_cast<size_t>(handle) < m_slots.size() ? m_slots[handle].resource
                                                                           : nullptr;
    }
    IManagedResource* GetResource(int32_t handle) const override { return Get(handle); }

    bool Init() override
    {
        m_initialised = true;
        return true;
    }

    void Shutdown() override
    {
        m_slots.clear();
        m_names.clear();
        m_freeHead = -1;
        m_initialised = false;
    }

    // Constructs an empty resource that will live under handle. Managers whose
    // resources need more than (manager, handle) override this.
    virtual T* CreateResource(int32_t handle)
    {
        if constexpr (std::is_constructible_v<T, IResourceManager*, int32_t>)
            return new T(this, handle);
        else
            return nullptr;
    }

    bool IsInitialised() const { return m_initialised; }
    size_t GetSlotCount() const { return m_slots.size(); }
    size_t GetLoadedCount() const { return m_names.size(); }
    int32_t GetFreeHead() const { return m_freeHead; }

    // Invariant check for tests and debug builds: the free list visits only
    // empty slots, each once; every other slot's name entry points back at it
    // and its resource (none while it is still loading) knows its handle.
    bool Validate() const
    {
        std::vector<bool> isFree(m_slots.size(), false);
        size_t freeCount = 0;
        for (int32_t i = m_freeHead; i != -1; i = m_slots[i].nextFree)
        {
            if (i < 0 || static_cast<size_t>(i) >= m_slots.size() || isFree[i] || m_slots[i].resource)
                return false;
            isFree[i] = true;
            ++freeCount;
        }
        for (size_t i = 0; i < m_slots.size(); ++i)
        {
            const SSlot& slot = m_slots[i];
            if (isFree[i]) continue;
            if (slot.name->second != static_cast<int32_t>(i) ||
                (slot.resource && slot.resource->GetHandle() != static_cast<int32_t>(i)))
                return false;
        }
        return m_names.size() + freeCount == m_slots.size();
    }

  private:
    using NameMap = std::map<std::string, int32_t, std::less<>>;

    struct SSlot
    {
        int32_t nextFree = -1;
        T* resource = nullptr;           // null while free or still loading
        typename NameMap::iterator name; // this slot's entry in m_names while in use
    };

    static std::string_view Normalize(std::string_view name, char (&key)[kMaxNameLength + 1])
    {
        NormalizePath(name, key, sizeof key);
        return std::string_view(key, name.size() < kMaxNameLength ? name.size() : kMaxNameLength);
    }

    int32_t ReserveSlot()
    {
        if (m_freeHead != -1)
        {
            int32_t handle = m_freeHead;
            m_freeHead = m_slots[handle].nextFree;
            m_slots[handle].nextFree = -1;
            return handle;
        }
        m_slots.emplace_back();
        return static_cast<int32_t>(m_slots.size() - 1);
    }

    // Gives a reserved slot back so the table is as if the load never began.
    void UnreserveSlot(int32_t handle, bool reused)
    {
        if (!reused && static_cast<size_t>(handle) + 1 == m_slots.size())
        {
            m_slots.pop_back();
            return;
        }
        m_slots[handle].resource = nullptr;
        m_slots[handle].nextFree = m_freeHead;
        m_freeHead = handle;
    }

    std::vector<SSlot> m_slots;
    int32_t m_freeHead = -1;
    NameMap m_names;
    bool m_initialised = false;
};
