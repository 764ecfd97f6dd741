// The cookie manager's handlers fed directly (URL, header text), firing through a fake engine
// link; its dates, domains and the "GetCookieValue" answer.
#include "runtime/core/seam.h"
#include "tests/controls/cookieparameters.h"
#include "tests/controls/fakeenginelink.h"
#include "tests/growth.h"
#include "toolbar/controls/session/cookiemanager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>

namespace cookiemanager_test {

namespace {

using namespace toolbarcontrols;

const rt::TDateTime kNow = rt::EncodeDate(2026, 12, 14) + rt::EncodeTime(3, 0, 0, 0);

rt::TDateTime FixedNow()
{
    return kNow;
}

rt::TDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return rt::EncodeDate(year, month, day) + rt::EncodeTime(hour, minute, second, 0);
}

// A property list that offers only the untyped interface.
class TUntypedList : public rt::TInterfacedObject<toolbarlib::IPropertyList> {
public:
    explicit TUntypedList(toolbarlib::IPropertyList* list) : list_(list) {}
    HRESULT STDMETHODCALLTYPE Add(BSTR n, VARIANT v) override { return list_->Add(n, v); }
    HRESULT STDMETHODCALLTYPE GetValue(BSTR n, VARIANT* v) override
    {
        return list_->GetValue(n, v);
    }
    HRESULT STDMETHODCALLTYPE GetBoolean(BSTR n, BOOL* v) override
    {
        return list_->GetBoolean(n, v);
    }
    HRESULT STDMETHODCALLTYPE GetInteger(BSTR n, LONG* v) override
    {
        return list_->GetInteger(n, v);
    }
    HRESULT STDMETHODCALLTYPE GetString(BSTR n, BSTR* v) override { return list_->GetString(n, v); }
    HRESULT STDMETHODCALLTYPE GetDateTime(BSTR n, DATE* v) override
    {
        return list_->GetDateTime(n, v);
    }
    HRESULT STDMETHODCALLTYPE GetFloat(BSTR n, double* v) override { return list_->GetFloat(n, v); }
    HRESULT STDMETHODCALLTYPE GetCount(LONG* c) override { return list_->GetCount(c); }
    HRESULT STDMETHODCALLTYPE GetName(LONG i, BSTR* n) override { return list_->GetName(i, n); }
    HRESULT STDMETHODCALLTYPE GetValueAt(LONG i, VARIANT* v) override
    {
        return list_->GetValueAt(i, v);
    }

private:
    rt::ComPtr<toolbarlib::IPropertyList> list_;
};

class CookieManagerTest : public ::testing::Test {
protected:
    CookieManagerTest()
        : clock(SetCookieClockOverride, TCookieClockHook(&FixedNow)),
          link(rt::MakeComObject<TFakeEngineLink>()), manager(link.Get())
    {
    }

    // "<event> <domain> <name>" for every event fired.
    std::vector<std::wstring> Events() const
    {
        std::vector<std::wstring> fired;
        for (const auto& e : link->events)
            fired.push_back(e.type + L" " + e.Text(L"CookieDomain") + L" " + e.Text(L"CookieName"));
        return fired;
    }

    std::wstring Value(const wchar_t* domain, const wchar_t* name) const
    {
        const TCookieDefinition* cookie = manager.Find(domain, name);
        return cookie != nullptr ? cookie->Value : L"<none>";
    }

    rt::Variant Ask(toolbarlib::IPropertyList* parameters, HRESULT expected = S_OK)
    {
        VARIANT raw;
        EXPECT_EQ(expected, manager.GetCookieValue(parameters, &raw));
        return rt::Variant::Attach(raw);
    }

    rt::TScopedSeam<TCookieClockHook> clock;
    rt::ComPtr<TFakeEngineLink> link;
    TCookieManager manager;
};

TEST(CookieDomains, CandidatesOfAHost)
{
    const struct {
        const char* host;
        std::vector<std::string> expected;
    } cases[] = {
        {"www.example.com", {"www.example.com", ".www.example.com", ".example.com"}},
        {"example.com", {"example.com", ".example.com"}},
        {".example.com", {".example.com"}},
        {".www.example.com", {".www.example.com", ".example.com"}},
        {"a.b.c.d", {"a.b.c.d", ".a.b.c.d", ".b.c.d", ".c.d"}},
        {"localhost", {"localhost", ".localhost"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(c.expected, CookieCandidateDomains(c.host));
    }
}

TEST(CookieDomains, ADomainAttributeMustContainTheHost)
{
    const struct {
        const char* host;
        const char* attribute;
        bool matches;
    } cases[] = {
        {"www.example.com", "example.com", true},
        {"www.example.com", ".example.com", true},
        {"www.example.com", "EXAMPLE.com", true},
        {"www.example.com", "www.example.com", true},
        {"example.com", ".example.com", true},
        {"www.example.com", "ample.com", false},
        {"www.example.com", "partner.com", false},
        {"example.com", "www.example.com", false},
        {"www.example.com", "", false},
        {"www.example.com", ".", false},
        {"", "example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.attribute);
        EXPECT_EQ(c.matches, CookieDomainMatches(c.host, c.attribute));
    }
}

TEST(CookieDates, FormatsAndZones)
{
    const struct {
        const char* text;
        rt::TDateTime expected;
    } cases[] = {
        {"Wed, 09 Jun 2021 10:18:14 GMT", At(2021, 6, 9, 10, 18, 14)},
        {"Wed, 09 Jun 2021 10:18:14 (GMT)", At(2021, 6, 9, 10, 18, 14)},
        {"Wed, 09 Jun 2021 10:18:14 -0500", At(2021, 6, 9, 15, 18, 14)},
        {"Wed, 09 Jun 2021 10:18:14 +0130", At(2021, 6, 9, 8, 48, 14)},
        {"Wed, 09 Jun 2021 10:18:14 PST", At(2021, 6, 9, 18, 18, 14)},
        {"Wed, 09 Jun 2021 10:18:14 (EDT)", At(2021, 6, 9, 14, 18, 14)},
        {"Wed, 09 Jun 2021 10:18:14 XYZ", At(2021, 6, 9, 10, 18, 14)},
        {"Thu, 01 Jan 1970 00:00:00 GMT", At(1970, 1, 1, 0, 0, 0)},
        {"Thu, 01-Jan-1970 00:00:01 GMT", At(1970, 1, 1, 0, 0, 1)},
        // Two-digit years as the date parser completes them.
        {"Thu, 01-Jan-70 00:00:00 GMT", At(1970, 1, 1, 0, 0, 0)},
        {"Fri, 01-Jan-49 12:00:00 GMT", At(2049, 1, 1, 12, 0, 0)},
        {"Sunday, 06-Nov-94 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37)},
        {"09 Jun 21 10:18", At(2021, 6, 9, 10, 18, 0)},
        {"09 Jun 21 10:18 -0200", At(2021, 6, 9, 12, 18, 0)},
        {"", 0},
        {"never", 0},
        {"Wed, 31 Feb 2021 10:18:14 GMT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(c.expected, ParseCookieDate(c.text), 1e-7);
    }
}

TEST_F(CookieManagerTest, ARequestsCookiesAreRecordedForEveryCandidateDomain)
{
    manager.HandleSentCookies("http://www.example.com/page", "a=1; b=2");
    EXPECT_EQ((std::vector<std::wstring>{
                  L"OnSendCookie www.example.com a", L"OnSendCookie www.example.com b",
                  L"OnSendCookie .www.example.com a", L"OnSendCookie .www.example.com b",
                  L"OnSendCookie .example.com a", L"OnSendCookie .example.com b"}),
              Events());
    EXPECT_EQ(L"2", Value(L".example.com", L"b"));

    link->events.clear();
    manager.HandleSentCookies("https://example.com/", "c=3");
    EXPECT_EQ(2u, link->events.size());

    link->events.clear();
    manager.HandleSentCookies("about:blank", "d=4");
    manager.HandleSentCookies("http://example.com/", "");
    EXPECT_TRUE(link->events.empty()) << "no host, or no cookie";
}

TEST_F(CookieManagerTest, CookieHeaderItems)
{
    const struct {
        const char* header;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> expected; // name, value
    } cases[] = {
        {"a=1; a=2", {{L"a", L"1"}}},
        {"A=1; a=2", {{L"a", L"1"}}},
        {"flag; b=", {{L"flag", L""}, {L"b", L""}}},
        {"  c = 3 ;d=x=y;  ", {{L"c", L"3"}, {L"d", L"x=y"}}},
        {"=orphan; e=5", {{L"e", L"5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        TCookieManager fresh(nullptr);
        fresh.HandleSentCookies("http://example.com/", c.header);
        for (const auto& [name, value] : c.expected) {
            const TCookieDefinition* cookie = fresh.Find(L"example.com", name);
            ASSERT_NE(nullptr, cookie) << rt::WideToAnsi(name);
            EXPECT_EQ(value, cookie->Value);
        }
        EXPECT_EQ(c.expected.size() * 2, fresh.Cookies().size());
    }
}

TEST_F(CookieManagerTest, SetCookieValues)
{
    const struct {
        const char* url;
        const char* value;
        const wchar_t* event; // nullptr: nothing recorded
        const wchar_t* domain;
        const wchar_t* name;
        const wchar_t* stored;
    } cases[] = {
        {"http://www.example.com/", "sid=abc; path=/", L"OnReceiveCookie", L"www.example.com",
         L"sid", L"abc"},
        {"http://www.example.com/", "sid=abc; Domain=.Example.com", L"OnReceiveCookie",
         L".Example.com", L"sid", L"abc"},
        {"http://example.com/", "x=1; domain=example.com; path=/", L"OnReceiveCookie",
         L"example.com", L"x", L"1"},
        {"http://www.example.com/", "PARTNERID=stolen; domain=.partner.com", nullptr, nullptr,
         nullptr, nullptr},
        {"http://www.example.com/", "y=1; domain=ample.com", nullptr, nullptr, nullptr, nullptr},
        {"http://www.example.com/", "=empty; path=/", nullptr, nullptr, nullptr, nullptr},
        {"http://www.example.com/", "", nullptr, nullptr, nullptr, nullptr},
        {"about:blank", "z=1", nullptr, nullptr, nullptr, nullptr},
        {"http://www.example.com/", "old=1; expires=Thu, 01 Jan 1970 00:00:00 GMT",
         L"OnDeleteCookie", L"www.example.com", L"old", L"1"},
        {"http://www.example.com/", "old=2; EXPIRES=Thu, 01-Jan-70 00:00:00 GMT", L"OnDeleteCookie",
         L"www.example.com", L"old", L"2"},
        {"http://www.example.com/", "far=1; expires=Fri, 01-Jan-49 00:00:00 GMT",
         L"OnReceiveCookie", L"www.example.com", L"far", L"1"},
        {"http://www.example.com/", "bad=1; expires=someday", L"OnReceiveCookie",
         L"www.example.com", L"bad", L"1"},
        // Exactly now counts as expired; an hour east of now is still the past.
        {"http://www.example.com/", "now=1; expires=Mon, 14 Dec 2026 03:00:00 GMT",
         L"OnDeleteCookie", L"www.example.com", L"now", L"1"},
        {"http://www.example.com/", "east=1; expires=Mon, 14 Dec 2026 03:30:00 +0100",
         L"OnDeleteCookie", L"www.example.com", L"east", L"1"},
        {"http://www.example.com/", "west=1; expires=Mon, 14 Dec 2026 02:30:00 -0100",
         L"OnReceiveCookie", L"www.example.com", L"west", L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.value);
        link->events.clear();
        manager.HandleReceivedCookie(c.url, c.value);
        if (c.event == nullptr) {
            EXPECT_TRUE(link->events.empty());
            continue;
        }
        EXPECT_EQ(
            std::vector<std::wstring>{std::wstring(c.event) + L" " + c.domain + L" " + c.name},
            Events());
        EXPECT_EQ(c.stored, Value(c.domain, c.name));
    }
    EXPECT_EQ(L"<none>", Value(L".partner.com", L"PARTNERID"));
}

TEST_F(CookieManagerTest, GetCookieValueAnswersTheLatestValue)
{
    const rt::Variant unseen = Ask(CookieParameters(L"example.com", L"sid").Get());
    EXPECT_EQ(VT_EMPTY, unseen.VType());

    manager.HandleReceivedCookie("http://example.com/", "sid=first");
    manager.HandleReceivedCookie("http://example.com/", "SID=second");
    EXPECT_EQ(1u, manager.Cookies().size()) << "one definition for one cookie";
    EXPECT_EQ((std::vector<std::wstring>{L"OnReceiveCookie example.com sid",
                                         L"OnReceiveCookie example.com sid"}),
              Events())
        << "the stored name is reported";
    const rt::Variant value = Ask(CookieParameters(L"EXAMPLE.COM", L"sid").Get());
    EXPECT_EQ(VT_BSTR, value.VType());
    EXPECT_EQ(L"second", value.AsWideString());

    auto untyped = rt::MakeComObject<TUntypedList>(CookieParameters(L"example.com", L"sid").Get());
    EXPECT_EQ(VT_EMPTY, Ask(untyped.Get()).VType());
    EXPECT_EQ(VT_EMPTY, Ask(nullptr).VType());
    EXPECT_EQ(VT_EMPTY, Ask(toolbarlib::NewPropertyList().Get()).VType());
}

TEST_F(CookieManagerTest, TheListStaysSortedIgnoringAsciiCase)
{
    manager.RecordCookie(L"b.com", L"x", ckReceived, L"1");
    manager.RecordCookie(L"A.com", L"y", ckReceived, L"2");
    manager.RecordCookie(L"a.com", L"Z", ckReceived, L"3");
    manager.RecordCookie(L"a.com", L"Y", ckSent, L"4");
    std::vector<std::wstring> order;
    for (const TCookieDefinition& c : manager.Cookies())
        order.push_back(c.Domain + L"/" + c.Name + L"=" + c.Value);
    EXPECT_EQ((std::vector<std::wstring>{L"A.com/y=4", L"a.com/Z=3", L"b.com/x=1"}), order);
    EXPECT_EQ(L"OnSendCookie A.com y", Events().back());
}

// Ordinal order with ASCII letters folded.
int CompareFolded(std::wstring a, std::wstring b)
{
    for (std::wstring* text : {&a, &b})
        for (wchar_t& c : *text)
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c + 32);
    return a.compare(b);
}

TEST_F(CookieManagerTest, RandomHeadersKeepTheListSortedAndWhole)
{
    std::mt19937 random(6907);
    const char* urls[] = {"http://www.example.com/",       "https://a.b.example.org/x",
                          "http://127.0.0.1:8080/",        "about:blank",
                          "ftp://user@files.example.com/", "http://EXAMPLE.com"};
    const char* pieces[] = {"a=1",
                            "B=2",
                            "; ",
                            ";",
                            "=",
                            " ",
                            "domain=",
                            ".example.com",
                            "example.org",
                            "expires=",
                            "Thu, 01 Jan 1970 00:00:00 GMT",
                            "Fri, 01-Jan-49 00:00:00 PST",
                            "09 Jun 21 10:18",
                            "-0500",
                            "(GMT)",
                            "path=/",
                            "x",
                            "\t",
                            "\xe9",
                            "Mon, 32 Foo 99999 99:99:99 +9999"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 8); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        if (random() % 4 == 0 && !text.empty())
            text[random() % text.size()] = static_cast<char>(random() % 256);
        const char* url = urls[random() % std::size(urls)];
        ASSERT_NO_THROW({
            if (random() % 2 == 0)
                manager.HandleSentCookies(url, text);
            else
                manager.HandleReceivedCookie(url, text);
            ParseCookieDate(text);
        }) << text;
    }
    const auto& cookies = manager.Cookies();
    ASSERT_FALSE(cookies.empty());
    for (size_t i = 0; i < cookies.size(); ++i) {
        EXPECT_FALSE(cookies[i].Name.empty());
        EXPECT_FALSE(cookies[i].Domain.empty());
        if (i > 0) {
            const int byDomain = CompareFolded(cookies[i - 1].Domain, cookies[i].Domain);
            EXPECT_TRUE(byDomain < 0 ||
                        (byDomain == 0 && CompareFolded(cookies[i - 1].Name, cookies[i].Name) < 0))
                << "sorted and free of duplicates at " << i;
        }
    }
}

// A request with thousands of cookies, many of them namesakes in another letter case: each name
// keeps its first item's value and the spelling first stored, every item still fires, and the
// header is handled quickly.
std::string ManyCookies(int items)
{
    std::string header;
    for (int i = 0; i < items; ++i) {
        // Items from the middle on repeat earlier names, upper-cased.
        const int name = i < items / 2 ? i : (i * 7) % (items / 2);
        const std::string text = (i < items / 2 ? "n" : "N") + std::to_string(name);
        header += (i ? "; " : "") + text + "=v" + std::to_string(i);
    }
    return header;
}

TEST_F(CookieManagerTest, ManyCookiesKeepTheFirstNamesakeQuickly)
{
    constexpr int kFired = 1000;
    manager.HandleSentCookies("http://www.example.com/", ManyCookies(kFired));
    EXPECT_EQ(3u * kFired, link->events.size());
    EXPECT_EQ(L"OnSendCookie .example.com n" + std::to_wstring((kFired - 1) * 7 % (kFired / 2)),
              Events().back());

    // Timed without events: firing costs what the event's handlers cost.
    constexpr int kItems = 10000;
    std::unique_ptr<TCookieManager> quietOne;
    const std::string header = ManyCookies(kItems);
    const double seconds = FastestRun(2.0, [&] {
        quietOne.reset();
        quietOne = std::make_unique<TCookieManager>(nullptr);
        quietOne->HandleSentCookies("http://www.example.com/", header);
    });
    TCookieManager& quiet = *quietOne;
    EXPECT_EQ(3u * kItems / 2, quiet.Cookies().size());
    for (int name : {0, 1, 4999, 2500}) {
        const TCookieDefinition* cookie =
            quiet.Find(L".www.example.com", L"N" + std::to_wstring(name));
        ASSERT_NE(nullptr, cookie) << name;
        EXPECT_EQ(L"n" + std::to_wstring(name), cookie->Name);
        EXPECT_EQ(L"v" + std::to_wstring(name), cookie->Value);
    }
    // Well under a second here; scanning for each item's namesake took seconds.
    EXPECT_LT(seconds, 2.0);
}

} // namespace

}  // namespace cookiemanager_test
