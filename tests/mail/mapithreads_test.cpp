// One MAPI session per thread, counted by references.
#include "tests/mail/mapifixtures.h"

#include "mail/mapisession.h"
#include "mail/mapistores.h"
#include "mail/mapithreads.h"

#include "foundation/core/exceptions.h"

#include <thread>

namespace mapithreads_test {

namespace {

using TMapiThreadsTest = TMapiTest;

TEST_F(TMapiThreadsTest, NestedReferencesKeepTheSessionUntilTheLastRelease)
{
    AcquireThreadMapiSession();
    AcquireThreadMapiSession();
    TQPXMapiSession* session = GetThreadMapiSession();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->LoggedOn());
    ReleaseThreadMapiSession();
    EXPECT_EQ(GetThreadMapiSession(), session);
    EXPECT_EQ(session->GetMsgStores()->GetCount(), 2);
    ReleaseThreadMapiSession();
    standin_.ExpectAllReleased();
    try {
        GetThreadMapiSession();
        FAIL() << "no error";
    } catch (const EQPXListIndexOutOfBounds& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds: -1");
    }
    EXPECT_THROW(ReleaseThreadMapiSession(), EQPXListIndexOutOfBounds);
}

TEST_F(TMapiThreadsTest, EachThreadHasItsOwnSession)
{
    AcquireThreadMapiSession();
    TQPXMapiSession* mine = GetThreadMapiSession();
    TQPXMapiSession* other = nullptr;
    uint32_t otherThread = 0;
    int otherStores = -1;
    std::thread worker([&] {
        AcquireThreadMapiSession();
        other = GetThreadMapiSession();
        otherThread = other->ThreadId();
        otherStores = other->GetMsgStores()->GetCount();
        ReleaseThreadMapiSession();
    });
    worker.join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
    EXPECT_NE(otherThread, mine->ThreadId());
    EXPECT_EQ(otherStores, 2);
    EXPECT_EQ(GetThreadMapiSession(), mine);
    EXPECT_TRUE(mine->LoggedOn());
    ReleaseThreadMapiSession();
    standin_.ExpectAllReleased();
}

TEST(TMapiThreads, LogonIsRetriedUntilOutlookIsConfigured)
{
    TRegistryRoots roots;
    TMapiStandin standin;
    standin.Load(sampleProfile);
    AcquireThreadMapiSession();
    TQPXMapiSession* session = GetThreadMapiSession();
    EXPECT_FALSE(session->LoggedOn());
    EXPECT_EQ(session->GetMsgStores()->GetCount(), 0);
    ConfigureOutlook(roots, "8.0");
    EXPECT_EQ(GetThreadMapiSession(), session);
    EXPECT_TRUE(session->LoggedOn());
    ReleaseThreadMapiSession();
    standin.ExpectAllReleased();
}

} // namespace

}  // namespace mapithreads_test
