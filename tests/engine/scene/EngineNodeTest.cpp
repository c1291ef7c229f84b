// Scene node hierarchy: attach blending, rigid following, detaching in place.

#include "engine/scene/EngineNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Engine;

namespace
{
// Each axis is checked on its own with a 1e-4 tolerance, and the label is streamed into every
// failure message, so a report names both the check and the axis that failed.
void ExpectNear(SVector3 a, SVector3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// A unit quaternion stores the sine and cosine of half its angle in y and w, so pi/4 (0.785398)
// here gives a quarter turn about Y; x and z keep SQuat's defaults.
SQuat YawQuarter()
{
    SQuat q;
    q.y = std::sin(0.785398f);
    q.w = std::cos(0.785398f); // 90 degrees about Y
    return q;
}

// Holds one parent and one child for a single test body or loop pass; the destructor releases
// both, so each pass of the loop in the first test starts from fresh nodes.
struct SNodes
{
    CEngineNode* parent = new CEngineNode(nullptr);
    CEngineNode* child = new CEngineNode(nullptr);
    ~SNodes()
    {
        child->Release();
        parent->Release();
    }
};

TEST(SceneNode, AttachBlendEndsExactlyAtTheBlendTimeThenFollowsRigidly)
{
    for (int steps : {2, 5, 30}) // dt 0.25, 0.1, 1/60: the float sums differ
    {
        SNodes n;
        n.parent->SetPosition(V3(10, 0, 0));
        n.parent->SetRotation(YawQuarter());
        n.child->SetPosition(V3(0, 4, 0));
        n.parent->Attach(n.child, nullptr, 0.5f);
        ASSERT_TRUE(n.child->IsBlending());
        ExpectNear(n.child->GetWorldTransform().position, V3(0, 4, 0), "blend starts where the child was");
        // For steps = 5, dt is 0.1: after four updates about 0.4 s have passed and the blend must
        // still run, and the fifth must end it even though five float additions of 0.1 need not
        // sum to exactly 0.5.
        float dt = 0.5f / float(steps);
        for (int i = 0; i < steps - 1; ++i)
            n.child->Update(dt);
        EXPECT_TRUE(n.child->IsBlending()) << steps;
        n.child->Update(dt);
        EXPECT_FALSE(n.child->IsBlending()) << steps;
        EXPECT_FLOAT_EQ(n.child->GetBlendProgress(), 1);
        // Once the blend is done, the child sits at the parent's own placement and not at its old
        // (0, 4, 0).
        ExpectNear(n.child->GetWorldTransform().position, V3(10, 0, 0), "attached placement");
        // Rigid from now on: local offsets turn with the parent.
        n.child->SetPosition(V3(0, 0, 2));
        // The quarter yaw turns local +Z onto world +X, so the child ends at (10, 0, 0) + (2, 0,
        // 0) = (12, 0, 0).
        ExpectNear(n.child->GetWorldTransform().position, V3(12, 0, 0), "local +Z turned onto +X");
        n.parent->SetPosition(V3(0, 1, 0));
        // The parent keeps its yaw, so the offset still lands on +X: (0, 1, 0) + (2, 0, 0) = (2,
        // 1, 0).
        ExpectNear(n.child->GetWorldTransform().position, V3(2, 1, 0), "follows the parent");
    }
}

TEST(SceneNode, BlendIsHalfwayAtHalfTimeAndZeroTimeSnaps)
{
    SNodes n;
    n.parent->SetPosition(V3(8, 0, 0));
    n.child->SetPosition(V3(0, 0, 0));
    n.parent->Attach(n.child, nullptr, 1.0f);
    n.child->Update(0.5f);
    // Half of a 1 s blend from (0, 0, 0) towards the parent at (8, 0, 0) gives (4, 0, 0), so the
    // blend is linear in time here.
    ExpectNear(n.child->GetWorldTransform().position, V3(4, 0, 0), "halfway");
    // Compared exactly, not within a tolerance: after an update the last-frame transform holds the
    // same value as the current world transform.
    EXPECT_EQ(n.child->GetLastFrameTransform().position.x, n.child->GetWorldTransform().position.x);

    CEngineNode* other = new CEngineNode(nullptr);
    // A zero blend time puts the node at its attached placement at once, with no Update call
    // needed.
    n.parent->Attach(other, nullptr, 0.0f);
    EXPECT_FALSE(other->IsBlending());
    ExpectNear(other->GetWorldTransform().position, V3(8, 0, 0), "no blend");
    other->Release(); // destruction detaches it
    // Only n.child stays in the parent's list once the other node is gone.
    EXPECT_EQ(n.parent->GetChildren().size(), 1u);
}

TEST(SceneNode, DetachKeepsTheWorldTransform)
{
    SNodes n;
    n.parent->SetPosition(V3(3, 2, 1));
    n.parent->SetRotation(YawQuarter());
    n.parent->SetScale(V3(2, 2, 2));
    n.parent->Attach(n.child, nullptr, 0);
    n.child->SetPosition(V3(1, 0, 0));
    // The local (1, 0, 0) is doubled by the scale and turned by the quarter yaw onto -Z, so the
    // world position here is (3, 2, 1) + (0, 0, -2) = (3, 2, -1).
    STransform before = n.child->GetWorldTransform();
    ASSERT_TRUE(n.parent->Detach(n.child));
    // A node that is no longer a child can't be detached twice; the second call reports false.
    EXPECT_FALSE(n.parent->Detach(n.child));
    EXPECT_EQ(n.child->GetParent(), nullptr);
    STransform after = n.child->GetWorldTransform();
    ExpectNear(after.position, before.position, "position");
    ExpectNear(after.scale, before.scale, "scale");
    // Only absolute values are compared, because q and -q are the same rotation, so the sign of y
    // may flip when the world rotation is rebuilt.
    EXPECT_NEAR(std::fabs(after.rotation.y), std::fabs(before.rotation.y), 1e-5);
    // Moving the old parent no longer moves it.
    n.parent->SetPosition(V3(100, 0, 0));
    ExpectNear(n.child->GetWorldTransform().position, before.position, "independent");
}

TEST(SceneNode, ReattachingMovesTheChildAndDestroyingAParentFreesItsChildren)
{
    CEngineNode* a = new CEngineNode(nullptr);
    CEngineNode* b = new CEngineNode(nullptr);
    CEngineNode* c = new CEngineNode(nullptr);
    a->SetPosition(V3(1, 0, 0));
    a->Attach(c, nullptr, 0);
    // Attaching to b takes c away from a first, so a node never has two parents.
    b->Attach(c, nullptr, 0);
    EXPECT_TRUE(a->GetChildren().empty());
    EXPECT_EQ(c->GetParent(), b);
    b->SetPosition(V3(0, 5, 0));
    SVector3 placed = c->GetWorldTransform().position;
    // Destroying b detaches c but keeps its last world placement, which includes b's move to (0,
    // 5, 0).
    b->Release();
    EXPECT_EQ(c->GetParent(), nullptr);
    ExpectNear(c->GetWorldTransform().position, placed, "kept on parent destruction");
    c->Release();
    a->Release();
}
} // namespace

namespace
{
// A node with one bone, "Hand", two units up its local Y.
class CBonedNode : public CEngineNode
{
  public:
    using CEngineNode::CEngineNode;
    // Only the exact name "Hand" resolves, to bone 0; every other name gives -1.
    int32_t FindBone(const char* name) const override { return std::string(name) == "Hand" ? 0 : -1; }
    STransform GetBoneTransform(int32_t bone) override
    {
        // Any index other than 0 falls back to the node's own world transform.
        if (bone != 0) return GetWorldTransform();
        STransform hand;
        hand.position = V3(0, 2, 0);
        // The hand is a local offset of (0, 2, 0) composed onto the node's world transform, so it
        // turns and moves with the node.
        return Compose(GetWorldTransform(), hand);
    }
};

TEST(SceneNode, AttachesToABoneByNameAndFallsBackToTheNode)
{
    CBonedNode* body = new CBonedNode(nullptr);
    CEngineNode* sword = new CEngineNode(nullptr);
    CEngineNode* hat = new CEngineNode(nullptr);
    body->SetPosition(V3(5, 0, 0));
    // With the body at (5, 0, 0), the sword goes onto the hand at (5, 2, 0). The hat's unknown
    // bone name leaves it on the node itself with bone -1.
    body->Attach(sword, "Hand", 0);
    body->Attach(hat, "NoSuchBone", 0);
    EXPECT_EQ(sword->GetParentBone(), 0);
    EXPECT_EQ(hat->GetParentBone(), -1);
    ExpectNear(sword->GetWorldTransform().position, V3(5, 2, 0), "on the hand");
    ExpectNear(hat->GetWorldTransform().position, V3(5, 0, 0), "on the node");
    body->Release();
    hat->Release();
    sword->Release();
}
} // namespace
