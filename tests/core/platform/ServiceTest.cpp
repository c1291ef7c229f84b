/*
 * Tests TService<T>, a global slot for one instance of T, through a probe class with static
 * counters so the real services stay untouched. Create and CreateAndInit install an instance only
 * when none is running. A failed Init or an empty factory installs nothing, and Destroy may be
 * called again on an empty slot. The fixture resets the counters before each test and calls
 * Destroy after it, so each test starts with an empty slot.
 */
#include "core/platform/Service.h"

#include <gtest/gtest.h>

namespace
{
// A service of the test's own, so the real ones stay untouched.
class CProbeService
{
  public:
    CProbeService() { ++s_constructed; }
    ~CProbeService()
    {
        // Records what Get returns from inside the destructor, for the last test.
        s_seenWhileDying = TService<CProbeService>::Get();
        ++s_destroyed;
    }
    // CreateAndInit forwards its arguments here; returning false makes the start fail.
    bool Init(bool ok, int value)
    {
        m_value = value;
        return ok;
    }
    int m_value = 0;

    // Static counters outlive the instance, so tests read them after Destroy.
    static inline int s_constructed = 0;
    static inline int s_destroyed = 0;
    static inline CProbeService* s_seenWhileDying = nullptr;
};

using Probe = TService<CProbeService>;

class ServiceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CProbeService::s_constructed = 0;
        CProbeService::s_destroyed = 0;
    }
    // Empties the slot even if a test stops early, so the next test begins with Get returning
    // null.
    void TearDown() override { Probe::Destroy(); }
};
} // namespace

TEST_F(ServiceTest, CreateInstallsOnceAndLaterCreatesReturnTheRunningOne)
{
    EXPECT_EQ(Probe::Get(), nullptr);
    CProbeService* first = Probe::CreateAndInit(true, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Probe::Get(), first);

    int made = 0;
    // A service is already running, so Create returns it without calling the factory.
    CProbeService* again = Probe::Create(
        [&]
        {
            ++made;
            return std::make_unique<CProbeService>();
        });
    EXPECT_EQ(again, first);
    EXPECT_EQ(made, 0);
    // A second CreateAndInit also returns the first instance, whose value stays 1.
    EXPECT_EQ(Probe::CreateAndInit(true, 2)->m_value, 1);
    EXPECT_EQ(CProbeService::s_constructed, 1);
}

TEST_F(ServiceTest, AFailedStartLeavesNothingInstalled)
{
    // The instance is built, then destroyed once Init returns false: one construction, one
    // destruction.
    EXPECT_EQ(Probe::CreateAndInit(false, 1), nullptr);
    EXPECT_EQ(Probe::Get(), nullptr);
    EXPECT_EQ(CProbeService::s_constructed, 1);
    EXPECT_EQ(CProbeService::s_destroyed, 1);
    // A factory that returns an empty pointer installs nothing either.
    EXPECT_EQ(Probe::Create([] { return std::unique_ptr<CProbeService>(); }), nullptr);
    EXPECT_EQ(Probe::Get(), nullptr);
}

TEST_F(ServiceTest, DestroyIsSafeWhenAbsentAndTheServiceCanBeCreatedAgain)
{
    Probe::Destroy();
    EXPECT_EQ(CProbeService::s_destroyed, 0);

    // The restart loop: start, stop, start again in the same process.
    for (int pass = 1; pass <= 3; ++pass)
    {
        CProbeService* service = Probe::CreateAndInit(true, pass);
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->m_value, pass);
        Probe::Destroy();
        EXPECT_EQ(Probe::Get(), nullptr);
        EXPECT_EQ(CProbeService::s_destroyed, pass);
        // A second Destroy on the empty slot destroys nothing more.
        Probe::Destroy();
        EXPECT_EQ(CProbeService::s_destroyed, pass);
    }
}

TEST_F(ServiceTest, TheServiceIsStillReachableWhileItIsDestroyed)
{
    CProbeService* service = Probe::CreateAndInit(true, 1);
    CProbeService::s_seenWhileDying = nullptr;
    // The slot is cleared only after the destructor has run.
    Probe::Destroy();
    EXPECT_EQ(CProbeService::s_seenWhileDying, service);
    EXPECT_EQ(Probe::Get(), nullptr);
}
