#pragma once
// A resource owned by a typed resource manager: it knows its manager, the
// handle it lives under and the name it was loaded by. Only the manager
// creates, registers and finally releases it; users hold the handle.

#include "core/resource/Resource.h"

#include <cstdint>
#include <string>
#include <string_view>

class IResourceManager;

class IManagedResource : public IResource
{
  public:
    IManagedResource(IResourceManager* manager, int32_t handle) : m_manager(manager), m_handle(handle) {}

    // Opens name through the file system and reads it. False when the file
    // cannot be opened or ReadFile fails.
    virtual bool Load(std::string_view name);

    IResourceManager* GetManager() const { return m_manager; }
    int32_t GetHandle() const { return m_handle; }
    // The path as given to Load.
    const std::string& GetName() const { return m_name; }

  protected:
    void SetName(std::string_view name) { m_name.assign(name); }

  private:
    IResourceManager* m_manager;
    int32_t m_handle;
    std::string m_name;
};
