/*
 * Checks TRefPtr, a holder over IRefCounted objects, against the count the object reports.
 * CCounted sets a flag and can run a callback from its destructor, so a test sees when the last
 * release really happens. Adopt takes over an existing reference and Acquire adds one. Copies add,
 * moves transfer, and Reset and Detach give the reference up; the holder must already be empty
 * when the destructor runs.
 */
#include "core/refcount/RefPtr.h"
#include "core/refcount/RefCounted.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Counts through IRefCounted and reports its own deletion, so a test sees both
// the count and whether the last release really happened.
class CCounted : public IRefCounted
{
  public:
    // The flag must outlive the object, since the destructor writes through it.
    explicit CCounted(bool* deleted) : m_deleted(deleted) {}
    ~CCounted() override
    {
        // Runs before the flag is set, from inside the last release.
        if (onDelete) onDelete();
        *m_deleted = true;
    }
    std::function<void()> onDelete;

  private:
    bool* m_deleted;
};

// Checks that holders of a derived type convert to holders of the base.
class CDerived : public CCounted
{
  public:
    using CCounted::CCounted;
};

// The creator's reference plus `extra` more, so a holder can drop some
// without deleting the object under the test's feet.
CCounted* Make(bool* deleted, int extra = 0)
{
    // The new object starts at a count of 1, which belongs to the caller.
    auto* p = new CCounted(deleted);
    for (int i = 0; i < extra; ++i)
        p->AddRef();
    return p;
}
} // namespace

TEST(RefPtrTest, AdoptKeepsTheCountAcquireTakesOneAndBothGiveTheirsBack)
{
    bool deleted = false;
    CCounted* raw = Make(&deleted);
    {
        // Adopt leaves the count at 1: the creator's reference passes to the holder.
        TRefPtr<CCounted> adopted = TRefPtr<CCounted>::Adopt(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        {
            // Acquire adds a reference of its own, given back when it leaves scope.
            TRefPtr<CCounted> acquired = TRefPtr<CCounted>::Acquire(raw);
            EXPECT_EQ(raw->GetRefCount(), 2);
            EXPECT_EQ(acquired.Get(), raw);
        }
        EXPECT_EQ(raw->GetRefCount(), 1);
        EXPECT_FALSE(deleted);
    }
    // The adopted holder gave back the last reference, so the object is gone.
    EXPECT_TRUE(deleted);
}

TEST(RefPtrTest, NullHoldersAreEmptyAndTouchNothing)
{
    TRefPtr<CCounted> empty;
    TRefPtr<CCounted> adopted = TRefPtr<CCounted>::Adopt(nullptr);
    TRefPtr<CCounted> acquired = TRefPtr<CCounted>::Acquire(nullptr);
    // All three ways of making an empty holder behave alike, and Reset and Detach on them change
    // nothing.
    for (TRefPtr<CCounted>* p : {&empty, &adopted, &acquired})
    {
        EXPECT_FALSE(*p);
        EXPECT_EQ(p->Get(), nullptr);
        EXPECT_TRUE(*p == nullptr);
        p->Reset();
        EXPECT_EQ(p->Detach(), nullptr);
    }
}

TEST(RefPtrTest, CopiesTakeReferencesAndMovesHandTheSameOneOver)
{
    bool deleted = false;
    CCounted* raw = Make(&deleted);
    TRefPtr<CCounted> a = TRefPtr<CCounted>::Adopt(raw);

    TRefPtr<CCounted> copy(a);
    EXPECT_EQ(raw->GetRefCount(), 2);
    TRefPtr<CCounted> assigned;
    assigned = copy;
    EXPECT_EQ(raw->GetRefCount(), 3);

    // A move leaves the count at 3 and the source empty.
    TRefPtr<CCounted> moved(std::move(copy));
    EXPECT_EQ(raw->GetRefCount(), 3);
    EXPECT_FALSE(copy);
    TRefPtr<CCounted> moveAssigned;
    moveAssigned = std::move(assigned);
    EXPECT_EQ(raw->GetRefCount(), 3);
    EXPECT_FALSE(assigned);
    EXPECT_EQ(moveAssigned.Get(), raw);

    moved.Reset();
    // Assigning nullptr releases like Reset, which leaves only a's reference.
    moveAssigned = nullptr;
    EXPECT_EQ(raw->GetRefCount(), 1);
    a.Reset();
    EXPECT_TRUE(deleted);
}

TEST(RefPtrTest, SelfAssignmentKeepsTheObjectAndItsCount)
{
    bool deleted = false;
    CCounted* raw = Make(&deleted);
    TRefPtr<CCounted> a = TRefPtr<CCounted>::Adopt(raw);
    TRefPtr<CCounted>& alias = a; // hides the self-assignment from the compiler's warning

    // Self copy-assignment and self move-assignment must neither drop the only reference nor add
    // one.
    a = alias;
    EXPECT_EQ(a.Get(), raw);
    EXPECT_EQ(raw->GetRefCount(), 1);
    a = std::move(alias);
    EXPECT_EQ(a.Get(), raw);
    EXPECT_EQ(raw->GetRefCount(), 1);

    // Two holders of the same object assigned to each other: still one each.
    TRefPtr<CCounted> b = a;
    // Assigning between two holders of one object adds a reference and releases one, which leaves
    // 2.
    a = b;
    EXPECT_EQ(raw->GetRefCount(), 2);
    EXPECT_FALSE(deleted);
}

TEST(RefPtrTest, ReassignmentReleasesTheOldObject)
{
    bool firstDeleted = false, secondDeleted = false;
    TRefPtr<CCounted> holder = TRefPtr<CCounted>::Adopt(Make(&firstDeleted));
    // One extra reference lets the test Release the object itself after the holder lets go.
    CCounted* second = Make(&secondDeleted, 1);
    // The holder had the only reference to the first object, so taking the second deletes it.
    holder = TRefPtr<CCounted>::Adopt(second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(second->GetRefCount(), 2);
    holder.Reset();
    EXPECT_EQ(second->GetRefCount(), 1);
    second->Release();
    EXPECT_TRUE(secondDeleted);
}

TEST(RefPtrTest, DetachHandsTheReferenceOnWithoutReleasingIt)
{
    bool deleted = false;
    TRefPtr<CCounted> holder = TRefPtr<CCounted>::Adopt(Make(&deleted));
    // Detach empties the holder and hands its reference to the caller, who must Release it.
    CCounted* raw = holder.Detach();
    EXPECT_FALSE(holder);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(raw->GetRefCount(), 1);
    raw->Release();
    EXPECT_TRUE(deleted);
}

TEST(RefPtrTest, DerivedHoldersConvertWithTheSameCounting)
{
    bool deleted = false;
    auto* raw = new CDerived(&deleted);
    TRefPtr<CDerived> derived = TRefPtr<CDerived>::Adopt(raw);
    // A base-type holder copied from a derived one adds a reference; the move below transfers one
    // instead.
    TRefPtr<CCounted> copied = derived;
    EXPECT_EQ(raw->GetRefCount(), 2);
    TRefPtr<CCounted> moved = std::move(derived);
    EXPECT_EQ(raw->GetRefCount(), 2);
    EXPECT_FALSE(derived);
    // Both base holders point at the same object.
    EXPECT_TRUE(copied == moved);
    copied.Reset();
    moved.Reset();
    EXPECT_TRUE(deleted);
}

// What the last release reaches (a destructor, a listener) finds the holder
// already empty, never pointing at the object being deleted.
TEST(RefPtrTest, TheHolderIsEmptyBeforeTheLastReleaseRuns)
{
    bool deleted = false;
    TRefPtr<CCounted> holder = TRefPtr<CCounted>::Adopt(Make(&deleted));
    std::vector<CCounted*> seen;
    // The callback reads the holder during deletion. It must see null, so Reset has to empty the
    // holder before it releases.
    holder->onDelete = [&] { seen.push_back(holder.Get()); };
    holder.Reset();
    ASSERT_TRUE(deleted);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], nullptr);
}

TEST(RefPtrTest, HoldersInAContainerKeepTheirReferencesThroughGrowth)
{
    bool deleted = false;
    CCounted* raw = Make(&deleted);
    {
        std::vector<TRefPtr<CCounted>> list;
        // Each Acquire adds one to the creator's reference, giving 41. Growth copies or moves the
        // holders and must keep the count exact.
        for (int i = 0; i < 40; ++i) // enough to reallocate several times
            list.push_back(TRefPtr<CCounted>::Acquire(raw));
        EXPECT_EQ(raw->GetRefCount(), 41);
        // Erasing ten holders releases ten references, leaving 31.
        list.erase(list.begin(), list.begin() + 10);
        EXPECT_EQ(raw->GetRefCount(), 31);
    }
    // Destroying the vector releases the remaining 30, leaving only the creator's reference.
    EXPECT_EQ(raw->GetRefCount(), 1);
    raw->Release();
    EXPECT_TRUE(deleted);
}
