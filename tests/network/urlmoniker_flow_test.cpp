// Redirections, the inactivity watchdog, cancelling and the end of a transfer.
#include "network/transfer/urlmoniker.h"
#include "runtime/core/exceptions.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>

#include <atomic>

namespace urlmoniker_flow_test {

namespace {

HRESULT RunAsync(TUrlMoniker& moniker, DWORD timeout = 15000)
{
    bool done = false;
    HRESULT result = E_FAIL;
    moniker.Asynchronous = true;
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        done = true;
        result = r;
    };
    moniker.Execute();
    EXPECT_TRUE(PumpUntil([&] { return done; }, timeout));
    return result;
}

// The result of a synchronous transfer: S_OK or the code of its EUMkBindFailed.
HRESULT RunSync(TUrlMoniker& moniker)
{
    try {
        moniker.Execute();
        return S_OK;
    } catch (const EUMkBindFailed& e) {
        return e.ResultCode();
    }
}

constexpr int SlowChunks = 8;
constexpr int SlowChunk = 32768;
constexpr int SlowSize = SlowChunks * SlowChunk;

class UrlMonikerFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // /chain/N redirects to /chain/N-1; /chain/0 answers.
        for (int i = 0; i <= 5; ++i) {
            server.Route("/chain/" + std::to_string(i), [this, i](const TTestHttpRequest&,
                                                                  TTestHttpConnection& c) {
                if (i == 0)
                    c.Respond(200, "end of chain");
                else
                    c.Respond(302, "",
                              "Location: " + server.Url("/chain/" + std::to_string(i - 1)) +
                                  "\r\n");
            });
        }
        // /a and /b send the client to each other for ever.
        server.Route("/a", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(302, "", "Location: " + server.Url("/b") + "\r\n");
        });
        server.Route("/b", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(302, "", "Location: " + server.Url("/a") + "\r\n");
        });
        // Headers at once, then a chunk every 300 ms. The system's HTTP layer hands data on only
        // when its read buffer is full, so the chunks are larger than that.
        server.Route("/slow", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(SlowSize) +
                   "\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < SlowChunks; ++i)
                if (!c.Pause(300) || !c.Send(std::string(SlowChunk, 'x')))
                    return;
        });
        // Headers and the first chunk at once; the rest of the body only a minute later (or
        // never, when the test ends first). A client that waited for the whole body returns
        // only after restSent was set.
        server.Route("/held", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(SlowSize) +
                   "\r\nConnection: close\r\n\r\n");
            if (!c.Send(std::string(SlowChunk, 'x')) || !c.Pause(60000))
                return;
            restSent = true;
            c.Send(std::string(SlowSize - SlowChunk, 'x'));
        });
        // Headers, one byte, then silence for 30 s: a transfer that ends before that was ended
        // by its watchdog.
        server.Route("/stalled", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nx");
            if (c.Pause(30000))
                c.Send("y");
        });
    }

    TComScope com;
    TTestHttpServer server;
    std::atomic<bool> restSent{false};
};

TEST_F(UrlMonikerFlowTest, RedirectionsAreFollowedAndListed)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/chain/2"));
    std::vector<std::string> seen;
    moniker.OnRedirection = [&](TUrlMoniker&, const std::string& url, bool&) {
        seen.push_back(url);
    };
    EXPECT_EQ(S_OK, RunAsync(moniker));
    EXPECT_EQ(2, moniker.RedirectionCount());
    const std::vector<std::string> expected{server.Url("/chain/1"), server.Url("/chain/0")};
    EXPECT_EQ(expected, seen);
    ASSERT_EQ(3, moniker.URLList().Count());
    EXPECT_EQ(server.Url("/chain/2"), moniker.URLList().Strings(0));
    EXPECT_EQ(server.Url("/chain/0"), moniker.URLList().Strings(2));
    EXPECT_EQ("end of chain", [&] {
        std::string text(static_cast<size_t>(moniker.Data().Size()), '\0');
        moniker.Data().SetPosition(0);
        moniker.Data().ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
        return text;
    }());
}

TEST_F(UrlMonikerFlowTest, RedirectionLimits)
{
    struct TCase {
        const char* path;
        int32_t maxRedirections;
        int32_t maxCircular;
        bool asynchronous;
        HRESULT result;
        int32_t redirections;
    };
    const TCase cases[] = {
        {"/chain/1", 0, 2, true, UMK_E_TOO_MANY_REDIRECTIONS, 0},
        {"/chain/5", 4, 2, true, UMK_E_TOO_MANY_REDIRECTIONS, 4},
        {"/chain/5", 5, 2, false, S_OK, 5},
        {"/chain/5", -1, 2, true, S_OK, 5},
        // a -> b -> a -> b is followed; the third visit of a is refused.
        {"/a", 100, 2, true, UMK_E_CIRCULAR_REDIRECTION, 3},
        {"/a", 100, 2, false, UMK_E_CIRCULAR_REDIRECTION, 3},
        {"/a", 6, -1, true, UMK_E_TOO_MANY_REDIRECTIONS, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " max " + std::to_string(c.maxRedirections) +
                     " circular " + std::to_string(c.maxCircular) +
                     (c.asynchronous ? " async" : " sync"));
        TUrlMoniker moniker;
        moniker.SetURL(server.Url(c.path));
        moniker.MaxRedirections = c.maxRedirections;
        moniker.MaxCircularRedirections = c.maxCircular;
        EXPECT_EQ(c.result, c.asynchronous ? RunAsync(moniker) : RunSync(moniker));
        EXPECT_EQ(c.result, moniker.OperationResult());
        EXPECT_EQ(c.redirections, moniker.RedirectionCount());
        EXPECT_FALSE(moniker.Running());
    }
}

TEST_F(UrlMonikerFlowTest, ARefusedRedirectionCancels)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/chain/2"));
    moniker.OnRedirection = [](TUrlMoniker&, const std::string&, bool& follow) { follow = false; };
    EXPECT_EQ(E_ABORT, RunAsync(moniker));
    EXPECT_EQ(0, moniker.RedirectionCount());
}

TEST_F(UrlMonikerFlowTest, StopAnswerToTheHeadersAborts)
{
    for (bool asynchronous : {true, false}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/held"));
        uint32_t status = 0;
        moniker.OnHeaders = [&](TUrlMoniker&, uint32_t code, const std::wstring& headers,
                                bool& go) {
            status = code;
            EXPECT_NE(std::wstring::npos, headers.find(L"Content-Length: "));
            go = false;
        };
        EXPECT_EQ(E_ABORT, asynchronous ? RunAsync(moniker) : RunSync(moniker));
        EXPECT_EQ(200u, status);
        EXPECT_FALSE(restSent) << "the body was waited for";
    }
}

TEST_F(UrlMonikerFlowTest, WatchdogEndsAnIdleTransfer)
{
    for (bool asynchronous : {true, false}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/stalled"));
        moniker.Timeout = 700;
        EXPECT_EQ(UMK_E_TIMEOUT, asynchronous ? RunAsync(moniker) : RunSync(moniker));
        EXPECT_FALSE(moniker.Running());
    }
}

TEST_F(UrlMonikerFlowTest, WatchdogLetsASteadyTransferFinish)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/slow"));
    moniker.Timeout = 1000; // chunks come every 300 ms, the whole takes 2.4 s
    EXPECT_EQ(S_OK, RunAsync(moniker));
    EXPECT_EQ(SlowSize, moniker.Data().Size());
}

TEST_F(UrlMonikerFlowTest, CancelEndsWithAbort)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/held"));
    moniker.OnProgress = [](TUrlMoniker& sender, uint32_t current, uint32_t) {
        if (current > 0)
            sender.Cancel();
    };
    EXPECT_EQ(E_ABORT, RunAsync(moniker));
    EXPECT_FALSE(restSent) << "the transfer went on to its end";
    EXPECT_FALSE(moniker.Running());
}

// A handler that fails at the start makes the system end the binding at once, and the start
// call fails as well: the end is reported once, through OnDone.
TEST_F(UrlMonikerFlowTest, AFailedStartIsReportedOnce)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/chain/0"));
    moniker.Asynchronous = true;
    moniker.OnStart = [](TUrlMoniker&) { throw rt::Exception("no start"); };
    int doneCalls = 0;
    HRESULT result = S_OK;
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        ++doneCalls;
        result = r;
    };
    try {
        moniker.Execute();
    } catch (const EUMkBindFailed& e) {
        // Allowed only when the end was not reported.
        EXPECT_EQ(0, doneCalls);
        result = e.ResultCode();
        ++doneCalls;
    }
    PumpUntil([&] { return doneCalls > 0; }, 3000);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(1, doneCalls);
    EXPECT_TRUE(FAILED(result));
    EXPECT_FALSE(moniker.Running());
}

TEST_F(UrlMonikerFlowTest, CancelBeforeExecuteHasNoEffect)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/chain/0"));
    moniker.Cancel();
    EXPECT_EQ(S_OK, RunAsync(moniker));
}

TEST_F(UrlMonikerFlowTest, CancelFromAnotherThread)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/stalled"));
    moniker.Asynchronous = true;
    bool done = false;
    HRESULT result = S_OK;
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        done = true;
        result = r;
    };
    bool started = false;
    moniker.OnStart = [&](TUrlMoniker&) { started = true; };
    moniker.Execute();
    ASSERT_TRUE(PumpUntil([&] { return started; }));
    std::thread canceller([&] { moniker.Cancel(); });
    canceller.join();
    ASSERT_TRUE(PumpUntil([&] { return done; }, 3000));
    EXPECT_EQ(E_ABORT, result);
}

TEST_F(UrlMonikerFlowTest, DestroyingTheMonikerInsideOnDoneOfASynchronousExecute)
{
    for (const char* path : {"/chain/0", "/nothing"}) {
        SCOPED_TRACE(path);
        auto* moniker = new TUrlMoniker;
        moniker->SetURL(server.Url(path));
        moniker->OnDone = [](TUrlMoniker& sender, HRESULT) { delete &sender; };
        if (std::string(path) == "/nothing") {
            try {
                moniker->Execute();
                ADD_FAILURE() << "no exception";
            } catch (const EUMkBindFailed& e) {
                EXPECT_EQ(404, e.StatusCode());
            }
        } else {
            EXPECT_NO_THROW(moniker->Execute());
        }
    }
}

// A stream that refuses to take more than a few bytes: with a Windows error when it has a code.
class TFullStream : public rt::TMemoryStream {
public:
    explicit TFullStream(DWORD code) : code_(code) {}
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (Size() + count > 4) {
            if (code_ != 0)
                rt::RaiseLastOSError(code_, "Storing the download");
            throw rt::EWriteError("disk full");
        }
        return TMemoryStream::Write(buffer, count);
    }

private:
    DWORD code_;
};

// E_FAIL whatever the store raised, a Windows error with its own code included.
TEST_F(UrlMonikerFlowTest, AFailureToStoreTheDataFailsTheTransfer)
{
    for (const DWORD code : {DWORD(0), DWORD(ERROR_DISK_FULL)}) {
        const HRESULT expected = E_FAIL;
        for (bool asynchronous : {true, false}) {
            SCOPED_TRACE(std::string(asynchronous ? "async" : "sync") + ", code " +
                         std::to_string(code));
            TFullStream target(code);
            TUrlMoniker moniker;
            moniker.AvoidReallocation = false;
            moniker.SetData(&target);
            moniker.SetURL(server.Url("/chain/0"));
            EXPECT_EQ(expected, asynchronous ? RunAsync(moniker) : RunSync(moniker));
            EXPECT_EQ(expected, moniker.OperationResult());
        }
    }
}

// A stream whose store fails once, at the first write past a few bytes, and that takes all
// after that.
class TOnceFullStream : public rt::TMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (failed_)
            ++writesAfterTheFailure;
        else if (Size() + count > 4) {
            failed_ = true;
            throw rt::EWriteError("disk full");
        }
        return TMemoryStream::Write(buffer, count);
    }
    int writesAfterTheFailure = 0;

private:
    bool failed_ = false;
};

// A body that arrives at once, in many batches: once a batch could not be stored, the batches
// already on their way are not stored either, so that the data holds no gap.
TEST_F(UrlMonikerFlowTest, NothingIsStoredAfterAFailureToStore)
{
    server.Route("/whole", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, std::string(512 * 1024, 'w'));
    });
    for (bool asynchronous : {true, false}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TOnceFullStream target;
        TUrlMoniker moniker;
        moniker.AvoidReallocation = false;
        moniker.SetData(&target);
        moniker.SetURL(server.Url("/whole"));
        EXPECT_EQ(E_FAIL, asynchronous ? RunAsync(moniker) : RunSync(moniker));
        EXPECT_EQ(0, target.writesAfterTheFailure);
    }
}

} // namespace

} // namespace urlmoniker_flow_test
