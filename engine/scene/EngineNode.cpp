/*
 * Keeps each node's world transform cached behind m_worldValid: setters and Attach/Detach call
 * Invalidate, which marks the node and every descendant stale, and GetWorldTransform or
 * GetWorldMatrix rebuild it on demand through ComputeWorld. A child's world is its parent's bone
 * transform composed with its local, blended from its old world while an attach blend runs. Update
 * advances that blend and records the frame transform. A drawable node submits itself only after
 * its culling bounds pass the current camera's frustum.
 */
#include "engine/scene/EngineNode.h"

#include "engine/device/Color.h"
#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
CEngineNode::~CEngineNode()
{
    // Qualified so this class's Clear runs: the node leaves its parent and each child is detached
    // with its world placement kept.
    CEngineNode::Clear();
}

void CEngineNode::Update(float dt)
{
    if (m_attachMode == 1)
    {
        // Example: blend time 0.5 gives rate 2, so dt 0.25 adds 0.5 per update and two updates
        // finish the blend.
        m_blendProgress += m_blendRate * dt;
        // Steps that add up to the blend time in float arithmetic may fall a
        // hair short of 1; the tolerance lets them finish on time.
        if (m_blendProgress >= 1 - kValueEpsilon)
        {
            m_blendProgress = 1;
            m_attachMode = 0;
        }
        // The blend moved: the cached world is stale even without a new local.
        Invalidate();
    }
    // Runs every update, stale or not, so m_lastFrame always gets a fresh world.
    ComputeWorld();
    if (m_resetMotion)
    {
        m_lastFrame = m_world;
        m_resetMotion = false;
    }
    m_lastFrame = m_world;
}

void CEngineNode::Invalidate()
{
    m_worldValid = false;
    m_bonesValid = false;
    for (CEngineNode* child : m_children)
        child->Invalidate();
}

int32_t CEngineNode::FindBone(const char*) const
{
    // A plain node has no bones; GetBoneTransform then ignores the index and returns the node's
    // own world, so its children hang from the node itself.
    return -1;
}

STransform CEngineNode::GetBoneTransform(int32_t)
{
    return GetWorldTransform();
}

void CEngineNode::ResetMotion()
{
    m_resetMotion = true;
    for (CEngineNode* child : m_children)
        child->ResetMotion();
}

void CEngineNode::ComputeWorld()
{
    if (!m_parent)
        m_world = m_local;
    else
    {
        STransform attached = Compose(m_parent->GetBoneTransform(m_parentBone), m_local);
        // While blending, the world moves from the placement captured at Attach towards the
        // attached one by m_blendProgress.
        m_world = m_attachMode == 1 ? Blend(m_previous, attached, m_blendProgress) : attached;
    }
    m_worldMatrix = ToMatrix(m_world);
    m_worldValid = true;
}

void CEngineNode::SetPosition(SVector3 position)
{
    m_local.position = position;
    Invalidate();
}

void CEngineNode::SetRotation(const SQuat& rotation)
{
    m_local.rotation = rotation;
    Invalidate();
}

void CEngineNode::SetScale(SVector3 scale)
{
    m_local.scale = scale;
    Invalidate();
}

void CEngineNode::SetLocalTransform(const STransform& transform)
{
    m_local = transform;
    Invalidate();
}

const STransform& CEngineNode::GetWorldTransform()
{
    if (!m_worldValid) ComputeWorld();
    return m_world;
}

const SMatrix& CEngineNode::GetWorldMatrix()
{
    if (!m_worldValid) ComputeWorld();
    return m_worldMatrix;
}

void CEngineNode::Attach(CEngineNode* child, const char* bone, float blendTime)
{
    // Null and self are ignored; a child attached elsewhere is detached first, which turns its
    // world into its local.
    if (!child || child == this) return;
    if (child->m_parent) child->m_parent->Detach(child);
    child->m_parentBone = bone ? FindBone(bone) : -1;
    // A blend time within kValueEpsilon of zero attaches at once.
    if (std::fabs(blendTime) > kValueEpsilon)
    {
        child->m_blendRate = 1 / blendTime;
        child->m_attachMode = 1;
    }
    else
    {
        child->m_blendRate = 1;
        child->m_attachMode = 0;
    }
    child->m_blendProgress = 0;
    // Captured before m_parent changes, so the blend starts from where the child was.
    child->m_previous = child->GetWorldTransform();
    m_children.push_back(child);
    child->m_parent = this;
    // The local is reset to identity, so the child lands exactly on the parent's bone.
    child->m_local = STransform();
    child->Invalidate();
}

bool CEngineNode::Detach(CEngineNode* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return false;
    // The world is read while the parent is still set and becomes the new local, so a detached
    // node stays where it was.
    STransform world = child->GetWorldTransform();
    child->m_parent = nullptr;
    child->m_parentBone = -1;
    child->m_attachMode = 0;
    child->m_local = world;
    child->Invalidate();
    m_children.erase(it);
    return true;
}

void CEngineNode::Clear()
{
    if (m_parent) m_parent->Detach(this);
    // Each Detach erases the child it is given, so taking the back each time empties the list.
    while (!m_children.empty())
        Detach(m_children.back());
}

void CDrawableEngineNode::SubmitIfVisible()
{
    CCamera* camera = CCamera::GetCurrent();
    if (!camera) return;
    // NEVER_CULLED nodes skip the bounds update and the test and always submit while a camera is
    // current.
    if (!(m_drawableFlags & NEVER_CULLED))
    {
        UpdateCullingBounds();
        if (!camera->GetFrustum().TestBox(m_cullBounds)) return;
    }
    Submit();
}
} // namespace Engine
