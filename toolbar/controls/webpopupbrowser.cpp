// The production browser of the web popups: the extended web browser control.
#include "toolbar/controls/webpopupbrowser.h"

#include "runtime/core/seam.h"
#include "toolbar/lib/browser/webbrowserex.h"

#include <exdisp.h>
#include <exdispid.h>

namespace toolbarcontrols {

namespace {

rt::TSeam<TWebPopupBrowserFactory>& FactoryOverride()
{
    static rt::TSeam<TWebPopupBrowserFactory> seam;
    return seam;
}

// The argument at a position counted from the first (DISPPARAMS hold them last first), taken
// through a reference when the browser passed one.
VARIANT* Argument(DISPPARAMS& params, UINT position)
{
    if (params.rgvarg == nullptr || position >= params.cArgs)
        return nullptr;
    VARIANT* argument = &params.rgvarg[params.cArgs - 1 - position];
    if (V_VT(argument) == (VT_VARIANT | VT_BYREF))
        return V_VARIANTREF(argument);
    return argument;
}

class TWebBrowserExPopupBrowser final : public TWebPopupBrowser {
public:
    TWebBrowserExPopupBrowser() : browser_(std::make_unique<toolbarlib::TWebBrowserEx>(nullptr))
    {
        browser_->OnGetHostInfo = [this](DOCHOSTUIINFO& info) {
            return OnGetHostInfo ? OnGetHostInfo(info) : S_FALSE;
        };
        browser_->OnShowContextMenu = [this](DWORD, POINT*, IUnknown*, IDispatch*) {
            return OnShowContextMenu ? OnShowContextMenu() : S_FALSE;
        };
        browser_->OnBrowserEvent = [this](DISPID id, DISPPARAMS& params, bool events2) {
            if (events2)
                BrowserEvent(id, params);
        };
    }

    forms::TWinControl* Control() override { return browser_.get(); }
    void Navigate(const std::wstring& url) override { browser_->Navigate(url); }
    void LoadFromStream(IStream* stream) override
    {
        toolbarlib::LoadWebBrowserFromStream(browser_.get(), stream);
    }
    rt::ComPtr<IOleInPlaceActiveObject> InPlaceActiveObject() override
    {
        rt::ComPtr<IOleInPlaceActiveObject> active;
        rt::Supports(browser_->DefaultInterface(), active);
        return active;
    }

private:
    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel).
    void BrowserEvent(DISPID id, DISPPARAMS& params)
    {
        if (id == DISPID_DOCUMENTCOMPLETE || id == DISPID_NAVIGATECOMPLETE2) {
            if (OnComplete)
                OnComplete();
            return;
        }
        if (id != DISPID_BEFORENAVIGATE2 || !OnBeforeNavigate)
            return;
        VARIANT* url = Argument(params, 1);
        VARIANT* cancel = params.cArgs == 7 ? &params.rgvarg[0] : nullptr;
        std::wstring text;
        if (url != nullptr && V_VT(url) == VT_BSTR && V_BSTR(url) != nullptr)
            text.assign(V_BSTR(url), SysStringLen(V_BSTR(url)));
        bool cancelled = false;
        OnBeforeNavigate(text, cancelled);
        if (cancelled && cancel != nullptr && V_VT(cancel) == (VT_BOOL | VT_BYREF))
            *V_BOOLREF(cancel) = VARIANT_TRUE;
    }

    std::unique_ptr<toolbarlib::TWebBrowserEx> browser_;
};

} // namespace

std::unique_ptr<TWebPopupBrowser> CreateWebPopupBrowser()
{
    if (const TWebPopupBrowserFactory factory = FactoryOverride().Get())
        return factory();
    return std::make_unique<TWebBrowserExPopupBrowser>();
}

TWebPopupBrowserFactory SetWebPopupBrowserFactoryOverride(TWebPopupBrowserFactory factory)
{
    return FactoryOverride().Set(std::move(factory));
}

} // namespace toolbarcontrols
