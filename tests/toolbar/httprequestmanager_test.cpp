#include "toolbar/lib/httprequestmanager.h"

#include "tests/network/httpserver.h"

#include <gtest/gtest.h>

#include <vector>

namespace httprequestmanager_test {

namespace {

using toolbarlib::THTTPRequestManager;

class HttpRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        server_ = std::make_unique<TTestHttpServer>();
        server_->Route("/fast", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
            connection.Respond(200, "hello");
        });
        server_->Route("/missing", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
            connection.Respond(404, "gone");
        });
        server_->Route("/slow", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
            if (connection.Pause(1500))
                connection.Respond(200, "late");
        });
    }
    void TearDown() override
    {
        server_.reset();
        CoUninitialize();
    }

    // Pumps messages until done() holds or the time is up. held: a request-done message of the
    // manager's window that is kept back instead of dispatched.
    static bool Pump(const std::function<bool()>& done, HWND holdFor = nullptr, MSG* held = nullptr)
    {
        const DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start > 10000)
                return false;
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (holdFor != nullptr && message.hwnd == holdFor &&
                    message.message == THTTPRequestManager::WM_REQUESTDONE) {
                    *held = message;
                    return true;
                }
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }

    std::unique_ptr<TTestHttpServer> server_;
};

TEST_F(HttpRequests, IdentifiersCountAcrossManagers)
{
    THTTPRequestManager first;
    THTTPRequestManager second;
    const int32_t a = first.AddRequest(server_->Url("/fast"), nullptr, nullptr);
    const int32_t b = second.AddRequest(server_->Url("/fast"), nullptr, nullptr);
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
}

TEST_F(HttpRequests, CompletionComesBackOnTheOwnersThread)
{
    THTTPRequestManager manager;
    struct TDone {
        int32_t id;
        int32_t status;
        DWORD thread;
    };
    std::vector<TDone> done;
    auto record = [&](int32_t id, int32_t status) {
        done.push_back({id, status, GetCurrentThreadId()});
    };
    const int32_t ok = manager.AddRequest(server_->Url("/fast"), nullptr, record);
    const int32_t missing = manager.AddRequest(server_->Url("/missing"), nullptr, record);
    manager.ExecuteRequest(ok);
    manager.ExecuteRequest(missing);
    ASSERT_TRUE(Pump([&] { return done.size() == 2; }));
    for (const TDone& d : done) {
        EXPECT_EQ(d.thread, GetCurrentThreadId());
        EXPECT_EQ(d.status, d.id == ok ? 200 : 404);
    }
    rt::TMemoryStream body;
    ASSERT_TRUE(manager.GetResponse(ok, body));
    EXPECT_EQ(body.Position(), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(body.Memory()), body.Size()), "hello");
    EXPECT_EQ(manager.GetStatusCode(ok), 200);
    // Requests stay until removed.
    manager.RemoveRequest(ok);
    EXPECT_EQ(manager.GetStatusCode(ok), 0);
    EXPECT_FALSE(manager.GetResponse(ok, body));
}

// A response beyond the toolbar's bound, announced or sent, ends the request with nothing to
// hand on.
TEST_F(HttpRequests, AResponseBeyondTheBoundIsNone)
{
    server_->Route("/announced", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Send(
            "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\nsmall");
    });
    server_->Route("/sent", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                        std::string(size_t(toolbarlib::kMaxResponseSize) + 1, 's'));
    });
    THTTPRequestManager manager;
    int finished = 0;
    const auto done = [&](int32_t, int32_t) { ++finished; };
    const int32_t announced = manager.AddRequest(server_->Url("/announced"), nullptr, done);
    const int32_t sent = manager.AddRequest(server_->Url("/sent"), nullptr, done);
    manager.ExecuteRequest(announced);
    manager.ExecuteRequest(sent);
    ASSERT_TRUE(Pump([&] { return finished == 2; }));
    rt::TMemoryStream body;
    EXPECT_FALSE(manager.GetResponse(announced, body));
    EXPECT_FALSE(manager.GetResponse(sent, body));
    EXPECT_EQ(body.Size(), 0);
}

TEST_F(HttpRequests, ARunningRequestHasNoResponseYet)
{
    THTTPRequestManager manager;
    bool finished = false;
    const int32_t id = manager.AddRequest(server_->Url("/slow"), reinterpret_cast<HWND>(-1),
                                          [&](int32_t, int32_t) { finished = true; });
    manager.ExecuteRequest(id);
    rt::TMemoryStream target;
    target.Write("keep", 4);
    EXPECT_FALSE(manager.GetResponse(id, target));
    EXPECT_EQ(target.Size(), 4);
    EXPECT_EQ(target.Position(), 4);
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(manager.GetResponse(id, target));
    EXPECT_EQ(std::string(static_cast<const char*>(target.Memory()), target.Size()), "late");
}

TEST_F(HttpRequests, ARemovedRequestIsNeverCalledBack)
{
    THTTPRequestManager manager;
    int calls = 0;
    const int32_t id =
        manager.AddRequest(server_->Url("/fast"), nullptr, [&](int32_t, int32_t) { ++calls; });
    manager.ExecuteRequest(id);
    MSG held{};
    ASSERT_TRUE(Pump([] { return false; }, manager.Window(), &held));
    ASSERT_EQ(held.wParam, static_cast<WPARAM>(id));
    manager.RemoveRequest(id);
    DispatchMessageA(&held);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpRequests, UnknownIdentifiers)
{
    THTTPRequestManager manager;
    rt::TMemoryStream target;
    EXPECT_FALSE(manager.GetResponse(12345, target));
    EXPECT_EQ(manager.GetStatusCode(12345), 0);
    manager.ExecuteRequest(12345);
    manager.RemoveRequest(12345);
}

} // namespace

}  // namespace httprequestmanager_test
