#include "foundation/core/errorlog.h"
#include "network/transfer/urlmoniker.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace urlmoniker_test {

namespace {

std::string StreamText(rt::TStream& data)
{
    std::string text(static_cast<size_t>(data.Size()), '\0');
    data.SetPosition(0);
    if (!text.empty())
        data.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

std::string DataText(TUrlMoniker& moniker)
{
    return StreamText(moniker.Data());
}

std::vector<std::string> Lines(const rt::TStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

// Runs an asynchronous transfer to its end on this thread; the result given to OnDone.
HRESULT RunAsync(TUrlMoniker& moniker, DWORD timeout = 10000)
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

class UrlMonikerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Route("/hello", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "hello world", "Content-Type: text/plain\r\n");
        });
        server.Route("/echo",
                     [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, "ok"); });
    }

    TComScope com;
    TTestHttpServer server;
};

TEST_F(UrlMonikerTest, SynchronousGetCollectsTheBody)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/hello"));
    moniker.Execute();
    EXPECT_EQ(S_OK, moniker.OperationResult());
    EXPECT_EQ(200, moniker.StatusCode());
    EXPECT_EQ("hello world", DataText(moniker));
    EXPECT_EQ("text/plain", moniker.ContentType());
    EXPECT_EQ(std::vector<std::string>{server.Url("/hello")}, Lines(moniker.URLList()));
    EXPECT_FALSE(moniker.Running());
}

TEST_F(UrlMonikerTest, AsynchronousGetReportsThroughTheMessageLoop)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/hello"));
    moniker.Asynchronous = true;
    bool done = false;
    bool started = false;
    uint32_t lastMax = 0;
    HRESULT result = E_FAIL;
    moniker.OnStart = [&](TUrlMoniker&) { started = true; };
    moniker.OnProgress = [&](TUrlMoniker&, uint32_t, uint32_t max) { lastMax = max; };
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        done = true;
        result = r;
    };
    moniker.Execute();
    EXPECT_TRUE(moniker.Running());
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_TRUE(started);
    EXPECT_EQ(11u, lastMax);
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("hello world", DataText(moniker));
    EXPECT_FALSE(moniker.Running());
}

TEST_F(UrlMonikerTest, TheMonikerRunsTransfersOneAfterTheOther)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/missing"));
    EXPECT_THROW(moniker.Execute(), EUMkBindFailed);
    moniker.SetURL(server.Url("/hello"));
    moniker.Execute();
    EXPECT_EQ(S_OK, moniker.OperationResult());
    EXPECT_EQ(200, moniker.StatusCode());
    EXPECT_EQ("hello world", DataText(moniker));
}

TEST_F(UrlMonikerTest, SynchronousTransferOnAWorkerThread)
{
    std::string body;
    std::string failure;
    std::thread worker([&] {
        TComScope workerCom;
        try {
            TUrlMoniker moniker;
            moniker.SetURL(server.Url("/hello"));
            std::unique_ptr<rt::TStream> stream = moniker.OpenStream();
            body = StreamText(*stream);
        } catch (const rt::Exception& e) {
            failure = e.Message();
        }
    });
    worker.join();
    EXPECT_EQ("", failure);
    EXPECT_EQ("hello world", body);
}

// What the server sees for each way of sending variables and bodies.
TEST_F(UrlMonikerTest, VerbsVariablesAndBodies)
{
    struct TCase {
        const char* name;
        TUrlMonikerOperation operation;
        bool vars;
        const char* postData;
        const char* postDataType;
        const char* method;
        const char* target;
        const char* body;
        const char* contentType;
    };
    const TCase cases[] = {
        {"get with vars", umGet, true, "", "", "GET", "/echo?a=1&b=2", "", ""},
        {"post with vars", umPost, true, "", "", "POST", "/echo", "a=1&b=2",
         "application/x-www-form-urlencoded"},
        {"post data wins over vars", umPost, true, "raw body", "", "POST", "/echo", "raw body",
         "multipart/form-data"},
        {"post data with its type", umPost, false, "{\"x\":1}", "application/json", "POST", "/echo",
         "{\"x\":1}", "application/json"},
        {"put", umPut, false, "put body", "text/plain", "PUT", "/echo", "put body", "text/plain"},
        {"custom verb", umCustom, false, "", "", "DELETE", "/echo", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/echo"));
        moniker.Operation = c.operation;
        moniker.CustomOpVerb = "DELETE";
        moniker.UserAgent = "NexoraTest/1.0";
        if (c.vars) {
            moniker.Vars().Add("a=1");
            moniker.Vars().Add("b=2");
        }
        if (*c.postData) {
            rt::TMemoryStream body;
            body.WriteBuffer(c.postData, static_cast<int32_t>(strlen(c.postData)));
            moniker.SetPostData(body);
            moniker.PostDataContentType = c.postDataType;
        }
        moniker.Execute();
        const auto requests = server.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(c.method, requests[0].method);
        EXPECT_EQ(c.target, requests[0].target);
        EXPECT_EQ(c.body, requests[0].body);
        EXPECT_EQ(c.contentType, requests[0].Header("Content-Type"));
        EXPECT_EQ("NexoraTest/1.0", requests[0].Header("User-Agent"));
    }
}

TEST_F(UrlMonikerTest, AsynchronousPost)
{
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/echo"));
    moniker.Operation = umPost;
    moniker.Vars().Add("q=x y");
    EXPECT_EQ(S_OK, RunAsync(moniker));
    const auto requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("q=x y", requests[0].body);
}

TEST_F(UrlMonikerTest, IfModifiedSinceIsSentInRfc1123AndA304EndsAsNotModified)
{
    server.Route("/cached", [](const TTestHttpRequest& r, TTestHttpConnection& c) {
        if (r.HasHeader("If-Modified-Since"))
            c.Respond(304, "");
        else
            c.Respond(200, "fresh");
    });
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/cached"));
    // The property is local time; the header must carry 2005-03-04 05:06:07 UTC.
    SYSTEMTIME utc{2005, 3, 5, 4, 5, 6, 7, 0};
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    moniker.IfModifiedSinceDateTime = rt::EncodeDate(local.wYear, local.wMonth, local.wDay) +
                                      rt::EncodeTime(local.wHour, local.wMinute, local.wSecond, 0);
    try {
        moniker.Execute();
        FAIL() << "a 304 answer raises";
    } catch (const EUMkBindFailed& e) {
        EXPECT_EQ(304, e.StatusCode());
        EXPECT_EQ(UMK_E_DATA_NOT_AVAILABLE, e.ResultCode());
    }
    EXPECT_EQ(304, moniker.StatusCode());
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("Fri, 04 Mar 2005 05:06:07 GMT", requests[0].Header("If-Modified-Since"));
}

// Answers outside 200-299 end as "data not available" with the status kept and the body read.
TEST_F(UrlMonikerTest, StatusCodesOutsideTheSuccessRange)
{
    server.Route("/error", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(500, "server trouble");
    });
    for (const auto& [path, status, body] :
         {std::tuple<std::string, int, std::string>{"/nothing-here", 404, "not found"},
          {"/error", 500, "server trouble"}}) {
        SCOPED_TRACE(path);
        TUrlMoniker asyncMoniker;
        asyncMoniker.SetURL(server.Url(path));
        EXPECT_EQ(UMK_E_DATA_NOT_AVAILABLE, RunAsync(asyncMoniker));
        EXPECT_EQ(status, asyncMoniker.StatusCode());
        EXPECT_EQ(UMK_E_DATA_NOT_AVAILABLE, asyncMoniker.OperationResult());
        EXPECT_EQ(body, DataText(asyncMoniker));

        TUrlMoniker syncMoniker;
        syncMoniker.SetURL(server.Url(path));
        try {
            syncMoniker.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const EUMkBindFailed& e) {
            EXPECT_EQ(status, e.StatusCode());
            EXPECT_EQ(UMK_E_DATA_NOT_AVAILABLE, e.ResultCode());
            EXPECT_EQ("EUMkBindFailed with result code $800C0007 and status code " +
                          std::to_string(status),
                      e.Message());
        }
    }
}

TEST_F(UrlMonikerTest, ABodyShorterThanAnnouncedEndsAtWhatArrived)
{
    server.Route("/short", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" +
               std::string(600, 'x'));
    });
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/short"));
    RunAsync(moniker);
    EXPECT_EQ(600, moniker.Data().Size());
}

// A body beyond MaxDataSize is refused as soon as its size is announced or more of it arrives:
// nothing past the bound is reserved or kept, the rest is not awaited, and the log names it. A
// body of exactly the bound is taken.
TEST_F(UrlMonikerTest, BodiesBeyondTheBoundAreRefusedEarly)
{
    constexpr int64_t kBound = 100000;
    // More than the bound, then a stall: a refusal that waited for the rest would outlast it.
    std::atomic<int> stallsOutlasted{0};
    server.Route("/announced", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\n" +
               std::string(70000, 'a'));
    });
    server.Route("/endless", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        if (c.Send(head + std::string(512 * 1024, 'x')) && c.Pause(20000)) {
            ++stallsOutlasted;
            c.Send(std::string(512 * 1024, 'y'));
        }
    });
    server.Route("/bound", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, std::string(size_t(kBound), 'b'));
    });
    struct Case {
        const char* path;
        int64_t bound;
        bool refused;
    };
    const Case cases[] = {
        {"/announced", kDefaultMaxDataSize, true},
        {"/endless", kBound, true},
        {"/bound", kBound, false},
    };
    for (const Case& c : cases) {
        for (bool asynchronous : {false, true}) {
            SCOPED_TRACE(std::string(c.path) + (asynchronous ? " asynchronous" : ""));
            TDataSizeRecorder recorder;
            TUrlMoniker moniker;
            moniker.SetURL(server.Url(c.path));
            moniker.MaxDataSize = c.bound;
            const int logged = GetErrorLogCount();
            HRESULT result = S_OK;
            if (asynchronous) {
                result = RunAsync(moniker, 20000);
            } else {
                try {
                    moniker.Execute();
                } catch (const EUMkBindFailed& e) {
                    result = e.ResultCode();
                }
            }
            EXPECT_LE(recorder.Largest(), c.bound);
            if (!c.refused) {
                EXPECT_EQ(S_OK, result);
                EXPECT_EQ(c.bound, moniker.Data().Size());
                EXPECT_EQ(logged, GetErrorLogCount());
                continue;
            }
            EXPECT_EQ(UMK_E_DATA_TOO_LARGE, result);
            EXPECT_EQ(UMK_E_DATA_TOO_LARGE, moniker.OperationResult());
            EXPECT_EQ(0, moniker.Data().Size());
            EXPECT_EQ(0, stallsOutlasted.load());
            ASSERT_EQ(logged + 1, GetErrorLogCount());
            rt::TStringList entries;
            CopyErrorLog(entries);
            const std::string last = entries.Strings(entries.Count() - 1);
            EXPECT_NE(last.find("Download refused, too large"), std::string::npos) << last;
            EXPECT_NE(last.find(server.Url(c.path) + ": "), std::string::npos) << last;
        }
    }
}

// The asynchronous open hands over a copy of the data that lives on without the moniker, also
// on another thread; failures come as exception objects.
TEST_F(UrlMonikerTest, AsynchronousOpenHandsOverACopyOrTheError)
{
    struct TOutcome {
        std::unique_ptr<rt::TStream> stream;
        std::string errorClass;
        int status = 0;
        bool done = false;
    };
    auto open = [&](const std::string& path, bool cancel) {
        TOutcome outcome;
        TUrlMoniker moniker;
        moniker.SetURL(server.Url(path));
        moniker.OnOpenDone = [&](TObjectMoniker&, std::unique_ptr<rt::TStream> stream,
                                 std::exception_ptr error) {
            outcome.stream = std::move(stream);
            outcome.done = true;
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const EUMkBindFailed& e) {
                    outcome.errorClass = e.ClassName();
                    outcome.status = e.StatusCode();
                } catch (const rt::Exception& e) {
                    outcome.errorClass = e.ClassName();
                }
            }
        };
        if (cancel)
            moniker.OnStart = [](TUrlMoniker& sender) { sender.Cancel(); };
        moniker.OpenStreamAsync();
        EXPECT_TRUE(PumpUntil([&] { return outcome.done; }));
        return outcome;
    };

    TOutcome ok = open("/hello", false);
    ASSERT_NE(nullptr, ok.stream);
    EXPECT_EQ("", ok.errorClass);
    std::string readElsewhere;
    std::thread reader([&] { readElsewhere = StreamText(*ok.stream); });
    reader.join();
    EXPECT_EQ("hello world", readElsewhere);

    TOutcome missing = open("/absent", false);
    EXPECT_EQ(nullptr, missing.stream);
    EXPECT_EQ("EUMkBindFailed", missing.errorClass);
    EXPECT_EQ(404, missing.status);

    TOutcome cancelled = open("/hello", true);
    EXPECT_EQ(nullptr, cancelled.stream);
    EXPECT_EQ("EObjectMonikerAsyncCancelled", cancelled.errorClass);
}

// The body arrives intact whatever the buffer sizes, growth strategy and mode, also from a
// moniker whose read buffer size changes between transfers (the read buffer is kept).
TEST_F(UrlMonikerTest, LargeBodiesArriveIntact)
{
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7919) >> 3);
    server.Route("/large",
                 [&](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, body); });
    for (bool avoidReallocation : {true, false}) {
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/large"));
        moniker.AvoidReallocation = avoidReallocation;
        moniker.BufferIncrement = 1000;
        for (int32_t bufferSize : {7, 1 << 20, 4096}) {
            for (bool asynchronous : {true, false}) {
                SCOPED_TRACE(std::to_string(bufferSize) + (avoidReallocation ? " presized" : "") +
                             (asynchronous ? " asynchronous" : ""));
                moniker.BufferSize = bufferSize;
                moniker.Asynchronous = asynchronous;
                bool done = false;
                moniker.OnDone = [&](TUrlMoniker&, HRESULT) { done = true; };
                moniker.Execute();
                ASSERT_TRUE(PumpUntil([&] { return done; }));
                EXPECT_EQ(S_OK, moniker.OperationResult());
                EXPECT_TRUE(DataText(moniker) == body);
            }
        }
    }
}

// Whatever a server sends back, a transfer ends with a result: the body or a bind failure.
TEST_F(UrlMonikerTest, RandomAnswersEndInAResult)
{
    std::mt19937 random(20261213);
    const std::vector<std::string> pieces = {"HTTP/1.1 ",
                                             "HTTP/1.0 ",
                                             "200 OK",
                                             "302 Found",
                                             "404 x",
                                             "999",
                                             "\r\n",
                                             "\n",
                                             "Content-Length: ",
                                             "-5",
                                             "99999999999",
                                             "12",
                                             "Location: ",
                                             "http://127.0.0.1:1/",
                                             "Transfer-Encoding: chunked\r\n",
                                             "5\r\nhello\r\n0\r\n\r\n",
                                             ":",
                                             " ",
                                             "\0",
                                             "Content-Type: text/html\r\n",
                                             "\xff\xfe",
                                             "\r\n\r\n"};
    std::string answer;
    server.Route("/random",
                 [&](const TTestHttpRequest&, TTestHttpConnection& c) { c.Send(answer); });
    for (int round = 0; round < 40; ++round) {
        answer.clear();
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            if (random() % 4 == 0)
                answer += static_cast<char>(random() % 256);
            else
                answer += pieces[random() % pieces.size()];
        }
        SCOPED_TRACE(round);
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/random"));
        moniker.Timeout = 3000;
        moniker.MaxRedirections = 3;
        try {
            moniker.Execute();
            EXPECT_EQ(S_OK, moniker.OperationResult());
        } catch (const EUMkBindFailed& e) {
            EXPECT_TRUE(FAILED(e.ResultCode()));
        }
        EXPECT_FALSE(moniker.Running());
        EXPECT_LE(moniker.Data().Size(), 1 << 20);
    }
}

} // namespace

}  // namespace urlmoniker_test
