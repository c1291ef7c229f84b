#pragma once
// Per-user state bound to a shared resource (animation and animation-graph
// instances). While bound, the instance holds one manager-level reference on
// its handle, given back by Unbind, by binding another handle, or on
// destruction.

#include "core/refcount/RefCounted.h"

#include <cstdint>

class IResourceManager;

class IResourceInstance : public IRefCounted
{
  public:
    explicit IResourceInstance(IResourceManager* manager) : m_manager(manager) {}
    ~IResourceInstance() override;

    // Unbinds, then takes a reference on handle. True when now bound; -1, an
    // unknown or a free handle leave the instance unbound.
    virtual bool Bind(int32_t handle);
    virtual void Unbind();

    bool IsBound() const { return m_bound; }
    int32_t GetHandle() const { return m_handle; }
    IResourceManager* GetManager() const { return m_manager; }

  private:
    bool m_bound = false;
    IResourceManager* m_manager;
    int32_t m_handle = -1;
};
