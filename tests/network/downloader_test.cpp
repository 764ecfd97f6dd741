#include "network/transfer/urlmonikerdownloader.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace downloader_test {

namespace {

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Route("/one", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "first", "Content-Type: text/plain\r\n");
        });
        server.Route("/two", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Pause(200);
            c.Respond(200, "second");
        });
        server.Route("/moved", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(302, "", "Location: " + server.Url("/one") + "\r\n");
        });
        // Headers, one byte, then silence for 30 s (or until the test ends).
        server.Route("/stalled", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nx");
            if (!c.Pause(30000))
                return;
            stallEnded = true;
            c.Send("y");
        });
    }

    // Records what the manager reports, and on which thread.
    void Record(TUrlMonikerDownloader& manager)
    {
        manager.OnDownloadsStart = [this](TUrlMonikerDownloader&) { Log("batch start"); };
        manager.OnMonikerStart = [this](TUrlMonikerDownloader&, TUrlMoniker& m) {
            Log("start " + m.URL());
        };
        manager.OnMonikerHeaders = [this](TUrlMonikerDownloader&, TUrlMoniker&, uint32_t status,
                                          const std::wstring&,
                                          bool&) { Log("headers " + std::to_string(status)); };
        manager.OnMonikerRedirection = [this](TUrlMonikerDownloader&, TUrlMoniker&,
                                              const std::string& url,
                                              bool&) { Log("redirect " + url); };
        manager.OnMonikerContentTypeAvailable = [this](TUrlMonikerDownloader&, TUrlMoniker&,
                                                       const std::string& type) {
            Log("type " + type);
        };
        manager.OnMonikerDone = [this](TUrlMonikerDownloader&, TUrlMoniker& m, HRESULT result) {
            Log("done " + m.URL() + (SUCCEEDED(result) ? " ok" : " failed"));
            results.push_back(result);
        };
        manager.OnDownloadsDone = [this](TUrlMonikerDownloader&) {
            Log("batch done");
            ++batchesDone;
        };
    }

    void Log(const std::string& entry)
    {
        log.push_back(entry);
        threads.push_back(GetCurrentThreadId());
        viaWindow.push_back(InSendMessage() != FALSE);
    }

    int Count(const std::string& entry) const
    {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    TComScope com;
    TTestHttpServer server;
    std::vector<std::string> log;
    std::vector<DWORD> threads;
    std::vector<bool> viaWindow;
    std::vector<HRESULT> results;
    int batchesDone = 0;
    std::atomic<bool> stallEnded{false};
};

TEST_F(DownloaderTest, ABatchStartsInOrderAndEndsOnce)
{
    TUrlMonikerDownloader manager;
    Record(manager);
    TUrlMoniker& first = manager.NewMoniker(server.Url("/one"));
    manager.NewMoniker(server.Url("/two"));
    manager.NewMoniker(server.Url("/moved"));
    EXPECT_TRUE(first.Asynchronous);
    manager.StartAll();
    ASSERT_TRUE(PumpUntil([&] { return batchesDone > 0; }));
    PumpUntil([] { return false; }, 200);

    EXPECT_EQ(1, Count("batch start"));
    EXPECT_EQ(1, batchesDone);
    EXPECT_EQ("batch done", log.back());
    std::vector<std::string> starts;
    for (const std::string& entry : log)
        if (entry.rfind("start ", 0) == 0)
            starts.push_back(entry);
    const std::vector<std::string> expected{"start " + server.Url("/one"),
                                            "start " + server.Url("/two"),
                                            "start " + server.Url("/moved")};
    EXPECT_EQ(expected, starts);
    EXPECT_EQ(1, Count("redirect " + server.Url("/one")));
    EXPECT_GE(Count("headers 200"), 3);
    EXPECT_EQ(1, Count("done " + server.Url("/two") + " ok"));
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK, S_OK}), results);
    // Started on the owner thread: every event came directly, none through the window.
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(GetCurrentThreadId(), threads[i]) << log[i];
        EXPECT_FALSE(viaWindow[i]) << log[i];
    }
}

// A batch started from a worker thread reports on the owner thread, and the answers of the
// owner's handlers travel back to the transfer.
TEST_F(DownloaderTest, EventsFromAnotherThreadArriveOnTheOwnerThread)
{
    TUrlMonikerDownloader manager;
    Record(manager);
    manager.OnMonikerHeaders = [this](TUrlMonikerDownloader&, TUrlMoniker& m, uint32_t,
                                      const std::wstring&, bool& go) {
        Log("headers");
        go = m.URL().find("/two") == std::string::npos;
    };
    manager.NewMoniker(server.Url("/one"));
    manager.NewMoniker(server.Url("/two"));
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        TComScope workerCom;
        manager.StartAll();
        // The transfers report through this thread's message loop.
        PumpUntil([&] { return batchesDone > 0; });
        workerDone = true;
    });
    const bool finished = PumpUntil([&] { return workerDone.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(1, batchesDone);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(1, std::count(results.begin(), results.end(), S_OK));
    EXPECT_EQ(1, std::count(results.begin(), results.end(), E_ABORT));
    // The batch start is reported by StartAll itself, on the worker.
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "batch start")
            continue;
        EXPECT_EQ(GetCurrentThreadId(), threads[i]) << log[i];
        EXPECT_TRUE(viaWindow[i] || log[i] == "batch done") << log[i];
    }
}

TEST_F(DownloaderTest, ATransferThatCannotStartStillEndsTheBatch)
{
    TUrlMonikerDownloader manager;
    Record(manager);
    TUrlMoniker& blank = manager.NewMoniker("   ");
    EXPECT_EQ("", blank.URL());
    // No moniker can be made for a port out of range: Execute raises and nothing else reports.
    manager.NewMoniker("http://127.0.0.1:99999/");
    manager.NewMoniker(server.Url("/one"));
    manager.StartAll();
    ASSERT_TRUE(PumpUntil([&] { return batchesDone > 0; }));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(1, batchesDone);
    ASSERT_EQ(3u, results.size());
    EXPECT_TRUE(FAILED(results[0]));
    EXPECT_EQ(E_INVALIDARG, results[1]);
    EXPECT_EQ(S_OK, results[2]);
}

TEST_F(DownloaderTest, CancelAllAndDestruction)
{
    {
        TUrlMonikerDownloader idle;
        EXPECT_NO_THROW(idle.CancelAll());
    }
    {
        TUrlMonikerDownloader manager;
        Record(manager);
        manager.NewMoniker(server.Url("/stalled"));
        manager.NewMoniker(server.Url("/stalled"));
        manager.StartAll();
        ASSERT_TRUE(PumpUntil([&] { return Count("start " + server.Url("/stalled")) == 2; }));
        manager.CancelAll();
        ASSERT_TRUE(PumpUntil([&] { return batchesDone > 0; }));
        EXPECT_EQ((std::vector<HRESULT>{E_ABORT, E_ABORT}), results);
    }
    results.clear();
    {
        TUrlMonikerDownloader manager;
        Record(manager);
        manager.NewMoniker(server.Url("/stalled"));
        manager.StartAll();
        ASSERT_TRUE(PumpUntil([&] { return Count("start " + server.Url("/stalled")) > 0; }));
    }
    EXPECT_FALSE(stallEnded) << "the destruction waited for the transfer";
    // Late notifications of the cancelled transfer find nobody to report to.
    PumpUntil([] { return false; }, 300);
}

TEST(UrlMonikerFactoryTest, CreatesTheAskedClass)
{
    TComScope com;
    class TMarked : public TUrlMoniker {};
    auto plain = GetUrlMonikerFactory().CreateMoniker();
    EXPECT_EQ(nullptr, dynamic_cast<TMarked*>(plain.get()));
    auto marked = GetUrlMonikerFactory().CreateMoniker([] { return std::make_unique<TMarked>(); });
    EXPECT_NE(nullptr, dynamic_cast<TMarked*>(marked.get()));
    EXPECT_EQ(&GetUrlMonikerFactory(), &GetUrlMonikerFactory());
}

// The manager's list frees its own monikers and leaves the others alone.
TEST(DownloaderListTest, FreesOnlyTheManagersMonikers)
{
    TComScope com;
    static int destroyed;
    destroyed = 0; // counted afresh each time the test runs
    struct TCounted : TDownloaderOwnedUrlMoniker {
        ~TCounted() override { ++destroyed; }
    };
    TUrlMoniker foreign;
    {
        TDownloaderUrlMonikerList list;
        list.Add(new TCounted);
        list.Add(&foreign);
        list.Add(new TCounted);
        list.Delete(0);
        EXPECT_EQ(1, destroyed);
    }
    EXPECT_EQ(2, destroyed);
}

} // namespace

}  // namespace downloader_test
