#pragma once
// Engine::CEngineNode: anything placed in the 3D world. Nodes form a tree; a
// child may hang from a bone of its parent and blend from where it was into
// its attached placement over a given time.
//
// Contract:
// - Created with one reference; the last Release destroys the node, which
//   detaches it from its parent and detaches its children (they keep their
//   world placement).
// - World transforms are cached and rebuilt after Invalidate, which reaches
//   every descendant.
// - A parent does not hold references on its children; whoever created a
//   child keeps it alive.

#include "core/math/Bounds.h"
#include "core/math/Transform.h"
#include "core/refcount/RefCounted.h"
#include "engine/device/EngineManaged.h"

#include <vector>

namespace Engine
{
class CEngineNode : public IEngineManaged, public IRefCounted
{
  public:
    explicit CEngineNode(CEngine* engine) : IEngineManaged(engine) {}
    ~CEngineNode() override;

    virtual void Update(float dt);
    virtual void Invalidate();
    virtual int32_t FindBone(const char* name) const;
    virtual STransform GetBoneTransform(int32_t bone);
    virtual void ResetMotion();
    virtual void ComputeWorld();
    virtual void ComputeBones() { ComputeWorld(); }
    virtual void Clear();

    void SetPosition(SVector3 position);
    void SetRotation(const SQuat& rotation);
    void SetScale(SVector3 scale);
    void SetLocalTransform(const STransform& transform);
    const STransform& GetLocalTransform() const { return m_local; }
    const STransform& GetWorldTransform();
    const SMatrix& GetWorldMatrix();
    const STransform& GetLastFrameTransform() const { return m_lastFrame; }

    // bone: a bone name of this node, or null for the node itself.
    void Attach(CEngineNode* child, const char* bone, float blendTime);
    bool Detach(CEngineNode* child);

    CEngineNode* GetParent() const { return m_parent; }
    int32_t GetParentBone() const { return m_parentBone; }
    const std::vector<CEngineNode*>& GetChildren() const { return m_children; }
    bool IsBlending() const { return m_attachMode == 1; }
    float GetBlendProgress() const { return m_blendProgress; }

    const SAABox& GetBoundingBox() const { return m_box; }
    const SAABox& GetCullingBounds() const { return m_cullBounds; }
    const SSphere& GetBoundingSphere() const { return m_sphere; }

  protected:
    CEngineNode* m_parent = nullptr;
    int32_t m_parentBone = -1;
    std::vector<CEngineNode*> m_children;
    float m_blendProgress = 0, m_blendRate = 1;
    int32_t m_attachMode = 0;
    STransform m_previous;
    STransform m_local;
    STransform m_world;
    STransform m_lastFrame;
    SMatrix m_worldMatrix;
    SAABox m_box, m_cullBounds;
    SSphere m_sphere;
    bool m_worldValid = false, m_bonesValid = false, m_resetMotion = false;
    uint32_t m_drawableFlags = 0;
};

// A node that submits itself to the render queue when the current camera
// sees its culling bounds.
//
// Nodes whose bounds follow from something computed lazily (a posed model)
// bring them up to date in UpdateCullingBounds; SubmitIfVisible calls it
// before the frustum test so that a node is never judged by where it was.
// An override must cache what it computes, since Submit usually needs the
// same data again in the same frame.
class CDrawableEngineNode : public CEngineNode
{
  public:
    enum EFlags : uint32_t
    {
        NEVER_CULLED = 0x1
    };
    using CEngineNode::CEngineNode;

    virtual void Submit() = 0;
    virtual void UpdateCullingBounds() {}
    void SubmitIfVisible();
    void SetDrawableFlags(uint32_t flags) { m_drawableFlags = flags; }
    uint32_t GetDrawableFlags() const { return m_drawableFlags; }
};
} // namespace Engine
