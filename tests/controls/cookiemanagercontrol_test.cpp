// The cookie manager control object over the fake engine link: its actions under the engine's
// convention, the events its observer's cookies fire, and its life.
#include "tests/controls/cookieparameters.h"
#include "tests/controls/fakeenginelink.h"
#include "toolbar/controls/session/cookiemanagercontrol.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace cookiemanagercontrol_test {

namespace {

using namespace toolbarcontrols;

class CookieManagerControlTest : public ::testing::Test {
protected:
    CookieManagerControlTest()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        link = rt::MakeComObject<TFakeEngineLink>();
        link->controlType = L"CookieManager";
        object = NewCookieManagerControl(nullptr, link.Get());
        rt::ComPtr<toolbarengine::IBaseControlObject> base;
        if (rt::Supports(object.Get(), base))
            control = static_cast<TCookieManagerControl*>(base.Get());
    }
    ~CookieManagerControlTest() override
    {
        object.Reset();
        CoUninitialize();
    }

    rt::ComPtr<TFakeEngineLink> link;
    rt::ComPtr<IUnknown> object;
    TCookieManagerControl* control = nullptr;
};

TEST_F(CookieManagerControlTest, AnswersGetCookieValueBesidesTheInheritedActions)
{
    ASSERT_NE(nullptr, control);
    ASSERT_TRUE(link->registeredActions);
    rt::TBStr names;
    ASSERT_EQ(S_OK, link->registeredActions->GetActionNames(names.Out()));
    EXPECT_EQ(L"Refresh,Execute,GetCookieValue", names.ToWString());

    // The observer's callbacks feed the two handlers.
    EXPECT_TRUE(control->Observer().Registered());
    control->Observer().OnSetCookie("http://www.example.com/", "sid=abc; path=/");
    control->Observer().OnRequestCookies("http://example.com/", "sid=abc");
    ASSERT_EQ(3u, link->events.size());
    EXPECT_EQ(L"OnReceiveCookie", link->events[0].type);
    EXPECT_EQ(L"www.example.com", link->events[0].Text(L"CookieDomain"));
    EXPECT_EQ(L"sid", link->events[0].Text(L"CookieName"));
    EXPECT_EQ(L"OnSendCookie", link->events[1].type);
    EXPECT_EQ(L".example.com", link->events[2].Text(L"CookieDomain"));

    rt::Variant result;
    EXPECT_EQ(S_OK, link->RunAction(L"getcookievalue",
                                    CookieParameters(L"WWW.example.com", L"sid").Get(), result));
    EXPECT_EQ(L"abc", result.AsWideString());
    EXPECT_EQ(S_OK,
              link->RunAction(L"GetCookieValue", toolbarlib::NewPropertyList().Get(), result));
    EXPECT_EQ(VT_EMPTY, result.VType());

    EXPECT_EQ(S_OK, link->RunAction(L"Refresh", nullptr, result));
    EXPECT_EQ(L"OnRefresh", link->events.back().type);
    EXPECT_EQ(E_FAIL, link->RunAction(L"SetCookieValue", nullptr, result));
}

TEST_F(CookieManagerControlTest, FinalizingUnregistersTheActions)
{
    rt::ComPtr<toolbarengine::IBaseControlObject> base;
    ASSERT_TRUE(rt::Supports(object.Get(), base));
    EXPECT_EQ(S_OK, base->InitializeControl());
    EXPECT_EQ(S_OK, base->FinalizeControl());
    EXPECT_EQ(1, link->unregisterCalls);
    EXPECT_FALSE(link->registeredActions);
}

} // namespace

}  // namespace cookiemanagercontrol_test
