// The band aware of the browser that hosts it: it finds the browser through its site, listens
// to the browser's DWebBrowserEvents2 events and hands each to a callback.
#pragma once

#include "runtime/variants/variant.h"
#include "toolbar/host/explorerband.h"

#include <exdisp.h>

#include <functional>
#include <vector>

class TWebBrowserExplorerBand;

class TWebBrowserExplorerBandFrm : public TBaseExplorerBandFrm {
    RT_PUBLISHED
public:
    explicit TWebBrowserExplorerBandFrm(forms::TComponent* owner) : TBaseExplorerBandFrm(owner) {}
    // The band's browser, or nil.
    IWebBrowser2* WebBrowser() const;
    // The band found its browser and listens to it.
    virtual void BrowserAttached() {}
};

// The callbacks receive the event's arguments in declaration order; what they change in a
// by-reference argument goes back to the browser.
using TBandEvent = std::function<void()>;
using TBandTextEvent = std::function<void(const rt::Variant& text)>;
using TBandCommandStateEvent = std::function<void(int command, bool enabled)>;
using TBandProgressEvent = std::function<void(int progress, int maximum)>;
using TBandBeforeNavigate2Event = std::function<void(
    IDispatch* dispatch, rt::Variant& url, rt::Variant& flags, rt::Variant& targetFrameName,
    rt::Variant& postData, rt::Variant& headers, rt::Variant& cancel)>;
using TBandNewWindow2Event = std::function<void(rt::Variant& dispatch, rt::Variant& cancel)>;
using TBandUrlEvent = std::function<void(IDispatch* dispatch, rt::Variant& url)>;

class TWebBrowserExplorerBand : public TBaseExplorerBand, public IDispatch {
public:
    TWebBrowserExplorerBand() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return TBaseExplorerBand::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return TBaseExplorerBand::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TBaseExplorerBand::Release(); }

    // IDispatch: the DWebBrowserEvents2 sink.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argError) override;

    IWebBrowser2* WebBrowser() const { return browser_.Get(); }
    DWORD Cookie() const { return cookie_; }
    bool Destroying() const { return destroying_; }

    TBandBeforeNavigate2Event OnBeforeNavigate2;
    TBandUrlEvent OnDocumentComplete;
    TBandEvent OnDownloadComplete;
    TBandUrlEvent OnNavigateComplete2;
    TBandEvent OnDownloadBegin;
    TBandCommandStateEvent OnCommandStateChange;
    TBandProgressEvent OnProgressChange;
    TBandTextEvent OnPropertyChange;
    TBandTextEvent OnStatusTextChange;
    TBandTextEvent OnTitleChange;
    TBandNewWindow2Event OnNewWindow2;

protected:
    HRESULT QueryOtherInterface(REFIID iid, void** object) override;
    HRESULT DoSetSite(IUnknown* site) override;
    HRESULT DoCloseDW() override;
    void DestroyBandForm() override;
    // Calls the event's callback; DISP_E_MEMBERNOTFOUND for an id that is no event here.
    virtual HRESULT HandleBrowserEvent(DISPID id, std::vector<rt::Variant>& args);

private:
    rt::ComPtr<IWebBrowser2> browser_;
    DWORD cookie_ = 0;
    bool destroying_ = false;
};
