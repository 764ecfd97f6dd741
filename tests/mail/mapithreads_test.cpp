// One MAPI session per thread, counted by references.
#include "tests/mail/mapifixtures.h"

#include "mail/mapisession.h"
#include "mail/mapistores.h"
#include "mail/mapithreads.h"

#include "foundation/core/exceptions.h"

#include <atomic>
#include <thread>
#include <vector>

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

// The last release logs off under the list's write lock: another thread's acquire waits until the
// session is gone.
TEST_F(TMapiThreadsTest, TheLastReleaseLogsOffBeforeOtherThreadsGoOn)
{
    const std::string hold = "nexora-mapithreads-" + std::to_string(GetCurrentProcessId());
    standin_.Load(std::string(sampleProfile) + "\nholdlogoff " + hold + "\n");
    const HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, (hold + "-entered").c_str());
    const HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (hold + "-go").c_str());
    ASSERT_NE(entered, nullptr);
    ASSERT_NE(go, nullptr);

    std::thread releasing([] {
        AcquireThreadMapiSession();
        GetThreadMapiSession();
        ReleaseThreadMapiSession();
    });
    ASSERT_EQ(WaitForSingleObject(entered, 10000), WAIT_OBJECT_0);
    std::atomic<bool> acquired{false};
    std::thread acquiring([&acquired] {
        AcquireThreadMapiSession();
        acquired = true;
        ReleaseThreadMapiSession();
    });
    Sleep(500);
    EXPECT_FALSE(acquired) << "acquired while the other thread's session was logging off";
    SetEvent(go);
    releasing.join();
    acquiring.join();
    EXPECT_TRUE(acquired);
    CloseHandle(entered);
    CloseHandle(go);
    standin_.ExpectAllReleased();
}

// The program's start step initialises COM for its thread and its end step uninitialises it.
TEST(TMapiThreads, TheStartAndEndStepsBracketCOMOnTheirThread)
{
    const auto comInitialized = [] {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(result))
            CoUninitialize();
        return result == S_FALSE || result == RPC_E_CHANGED_MODE;
    };
    std::vector<bool> seen;
    std::thread program([&] {
        seen.push_back(comInitialized());
        InitMapiThreadList();
        seen.push_back(comInitialized());
        DoneMapiThreadList();
        seen.push_back(comInitialized());
    });
    program.join();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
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
