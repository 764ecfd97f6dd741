// The extended browser control: Wine's browser object in the container (created, activated,
// event points connected), and the host callbacks called as the HTML engine would call them
// (with the engine disabled here, no document ever loads).
#include "forms/framework/forms.h"
#include "tests/toolbar/browserfakes_commands.h"
#include "tests/toolbar/randomdispparams.h"
#include "toolbar/lib/browser/webbrowserex.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <memory>

namespace webbrowserex_test {

using namespace toolbarlib;

namespace {

class WebBrowserExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        form_ = std::make_unique<forms::TForm>(nullptr);
        form_->SetBounds(0, 0, 400, 300);
        browser_ = new TWebBrowserEx(form_.get());
        browser_->SetParent(form_.get());
        browser_->SetBounds(10, 10, 300, 200);
    }
    void TearDown() override
    {
        form_.reset();
        OleUninitialize();
    }

    template <typename I> rt::ComPtr<I> HostAs()
    {
        rt::ComPtr<I> result;
        EXPECT_TRUE(rt::Supports(browser_->Host().Get(), result));
        return result;
    }
    // The IDispatch the browser object gets from its client site.
    rt::ComPtr<IDispatch> SiteDispatch()
    {
        rt::ComPtr<IOleClientSite> site;
        browser_->OleObject()->GetClientSite(site.GetAddressOf());
        rt::ComPtr<IDispatch> dispatch;
        EXPECT_TRUE(rt::Supports(site.Get(), dispatch));
        return dispatch;
    }

    std::unique_ptr<forms::TForm> form_;
    TWebBrowserEx* browser_ = nullptr;
};

// A page's view of an argument: a value, or a reference to the caller's storage.
HRESULT InvokeWith(IDispatch* dispatch, DISPID id, std::vector<VARIANT>& argsLastFirst,
                   WORD flags = DISPATCH_METHOD, VARIANT* result = nullptr)
{
    DISPPARAMS params{argsLastFirst.data(), nullptr, static_cast<UINT>(argsLastFirst.size()), 0};
    return dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

} // namespace

TEST_F(WebBrowserExTest, BrowserObjectIsActivatedAndBothEventPointsConnected)
{
    form_->HandleNeeded();
    EXPECT_TRUE(browser_->InPlaceActive());
    EXPECT_NE(browser_->Events2Cookie(), forms::TOleControl::kNoCookie);
    EXPECT_NE(browser_->EventsCookie(), forms::TOleControl::kNoCookie);
    EXPECT_NE(browser_->DefaultInterface(), nullptr);

    // The browser's window follows the control's size.
    browser_->SetBounds(10, 10, 250, 120);
    HWND child = GetWindow(browser_->Handle(), GW_CHILD);
    ASSERT_NE(child, nullptr);
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 250);
    EXPECT_EQ(r.bottom - r.top, 120);

    // A navigation is accepted; with the HTML engine off it never completes.
    EXPECT_EQ(browser_->Navigate(L"about:blank"), S_OK);
    browser_->DisconnectBrowserEvents();
    EXPECT_EQ(browser_->Events2Cookie(), forms::TOleControl::kNoCookie);
    EXPECT_EQ(browser_->EventsCookie(), forms::TOleControl::kNoCookie);
    browser_->ConnectBrowserEvents();
    EXPECT_NE(browser_->Events2Cookie(), forms::TOleControl::kNoCookie);
}

TEST_F(WebBrowserExTest, DestructionDisconnectsTheEventSinks)
{
    form_->HandleNeeded();
    rt::ComPtr<IConnectionPointContainer> container;
    ASSERT_TRUE(rt::Supports(browser_->OleObject(), container));
    rt::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.GetAddressOf()), S_OK);
    // Unadvising the control's cookie after its destruction must fail: it is gone already.
    const DWORD cookie = browser_->Events2Cookie();
    delete browser_;
    browser_ = nullptr;
    EXPECT_NE(point->Unadvise(cookie), S_OK);
}

TEST_F(WebBrowserExTest, LoadFromStreamGivesUpWithinTheBound)
{
    form_->HandleNeeded();
    rt::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    stream->Write("<html></html>", 13, nullptr);
    const DWORD start = GetTickCount();
    EXPECT_EQ(LoadWebBrowserFromStream(browser_, stream.Get()), S_FALSE);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, kLoadWebBrowserWaitMs - 100);
    // Wine's browser spends about ten seconds of one navigation looking for its disabled HTML
    // engine, inside a call the wait cannot cut short; without the bound the wait never ends.
    EXPECT_LT(elapsed, kLoadWebBrowserWaitMs + 15000);
    EXPECT_EQ(LoadWebBrowserFromStream(nullptr, stream.Get()), S_FALSE);
}

TEST_F(WebBrowserExTest, AmbientDownloadControlAnswersTheFlags)
{
    struct Case {
        TDownloadControl set;
        LONG flags;
    };
    const Case cases[] = {
        {DownloadControlSet({DLCTL_DLIMAGES, DLCTL_NO_SCRIPTS}), 0x90},
        {DownloadControlSet({DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_BGSOUNDS}), 0x70},
        {DownloadControlSet({DLCTL_URL_ENCODING_ENABLE_UTF8, DLCTL_FORCEOFFLINE}), 0x10040000},
        {DownloadControlSet({DLCTL_OFFLINE}), static_cast<LONG>(0x80000000)},
        {0, 0},
    };
    EXPECT_EQ(browser_->DownloadControl(), cases[1].set); // the default
    rt::ComPtr<IDispatch> site = SiteDispatch();
    ASSERT_TRUE(site);
    for (const Case& c : cases) {
        browser_->SetDownloadControl(c.set);
        VARIANT result;
        VariantInit(&result);
        std::vector<VARIANT> none;
        ASSERT_EQ(InvokeWith(site.Get(), -5512, none, DISPATCH_PROPERTYGET, &result), S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        EXPECT_EQ(result.lVal, c.flags) << std::hex << c.flags;
    }
}

TEST_F(WebBrowserExTest, WindowExternalNamesAndCalls)
{
    browser_->ExternalNames().Add("first");
    browser_->ExternalNames().Add("second");
    rt::ComPtr<IDispatch> external;
    rt::ComPtr<IDocHostUIHandler> handler = HostAs<IDocHostUIHandler>();
    ASSERT_EQ(handler->GetExternal(external.GetAddressOf()), S_OK);
    ASSERT_TRUE(external);

    LPOLESTR name = const_cast<LPOLESTR>(L"SECOND");
    DISPID id = 0;
    ASSERT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 2);

    int index = -1;
    std::vector<std::string> seen;
    browser_->OnExternalCall = [&](TWebBrowserEx* sender, int eventIndex,
                                   std::vector<rt::Variant>& params) {
        EXPECT_EQ(sender, browser_);
        index = eventIndex;
        for (const rt::Variant& v : params)
            seen.push_back(v.AsString());
        params[1] = rt::Variant("42"); // a text for an integer reference
    };
    LONG byRef = 7;
    std::vector<VARIANT> args(2); // last first: (text, reference)
    args[0].vt = VT_BYREF | VT_I4;
    args[0].plVal = &byRef;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"hello");
    EXPECT_EQ(InvokeWith(external.Get(), 2, args), S_OK);
    VariantClear(&args[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"hello", "7"}));
    EXPECT_EQ(args[0].vt, VT_BYREF | VT_I4);
    EXPECT_EQ(byRef, 42);

    // A name outside the list: OnGetIDsOfNames decides, E_NOTIMPL without it.
    LPOLESTR other = const_cast<LPOLESTR>(L"third");
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, &other, 1, 0, &id), E_NOTIMPL);
    browser_->OnGetIDsOfNames = [](REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
        ids[0] = 77;
        return S_OK;
    };
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, &other, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 77);

    // Other identifiers go to OnInvoke, DISP_E_MEMBERNOTFOUND without it.
    std::vector<VARIANT> none;
    EXPECT_EQ(InvokeWith(external.Get(), 77, none), DISP_E_MEMBERNOTFOUND);
    browser_->OnInvoke = [](DISPID dispId, std::vector<rt::Variant>&) {
        return dispId == 77 ? S_OK : E_FAIL;
    };
    EXPECT_EQ(InvokeWith(external.Get(), 77, none), S_OK);
    EXPECT_EQ(InvokeWith(external.Get(), 3, none), E_FAIL); // past the list
}

TEST_F(WebBrowserExTest, UnsetHandlersGiveTheirAnswers)
{
    rt::ComPtr<IDocHostUIHandler> ui = HostAs<IDocHostUIHandler>();
    rt::ComPtr<IDocHostShowUI> show = HostAs<IDocHostShowUI>();
    rt::ComPtr<IDispatch> dispatch = HostAs<IDispatch>();
    LRESULT result = 0;
    POINT pt{};
    IDropTarget* target = reinterpret_cast<IDropTarget*>(1);
    IDataObject* object = reinterpret_cast<IDataObject*>(1);
    LPOLESTR key = nullptr;
    LPOLESTR url = nullptr;
    UINT count = 9;
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Case cases[] = {
        {"ShowMessage",
         [&] { return show->ShowMessage(nullptr, nullptr, nullptr, 0, nullptr, 0, &result); },
         S_FALSE},
        {"ShowHelp", [&] { return show->ShowHelp(nullptr, nullptr, 0, 0, pt, nullptr); }, S_FALSE},
        {"ShowContextMenu", [&] { return ui->ShowContextMenu(0, &pt, nullptr, nullptr); }, S_FALSE},
        {"ShowUI", [&] { return ui->ShowUI(0, nullptr, nullptr, nullptr, nullptr); }, S_FALSE},
        {"HideUI", [&] { return ui->HideUI(); }, S_FALSE},
        {"UpdateUI", [&] { return ui->UpdateUI(); }, S_FALSE},
        {"EnableModeless", [&] { return ui->EnableModeless(TRUE); }, S_FALSE},
        {"OnDocWindowActivate", [&] { return ui->OnDocWindowActivate(TRUE); }, S_FALSE},
        {"OnFrameWindowActivate", [&] { return ui->OnFrameWindowActivate(TRUE); }, S_FALSE},
        {"ResizeBorder", [&] { return ui->ResizeBorder(nullptr, nullptr, TRUE); }, S_FALSE},
        {"TranslateAccelerator", [&] { return ui->TranslateAccelerator(nullptr, nullptr, 0); },
         S_FALSE},
        {"GetOptionKeyPath", [&] { return ui->GetOptionKeyPath(&key, 0); }, S_FALSE},
        {"GetDropTarget", [&] { return ui->GetDropTarget(nullptr, &target); }, S_OK},
        {"TranslateUrl", [&] { return ui->TranslateUrl(0, nullptr, &url); }, S_FALSE},
        {"FilterDataObject", [&] { return ui->FilterDataObject(nullptr, &object); }, S_FALSE},
        {"GetTypeInfoCount", [&] { return dispatch->GetTypeInfoCount(&count); }, E_NOTIMPL},
        {"GetTypeInfo", [&] { return dispatch->GetTypeInfo(0, 0, &info); }, E_NOTIMPL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(info, nullptr);

    // The external object without a handler is the control's own dispatch.
    rt::ComPtr<IDispatch> external;
    EXPECT_EQ(ui->GetExternal(external.GetAddressOf()), S_OK);
    EXPECT_EQ(external.Get(), dispatch.Get());

    // A handler's answer is taken, and one that raises answers as if unset.
    browser_->OnHideUI = [] { return S_OK; };
    EXPECT_EQ(ui->HideUI(), S_OK);
    browser_->OnUpdateUI = []() -> HRESULT { throw std::runtime_error("handler failed"); };
    EXPECT_EQ(ui->UpdateUI(), S_FALSE);
}

TEST_F(WebBrowserExTest, HostInfoAlwaysReportsTheTheme)
{
    rt::ComPtr<IDocHostUIHandler> ui = HostAs<IDocHostUIHandler>();
    DOCHOSTUIINFO info{sizeof info, 0, 0, nullptr, nullptr};
    EXPECT_EQ(ui->GetHostInfo(&info), S_FALSE);
    EXPECT_TRUE(info.dwFlags & DOCHOSTUIFLAG_THEME);

    DWORD flagsSeen = 0;
    browser_->OnGetHostInfo = [&](DOCHOSTUIINFO& i) {
        flagsSeen = i.dwFlags;
        i.dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
        return S_OK;
    };
    info.dwFlags = 0;
    EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
    EXPECT_TRUE(flagsSeen & DOCHOSTUIFLAG_THEME);
    EXPECT_EQ(info.dwFlags, DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME));
}

TEST_F(WebBrowserExTest, SecurityManagerServiceOnlyWithAClass)
{
    rt::ComPtr<IServiceProvider> provider = HostAs<IServiceProvider>();
    rt::ComPtr<IInternetSecurityManager> manager;
    EXPECT_EQ(provider->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager,
                                     reinterpret_cast<void**>(manager.GetAddressOf())),
              E_NOTIMPL);
    EXPECT_FALSE(manager);

    int made = 0;
    browser_->SetSecurityManagerClass([&]() {
        ++made;
        rt::ComPtr<IInternetSecurityManager> created;
        CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IInternetSecurityManager,
                         reinterpret_cast<void**>(created.GetAddressOf()));
        return created;
    });
    EXPECT_EQ(provider->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager,
                                     reinterpret_cast<void**>(manager.GetAddressOf())),
              S_OK);
    EXPECT_TRUE(manager);
    EXPECT_EQ(made, 1);
    rt::ComPtr<IUnknown> other;
    EXPECT_EQ(provider->QueryService(IID_IWebBrowserApp, IID_IUnknown,
                                     reinterpret_cast<void**>(other.GetAddressOf())),
              E_NOTIMPL);
}

TEST_F(WebBrowserExTest, ArrowKeysAndEnterSkipTheFormsKeyHandling)
{
    form_->SetKeyPreview(true);
    std::vector<WORD> previewed;
    form_->OnKeyDown = [&](rt::TPersistent*, WORD& key, forms::TShiftState) {
        previewed.push_back(key);
    };
    form_->HandleNeeded();
    for (WPARAM key :
         std::vector<WPARAM>{VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN, VK_F5, 'A'}) {
        browser_->Perform(WM_KEYDOWN, key, 0);
        // The framework's dialog-key pass must leave the page's keys alone too.
        if (key != VK_F5 && key != 'A') {
            EXPECT_EQ(browser_->Perform(forms::CN_KEYDOWN, key, 0), 0);
        }
    }
    EXPECT_EQ(previewed, (std::vector<WORD>{VK_F5, 'A'}));
}

namespace {

constexpr GUID kMSHTMLGroup = rt::detail::ParseGuid("DE4BA900-59CA-11CF-9592-444553540000");

class BrowserWithDocument : public TWebBrowserEx {
public:
    using TWebBrowserEx::TWebBrowserEx;
    rt::ComPtr<browserfakes::TFakeCommandDocument> document =
        rt::MakeComObject<browserfakes::TFakeCommandDocument>("about:blank");
    rt::ComPtr<IDispatch> Document() const override
    {
        return rt::ComPtr<IDispatch>(
            static_cast<IDispatch*>(static_cast<browserfakes::TPropertyBag*>(document.Get())));
    }
};

void SetControlHeld(bool held)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = held ? 0x80 : 0;
    SetKeyboardState(state);
}

} // namespace

TEST_F(WebBrowserExTest, CtrlFOpensFindOnlyWhenEnabled)
{
    auto* browser = new BrowserWithDocument(form_.get());
    browser->SetParent(form_.get());
    form_->HandleNeeded();
    struct Case {
        bool control;
        WPARAM character;
        bool enabled;
        size_t executed;
    };
    const Case cases[] = {
        {true, 'f', true, 1},  {true, 'F', true, 1}, {true, 'f', false, 0},
        {false, 'f', true, 0}, {true, 'g', true, 0},
    };
    for (const Case& c : cases) {
        browser->document->SetCommand(kMSHTMLGroup, 67, c.enabled);
        browser->document->ClearExecuted();
        SetControlHeld(c.control);
        browser->Perform(WM_CHAR, c.character, 0);
        EXPECT_EQ(browser->document->Executed().size(), c.executed)
            << char(c.character) << c.control;
    }
    SetControlHeld(false);
}

TEST_F(WebBrowserExTest, RandomExternalCallsNeverCrashAndKeepTheirTypes)
{
    browser_->ExternalNames().Add("first");
    browser_->ExternalNames().Add("second");
    // The handlers put values of other types into every argument.
    auto scramble = [](std::vector<rt::Variant>& params) {
        for (size_t i = 0; i < params.size(); ++i)
            params[i] = i % 3 == 0   ? rt::Variant("text")
                        : i % 3 == 1 ? rt::Variant(2.5)
                                     : rt::Variant(true);
    };
    browser_->OnExternalCall = [&](TWebBrowserEx*, int, std::vector<rt::Variant>& params) {
        scramble(params);
    };
    browser_->OnInvoke = [&](DISPID id, std::vector<rt::Variant>& params) {
        scramble(params);
        return id == 7 ? E_FAIL : S_OK;
    };
    rt::ComPtr<IDispatch> external = HostAs<IDispatch>();
    std::mt19937 random(6601);
    const DISPID ids[] = {1, 2, 3, 7, 0, -1, -5512};
    for (int round = 0; round < 300; ++round) {
        TRandomDispCall call(random, 6);
        const DISPID id = ids[random() % std::size(ids)];
        const WORD flags = random() % 2 ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr =
            external->Invoke(id, IID_NULL, 0, flags, call.Params(), &result, nullptr, nullptr);
        VariantClear(&result);
        EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
        call.ExpectTypesKept();
    }
}

TEST_F(WebBrowserExTest, ShowUIActivatesTheControlAndCloseIsIgnored)
{
    auto* other = new forms::TWinControl(form_.get());
    other->SetParent(form_.get());
    other->SetTabStop(true);
    form_->Show();
    form_->SetActiveControl(other);
    rt::ComPtr<IDocHostUIHandler> ui = HostAs<IDocHostUIHandler>();
    int shown = 0;
    browser_->OnShowUI = [&](DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                             IOleInPlaceUIWindow*) {
        ++shown;
        return S_OK;
    };
    EXPECT_EQ(ui->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(form_->ActiveControl(), browser_);

    // A page's window.close reaches the control as WM_CLOSE: the control stays.
    const HWND window = browser_->Handle();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    // The browser's in-place active object is the host's answer for that interface.
    rt::ComPtr<IOleInPlaceActiveObject> active;
    EXPECT_EQ(browser_->Host()->QueryInterface(IID_IOleInPlaceActiveObject,
                                               reinterpret_cast<void**>(active.GetAddressOf())),
              S_OK);
    rt::ComPtr<IOleInPlaceActiveObject> browsers;
    ASSERT_TRUE(rt::Supports(browser_->OleObject(), browsers));
    EXPECT_EQ(active.Get(), browsers.Get());
}

}  // namespace webbrowserex_test
