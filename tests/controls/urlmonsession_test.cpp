// What the session observer relies on of the system's URL monikers: a temporary namespace handler
// for "http" registered in the process's session is asked for the protocol of every HTTP request.
// These tests record how (aggregated or not, which handler of two), so that a change of the
// platform shows up here before it shows up as missing cookie events.
#include "network/transfer/urlmoniker.h"
#include "runtime/com/com.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>
#include <urlmon.h>

#include <atomic>

namespace urlmonsession_test {

namespace {

constexpr CLSID kHttpProtocolClass = rt::detail::ParseGuid("79EAC9E2-BAF9-11CE-8C82-00AA004BA90B");

// A namespace handler that counts what it is asked and lets the platform's HTTP class build the
// protocol, aggregation included.
class TRecordingFactory : public rt::TInterfacedObject<IClassFactory> {
public:
    TRecordingFactory()
    {
        CoGetClassObject(kHttpProtocolClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                         reinterpret_cast<void**>(platform.GetAddressOf()));
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        ++created;
        if (outer != nullptr)
            ++aggregated;
        if (iid == IID_IUnknown)
            ++askedForUnknown;
        if (!platform)
            return CLASS_E_CLASSNOTAVAILABLE;
        return platform->CreateInstance(outer, iid, object);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        return platform ? platform->LockServer(lock) : CLASS_E_CLASSNOTAVAILABLE;
    }

    rt::ComPtr<IClassFactory> platform;
    std::atomic<int> created{0};
    std::atomic<int> aggregated{0};
    std::atomic<int> askedForUnknown{0};
};

class UrlmonSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Route("/page", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "page");
        });
        ASSERT_EQ(S_OK, CoInternetGetSession(0, session.GetAddressOf(), 0));
    }

    void Fetch()
    {
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/page"));
        moniker.Execute();
        EXPECT_EQ(200, moniker.StatusCode());
    }

    TComScope com;
    TTestHttpServer server;
    rt::ComPtr<IInternetSession> session;
};

TEST_F(UrlmonSessionTest, TheHandlerCreatesEveryHttpProtocolAggregated)
{
    auto factory = rt::MakeComObject<TRecordingFactory>();
    ASSERT_TRUE(factory->platform) << "the platform's HTTP protocol class";
    ASSERT_EQ(S_OK, session->RegisterNameSpace(factory.Get(), GUID_NULL, L"http", 0, nullptr, 0));
    Fetch();
    Fetch();
    EXPECT_EQ(2, factory->created.load());
    EXPECT_EQ(2, factory->aggregated.load());
    EXPECT_EQ(2, factory->askedForUnknown.load());

    ASSERT_EQ(S_OK, session->UnregisterNameSpace(factory.Get(), L"http"));
    Fetch();
    EXPECT_EQ(2, factory->created.load()) << "no request reaches an unregistered handler";
}

TEST_F(UrlmonSessionTest, OfTwoHandlersTheLastRegisteredSeesTheTraffic)
{
    auto first = rt::MakeComObject<TRecordingFactory>();
    auto second = rt::MakeComObject<TRecordingFactory>();
    ASSERT_EQ(S_OK, session->RegisterNameSpace(first.Get(), GUID_NULL, L"http", 0, nullptr, 0));
    ASSERT_EQ(S_OK, session->RegisterNameSpace(second.Get(), GUID_NULL, L"http", 0, nullptr, 0));
    Fetch();
    EXPECT_EQ(0, first->created.load());
    EXPECT_EQ(1, second->created.load());

    // Once the later one goes, the earlier one takes over.
    ASSERT_EQ(S_OK, session->UnregisterNameSpace(second.Get(), L"http"));
    Fetch();
    EXPECT_EQ(1, first->created.load());
    EXPECT_EQ(1, second->created.load());
    ASSERT_EQ(S_OK, session->UnregisterNameSpace(first.Get(), L"http"));
}

} // namespace

}  // namespace urlmonsession_test
