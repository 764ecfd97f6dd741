#include "network/urlmoniker.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>

namespace {

std::string DataText(TUrlMoniker& moniker)
{
    rt::TStream& data = moniker.Data();
    std::string text(static_cast<size_t>(data.Size()), '\0');
    data.SetPosition(0);
    if (!text.empty())
        data.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

class UrlMonikerTest : public ::testing::Test {
protected:
    TComScope com;
    TTestHttpServer server;
};

TEST_F(UrlMonikerTest, SynchronousGetCollectsTheBody)
{
    server.Route("/hello", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, "hello world", "Content-Type: text/plain\r\n");
    });
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/hello"));
    moniker.Execute();
    EXPECT_EQ(S_OK, moniker.OperationResult());
    EXPECT_EQ(200, moniker.StatusCode());
    EXPECT_EQ("hello world", DataText(moniker));
    EXPECT_EQ("text/plain", moniker.ContentType());
    EXPECT_FALSE(moniker.Running());
}

TEST_F(UrlMonikerTest, AsynchronousGetReportsThroughTheMessageLoop)
{
    server.Route("/hello", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, "async body");
    });
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/hello"));
    moniker.Asynchronous = true;
    bool done = false;
    HRESULT result = E_FAIL;
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        done = true;
        result = r;
    };
    moniker.Execute();
    EXPECT_TRUE(moniker.Running());
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("async body", DataText(moniker));
}

} // namespace
