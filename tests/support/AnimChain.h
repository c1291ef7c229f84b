#pragma once
// A skeleton for driving animation code without a model: a chain of bones,
// each the child of the one before, optionally named. Header only and free
// of the test framework, so fuzz targets and benchmarks use it too.

#include "engine/anim/AnimLayer.h"

#include <cstdint>
#include <cstring>
#include <vector>

class CAnimChain : public Engine::IAnimTarget
{
  public:
    CAnimChain(int32_t bones, uint32_t linkId, std::vector<const char*> names = {})
        : bones(bones), m_linkId(linkId), m_names(std::move(names))
    {
    }

    bool HasAnimSkeleton() const override { return true; }
    int32_t GetAnimBoneCount() const override { return bones; }
    uint32_t GetAnimLinkId() const override { return m_linkId; }
    int32_t FindAnimBone(const char* name) const override
    {
        for (size_t i = 0; i < m_names.size() && int32_t(i) < bones; ++i)
            if (std::strncmp(m_names[i], name, 64) == 0) return int32_t(i);
        return -1;
    }
    uint32_t GetAnimChildCount(int32_t bone) const override { return bone >= 0 && bone + 1 < bones ? 1 : 0; }
    int32_t GetAnimChild(int32_t bone, uint32_t index) const override
    {
        return index == 0 && bone >= 0 && bone + 1 < bones ? bone + 1 : -1;
    }
    Engine::CAnimLayers& GetAnimLayers() override { return layers; }
    void AddAnimTargetRef() override { ++refs; }
    void ReleaseAnimTarget() override { --refs; }

    int32_t bones;
    int refs = 1;
    Engine::CAnimLayers layers;

  private:
    uint32_t m_linkId;
    std::vector<const char*> m_names;
};
