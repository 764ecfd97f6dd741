#include "network/transfer/bindstatuscallback.h"
#include "foundation/core/errorlog.h"
#include "network/transfer/monikers.h"
#include "network/transfer/urlmonbinding.h"
#include "runtime/core/exceptions.h"

#include <gtest/gtest.h>

namespace bindstatuscallback_test {

namespace {

template <typename I> HRESULT Query(TBindStatusCallback& callback, rt::ComPtr<I>& out)
{
    return callback.QueryInterface(__uuidof(I), reinterpret_cast<void**>(out.GetAddressOf()));
}

TEST(BindStatusCallbackTest, InterfacesAreOfferedOnlyWithTheirEvents)
{
    auto callback = rt::MakeComObject<TBindStatusCallback>();
    rt::ComPtr<IAuthenticate> authenticate;
    rt::ComPtr<IHttpNegotiate> negotiate;
    rt::ComPtr<IWindowForBindingUI> window;
    rt::ComPtr<IHttpSecurity> security;
    rt::ComPtr<ICodeInstall> codeInstall;
    EXPECT_EQ(E_NOINTERFACE, Query(*callback.Get(), authenticate));
    EXPECT_EQ(nullptr, authenticate.Get());
    EXPECT_EQ(E_NOINTERFACE, Query(*callback.Get(), negotiate));
    EXPECT_EQ(E_NOINTERFACE, Query(*callback.Get(), window));
    EXPECT_EQ(E_NOINTERFACE, Query(*callback.Get(), security));
    EXPECT_EQ(E_NOINTERFACE, Query(*callback.Get(), codeInstall));
    rt::ComPtr<IBindStatusCallback> status;
    ASSERT_EQ(S_OK, Query(*callback.Get(), status));
    LONG priority = 0;
    EXPECT_EQ(E_NOTIMPL, status->GetPriority(&priority));
    EXPECT_EQ(E_NOTIMPL, status->OnLowResource(0));

    // A security handler alone opens the window interface, whose own operation stays unset.
    callback->Events.OnSecurityProblem = [](DWORD) { return S_FALSE; };
    ASSERT_EQ(S_OK, Query(*callback.Get(), window));
    HWND handle = nullptr;
    EXPECT_EQ(E_NOTIMPL, window->GetWindow(IID_IHttpSecurity, &handle));
    ASSERT_EQ(S_OK, Query(*callback.Get(), security));
    EXPECT_EQ(S_FALSE, security->OnSecurityProblem(1));

    callback->Events.OnResponse = [](DWORD, const std::wstring&, const std::wstring&,
                                     std::wstring&) { return S_OK; };
    EXPECT_EQ(S_OK, Query(*callback.Get(), negotiate));
    callback->ClearEvents();
    EXPECT_EQ(E_NOTIMPL, security->OnSecurityProblem(1));
}

TEST(BindStatusCallbackTest, CredentialsGoBackAsTaskMemoryOrNone)
{
    auto callback = rt::MakeComObject<TBindStatusCallback>();
    callback->Events.OnAuthenticate = [](HWND& window, std::wstring& user, std::wstring& password) {
        window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x1234));
        user.clear();
        password = L"secret";
        return S_OK;
    };
    rt::ComPtr<IAuthenticate> authenticate;
    ASSERT_EQ(S_OK, Query(*callback.Get(), authenticate));
    HWND window = nullptr;
    LPWSTR user = reinterpret_cast<LPWSTR>(1);
    LPWSTR password = nullptr;
    ASSERT_EQ(S_OK, authenticate->Authenticate(&window, &user, &password));
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x1234)), window);
    EXPECT_EQ(nullptr, user);
    ASSERT_NE(nullptr, password);
    EXPECT_STREQ(L"secret", password);
    CoTaskMemFree(password);
}

TEST(BindStatusCallbackTest, FailingEventsAnswerUnexpectedAndLeaveOutArgumentsAlone)
{
    // Whatever was raised, a COM error with its own code included, the answer is E_UNEXPECTED;
    // the error log keeps what it was.
    for (const HRESULT raised : {S_OK, E_ACCESSDENIED}) {
        const int logged = GetErrorLogCount();
        auto callback = rt::MakeComObject<TBindStatusCallback>();
        callback->Events.OnBeginningTransaction = [raised](const std::wstring&, const std::wstring&,
                                                           std::wstring& headers) -> HRESULT {
            headers = L"X: y\r\n";
            rt::OleCheck(raised, "Adding the headers");
            throw rt::Exception("broken");
        };
        rt::ComPtr<IHttpNegotiate> negotiate;
        ASSERT_EQ(S_OK, Query(*callback.Get(), negotiate));
        LPWSTR additional = reinterpret_cast<LPWSTR>(2);
        EXPECT_EQ(E_UNEXPECTED, negotiate->BeginningTransaction(L"http://x/", L"", 0, &additional));
        EXPECT_EQ(reinterpret_cast<LPWSTR>(2), additional);
        EXPECT_EQ(GetErrorLogCount(), logged + 1);
    }
}

TEST(BindStatusCallbackTest, BindInformationArrivesZeroedWithItsSizeKept)
{
    auto callback = rt::MakeComObject<TBindStatusCallback>();
    BINDINFO seen{};
    callback->Events.OnGetBindInfo = [&](DWORD& flags, BINDINFO& info) {
        seen = info;
        flags = 7;
        return S_OK;
    };
    BINDINFO info;
    memset(&info, 0xAB, sizeof(info));
    info.cbSize = sizeof(info);
    DWORD flags = 0;
    ASSERT_EQ(S_OK, callback->GetBindInfo(&flags, &info));
    EXPECT_EQ(sizeof(info), seen.cbSize);
    EXPECT_EQ(0u, seen.dwBindVerb);
    EXPECT_EQ(nullptr, seen.szExtraInfo);
    EXPECT_EQ(7u, flags);
}

TEST(UrlmonBindingTest, ToolsAndProbes)
{
    EXPECT_TRUE(UrlMonikersSupported());
    EXPECT_NE(0u, GetUrlmonVersion());
    rt::TStringList vars;
    EXPECT_EQ("", JoinFormVars(vars));
    vars.Add("a=1");
    vars.Add("b=x y");
    EXPECT_EQ("a=1&b=x y", JoinFormVars(vars));
    wchar_t* copy = TaskMemStringCopy("abc");
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ(L"abc", copy);
    CoTaskMemFree(copy);
}

class TTestMoniker : public TObjectMoniker {
public:
    std::unique_ptr<rt::TStream> OpenStream() override
    {
        if (fail)
            throw rt::EReadError("cannot open");
        return std::make_unique<rt::TMemoryStream>();
    }
    bool fail = false;
};

TEST(MonikerTest, AnAsynchronousOpenOfTheBaseReportsStreamOrError)
{
    TTestMoniker moniker;
    int streams = 0;
    std::string error;
    moniker.OnOpenDone = [&](TObjectMoniker&, std::unique_ptr<rt::TStream> stream,
                             std::exception_ptr failure) {
        if (stream)
            ++streams;
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const rt::Exception& e) {
                error = e.Message();
            }
        }
        throw rt::Exception("handlers may fail");
    };
    EXPECT_NO_THROW(moniker.OpenStreamAsync());
    moniker.fail = true;
    EXPECT_NO_THROW(moniker.OpenStreamAsync());
    EXPECT_EQ(1, streams);
    EXPECT_EQ("cannot open", error);
}

} // namespace

} // namespace bindstatuscallback_test
