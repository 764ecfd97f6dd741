#include "toolbar/engine/providers/identityactions.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace identityactions_test {

namespace {

using namespace toolbarengine;

std::wstring Hex(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::wstring hex;
    for (unsigned char c : text) {
        hex += static_cast<wchar_t>(kDigits[c >> 4]);
        hex += static_cast<wchar_t>(kDigits[c & 15]);
    }
    return hex;
}

class UserIdentity : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        actions_ = rt::MakeComObject<TUserIdentityActions>(live_.Get(), engine_.Get());
    }
    void TearDown() override
    {
        actions_.Reset();
        KVOTest::TearDown();
    }
    HRESULT Run(const wchar_t* name, const std::vector<std::pair<std::wstring, rt::Variant>>& ps,
                rt::Variant& result)
    {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [n, value] : ps)
            AddProperty(list.Get(), n, value);
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer =
            actions_->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(), list.Get(), &raw);
        result = rt::Variant::Attach(raw);
        return answer;
    }
    HRESULT Cookie(const wchar_t* action, const std::wstring& value)
    {
        rt::Variant ignored;
        return Run(action, {{L"CookieValue", rt::Variant(value)}}, ignored);
    }
    std::string Value(const wchar_t* name)
    {
        rt::Variant value;
        if (engine_->Values()->GetValue(name, value) != S_OK)
            return "<none>";
        return rt::VarToStr(value);
    }

    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<TUserIdentityActions> actions_;
};

TEST(IdentityCookie, DecodesPairsUpToTheFirstThatIsNotHex)
{
    EXPECT_EQ(TIdentityCookieFields::Decode(L"41626"), "Ab"); // odd length: last digit dropped
    EXPECT_EQ(TIdentityCookieFields::Decode(L"4142zz43"), "AB");
    EXPECT_EQ(TIdentityCookieFields::Decode(L"6a6B"), "jk");
    EXPECT_EQ(TIdentityCookieFields::Decode(L""), "");

    const TDunmoreCookieWrapper noBar(Hex("X_DUNMORE_REFRESH_TIME=5"));
    EXPECT_TRUE(noBar.IsEmpty());
    EXPECT_EQ(noBar.RefreshTime(), 900);
    const TDunmoreCookieWrapper fields(Hex("x_dunmore_refresh_time=60|X_DUNMORE_SYNC_COOKIE=s=1"));
    EXPECT_FALSE(fields.IsEmpty());
    EXPECT_EQ(fields.RefreshTime(), 60);
    EXPECT_EQ(fields.SyncCookie(), L"s=1");
    EXPECT_EQ(TDunmoreCookieWrapper(Hex("X_DUNMORE_REFRESH_TIME=soon|")).RefreshTime(), 900);
    EXPECT_EQ(TDunmoreCookieWrapper(Hex("a=1|")).RefreshTime(), 900);
}

TEST_F(UserIdentity, DunmoreCookieIsStoredAndPublished)
{
    const std::wstring cookie = Hex("X_DUNMORE_SYNC_COOKIE=abc|X_DUNMORE_REFRESH_TIME=120");
    ASSERT_EQ(Cookie(L"ondunmorecookie", cookie), S_OK);
    EXPECT_EQ(Value(L"UserIdentity_Encrypted_Dunmore_Value"), rt::WideToAnsi(cookie));
    EXPECT_EQ(Value(L"UserIdentity_Dunmore_SyncValue"), "abc");
    EXPECT_EQ(Value(L"UserIdentityEnabled"), "True");
    EXPECT_EQ(Value(L"UserIdentityInterval"), "120");
    EXPECT_EQ(Value(L"DunmoreCookie_Present"), "True");
    // Persisted ones reach the registry; broadcast ones do not.
    EXPECT_TRUE(RegistryValue(ValuesKey(), "UserIdentity_Encrypted_Dunmore_Value"));
    EXPECT_TRUE(RegistryValue(ValuesKey(), "UserIdentity_Dunmore_SyncValue"));
    EXPECT_FALSE(RegistryValue(ValuesKey(), "UserIdentityEnabled"));
    EXPECT_FALSE(RegistryValue(ValuesKey(), "DunmoreCookie_Present"));

    ASSERT_EQ(Cookie(L"OnDunmoreCookie", Hex("no fields")), S_OK);
    EXPECT_EQ(Value(L"UserIdentityEnabled"), "False");
    EXPECT_EQ(Value(L"DunmoreCookie_Present"), "False");
    EXPECT_EQ(Value(L"UserIdentity_Dunmore_SyncValue"), "");
}

TEST_F(UserIdentity, TLBCookieFieldsAndElements)
{
    ASSERT_EQ(Cookie(L"OnTLBCookie", Hex("X_TLB_USERNAME=ann|x_tlb_email=a@b.c|X_TLB_PROFILE=p|"
                                         "X_TLB_MULTIBAL=m")),
              S_OK);
    EXPECT_EQ(Value(L"UserIdentity_UserName"), "ann");
    EXPECT_EQ(Value(L"UserIdentity_TLB_Email"), "a@b.c");
    EXPECT_EQ(Value(L"UserIdentity_TLB_Profil"), "p");
    EXPECT_EQ(Value(L"UserIdentity_TLB_Multibal"), "m");
    EXPECT_EQ(Value(L"UserIdentity_TLB_MSISDN"), "");
    EXPECT_EQ(Value(L"TLBCookie_Present"), "True");
    EXPECT_TRUE(RegistryValue(ValuesKey(), "TLBCookie_Present"));

    rt::Variant result;
    EXPECT_EQ(Run(L"GetTLBCookieElementValue",
                  {{L"CookieElementValue", rt::Variant(L"X_TLB_email")}}, result),
              S_OK);
    EXPECT_EQ(rt::VarToStr(result), "a@b.c");
    EXPECT_EQ(Run(L"GetTLBCookieElementValue",
                  {{L"CookieElementValue", rt::Variant(L"X_TLB_MSISDN")}}, result),
              S_OK);
    EXPECT_EQ(rt::VarToStr(result), "");
    // No Dunmore cookie stored: no fields.
    EXPECT_EQ(Run(L"GetDunmoreCookieElementValue",
                  {{L"CookieElementValue", rt::Variant(L"X_DUNMORE_SYNC_COOKIE")}}, result),
              E_FAIL);
    EXPECT_TRUE(rt::VarIsEmpty(result));

    // A cookie without "|" clears the five fields.
    ASSERT_EQ(Cookie(L"OnTLBCookie", Hex("X_TLB_USERNAME=bob")), S_OK);
    EXPECT_EQ(Value(L"UserIdentity_UserName"), "");
    EXPECT_EQ(Value(L"UserIdentity_TLB_Email"), "");
    EXPECT_EQ(Value(L"TLBCookie_Present"), "False");
}

TEST_F(UserIdentity, ParameterErrorsAreTraced)
{
    struct TCase {
        const wchar_t* action;
        const wchar_t* parameter;
        rt::Variant value; // Empty: the parameter is left out
        std::string trace;
    };
    const TCase cases[] = {
        {L"OnDunmoreCookie", L"CookieValue", rt::Variant(5),
         "Parameter CookieValue is not string for action OnDunmoreCookie."},
        {L"OnDunmoreCookie", L"CookieValue", rt::Variant(),
         "Parameter CookieValue is mandatory for action OnDunmoreCookie."},
        {L"OnDunmoreCookie", L"CookieValue", rt::Variant(L""),
         "Parameter CookieValue is empty for action OnDunmoreCookie"},
        {L"OnTLBCookie", L"CookieValue", rt::Variant(5),
         "Parameter CookieValue is not a string for action OnTLBCookie"},
        {L"OnTLBCookie", L"CookieValue", rt::Variant(),
         "Parameter CookieValue is mandatory for action OnTLBCookie."},
        {L"OnTLBCookie", L"CookieValue", rt::Variant(L""),
         "Parameter CookieValue is empty in action OnTLBCookie"},
        {L"GetDunmoreCookieElementValue", L"CookieElementValue", rt::Variant(5),
         "Parameter CookieElementValue is not string for action GetDunmoreCookieElementValue."},
        {L"GetTLBCookieElementValue", L"CookieElementValue", rt::Variant(),
         "Parameter CookieElementValue is mandatory for action GetTLBCookieElementValue."},
        {L"GetTLBCookieElementValue", L"CookieElementValue", rt::Variant(L""),
         "Parameter CookieElementValue is empty for action GetTLBCookieElementValue"},
        {L"Other", L"x", rt::Variant(), "Unknown User Identity action name: Other"},
    };
    for (const TCase& c : cases) {
        const size_t before = Traces().size();
        rt::Variant result;
        std::vector<std::pair<std::wstring, rt::Variant>> ps;
        if (!rt::VarIsEmpty(c.value))
            ps.push_back({c.parameter, c.value});
        EXPECT_EQ(Run(c.action, ps, result), E_FAIL) << c.trace;
        EXPECT_EQ(Traces().substr(before), "trace 0 " + c.trace + "\n");
    }
}

TEST_F(UserIdentity, ImageFollowsTheStatus)
{
    for (const char* name : {"unknown.png", "identified.png", "auth.png"})
        std::ofstream(folder_ + "\\" + name, std::ios::binary) << name;
    const std::vector<std::pair<std::wstring, rt::Variant>> images = {
        {L"UnknownIdentityImage", rt::Variant(L"unknown.png")},
        {L"IdentifiedIdentityImage", rt::Variant(L"identified.png")},
        {L"AuthentifiedIdentityImage", rt::Variant(L"auth.png")}};
    const std::pair<const wchar_t*, std::string> statuses[] = {
        {L"IDENTIFIED", "identified.png"},
        {L"authentified", "auth.png"},
        {L"Other", "unknown.png"},
        {L"", "unknown.png"},
    };
    for (const auto& [status, file] : statuses) {
        SetValue(L"UserIdentity_Status", rt::Variant(status));
        live_->opened.clear();
        rt::Variant result;
        EXPECT_EQ(Run(L"GetUserIdentityImage", images, result), S_OK);
        EXPECT_EQ(live_->opened, std::vector<std::string>{file});
        EXPECT_EQ(rt::VarType(result), VT_UNKNOWN);
    }
    rt::Variant result;
    EXPECT_NE(Run(L"GetUserIdentityImage", {}, result), S_OK); // no such file
}

} // namespace

}  // namespace identityactions_test
