// The popup blocker inside one process: its lists, attaching, click tracking and the decisions on
// new windows and on a popup's first navigation, driven through the browser test kit.
#include "tests/toolbar/popup/popuptestsupport.h"
#include "toolbar/lib/popups/popupprotocol.h"

#include <gtest/gtest.h>

#include <exdispid.h>

#include <random>

namespace popupblocker_test {

namespace {

using namespace popuptest;
using toolbarlib::EInvalidAddress;
using toolbarlib::kPageException;
using toolbarlib::kSiteException;

// ---- lists
// -----------------------------------------------------------------------------------------

using PopupBlockerLists = PopupTest;

TEST_F(PopupBlockerLists, ExceptionsMatchSitesSubDomainsAndPagePrefixes)
{
    auto blocker = NewBlocker();
    blocker->AddException(kSiteException, "http://example.com/start");
    blocker->AddException(kSiteException, "about:blank");
    blocker->AddException(kPageException, "http://www.Pages.com/Dir/");
    EXPECT_EQ(blocker->Exceptions()[0]->Address, "example.com");
    EXPECT_EQ(blocker->Exceptions()[1]->Address, "about:blank");

    struct Case {
        const char* url;
        bool excepted;
    };
    const Case cases[] = {
        {"http://example.com/a", true},
        {"https://deep.sub.example.com/x?y", true},
        {"example.com", true},
        {"http://xexample.com/", false},
        {"http://example.com.evil.org/", false},
        {"about:blank", false},
        {"HTTP://WWW.PAGES.COM/DIR/page.html", true},
        {"http://www.pages.com/%44ir/x", true},
        {"http://www.pages.com/di", false},
        {"http://www.pages.com/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blocker->IsException(c.url), c.excepted) << c.url;

    EXPECT_EQ(ReadValue("Exceptions"), "example.com 1 about:blank 1 http://www.Pages.com/Dir/ 0");
    blocker->RemoveException(blocker->Exceptions()[1].get());
    EXPECT_EQ(ReadValue("Exceptions"), "example.com 1 http://www.Pages.com/Dir/ 0");
}

TEST_F(PopupBlockerLists, StoredExceptionsLoadInPairsOrAreCleared)
{
    WriteValue("Exceptions", "  a.com 1 http://b.com/ x  ");
    {
        auto blocker = NewBlocker();
        ASSERT_EQ(blocker->Exceptions().size(), 2u);
        EXPECT_EQ(blocker->Exceptions()[0]->Kind, kSiteException);
        EXPECT_EQ(blocker->Exceptions()[1]->Address, "http://b.com/");
        EXPECT_EQ(blocker->Exceptions()[1]->Kind, kPageException);
    }
    WriteValue("Exceptions", "a.com 1 b.com");
    auto blocker = NewBlocker();
    EXPECT_TRUE(blocker->Exceptions().empty());
    EXPECT_EQ(ReadValue("Exceptions"), "<none>");
}

// A word the stored list cannot keep apart would lose every exception at the next load.
TEST_F(PopupBlockerLists, AddExceptionRefusesAddressesTheListCannotKeep)
{
    auto blocker = NewBlocker();
    blocker->AddException(kSiteException, "kept.com");
    const std::pair<uint8_t, const char*> refused[] = {
        {kPageException, ""},     {kSiteException, ""},       {kPageException, "http://a b.com/"},
        {kSiteException, "a\tb"}, {kPageException, "x\x01y"}, {kSiteException, "http://"},
    };
    for (const auto& [kind, address] : refused) {
        try {
            blocker->AddException(kind, address);
            ADD_FAILURE() << "accepted: " << address;
        } catch (const EInvalidAddress& e) {
            EXPECT_EQ(e.Message(), "Invalid address");
        }
    }
    EXPECT_EQ(ReadValue("Exceptions"), "kept.com 1");
    EXPECT_EQ(NewBlocker()->Exceptions().size(), 1u);
}

// Stored texts come from earlier versions and other writers: none makes the load fail, and a
// list the blocker saved loads back as it was.
TEST_F(PopupBlockerLists, RandomStoredListsLoadAndRoundTrip)
{
    std::mt19937 random(6802);
    const std::vector<std::string> words = {
        "a.com", "http://b.org/x", "0", "1", "2", "x", "-5", "300", "", "c", "%41"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i)
            text += words[random() % words.size()] + std::string(1 + random() % 2 / 1, ' ');
        WriteValue("Exceptions", text);
        std::vector<std::pair<std::string, int>> loaded;
        {
            auto blocker = NewBlocker();
            for (const auto& exception : blocker->Exceptions())
                loaded.emplace_back(exception->Address, exception->Kind);
            blocker->SaveExceptions();
        }
        auto reloaded = NewBlocker();
        std::vector<std::pair<std::string, int>> again;
        for (const auto& exception : reloaded->Exceptions())
            again.emplace_back(exception->Address, exception->Kind);
        EXPECT_EQ(again, loaded) << "stored: [" << text << "]";
    }
}

TEST_F(PopupBlockerLists, BlockedSitesKeepTheLast26AndCountEveryBlock)
{
    {
        auto blocker = NewBlocker();
        for (int i = 0; i < 30; ++i)
            blocker->RecordBlocked("http://site" + std::to_string(i) + ".com/");
        blocker->RecordBlocked("HTTP://SITE29.COM/");
        blocker->BlockedSites().Add("   ");
        EXPECT_EQ(blocker->BlockedSites().Count(), 31);
        EXPECT_EQ(blocker->Config().BlockedUrls(), 31);
    }
    std::string expected;
    for (int i = 4; i < 30; ++i)
        expected += (i > 4 ? " " : "") + ("http://site" + std::to_string(i) + ".com/");
    // The last 26 entries are site5 ... site29 and the blank one, which is not written.
    std::string stored = ReadValue("BlockedSites");
    EXPECT_EQ(stored, expected.substr(expected.find(' ') + 1));
    auto reloaded = NewBlocker();
    EXPECT_EQ(reloaded->BlockedSites().Count(), 25);
}

// ---- attaching
// -----------------------------------------------------------------------------------

using PopupBlockerAttach = PopupTest;

TEST_F(PopupBlockerAttach, TheSameWindowTwiceAnswersMinusOneAndDetachUnadvisesBoth)
{
    const TPage page = MakePage("http://example.com/");
    auto blocker = NewBlocker();
    EXPECT_EQ(blocker->Attach(page.Web()), 0);
    EXPECT_EQ(blocker->Attach(page.Web()), -1);
    EXPECT_EQ(blocker->Sinks().size(), 1u);
    EXPECT_EQ(page.Browser->Events2().Log(), std::vector<std::string>{"Advise 1"});
    EXPECT_EQ(page.Browser->Events().Log(), std::vector<std::string>{"Advise 1"});
    ASSERT_NE(blocker->Connection(), nullptr);
    EXPECT_EQ(blocker->Connection()->Sink, blocker->Sinks().front());

    blocker->Detach();
    EXPECT_EQ(page.Browser->Events2().Log(), (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    EXPECT_EQ(page.Browser->Events().Log(), (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    EXPECT_TRUE(blocker->Sinks().empty());
    EXPECT_EQ(blocker->Connection(), nullptr);
    blocker->Detach();
    EXPECT_EQ(blocker->Attach(page.Web()), 1);

    // Another browser gets a connection of its own; the earlier one stays advised until the
    // blocker goes, so that no page calls a freed sink.
    {
        const TPage second = MakePage("http://second.com/");
        auto both = NewBlocker();
        EXPECT_EQ(both->Attach(page.Web()), 0);
        EXPECT_EQ(both->Attach(second.Web()), 1);
        EXPECT_EQ(both->Sinks().size(), 2u);
        EXPECT_EQ(both->Connection()->Browser.Get(), second.Web());
        both.reset();
        EXPECT_EQ(page.Browser->Events2().Log().back(), "Unadvise 3");
        EXPECT_EQ(second.Browser->Events2().Log(),
                  (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    }

    // A browser without the event points cannot be attached.
    const TPage other = MakePage("http://other.com/");
    other.Browser->Events2().SetAdviseResult(E_ACCESSDENIED);
    EXPECT_THROW(blocker->Attach(other.Web()), rt::EOleSysError);
    EXPECT_EQ(blocker->Sinks().size(), 1u);
}

TEST_F(PopupBlockerAttach, PagesFramesFlashAndScriptErrors)
{
    const TPage page = MakePage("http://example.com/");
    auto flash = MakeFlashElement();
    page.Document->All().Add(MakeElement("DIV").Get());
    page.Document->All().Add(flash.Get());
    const TPage frame = MakePage("http://frame.example.com/");
    const TPage blank = MakePage("about:blank");
    page.Document->AddFrame(frame.Web());
    page.Document->AddFrame(blank.Web());
    auto blocker = AttachedBlocker(page);
    TInternalPopupBlocker& sink = SinkOf(*blocker);

    EXPECT_EQ(page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE), S_OK);
    EXPECT_NE(page.Document->Handler("onmousedown"), nullptr);
    EXPECT_NE(frame.Document->Handler("onmousedown"), nullptr);
    EXPECT_EQ(blank.Document->Handler("onmousedown"), nullptr);
    EXPECT_EQ(sink.AttachedDocumentCount(), 2u);
    EXPECT_EQ(flash->FindConnectionPoint(IID_IDispatch)->Log(),
              std::vector<std::string>{"Advise 1"});
    EXPECT_EQ(page.Document->WindowEvents().Log(), std::vector<std::string>{"Advise 1"});

    // The Flash player's mouse events reach the sink.
    TEventArgs none;
    flash->FindConnectionPoint(IID_IDispatch)->Fire(toolbarlib::kFlashMouseOverDispId, none);
    EXPECT_TRUE(sink.MouseOverFlash());
    flash->FindConnectionPoint(IID_IDispatch)->Fire(toolbarlib::kFlashMouseOutDispId, none);
    EXPECT_FALSE(sink.MouseOverFlash());

    // The page's script errors are answered only for a third argument of 1.
    struct Case {
        std::vector<rt::Variant> args;
        bool handled;
    };
    const Case cases[] = {
        {{rt::Variant("error"), rt::Variant("http://example.com/"), rt::Variant(1)}, true},
        {{rt::Variant("error"), rt::Variant("http://example.com/"), rt::Variant(2)}, false},
        {{rt::Variant("error"), rt::Variant(1)}, false},
        {{rt::Variant("e"), rt::Variant("u"), rt::Variant(1), rt::Variant(7)}, true},
    };
    for (const Case& c : cases) {
        TEventArgs args;
        for (const rt::Variant& value : c.args)
            args.ByVal(value);
        rt::Variant answer;
        EXPECT_EQ(
            page.Document->WindowEvents().Fire(toolbarlib::kWindowOnErrorDispId, args, &answer),
            S_OK);
        EXPECT_EQ(answer.AsBoolean(), c.handled);
    }

    // A navigation lets go of everything.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    page.Browser->FireBeforeNavigate2(L"http://example.com/next", cancel);
    EXPECT_EQ(page.Document->Handler("onmousedown"), nullptr);
    EXPECT_EQ(frame.Document->Handler("onmousedown"), nullptr);
    EXPECT_EQ(flash->FindConnectionPoint(IID_IDispatch)->Log(),
              (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    EXPECT_EQ(page.Document->WindowEvents().Log(),
              (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    EXPECT_EQ(sink.WindowEventsCookie(), 0u);

    // Without DisableScriptErrors the window's events are left alone.
    blocker->Config().SetDisableScriptErrors(false);
    page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE);
    EXPECT_EQ(page.Document->WindowEvents().Log().size(), 2u);
    EXPECT_EQ(sink.AttachedDocumentCount(), 2u);

    // A page still loading (no body) is not attached.
    const TPage loading = MakePage("http://loading.com/");
    loading.Document->RemoveBody();
    auto second = AttachedBlocker(loading);
    loading.Browser->FireEvent2(DISPID_PROGRESSCHANGE);
    loading.Browser->FireEvent2(DISPID_DOWNLOADCOMPLETE);
    EXPECT_EQ(SinkOf(*second).AttachedDocumentCount(), 0u);
}

// ---- click tracking
// ------------------------------------------------------------------------------

using PopupBlockerClicks = PopupTest;

TEST_F(PopupBlockerClicks, WhatAPressMakesExpected)
{
    struct Case {
        const char* name;
        std::function<rt::ComPtr<IDispatch>()> source;
        int clientX;
        const char* type;
        bool expected;
        const char* url;
        bool clicked;
        bool formAction;
    };
    const auto anchor = [](const char* href, const char* target) {
        auto a = MakeElement("A");
        a->Set("href", rt::Variant(href));
        a->Set("target", rt::Variant(target));
        return a;
    };
    const auto within = [](rt::ComPtr<TPropertyBag> parent) {
        auto span = MakeElement("SPAN");
        span->Set("parentElement", rt::Variant(static_cast<IDispatch*>(parent.Get())));
        return rt::ComPtr<IDispatch>(span.Get());
    };
    const auto input = [](const char* onsubmit, const char* action) {
        auto form = MakeElement("FORM");
        form->Set("onsubmit", onsubmit ? rt::Variant(onsubmit) : rt::Null());
        form->Set("action", rt::Variant(action));
        auto field = MakeElement("INPUT");
        field->Set("form", rt::Variant(static_cast<IDispatch*>(form.Get())));
        return rt::ComPtr<IDispatch>(field.Get());
    };
    const Case cases[] = {
        {"onclick",
         [] {
             auto div = MakeElement("DIV");
             div->Set("onclick", rt::Variant("go()"));
             return rt::ComPtr<IDispatch>(div.Get());
         },
         10, "mousedown", true, "_all", true, false},
        {"anchor", [&] { return rt::ComPtr<IDispatch>(anchor("http://a.com/%41", "").Get()); }, 10,
         "mousedown", true, "http://a.com/%41", true, false},
        {"anchor with target",
         [&] { return rt::ComPtr<IDispatch>(anchor("http://a.com/%41", "_blank").Get()); }, 10,
         "mousedown", true, "http://a.com/A", true, false},
        {"script anchor",
         [&] { return rt::ComPtr<IDispatch>(anchor("JavaScript:open('x')", "").Get()); }, 10,
         "mousedown", true, "_all", true, false},
        {"area above",
         [&] {
             auto area = anchor("http://b.com/%42", "new");
             area->Set("tagName", rt::Variant("AREA"));
             return within(area);
         },
         10, "mousedown", true, "http://b.com/B", true, false},
        {"onclick above",
         [&] {
             auto div = MakeElement("DIV");
             div->Set("onclick", rt::Variant("go()"));
             return within(div);
         },
         10, "mousedown", true, "_all", false, false},
        {"form onsubmit", [&] { return input("check()", ""); }, 10, "mousedown", true, "_all", true,
         true},
        {"relative action", [&] { return input(nullptr, "/search?q"); }, 10, "mousedown", true,
         "http://page.com/x/search?q", true, true},
        {"absolute action", [&] { return input(nullptr, "http://c.com/s"); }, 10, "mousedown", true,
         "http://c.com/s", true, true},
        {"form without action", [&] { return input(nullptr, ""); }, 10, "mousedown", true, "_all",
         true, false},
        {"negative clientX",
         [&] { return rt::ComPtr<IDispatch>(anchor("http://a.com/", "").Get()); }, -1, "mousedown",
         false, "", false, false},
        {"not a mousedown",
         [&] { return rt::ComPtr<IDispatch>(anchor("http://a.com/", "").Get()); }, 10, "mouseup",
         false, "", false, false},
        {"plain text", [] { return rt::ComPtr<IDispatch>(MakeElement("P").Get()); }, 10,
         "mousedown", false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPage page = MakePage("http://page.com/x");
        auto blocker = AttachedBlocker(page);
        page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE);
        auto event = MakeMouseEvent(c.source().Get(), c.clientX, 5, c.type);
        ASSERT_EQ(page.Document->FireMouseDown(event.Get()), S_OK);
        const TInternalPopupBlocker& sink = SinkOf(*blocker);
        EXPECT_EQ(sink.PopupExpected(), c.expected);
        EXPECT_EQ(sink.ExpectedUrl(), c.url);
        EXPECT_EQ(sink.UserClicked(), c.clicked);
        EXPECT_EQ(sink.FormAction(), c.formAction);
    }
}

// ---- new windows
// ---------------------------------------------------------------------------------

using PopupBlockerNewWindow = PopupTest;

TEST_F(PopupBlockerNewWindow, WhichNewWindowsOpen)
{
    enum TOutcome { Opened, BrowserOpens, Cancelled };
    struct Case {
        const char* name;
        const char* location;
        bool navigated; // a navigation was handled before
        std::function<void(PopupTest&, TPopupBlocker&, const TPage&)> prepare;
        TOutcome outcome;
        int blocked;
        const char* heard;
    };
    const auto click = [](PopupTest&, TPopupBlocker&, const TPage& page) {
        auto anchor = MakeElement("A");
        anchor->Set("href", rt::Variant("http://site.com/next"));
        anchor->Set("target", rt::Variant("_blank"));
        page.Document->FireMouseDown(MakeMouseEvent(anchor.Get()).Get());
    };
    const auto nothing = [](PopupTest&, TPopupBlocker&, const TPage&) {};
    const Case cases[] = {
        {"script popup", "http://site.com/page", true, nothing, Cancelled, 1,
         "blocked http://site.com/page 1"},
        {"script popup from an exception", "http://site.com/page", true,
         [](PopupTest&, TPopupBlocker& b, const TPage&) { b.AddException(1, "site.com"); },
         BrowserOpens, 0, ""},
        {"clicked", "http://site.com/page", true, click, Opened, 0, ""},
        {"Ctrl held", "http://site.com/page", true,
         [](PopupTest& t, TPopupBlocker&, const TPage&) { t.Ctrl = true; }, Opened, 0, ""},
        {"over Flash", "http://site.com/page", true,
         [](PopupTest&, TPopupBlocker& b, const TPage&) {
             TEventArgs none;
             b.Sinks().back()->Invoke(toolbarlib::kFlashMouseOverDispId, IID_NULL, 0,
                                      DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr);
         },
         Opened, 0, ""},
        {"first page from res", "res://ieframe.dll/blank.htm", false, nothing, BrowserOpens, 0,
         "allowed res://ieframe.dll/blank.htm"},
        {"first page without address", "", false, nothing, BrowserOpens, 0, "allowed "},
        {"first page of a site", "http://site.com/page", false, nothing, Cancelled, 1,
         "blocked http://site.com/page 1"},
        {"first page blank", "about:blank", false, nothing, Opened, 0, ""},
        {"vetoed", "http://site.com/page", true,
         [&](PopupTest& t, TPopupBlocker& b, const TPage& page) {
             click(t, b, page);
             b.OnNewWindowQuery = [](const std::string& url, bool& veto) {
                 veto = url == "http://site.com/next";
             };
         },
         Cancelled, 0, ""},
        {"no browser made", "http://site.com/page", true,
         [&](PopupTest& t, TPopupBlocker& b, const TPage& page) {
             click(t, b, page);
             t.CreateFails = true;
         },
         BrowserOpens, 0, ""},
        {"switched off", "http://site.com/page", true,
         [](PopupTest&, TPopupBlocker& b, const TPage&) { b.SetEnabled(false); }, BrowserOpens, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ctrl = false;
        CreateFails = false;
        Created.clear();
        Heard.clear();
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        const TPage page = MakePage("http://site.com/page");
        auto blocker = AttachedBlocker(page);
        if (c.navigated) {
            VARIANT_BOOL cancel = VARIANT_FALSE;
            page.Browser->FireBeforeNavigate2(L"http://site.com/page", cancel);
            page.Browser->FireEvent2(DISPID_NAVIGATECOMPLETE2);
        }
        page.Browser->LocationURL = std::wstring(c.location, c.location + strlen(c.location));
        page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE);
        c.prepare(*this, *blocker, page);

        IDispatch* newWindow = nullptr;
        VARIANT_BOOL cancel = VARIANT_TRUE;
        ASSERT_EQ(page.Browser->FireNewWindow2(newWindow, cancel), S_OK);
        EXPECT_EQ(cancel, c.outcome == Cancelled ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(newWindow != nullptr, c.outcome == Opened);
        if (c.outcome == Opened && newWindow) {
            ASSERT_EQ(Created.size(), 1u);
            EXPECT_EQ(newWindow,
                      static_cast<IDispatch*>(static_cast<IWebBrowser2*>(Created.front().Get())));
        }
        if (newWindow)
            newWindow->Release();
        EXPECT_EQ(blocker->Config().BlockedUrls(), c.blocked);
        EXPECT_EQ(Heard, *c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{});
    }
}

// By-reference arguments get the decision back in the type they point at.
TEST_F(PopupBlockerNewWindow, TheDecisionGoesBackInTheReferencedType)
{
    const TPage page = MakePage("http://site.com/page");
    auto blocker = AttachedBlocker(page);
    VARIANT_BOOL navigateCancel = VARIANT_FALSE;
    page.Browser->FireBeforeNavigate2(L"http://site.com/page", navigateCancel);

    LONG cancelAsNumber = 0;
    VARIANT cancelAsVariant;
    VariantInit(&cancelAsVariant);
    IDispatch* newWindow = nullptr;
    // Built by hand: Cancel as a LONG and as a VARIANT holding nothing yet.
    VARIANT raw[2];
    raw[1].vt = VT_DISPATCH | VT_BYREF;
    raw[1].ppdispVal = &newWindow;
    raw[0].vt = VT_I4 | VT_BYREF;
    raw[0].plVal = &cancelAsNumber;
    DISPPARAMS params{raw, nullptr, 2, 0};
    IDispatch* sink = page.Browser->Events2().Sink(0);
    EXPECT_EQ(sink->Invoke(DISPID_NEWWINDOW2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                           nullptr, nullptr),
              S_OK);
    EXPECT_EQ(cancelAsNumber, -1);
    raw[0].vt = VT_VARIANT | VT_BYREF;
    raw[0].pvarVal = &cancelAsVariant;
    EXPECT_EQ(sink->Invoke(DISPID_NEWWINDOW2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                           nullptr, nullptr),
              S_OK);
    EXPECT_EQ(cancelAsVariant.vt, VT_BOOL);
    EXPECT_EQ(cancelAsVariant.boolVal, VARIANT_TRUE);
    EXPECT_EQ(newWindow, nullptr);
    EXPECT_EQ(blocker->Config().BlockedUrls(), 2);
}

// The toolbar's own request lets the next window through.
TEST_F(PopupBlockerNewWindow, AllowNewWindowLetsTheNextWindowThrough)
{
    const TPage page = MakePage("http://site.com/page");
    auto blocker = AttachedBlocker(page);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    page.Browser->FireBeforeNavigate2(L"http://site.com/page", cancel);
    blocker->AllowNewWindow("http://wanted.com/");
    const TInternalPopupBlocker& sink = SinkOf(*blocker);
    EXPECT_EQ(sink.OpenerWindow(), page.Browser->Window());
    EXPECT_EQ(sink.ExpectedUrl(), "http://wanted.com/");
    IDispatch* newWindow = nullptr;
    page.Browser->FireNewWindow2(newWindow, cancel);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    ASSERT_NE(newWindow, nullptr);
    newWindow->Release();
    EXPECT_TRUE(sink.MouseOverFlash());
    blocker->ResetExpectations();
    EXPECT_FALSE(sink.PopupExpected());
    EXPECT_TRUE(sink.ExpectedUrl().empty());
}

// ---- a popup's first navigation -----------------------------------------------------------------

using PopupBlockerNavigation = PopupTest;

TEST_F(PopupBlockerNavigation, WhichFirstNavigationsOfAPopupPass)
{
    struct Case {
        const char* name;
        bool popupExpected;
        const char* expected;
        bool clicked;
        bool flash;
        const char* url;
        bool cancelled;
        int blocked;
    };
    const Case cases[] = {
        {"the expected address", true, "http://a.com/x y", false, false, "http://a.com/x%20y",
         false, 0},
        {"with a query", true, "http://a.com/page", false, false, "http://A.com/page?q=1", false,
         0},
        {"another host", true, "http://a.com/page", false, false, "http://b.com/", true, 1},
        {"secure", true, "http://a.com/page", false, false, "https://b.com/", false, 0},
        {"nothing expected", false, "", false, false, "https://b.com/", true, 1},
        {"any address", true, "_all", false, false, "http://z.com/", false, 0},
        {"over Flash", false, "", false, true, "http://z.com/", false, 0},
        {"a link of the opener", true, "http://a.com/page", true, false, "http://link.com/", false,
         0},
        {"not a link of the opener", true, "http://a.com/page", true, false, "http://nolink.com/",
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        const TPage opener = MakePage("http://opener.com/");
        auto link = MakeElement("A");
        link->Set("href", rt::Variant("http://link.com/"));
        link->Set("pathname", rt::Variant("/"));
        opener.Document->Links().Add(link.Get());
        ShellWindows = {rt::ComPtr<IDispatch>(static_cast<IWebBrowser2*>(opener.Browser.Get()))};
        const TPage popup = MakePage("about:blank");
        auto blocker = AttachedBlocker(popup);
        TInternalPopupBlocker& sink = SinkOf(*blocker);
        sink.SetExpectation(opener.Browser->Window(), c.popupExpected, c.flash, false, c.clicked,
                            c.expected);

        VARIANT_BOOL cancel = VARIANT_FALSE;
        const std::string url = c.url;
        popup.Browser->FireBeforeNavigate2(std::wstring(url.begin(), url.end()), cancel);
        EXPECT_EQ(cancel, c.cancelled ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(blocker->Config().BlockedUrls(), c.blocked);
        EXPECT_EQ(sink.HasNavigated(), !c.cancelled);
        if (!c.cancelled) {
            // The next navigation is the window's own.
            ShellWindows.clear();
            popup.Browser->FireBeforeNavigate2(L"http://elsewhere.com/", cancel);
            EXPECT_EQ(cancel, VARIANT_FALSE);
        }
    }
}

TEST_F(PopupBlockerNavigation, ResAddressesAndExceptionsAndAnOpenerThatIsNotTheBrowser)
{
    const TPage opener = MakePage("http://opener.com/");
    ShellWindows = {rt::ComPtr<IDispatch>(static_cast<IWebBrowser2*>(opener.Browser.Get()))};
    const TPage popup = MakePage("about:blank");
    auto blocker = AttachedBlocker(popup);
    TInternalPopupBlocker& sink = SinkOf(*blocker);
    sink.SetExpectation(opener.Browser->Window(), true, false, false, false, "http://a.com/");

    // A resource address changes nothing, not even HasNavigated.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    popup.Browser->FireBeforeNavigate2(L"res://ieframe.dll/navcancl.htm", cancel);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_FALSE(sink.HasNavigated());
    EXPECT_EQ(sink.ExpectedUrl(), "http://a.com/");

    // An exception lets any first navigation through and says so.
    blocker->AddException(kSiteException, "c.com");
    popup.Browser->FireBeforeNavigate2(L"http://www.c.com/%7Eme", cancel);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_TRUE(sink.AllowedByException());
    EXPECT_EQ(Heard, std::vector<std::string>{"allowed http://www.c.com/~me"});
    EXPECT_EQ(sink.ExpectedUrl(), "_all");
    popup.Browser->FireEvent2(DISPID_NAVIGATECOMPLETE2);
    EXPECT_EQ(sink.ExpectedUrl(), "_all");

    // A window whose opener is not an Internet Explorer window has no opener.
    opener.Browser->FullName = L"C:\\Other\\browser.exe";
    sink.SetExpectation(opener.Browser->Window(), false, false, false, false, "");
    popup.Browser->FireBeforeNavigate2(L"http://b.com/", cancel);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_FALSE(sink.AllowedByException());
}

// Code 7: the first hidden window may open the address itself (1) or have it blocked (2).
TEST_F(PopupBlockerNavigation, TheNavigationQueryAnswers)
{
    for (const uint8_t answer : {1, 2, 3}) {
        SCOPED_TRACE(answer);
        Created.clear();
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        const TPage page = MakePage("http://page.com/");
        auto blocker = AttachedBlocker(page);
        std::vector<std::string> asked;
        blocker->OnNavigationQuery = [&](const std::string& url, uint8_t& value) {
            asked.push_back(url);
            value = answer;
        };
        page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE);
        auto anchor = MakeElement("A");
        anchor->Set("href", rt::Variant("http://page.com/next"));
        anchor->Set("target", rt::Variant(""));
        page.Document->FireMouseDown(MakeMouseEvent(anchor.Get()).Get());

        VARIANT_BOOL cancel = VARIANT_FALSE;
        page.Browser->FireBeforeNavigate2(L"http://page.com/next", cancel);
        EXPECT_EQ(asked, std::vector<std::string>{"http://page.com/next"});
        EXPECT_EQ(cancel, answer == 3 ? VARIANT_FALSE : VARIANT_TRUE);
        EXPECT_EQ(blocker->Config().BlockedUrls(), answer == 2 ? 1 : 0);
        ASSERT_EQ(Created.size(), answer == 1 ? 1u : 0u);
        if (answer == 1) {
            EXPECT_EQ(Created.front()->Navigations,
                      std::vector<std::string>{"Navigate2 http://page.com/next"});
        }
    }
}

// ---- focus
// ----------------------------------------------------------------------------------------

TEST(PopupBlockerWindows, RestoreAndFocusWindowRestoresAMinimizedWindow)
{
    toolbarlib::RestoreAndFocusWindow(nullptr);
    const HWND window =
        CreateWindowExA(0, "STATIC", "Popup focus", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(window));
    toolbarlib::RestoreAndFocusWindow(window);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetFocus(), window);
    DestroyWindow(window);
}

} // namespace

}  // namespace popupblocker_test
