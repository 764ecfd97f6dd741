#include "toolbar/host/webbrowserband.h"

#include "toolbar/lib/browser/dispatchargs.h"
#include "toolbar/lib/branding/tracesink.h"

#include <exdispid.h>
#include <ocidl.h>

namespace {

constexpr IID kWebBrowserEvents2 = rt::detail::ParseGuid("34A715A0-6587-11D0-924A-0020AFC7AC4D");

rt::ComPtr<IConnectionPoint> BrowserEventsPoint(IWebBrowser2* browser)
{
    rt::ComPtr<IConnectionPointContainer> container;
    rt::ComPtr<IConnectionPoint> point;
    if (rt::Supports(browser, container))
        container->FindConnectionPoint(kWebBrowserEvents2, point.GetAddressOf());
    return point;
}

IDispatch* DispatchOf(const rt::Variant& value)
{
    return value.VType() == rt::varDispatch ? value.AsDispatch() : nullptr;
}

int IntegerOf(const rt::Variant& value)
{
    try {
        return value.AsInteger();
    } catch (...) {
        return 0; // a browser that sends no number sends nothing to count
    }
}

} // namespace

RT_PUBLISH(TWebBrowserExplorerBandFrm, TBaseExplorerBandFrm)

IWebBrowser2* TWebBrowserExplorerBandFrm::WebBrowser() const
{
    auto* band = dynamic_cast<TWebBrowserExplorerBand*>(Band());
    return band != nullptr ? band->WebBrowser() : nullptr;
}

HRESULT TWebBrowserExplorerBand::QueryOtherInterface(REFIID iid, void** object)
{
    if (iid != IID_IDispatch && iid != kWebBrowserEvents2)
        return TBaseExplorerBand::QueryOtherInterface(iid, object);
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT TWebBrowserExplorerBand::DoSetSite(IUnknown* site)
{
    const HRESULT result = TBaseExplorerBand::DoSetSite(site);
    if (site == nullptr || result != S_OK)
        return result;
    rt::ComPtr<IOleCommandTarget> target;
    rt::ComPtr<IServiceProvider> provider;
    rt::ComPtr<IWebBrowser2> browser;
    if (!rt::Supports(site, target) || !rt::Supports(target.Get(), provider) ||
        FAILED(provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                                      reinterpret_cast<void**>(browser.GetAddressOf()))) ||
        !browser)
        return E_FAIL;
    // Sited again: the earlier browser's subscription goes first.
    if (browser_) {
        if (rt::ComPtr<IConnectionPoint> old = BrowserEventsPoint(browser_.Get()))
            old->Unadvise(cookie_);
        browser_.Reset();
        cookie_ = 0;
    }
    rt::ComPtr<IConnectionPoint> point = BrowserEventsPoint(browser.Get());
    DWORD cookie = 0;
    if (!point || FAILED(point->Advise(static_cast<IDispatch*>(this), &cookie)))
        return E_FAIL;
    browser_ = browser;
    cookie_ = cookie;
    if (auto* form = dynamic_cast<TWebBrowserExplorerBandFrm*>(Form()))
        form->BrowserAttached();
    return S_OK;
}

void TWebBrowserExplorerBand::DestroyBandForm()
{
    destroying_ = true;
    if (HWND window = BandWindow(false))
        SendMessageA(window, WM_KILLFOCUS, 0, 0);
    try {
        VARIANT_BOOL visible = VARIANT_FALSE;
        SHANDLE_PTR handle = 0;
        if (browser_ && SUCCEEDED(browser_->get_Visible(&visible)) && visible != VARIANT_FALSE &&
            SUCCEEDED(browser_->get_HWND(&handle)) && IsWindow(reinterpret_cast<HWND>(handle)))
            ::SetFocus(reinterpret_cast<HWND>(handle));
    } catch (...) {
        // Giving the browser the focus back is a courtesy while the band goes.
    }
    TBaseExplorerBand::DestroyBandForm();
}

HRESULT TWebBrowserExplorerBand::DoCloseDW()
{
    const HRESULT result = TBaseExplorerBand::DoCloseDW();
    if (browser_) {
        if (rt::ComPtr<IConnectionPoint> point = BrowserEventsPoint(browser_.Get()))
            point->Unadvise(cookie_);
        cookie_ = 0;
        browser_.Reset();
    }
    return result;
}

HRESULT TWebBrowserExplorerBand::GetTypeInfoCount(UINT* count)
{
    if (count != nullptr)
        *count = 0;
    return E_NOTIMPL;
}

HRESULT TWebBrowserExplorerBand::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TWebBrowserExplorerBand::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT TWebBrowserExplorerBand::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                        EXCEPINFO*, UINT*)
{
    return Guarded("Invoke", [&]() -> HRESULT {
        DISPPARAMS none{};
        DISPPARAMS& args = params != nullptr ? *params : none;
        std::vector<rt::Variant> values = toolbarlib::DispParamsToArray(args);
        const HRESULT result = HandleBrowserEvent(id, values);
        toolbarlib::WriteBackByRefArgs(args, values);
        return result;
    });
}

HRESULT TWebBrowserExplorerBand::HandleBrowserEvent(DISPID id, std::vector<rt::Variant>& args)
{
    // A browser that sends fewer arguments than the event has gets Empty for the rest.
    auto need = [&](size_t count) {
        if (args.size() < count)
            args.resize(count);
    };
    switch (id) {
    case DISPID_STATUSTEXTCHANGE:
        need(1);
        if (OnStatusTextChange)
            OnStatusTextChange(args[0]);
        break;
    case DISPID_DOWNLOADCOMPLETE:
        if (OnDownloadComplete)
            OnDownloadComplete();
        break;
    case DISPID_COMMANDSTATECHANGE:
        need(2);
        if (OnCommandStateChange)
            OnCommandStateChange(IntegerOf(args[0]), IntegerOf(args[1]) != 0);
        break;
    case DISPID_DOWNLOADBEGIN:
        if (OnDownloadBegin)
            OnDownloadBegin();
        break;
    case DISPID_PROGRESSCHANGE:
        need(2);
        if (OnProgressChange)
            OnProgressChange(IntegerOf(args[0]), IntegerOf(args[1]));
        break;
    case DISPID_PROPERTYCHANGE:
        need(1);
        if (OnPropertyChange)
            OnPropertyChange(args[0]);
        break;
    case DISPID_TITLECHANGE:
        need(1);
        if (OnTitleChange)
            OnTitleChange(args[0]);
        break;
    case DISPID_BEFORENAVIGATE2:
        need(7);
        if (OnBeforeNavigate2)
            OnBeforeNavigate2(DispatchOf(args[0]), args[1], args[2], args[3], args[4], args[5],
                              args[6]);
        break;
    case DISPID_NEWWINDOW2:
        need(2);
        if (OnNewWindow2)
            OnNewWindow2(args[0], args[1]);
        break;
    case DISPID_NAVIGATECOMPLETE2:
        need(2);
        if (OnNavigateComplete2)
            OnNavigateComplete2(DispatchOf(args[0]), args[1]);
        break;
    case DISPID_DOCUMENTCOMPLETE:
        need(2);
        if (OnDocumentComplete)
            OnDocumentComplete(DispatchOf(args[0]), args[1]);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}
