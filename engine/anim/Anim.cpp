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
    CAnim::Unload();
}

void CAnim::Unload()
{
    m_data = SAnimData();
    IManagedEngineResource::Unload();
}

bool CAnim::ParseBody()
{
    return ParseAnimPayload(GetBlock(), GetBlockSize(), m_data);
}

CAnimInstance* CAnimManager::CreateInstance(int32_t clipIndex, int32_t playMode, int32_t advanceMode,
                                            float speed)
{
    if (clipIndex == -1) return nullptr;
    CAnimInstance* instance = new (std::nothrow) CAnimInstance(m_engine, this);
    if (!instance) return nullptr;
    if (!instance->Play(clipIndex, playMode, advanceMode, speed))
    {
        instance->Release();
        return nullptr;
    }
    return instance;
}
} // namespace Engine
