// The toolbar form's fan-out of the browser's events to the control objects that listen.
#pragma once

#include "toolbar/engine/runtimecontrols/ieeventslistener.h"

#include <memory>
#include <vector>

// Listeners are called in registration order; their results are not looked at except where
// said, and what a listener raises reaches the caller.
RT_INTERFACE(IIEEventsDispatcher, IUnknown, "8F8356B6-0677-4A72-A90B-BC5C6EB75627")
{
    virtual void STDMETHODCALLTYPE AddListener(toolbarengine::IIEEventsListener * listener) = 0;
    // Removes every entry holding the listener.
    virtual void STDMETHODCALLTYPE RemoveListener(toolbarengine::IIEEventsListener * listener) = 0;
    virtual void STDMETHODCALLTYPE SetWebBrowser(IWebBrowser2 * browser) = 0;
    // The last listener's result; -1 without listeners.
    virtual HRESULT STDMETHODCALLTYPE SetPopupBlocker(toolbarlib::TPopupBlocker * blocker) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHostForm(forms::TCustomForm * form) = 0;
    // S_OK.
    virtual HRESULT STDMETHODCALLTYPE BeforeNavigate2(IUnknown * sender, IDispatch * dispatch,
                                                      VARIANT * url, VARIANT * flags,
                                                      VARIANT * targetFrameName, VARIANT * postData,
                                                      VARIANT * headers, VARIANT_BOOL * cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentComplete(IUnknown * sender, IDispatch * dispatch,
                                                       VARIANT * url) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown * sender) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateComplete2(IUnknown * sender, IDispatch * dispatch,
                                                        VARIANT * url) = 0;
};

// One registration: holds a reference to its listener.
class TIEEventsListenerInfo {
public:
    explicit TIEEventsListenerInfo(toolbarengine::IIEEventsListener* listener) : listener_(listener)
    {
    }
    toolbarengine::IIEEventsListener* Listener() const { return listener_.Get(); }

private:
    rt::ComPtr<toolbarengine::IIEEventsListener> listener_;
};

class TIEEventsDispatcher : public rt::TInterfacedObject<IIEEventsDispatcher> {
public:
    TIEEventsDispatcher() = default;

    void STDMETHODCALLTYPE AddListener(toolbarengine::IIEEventsListener* listener) override;
    void STDMETHODCALLTYPE RemoveListener(toolbarengine::IIEEventsListener* listener) override;
    void STDMETHODCALLTYPE SetWebBrowser(IWebBrowser2* browser) override;
    HRESULT STDMETHODCALLTYPE SetPopupBlocker(toolbarlib::TPopupBlocker* blocker) override;
    HRESULT STDMETHODCALLTYPE SetHostForm(forms::TCustomForm* form) override;
    HRESULT STDMETHODCALLTYPE BeforeNavigate2(IUnknown* sender, IDispatch* dispatch, VARIANT* url,
                                              VARIANT* flags, VARIANT* targetFrameName,
                                              VARIANT* postData, VARIANT* headers,
                                              VARIANT_BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE DocumentComplete(IUnknown* sender, IDispatch* dispatch,
                                               VARIANT* url) override;
    HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown* sender) override;
    HRESULT STDMETHODCALLTYPE NavigateComplete2(IUnknown* sender, IDispatch* dispatch,
                                                VARIANT* url) override;

    int Count() const { return static_cast<int>(entries_.size()); }

private:
    // Each call sees the listeners registered when it started, even if one of them adds or
    // removes listeners on the way.
    template <typename F> HRESULT ForEach(F&& call);

    std::vector<std::shared_ptr<TIEEventsListenerInfo>> entries_;
};
