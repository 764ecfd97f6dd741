// The session observer registered in this process while the HTTP client fetches from the loopback
// server: the system's own HTTP protocol runs inside the wrappers.
#include "network/transfer/urlmoniker.h"
#include "runtime/core/seam.h"
#include "tests/controls/cookieparameters.h"
#include "tests/controls/fakeenginelink.h"
#include "tests/controls/httpprotocolkit.h"
#include "tests/network/networktest.h"
#include "toolbar/controls/session/cookiemanagercontrol.h"
#include "toolbar/controls/session/sessionobserver.h"
#include "toolbar/controls/session/sessionwrappers.h"

#include <gtest/gtest.h>

namespace sessionobserver_test {

namespace {

using namespace toolbarcontrols;

struct TSeen {
    int kind;
    std::string url;
    std::string text;
};

class SessionObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cookies stay in the prefix's cookie store for the whole run, and every program of the
        // run shares it: each test keeps to paths of its own run (process, time and count).
        static int runs = 0;
        root = "/run" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(GetTickCount64()) + "-" + std::to_string(++runs);
        const std::string obs = root + "/obs";
        server.Route(obs + "/set", [obs](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "set",
                      "Set-Cookie: first=one; path=" + obs + "\r\nSet-Cookie: second=two; path=" +
                          obs + "\r\nset-cookie: lower=case; path=" + obs + "\r\n");
        });
        server.Route(obs + "/moved", [obs](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(302, "",
                      "Location: " + obs + "/set\r\nSet-Cookie: moved=yes; path=" + obs + "\r\n");
        });
        server.Route(obs + "/check",
                     [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, "ok"); });
        const std::string cm = root + "/cm";
        server.Route(cm + "/set", [cm](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "set", "Set-Cookie: cm=round-trip; path=" + cm + "\r\n");
        });
        server.Route(cm + "/check",
                     [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, "ok"); });
        const std::string plain = root + "/plain";
        server.Route(plain + "/set", [plain](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "set", "Set-Cookie: plain=1; path=" + plain + "\r\n");
        });
    }

    void Watch(TQPXSessionObserver& observer)
    {
        auto record = [this](int kind) {
            return [this, kind](const std::string& url, const std::string& text) {
                seen.push_back({kind, url, text});
            };
        };
        observer.OnRequestHeaders = record(nkRequestHeaders);
        observer.OnResponseHeaders = record(nkResponseHeaders);
        observer.OnSetCookie = record(nkSetCookie);
        observer.OnRequestCookies = record(nkRequestCookies);
    }

    // The server's URL of a path below this test's own root.
    std::string Url(const std::string& path) const { return server.Url(root + path); }

    void Fetch(const std::string& path)
    {
        TUrlMoniker moniker;
        moniker.SetURL(Url(path));
        moniker.Execute();
        EXPECT_EQ(200, moniker.StatusCode());
    }

    // The observer's records arrive through its window.
    void Drain()
    {
        PumpUntil([] { return false; }, 200);
    }

    std::vector<TSeen> OfKind(int kind) const
    {
        std::vector<TSeen> found;
        for (const TSeen& s : seen)
            if (s.kind == kind)
                found.push_back(s);
        return found;
    }

    TComScope com;
    TTestHttpServer server;
    std::string root;
    std::vector<TSeen> seen;
};

TEST_F(SessionObserverTest, SeesTheHeadersAndCookiesOfTheBrowserProcess)
{
    const auto wrappable =
        rt::ScopedSeam(SetHttpProtocolFactoryOverride, rt::MakeComObject<TWrappableHttpFactory>());
    {
        TQPXSessionObserver observer;
        ASSERT_TRUE(observer.Registered());
        Watch(observer);
        Fetch("/obs/set");
        Fetch("/obs/check");
        Drain();

        ASSERT_EQ(2u, OfKind(nkSetCookie).size()) << "only exact \"Set-Cookie: \" lines";
        EXPECT_EQ("first=one; path=" + root + "/obs", OfKind(nkSetCookie)[0].text);
        EXPECT_EQ("second=two; path=" + root + "/obs", OfKind(nkSetCookie)[1].text);
        EXPECT_EQ(Url("/obs/set"), OfKind(nkSetCookie)[0].url);
        ASSERT_EQ(1u, OfKind(nkRequestCookies).size()) << "the first request carried no cookie";
        EXPECT_EQ(Url("/obs/check"), OfKind(nkRequestCookies)[0].url);
        // The platform stores the lower-case line too; only the observer passes it over.
        EXPECT_EQ("first=one; second=two; lower=case", OfKind(nkRequestCookies)[0].text);
        ASSERT_EQ(2u, OfKind(nkRequestHeaders).size());
        EXPECT_EQ(0u,
                  OfKind(nkRequestHeaders)[1].text.find("GET " + root + "/obs/check HTTP/1.1\r\n"));
        ASSERT_EQ(2u, OfKind(nkResponseHeaders).size());
        EXPECT_EQ(0u, OfKind(nkResponseHeaders)[0].text.find("HTTP/1.1 200 OK\r\n"));

        // A redirection: the redirecting response under its own URL, then the target's.
        seen.clear();
        Fetch("/obs/moved");
        Drain();
        std::vector<std::pair<int, std::string>> order;
        for (const TSeen& s : seen)
            order.emplace_back(s.kind, s.url.substr(s.url.rfind('/')));
        const std::vector<std::pair<int, std::string>> expected = {
            {0, "/moved"}, {3, "/moved"}, {1, "/moved"}, {2, "/moved"}, {0, "/set"},
            {3, "/set"},   {1, "/set"},   {2, "/set"},   {2, "/set"}};
        EXPECT_EQ(expected, order);
        EXPECT_EQ("moved=yes; path=" + root + "/obs", seen[3].text);
    }
    EXPECT_EQ(0, TQPXInternetProtocolWrapper::LiveCount());
    EXPECT_EQ(0, TQPXInternetProtocolSinkWrapper::LiveCount());
}

TEST_F(SessionObserverTest, TheCookieManagerFollowsACookieFromResponseToRequest)
{
    const auto wrappable =
        rt::ScopedSeam(SetHttpProtocolFactoryOverride, rt::MakeComObject<TWrappableHttpFactory>());
    auto link = rt::MakeComObject<TFakeEngineLink>();
    rt::ComPtr<IUnknown> control = NewCookieManagerControl(nullptr, link.Get());
    Fetch("/cm/set");
    Fetch("/cm/check");
    Drain();

    ASSERT_EQ("cm=round-trip", server.Requests().back().Header("Cookie"));
    ASSERT_LE(2u, link->events.size());
    EXPECT_EQ(L"OnReceiveCookie", link->events[0].type);
    EXPECT_EQ(L"127.0.0.1", link->events[0].Text(L"CookieDomain"));
    EXPECT_EQ(L"cm", link->events[0].Text(L"CookieName"));
    EXPECT_EQ(L"OnSendCookie", link->events[1].type);
    EXPECT_EQ(L"127.0.0.1", link->events[1].Text(L"CookieDomain"));
    EXPECT_EQ(L"cm", link->events[1].Text(L"CookieName"));

    rt::Variant value;
    EXPECT_EQ(S_OK, link->RunAction(L"GetCookieValue", CookieParameters(L"127.0.0.1", L"cm").Get(),
                                    value));
    EXPECT_EQ(L"round-trip", value.AsWideString());
}

TEST_F(SessionObserverTest, APlatformProtocolTheWrapperCannotTakeServesUnobserved)
{
    // Wine's own HTTP protocol lacks IInternetThreadSwitch: the handler hands it out unwrapped,
    // and requests and cookies work as without the observer.
    TQPXSessionObserver observer;
    ASSERT_TRUE(observer.Registered());
    Watch(observer);
    Fetch("/plain/set");
    Fetch("/plain/set");
    Drain();
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(2u, server.Requests().size());
    EXPECT_EQ("plain=1", server.Requests()[1].Header("Cookie"));
}

} // namespace

}  // namespace sessionobserver_test
