// The browser test kit answers as the browser and its page do for late-bound callers and event
// sinks.
#include "tests/toolbar/browserfakes.h"

#include <gtest/gtest.h>

namespace browserfakes_test {

namespace {

using namespace browserfakes;

// Late binding as a caller of the page does it.
HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags,
                   std::vector<rt::Variant> args, rt::Variant* result)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT answer = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(answer))
        return answer;
    std::vector<VARIANT> raw;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        raw.push_back(it->ToRaw());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), nullptr, static_cast<UINT>(raw.size()),
                      0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    VARIANT value;
    VariantInit(&value);
    answer =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &value, nullptr, nullptr);
    for (VARIANT& v : raw)
        VariantClear(&v);
    if (result)
        *result = rt::Variant::Attach(value);
    else
        VariantClear(&value);
    return answer;
}

rt::Variant GetByName(IDispatch* object, const wchar_t* name)
{
    rt::Variant value;
    EXPECT_EQ(CallByName(object, name, DISPATCH_PROPERTYGET, {}, &value), S_OK) << name;
    return value;
}

// Records each call and what it received; writes back into by-reference arguments.
class TRecordingSink : public rt::TInterfacedObject<IDispatch> {
public:
    struct TCall {
        DISPID Id;
        std::vector<VARTYPE> Types; // as received: last argument first
    };
    std::vector<TCall> Calls;
    IDispatch* NewWindow = nullptr;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override
    {
        TCall call{id, {}};
        for (UINT i = 0; i < params->cArgs; ++i)
            call.Types.push_back(params->rgvarg[i].vt);
        Calls.push_back(call);
        if (params->cArgs > 0 && params->rgvarg[0].vt == (VT_BOOL | VT_BYREF))
            *params->rgvarg[0].pboolVal = VARIANT_TRUE;
        if (params->cArgs == 2 && params->rgvarg[1].vt == (VT_DISPATCH | VT_BYREF) && NewWindow) {
            NewWindow->AddRef();
            *params->rgvarg[1].ppdispVal = NewWindow;
        }
        if (id == 0 && params->cArgs == 1 && params->rgvarg[0].vt == VT_DISPATCH)
            LastEvent = params->rgvarg[0].pdispVal;
        if (result) {
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
        }
        return S_OK;
    }
    IDispatch* LastEvent = nullptr;
};

TEST(BrowserFakes, PropertyBagAnswersLateBoundCalls)
{
    auto bag = MakeElement("A");
    bag->Set("href", rt::Variant("http://example.com/"));
    bag->SetMethod("join", [](std::vector<rt::Variant>& args, rt::Variant& result) {
        result = rt::Variant(rt::VarToStr(args[0]) + "+" + rt::VarToStr(args[1]));
        return S_OK;
    });

    EXPECT_EQ(rt::VarToStr(GetByName(bag.Get(), L"TAGNAME")), "A");
    EXPECT_EQ(
        CallByName(bag.Get(), L"target", DISPATCH_PROPERTYPUT, {rt::Variant("_blank")}, nullptr),
        DISP_E_UNKNOWNNAME);
    bag->Set("target", rt::Variant(""));
    EXPECT_EQ(
        CallByName(bag.Get(), L"target", DISPATCH_PROPERTYPUT, {rt::Variant("_blank")}, nullptr),
        S_OK);
    EXPECT_EQ(rt::VarToStr(bag->Get("target")), "_blank");
    rt::Variant joined;
    EXPECT_EQ(CallByName(bag.Get(), L"join", DISPATCH_METHOD,
                         {rt::Variant("first"), rt::Variant(2)}, &joined),
              S_OK);
    EXPECT_EQ(rt::VarToStr(joined), "first+2");

    bag->SetFailure("href", E_ACCESSDENIED);
    EXPECT_EQ(CallByName(bag.Get(), L"href", DISPATCH_PROPERTYGET, {}, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(bag->Calls(), (std::vector<std::string>{"get tagName", "put target",
                                                      "call join(first,2)", "get href"}));

    // Only the Flash element answers the player's interface, with its events point.
    rt::ComPtr<IUnknown> player;
    EXPECT_EQ(bag->QueryInterface(kFlashPlayerIID, reinterpret_cast<void**>(player.GetAddressOf())),
              E_NOINTERFACE);
    auto flash = MakeFlashElement();
    ASSERT_EQ(
        flash->QueryInterface(kFlashPlayerIID, reinterpret_cast<void**>(player.GetAddressOf())),
        S_OK);
    rt::ComPtr<IConnectionPointContainer> container;
    ASSERT_TRUE(rt::Supports(player.Get(), container));
    rt::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.GetAddressOf()), S_OK);
    rt::ComPtr<IUnknown> identity1, identity2;
    container->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity1.GetAddressOf()));
    flash->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity2.GetAddressOf()));
    EXPECT_EQ(identity1.Get(), identity2.Get());
}

TEST(BrowserFakes, BrowserEventsReachAdvisedSinksLastFirst)
{
    auto browser = rt::MakeComObject<TFakeBrowser>();
    rt::ComPtr<IWebBrowser2> asBrowser(static_cast<IWebBrowser2*>(browser.Get()));
    rt::ComPtr<IConnectionPointContainer> container;
    ASSERT_TRUE(rt::Supports(asBrowser.Get(), container));
    rt::ComPtr<IConnectionPoint> events2, events;
    ASSERT_EQ(container->FindConnectionPoint(kWebBrowserEvents2IID, events2.GetAddressOf()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(kWebBrowserEventsIID, events.GetAddressOf()), S_OK);

    auto sink = rt::MakeComObject<TRecordingSink>();
    auto opened = rt::MakeComObject<TFakeBrowser>();
    sink->NewWindow = static_cast<IWebBrowser2*>(opened.Get());
    DWORD cookie = 0;
    ASSERT_EQ(events2->Advise(static_cast<IDispatch*>(sink.Get()), &cookie), S_OK);

    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(browser->FireBeforeNavigate2(L"http://example.com/", cancel), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    IDispatch* newWindow = nullptr;
    cancel = VARIANT_FALSE;
    EXPECT_EQ(browser->FireNewWindow2(newWindow, cancel), S_OK);
    ASSERT_EQ(newWindow, static_cast<IDispatch*>(static_cast<IWebBrowser2*>(opened.Get())));
    newWindow->Release();

    ASSERT_EQ(sink->Calls.size(), 2u);
    EXPECT_EQ(sink->Calls[0].Id, DISPID_BEFORENAVIGATE2);
    EXPECT_EQ(sink->Calls[0].Types,
              (std::vector<VARTYPE>{VT_BOOL | VT_BYREF, VT_VARIANT | VT_BYREF,
                                    VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF,
                                    VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_DISPATCH}));
    EXPECT_EQ(sink->Calls[1].Types,
              (std::vector<VARTYPE>{VT_BOOL | VT_BYREF, VT_DISPATCH | VT_BYREF}));

    EXPECT_EQ(events2->Unadvise(cookie), S_OK);
    EXPECT_EQ(events2->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(browser->Events2().Log(),
              (std::vector<std::string>{"Advise 1", "Unadvise 1", "Unadvise 1"}));
    EXPECT_TRUE(browser->Events().Log().empty());
    EXPECT_EQ(browser->FireEvent2(DISPID_NAVIGATECOMPLETE2), E_FAIL);

    // What the toolbar reads of the browser.
    SHANDLE_PTR window = 0;
    EXPECT_EQ(asBrowser->get_HWND(&window), S_OK);
    EXPECT_EQ(reinterpret_cast<HWND>(window), browser->Window());
    EXPECT_TRUE(IsWindow(browser->Window()));
    browser->HwndFails = true;
    EXPECT_EQ(asBrowser->get_HWND(&window), E_FAIL);
    rt::TBStr url;
    browser->LocationURL = L"http://example.com/page";
    asBrowser->get_LocationURL(url.Out());
    EXPECT_EQ(url.ToString(), "http://example.com/page");
    VARIANT target;
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(L"http://example.org/");
    asBrowser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
    VariantClear(&target);
    EXPECT_EQ(browser->Navigations, std::vector<std::string>{"Navigate2 http://example.org/"});
    EXPECT_EQ(asBrowser->GoBack(), E_NOTIMPL);
}

TEST(BrowserFakes, DocumentWithBodyFramesAndWindowEvents)
{
    auto browser = rt::MakeComObject<TFakeBrowser>();
    auto document = rt::MakeComObject<TFakeDocument>("http://example.com/");
    browser->ShowDocument(document.Get());
    EXPECT_EQ(browser->LocationURL, L"http://example.com/");
    rt::ComPtr<IDispatch> shown;
    ASSERT_EQ(browser->get_Document(shown.GetAddressOf()), S_OK);
    EXPECT_EQ(rt::VarToStr(GetByName(shown.Get(), L"url")), "http://example.com/");

    // The body keeps the handler attached by name; a press reaches it as DISPID 0.
    rt::Variant body = GetByName(shown.Get(), L"body");
    auto sink = rt::MakeComObject<TRecordingSink>();
    rt::Variant attached;
    ASSERT_EQ(
        CallByName(body.AsDispatch(), L"attachEvent", DISPATCH_METHOD,
                   {rt::Variant("onmousedown"), rt::Variant(static_cast<IDispatch*>(sink.Get()))},
                   &attached),
        S_OK);
    EXPECT_TRUE(attached.AsBoolean());
    auto anchor = MakeElement("A");
    auto event = MakeMouseEvent(anchor.Get());
    EXPECT_EQ(document->FireMouseDown(event.Get()), S_OK);
    ASSERT_EQ(sink->Calls.size(), 1u);
    EXPECT_EQ(sink->Calls[0].Id, 0);
    EXPECT_EQ(sink->LastEvent, static_cast<IDispatch*>(event.Get()));
    CallByName(body.AsDispatch(), L"detachEvent", DISPATCH_METHOD,
               {rt::Variant("onmousedown"), rt::Variant(static_cast<IDispatch*>(sink.Get()))},
               nullptr);
    EXPECT_EQ(document->Handler("onmousedown"), nullptr);

    // Collections.
    document->All().Add(anchor.Get());
    rt::Variant all = GetByName(shown.Get(), L"all");
    EXPECT_EQ(GetByName(all.AsDispatch(), L"length").AsInteger(), 1);
    rt::Variant item;
    EXPECT_EQ(CallByName(all.AsDispatch(), L"item", DISPATCH_METHOD, {rt::Variant(0)}, &item),
              S_OK);
    EXPECT_EQ(item.AsDispatch(), static_cast<IDispatch*>(anchor.Get()));

    // Frames through IOleContainer.
    auto frame = rt::MakeComObject<TFakeBrowser>();
    document->AddFrame(static_cast<IWebBrowser2*>(frame.Get()));
    rt::ComPtr<IOleContainer> container;
    ASSERT_TRUE(rt::Supports(shown.Get(), container));
    rt::ComPtr<IEnumUnknown> embeddings;
    ASSERT_EQ(container->EnumObjects(OLECONTF_EMBEDDINGS, embeddings.GetAddressOf()), S_OK);
    IUnknown* listed[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(embeddings->Next(2, listed, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    rt::ComPtr<IWebBrowser2> frameBrowser;
    EXPECT_TRUE(rt::Supports(listed[0], frameBrowser));
    listed[0]->Release();

    // The page's window has the script-error point.
    rt::Variant window = GetByName(shown.Get(), L"parentWindow");
    rt::ComPtr<IConnectionPointContainer> windowPoints;
    ASSERT_TRUE(rt::Supports(window.AsDispatch(), windowPoints));
    rt::ComPtr<IConnectionPoint> windowEvents;
    EXPECT_EQ(windowPoints->FindConnectionPoint(kHTMLWindowEvents2IID, windowEvents.GetAddressOf()),
              S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(windowEvents->Advise(static_cast<IDispatch*>(sink.Get()), &cookie), S_OK);
    TEventArgs args;
    args.ByVal(rt::Variant("message")).ByVal(rt::Variant("url")).ByVal(rt::Variant(1));
    rt::Variant answer;
    EXPECT_EQ(document->WindowEvents().Fire(1002, args, &answer), S_OK);
    EXPECT_TRUE(answer.AsBoolean());
    EXPECT_EQ(document->WindowEvents().Log(), std::vector<std::string>{"Advise 1"});

    document->RemoveBody();
    EXPECT_EQ(GetByName(shown.Get(), L"body").AsDispatch(), nullptr);
}

} // namespace

}  // namespace browserfakes_test
