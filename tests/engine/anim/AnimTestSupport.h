#pragma once
// Shared pieces of the animation tests: a data folder with the process's file
// system over it, the clip and graph managers (no engine: nothing here needs
// GL), clip files made by our writer, and a small skeleton standing in for a
// model instance.

#include "core/filesystem/FileSystem.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimInstance.h"
#include "engine/anim/AnimLayer.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/AnimWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace AnimTest
{
// A skeleton given by its parents (parents before children); children are
// listed in bone order, as the model writer lays them out.
class CTestTarget : public Engine::IAnimTarget
{
  public:
    CTestTarget(std::vector<int32_t> parents, uint32_t linkId)
        : m_parents(std::move(parents)), m_linkId(linkId)
    {
        for (size_t i = 0; i < m_parents.size(); ++i)
            m_names.push_back("Bone" + std::to_string(i));
    }

    bool HasAnimSkeleton() const override { return m_hasSkeleton; }
    int32_t GetAnimBoneCount() const override { return int32_t(m_parents.size()); }
    uint32_t GetAnimLinkId() const override { return m_linkId; }
    int32_t FindAnimBone(const char* name) const override
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (std::strncmp(m_names[i].c_str(), name, 64) == 0) return int32_t(i);
        return -1;
    }
    uint32_t GetAnimChildCount(int32_t bone) const override { return uint32_t(Children(bone).size()); }
    int32_t GetAnimChild(int32_t bone, uint32_t index) const override
    {
        std::vector<int32_t> children = Children(bone);
        return index < children.size() ? children[index] : -1;
    }
    Engine::CAnimLayers& GetAnimLayers() override { return m_layers; }
    void AddAnimTargetRef() override { ++m_refs; }
    void ReleaseAnimTarget() override { --m_refs; }

    // What the model instance does each frame, in that order.
    void Update(float dt, Engine::SVector3 displacement = {}) { m_layers.UpdateLayers(dt, displacement); }
    std::vector<Engine::STransform> Pose() const
    {
        std::vector<Engine::STransform> poses(m_parents.size());
        m_layers.EvaluatePose(Engine::SAnimPoseSpan(poses.data(), uint32_t(poses.size())));
        return poses;
    }

    int m_refs = 1;
    bool m_hasSkeleton = true;
    std::vector<std::string> m_names;

  private:
    std::vector<int32_t> Children(int32_t bone) const
    {
        std::vector<int32_t> children;
        for (size_t i = 0; i < m_parents.size(); ++i)
            if (m_parents[i] == bone) children.push_back(int32_t(i));
        return children;
    }

    std::vector<int32_t> m_parents;
    uint32_t m_linkId;
    Engine::CAnimLayers m_layers;
};

// A clip whose every bone moves along x from 0 at frame 0 to frameCount - 1
// at the last frame (so a sample's x is the time), rotation and scale
// constant.
inline SAnimDesc RampClip(uint32_t frameCount, float frameRate, uint32_t bones, uint32_t linkId)
{
    SAnimDesc clip;
    clip.linkId = linkId;
    clip.frameCount = frameCount;
    clip.frameRate = frameRate;
    clip.bones.resize(bones);
    for (SAnimBoneDesc& bone : clip.bones)
        bone.keys[ANIM_KEYS_POSITION] = {{0, {0, 0, 0}},
                                         {uint16_t(frameCount - 1), {float(frameCount - 1), 0, 0}}};
    return clip;
}

class CAnimFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CFileSystem::SConfig config;
        config.dataRoot = m_root.Path();
        ASSERT_NE(CFileSystem::Create(config), nullptr);
        m_clips.Init();
        m_graphs.Init();
    }
    void TearDown() override
    {
        m_graphs.Shutdown();
        m_clips.Shutdown();
        CFileSystem::Destroy();
    }

    void WriteData(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        WriteTestFile(m_root / ("DataPC/" + path), bytes);
    }
    void WriteData(const std::string& path, const std::string& text)
    {
        WriteTestFile(m_root / ("DataPC/" + path), text);
    }
    int32_t AddClip(const std::string& path, const SAnimDesc& clip)
    {
        WriteData(path, BuildAnim(clip));
        return m_clips.Acquire(path);
    }

    CTempDir m_root;
    Engine::CAnimManager m_clips{nullptr};
    Engine::CAnimGraphManager m_graphs{nullptr, &m_clips};
};
} // namespace AnimTest
