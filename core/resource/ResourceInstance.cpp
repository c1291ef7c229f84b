#include "core/resource/ResourceInstance.h"

#include "core/resource/ResourceManager.h"

IResourceInstance::~IResourceInstance()
{
    IResourceInstance::Unbind();
}

bool IResourceInstance::Bind(int32_t handle)
{
    Unbind();
    // Only a reference actually taken may be given back later: a handle that
    // was refused must not be released once its slot holds someone else's
    // resource.
    if (handle == -1 || !m_manager || m_manager->AddRef(handle) == 0) return false;
    m_handle = handle;
    m_bound = true;
    return true;
}

void IResourceInstance::Unbind()
{
    if (m_bound) m_manager->Release(m_handle);
    m_bound = false;
    m_handle = -1;
}
