/*
 * Checks how CPreloadManager groups resources from a list file across three test managers. It
 * covers handle order, skipped entries, one reference per resource per group, and releasing or
 * destroying groups and shutting down. SetUp resets the live-object counter, writes five one-block
 * resource files and a list file into a temporary folder, and creates the file system over it.
 * TearDown destroys the file system. Each test passes null for some managers, so the kinds handled
 * by those managers stay empty.
 */
#include "tests/core/resource/TestResource.h"

#include "core/filesystem/FileSystem.h"
#include "core/resource/PreloadManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PreloadManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Resetting the live count first means the s_live checks count only the objects made in
        // this test.
        CTestResource::s_live = 0;
        for (const char* name : {"m1.res", "m2.res", "t1.res", "t2.res", "p1.res"})
            WriteTestFile(m_dir / name, MakeResourceFile(1));
        // The list holds the cases the tests rely on: a missing file among the models, t2.res
        // named twice and before t1.res, an entry keyed other than *FILE, and a sounds entry.
        WriteTestFile(m_dir / "PrecargaMenu.txt",
                      "*MODELS { { *FILE m1.res } { *FILE missing.res } { *FILE m2.res } }\n"
                      "*TEXTURES { { *FILE t2.res } { *FILE t1.res } { *FILE t2.res } }\n"
                      "*ANIMS { { *NOTFILE m1.res } }\n"
                      "*SOUNDS { { *FILE m1.res } }\n"
                      "*PARTICLES { { *FILE p1.res } }\n");
        ASSERT_NE(CFileSystem::Create({m_dir.Path(), "", true}), nullptr);
    }
    void TearDown() override { CFileSystem::Destroy(); }

    CTempDir m_dir;
    CTestManager m_models, m_textures, m_particles;
};
} // namespace

TEST_F(PreloadManagerTest, ListLoadedTwiceHoldsOneReferencePerResource)
{
    CPreloadManager preload(&m_models, nullptr, &m_textures, &m_particles, nullptr);
    ASSERT_TRUE(preload.Init());
    // The user's own reference on t1.res is taken first, so a count of 2 later shows that the
    // group added exactly one.
    int32_t userHeld = m_textures.Acquire("t1.res");
    // The second pass over the same list into the same group must not add references or handles.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(preload.LoadListFile("PrecargaMenu.txt", 1)) << pass;

    // Text order within a kind; failed entries and kinds without a manager skipped.
    const std::vector<int32_t> models = {m_models.Find("m1.res"), m_models.Find("m2.res")};
    EXPECT_EQ(preload.GetHandles(1, PRELOAD_MODELS), models);
    // Duplicate t2.res appears once, in its first text position, and t1.res resolves to the handle
    // the user already holds.
    const std::vector<int32_t> textures = {m_textures.Find("t2.res"), userHeld};
    EXPECT_EQ(preload.GetHandles(1, PRELOAD_TEXTURES), textures);
    EXPECT_EQ(preload.GetHandles(1, PRELOAD_PARTICLES).size(), 1u);
    EXPECT_TRUE(preload.GetHandles(1, PRELOAD_SOUNDS).empty());
    EXPECT_TRUE(preload.GetHandles(1, PRELOAD_ANIMS).empty());

    for (int32_t h : models)
        EXPECT_EQ(m_models.Get(h)->GetRefCount(), 1);
    EXPECT_EQ(m_textures.Get(textures[0])->GetRefCount(), 1);
    EXPECT_EQ(m_textures.Get(userHeld)->GetRefCount(), 2); // the user's and the group's

    // Releasing a group's contents drops its references but keeps the group. Only the user's
    // t1.res survives, so s_live falls to 1.
    preload.ReleaseGroupContents(1);
    EXPECT_TRUE(preload.GetHandles(1, PRELOAD_MODELS).empty());
    EXPECT_EQ(CTestResource::s_live, 1); // only what the user holds
    EXPECT_EQ(m_textures.Get(userHeld)->GetRefCount(), 1);
    EXPECT_TRUE(preload.AcquireModel("m1.res", 1)); // the group is still there
    m_textures.Release(userHeld);
}

TEST_F(PreloadManagerTest, GroupsAndShutdown)
{
    CPreloadManager preload(&m_models, nullptr, &m_textures, nullptr, nullptr);
    preload.Init();
    // Group 1 is usable right after Init, as the first test shows, so the first created group gets
    // id 2.
    EXPECT_EQ(preload.CreateGroup(), 2);
    // Loading into group 3 fails because only groups 1 and 2 exist. Loading an absent list file
    // and acquiring into group 7 fail the same way.
    EXPECT_FALSE(preload.LoadListFile("PrecargaMenu.txt", 3));
    EXPECT_FALSE(preload.LoadListFile("nothing.txt", 2));
    EXPECT_FALSE(preload.AcquireTexture("t1.res", 7));
    // Anim graphs have no manager here, so acquiring one fails even for an existing file.
    EXPECT_FALSE(preload.AcquireAnimGraph("m1.res", 2));
    EXPECT_FALSE(preload.AcquireTexture("missing.res", 2));
    EXPECT_TRUE(preload.AcquireTexture("t1.res", 2));
    // Groups 1 and 2 each hold one reference to the same texture, giving a count of 2.
    EXPECT_TRUE(preload.AcquireTexture("t1.res", 1));
    EXPECT_EQ(m_textures.Get(m_textures.Find("t1.res"))->GetRefCount(), 2);

    // Destroying group 2 gives back its single reference, so the count returns to 1 and group 1
    // keeps working.
    preload.DestroyGroup(2);
    EXPECT_EQ(preload.GetGroupCount(), 1u);
    EXPECT_EQ(m_textures.Get(m_textures.Find("t1.res"))->GetRefCount(), 1);
    EXPECT_TRUE(preload.AcquireModel("m2.res", 1));

    // Shutdown releases every group's resources, which brings s_live to 0. Group numbering then
    // restarts at 1.
    preload.Shutdown();
    EXPECT_EQ(preload.GetGroupCount(), 0u);
    EXPECT_EQ(CTestResource::s_live, 0);
    EXPECT_EQ(preload.CreateGroup(), 1);
    EXPECT_TRUE(m_models.Validate() && m_textures.Validate());
}
