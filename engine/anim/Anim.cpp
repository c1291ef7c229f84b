/*
 * Connects the clip resource to the payload parser. ParseBody decodes the resource's block into
 * clip data and key columns, and Unload empties both before the base releases the block. The
 * manager creates playback instances over clips.
 */
#include "engine/anim/Anim.h"

#include "engine/anim/AnimInstance.h"

#include <new>

namespace Engine
{
CAnim::CAnim(CEngine* engine, IResourceManager* manager, int32_t handle)
    : IManagedEngineResource(engine, manager, handle)
{
}

CAnim::~CAnim()
{
    // The qualified call runs CAnim's own Unload.
    CAnim::Unload();
}

void CAnim::Unload()
{
    // Both point into the block, so they are emptied before the base Unload releases it.
    m_data = SAnimData();
    m_columns = SAnimKeyColumns();
    IManagedEngineResource::Unload();
}

bool CAnim::ParseBody()
{
    // The columns are emptied first, so a failed parse leaves both empty; ParseAnimPayload resets
    // m_data itself.
    m_columns = SAnimKeyColumns();
    if (!ParseAnimPayload(GetBlock(), GetBlockSize(), m_data)) return false;
    BuildAnimKeyColumns(m_data, m_columns);
    return true;
}

CAnimInstance* CAnimManager::CreateInstance(int32_t clipIndex, int32_t playMode, int32_t advanceMode,
                                            float speed)
{
    if (clipIndex == -1) return nullptr;
    CAnimInstance* instance = new (std::nothrow) CAnimInstance(m_engine, this);
    if (!instance) return nullptr;
    if (!instance->Play(clipIndex, playMode, advanceMode, speed))
    {
        // An instance whose Play is refused is released, not returned.
        instance->Release();
        return nullptr;
    }
    return instance;
}
} // namespace Engine
