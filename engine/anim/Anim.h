#pragma once
// Engine::CAnim: an animation clip, resource type 10. The payload stays in
// the resource's memory block and every array points into it (see AnimData.h
// for the layout and the checks). Immutable once loaded; shared through the
// clip manager's handles.
//
// Engine::CAnimManager: the clip manager; CreateInstance starts a playback
// cursor over a clip.

#include "engine/anim/AnimData.h"
#include "engine/anim/AnimSampler.h"
#include "engine/device/EngineResourceManager.h"

#include <cstdint>

namespace Engine
{
class CAnimInstance;

class CAnim : public IManagedEngineResource
{
  public:
    static constexpr int kType = 10;

    CAnim(CEngine* engine, IResourceManager* manager, int32_t handle);
    ~CAnim() override;

    int GetType() const override { return kType; }
    void Unload() override;
    bool ParseBody() override;

    const SAnimData& GetData() const { return m_data; }
    // The keys decoded for fast sampling (see AnimSampler.h).
    const SAnimKeyColumns& GetKeyColumns() const { return m_columns; }
    uint32_t GetFrameCount() const { return m_data.frameCount; }
    float GetFrameRate() const { return m_data.frameRate; }
    uint32_t GetBoneTrackCount() const { return m_data.boneTrackCount; }
    const STransform& GetMotion() const { return m_data.motion; }
    uint32_t GetKeyCount(int channel) const { return m_data.keyCount[channel]; }

    // Samples bone at time t (frames); false for a bone without a track.
    bool SampleBone(int32_t bone, float t, STransform& out) const
    {
        return SampleAnimBone(m_data, bone, t, out);
    }

  private:
    SAnimData m_data;
    SAnimKeyColumns m_columns;
};

class CAnimManager : public CEngineResourceManager<CAnim, CAnim::kType>
{
  public:
    explicit CAnimManager(CEngine* engine) : CEngineResourceManager(engine) {}

    // A new instance playing clipIndex, carrying one reference for the
    // caller; null for -1 or when Play refuses the clip.
    CAnimInstance* CreateInstance(int32_t clipIndex, int32_t playMode, int32_t advanceMode, float speed);
};
} // namespace Engine
