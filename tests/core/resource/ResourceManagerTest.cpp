/*
 * Checks CResourceManager through CTestManager, which keeps a table of slots with a name index and
 * a free list. Handles are slot numbers that Acquire hands out. Name lookup ignores case and slash
 * direction, and a resource leaves the table when its count reaches zero. The tests cover
 * free-slot reuse order, loads that fail or that call back into the manager mid-parse, Shutdown,
 * and IResourceInstance binding. SetUp resets CTestResource's counters and hook, writes four
 * one-block files, and initialises the manager. TearDown requires Validate to pass, so every test
 * must leave the table consistent.
 */
#include "tests/core/resource/TestResource.h"

#include "core/filesystem/FileSystem.h"
#include "core/resource/ResourceInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ResourceManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CTestResource::s_live = 0;
        CTestResource::s_parses = 0;
        // Clearing the hook keeps a parse callback set by an earlier test from running here.
        CTestResource::s_duringParse = nullptr;
        for (const char* name : {"a.res", "b.res", "c.res", "d.res"})
            WriteTestFile(m_dir / name, MakeResourceFile(1));
        ASSERT_NE(CFileSystem::Create({m_dir.Path(), "", true}), nullptr);
        m_manager.Init();
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_manager.Validate());
        CFileSystem::Destroy();
    }

    CTempDir m_dir;
    CTestManager m_manager;
};
} // namespace

TEST_F(ResourceManagerTest, OneResourcePerNormalisedName)
{
    // A failed Acquire takes no slot, which is why the successful one that follows still gets
    // handle 0.
    int32_t h = m_manager.Acquire("Sub/Tex.RES");
    EXPECT_EQ(h, -1); // no such file yet
    WriteTestFile(m_dir / "Sub/Tex.RES", MakeResourceFile(5));
    h = m_manager.Acquire("Sub/Tex.RES");
    ASSERT_EQ(h, 0);
    // Other case and a backslash still resolve to the same slot. The count rises to 2 with no
    // second parse, and the name kept is the first spelling.
    EXPECT_EQ(m_manager.Acquire("sub\\TEX.res"), h);
    EXPECT_EQ(m_manager.Find("SUB/tex.res"), h);
    EXPECT_EQ(m_manager.Get(h)->GetRefCount(), 2);
    EXPECT_EQ(m_manager.Get(h)->GetName(), "Sub/Tex.RES");
    EXPECT_EQ(CTestResource::s_parses, 1);

    // Release returns the remaining count. At 0 the name lookup and Get both stop finding the
    // slot, and the object is destroyed.
    EXPECT_EQ(m_manager.Release(h), 1);
    EXPECT_EQ(m_manager.Find("sub/tex.res"), h);
    EXPECT_EQ(m_manager.Release(h), 0);
    EXPECT_EQ(m_manager.Find("sub/tex.res"), -1);
    EXPECT_EQ(m_manager.Get(h), nullptr);
    EXPECT_EQ(CTestResource::s_live, 0);

    // Gone for good: the next Acquire reads the file again, into the freed slot.
    EXPECT_EQ(m_manager.Acquire("Sub/Tex.RES"), h);
    // A second parse proves the earlier release really discarded the object rather than caching
    // it.
    EXPECT_EQ(CTestResource::s_parses, 2);
    m_manager.Release(h);
}

TEST_F(ResourceManagerTest, FreedHandlesAreReusedLastInFirstOut)
{
    int32_t a = m_manager.Acquire("a.res"), b = m_manager.Acquire("b.res"), c = m_manager.Acquire("c.res");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    ASSERT_EQ(c, 2);
    // Releasing a then b leaves b at the head of the free list. So d.res takes b, a.res takes a,
    // and only then does a new slot 3 appear.
    m_manager.Release(a);
    m_manager.Release(b);
    EXPECT_TRUE(m_manager.Validate());
    EXPECT_EQ(m_manager.Acquire("d.res"), b);
    EXPECT_EQ(m_manager.Acquire("a.res"), a);
    EXPECT_EQ(m_manager.Acquire("b.res"), 3);
    EXPECT_EQ(m_manager.GetSlotCount(), 4u);
    EXPECT_EQ(m_manager.Get(b)->GetName(), "d.res");
    for (int32_t h = 0; h < 4; ++h)
        m_manager.Release(h);
    EXPECT_EQ(CTestResource::s_live, 0);
}

TEST_F(ResourceManagerTest, FailedLoadLeavesNothingBehind)
{
    // kFailParse makes ParseBody return false after the header and body have been read.
    WriteTestFile(m_dir / "bad.res", MakeResourceFile(CTestResource::kFailParse));
    int32_t a = m_manager.Acquire("a.res"), b = m_manager.Acquire("b.res");
    m_manager.Release(a); // free list: a

    // Neither a missing file nor a failing parse may take a slot, a name or an
    // object, on a fresh slot or on a reused one.
    for (const char* name : {"missing.res", "bad.res"})
    {
        // Each failure must leave the slot count at 2 and a still at the head of the free list.
        EXPECT_EQ(m_manager.Acquire(name), -1) << name;
        EXPECT_EQ(m_manager.Find(name), -1) << name;
        EXPECT_EQ(m_manager.GetSlotCount(), 2u) << name;
        EXPECT_EQ(m_manager.GetFreeHead(), a) << name;
        EXPECT_EQ(CTestResource::s_live, 1) << name;
        EXPECT_TRUE(m_manager.Validate()) << name;
    }
    m_manager.Release(b); // free list: b, a
    // The failed load of bad.res must hand b back to the front of the free list, since c.res then
    // receives b ahead of a.
    EXPECT_EQ(m_manager.Acquire("bad.res"), -1);
    EXPECT_EQ(m_manager.Acquire("c.res"), b);
    EXPECT_EQ(m_manager.Acquire("d.res"), a);

    // The repaired file is read again on the next Acquire.
    WriteTestFile(m_dir / "bad.res", MakeResourceFile(9));
    int32_t fixed = m_manager.Acquire("bad.res");
    // Slots a and b are now taken by c.res and d.res, so the repaired file gets a new slot 2.
    ASSERT_EQ(fixed, 2);
    EXPECT_EQ(m_manager.Get(fixed)->value, 9u);
    for (int32_t h : {a, b, fixed})
        m_manager.Release(h);
}

TEST_F(ResourceManagerTest, UnknownAndFreeHandlesAreIgnored)
{
    int32_t a = m_manager.Acquire("a.res"), b = m_manager.Acquire("b.res");
    m_manager.Release(a);
    // Each value counts as unknown: negative, a freed slot (a), one just past the table (2), or
    // far beyond it. AddRef and Release return 0 and Get returns null.
    for (int32_t h : {-1, a, 2, 1000, -7})
    {
        EXPECT_EQ(m_manager.AddRef(h), 0) << h;
        EXPECT_EQ(m_manager.Release(h), 0) << h;
        EXPECT_EQ(m_manager.Get(h), nullptr) << h;
    }
    // AddRef returns the new count, 2, and the two releases then walk it down to 0.
    EXPECT_EQ(m_manager.AddRef(b), 2);
    EXPECT_EQ(m_manager.Release(b), 1);
    EXPECT_EQ(m_manager.Release(b), 0);
}

TEST_F(ResourceManagerTest, ResourceThatAcquiresItselfFailsInsteadOfRecursing)
{
    // kAcquireSelf makes ParseBody call Acquire on its own name while its slot is still loading.
    // The nested call must return -1 and add no reference.
    WriteTestFile(m_dir / "self.res", MakeResourceFile(CTestResource::kAcquireSelf));
    int32_t h = m_manager.Acquire("self.res");
    ASSERT_EQ(h, 0);
    EXPECT_EQ(m_manager.Get(h)->nestedHandle, -1);
    EXPECT_EQ(m_manager.Get(h)->GetRefCount(), 1);
    m_manager.Release(h);
}

// A load that loads (and drops) another resource changes the table while its
// own slot is still reserved: the table must hold up at every step.
TEST_F(ResourceManagerTest, TheTableValidatesWhileALoadIsInProgress)
{
    int32_t outer = -1;
    std::vector<bool> checks;
    // Trace with a.res. Its parse checks once, then acquires b.res, whose own parse checks and
    // returns early because outer is set. Back in a's parse, it checks after the inner acquire and
    // after the release, giving four checks in all.
    CTestResource::s_duringParse = [&]
    {
        checks.push_back(m_manager.Validate());
        if (outer != -1) return;
        outer = 0; // only the first parse loads another
        int32_t inner = m_manager.Acquire("b.res");
        checks.push_back(inner != -1 && m_manager.Validate());
        m_manager.Release(inner);
        checks.push_back(m_manager.Validate());
    };
    int32_t h = m_manager.Acquire("a.res");
    ASSERT_NE(h, -1);
    EXPECT_EQ(checks, std::vector<bool>(4, true));
    // The inner release took b.res's count to zero, so it left the table during a's load.
    EXPECT_EQ(m_manager.Find("b.res"), -1);
    m_manager.Release(h);
}

TEST_F(ResourceManagerTest, ShutdownForgetsWithoutReleasing)
{
    int32_t h = m_manager.Acquire("a.res");
    CTestResource* held = m_manager.Get(h);
    // Shutdown drops the table without releasing, so the object stays alive under the user's
    // reference.
    m_manager.Shutdown();
    EXPECT_FALSE(m_manager.IsInitialised());
    EXPECT_EQ(m_manager.Find("a.res"), -1);
    EXPECT_EQ(m_manager.Get(h), nullptr);
    EXPECT_EQ(CTestResource::s_live, 1); // still the user's
    // The manager no longer knows this handle, so the object is released through itself.
    held->Release();
}

TEST_F(ResourceManagerTest, InstanceHoldsOneReferenceWhileBound)
{
    int32_t a = m_manager.Acquire("a.res"), b = m_manager.Acquire("b.res");
    {
        // Bind takes one reference on the bound handle. Rebinding gives the old one back first.
        IResourceInstance instance(&m_manager);
        ASSERT_TRUE(instance.Bind(a));
        EXPECT_EQ(m_manager.Get(a)->GetRefCount(), 2);
        ASSERT_TRUE(instance.Bind(b)); // gives a back first
        EXPECT_EQ(m_manager.Get(a)->GetRefCount(), 1);
        EXPECT_EQ(m_manager.Get(b)->GetRefCount(), 2);

        m_manager.Release(a); // a's slot is free now
        // Binding a freed handle fails. It still unbinds b, leaving the instance empty with handle
        // -1 and b's count back at 1.
        EXPECT_FALSE(instance.Bind(a));
        EXPECT_FALSE(instance.IsBound());
        EXPECT_EQ(instance.GetHandle(), -1);
        EXPECT_EQ(m_manager.Get(b)->GetRefCount(), 1);

        ASSERT_TRUE(instance.Bind(b));
    } // destruction unbinds
    // The destructor gave back the instance's reference to b, leaving only the one from Acquire.
    EXPECT_EQ(m_manager.Get(b)->GetRefCount(), 1);
    m_manager.Release(b);
    EXPECT_EQ(CTestResource::s_live, 0);
}
