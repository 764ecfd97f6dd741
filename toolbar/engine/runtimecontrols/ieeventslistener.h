// What a control object hears of the browser that hosts its toolbar: the toolbar form hands
// each listener the browser, the popup blocker and itself, and fans the browser's events out to
// them through its events dispatcher (toolbar/host/ieeventsdispatcher.h).
#pragma once

#include "runtime/com/com.h"

#include <exdisp.h>

namespace forms {
class TCustomForm;
}
namespace toolbarlib {
class TPopupBlocker;
}

namespace toolbarengine {

// In-process only (the form and the blocker travel as C++ pointers). The event arguments are
// the browser's own: the sending band object, the frame's dispatch, and the variants of
// DWebBrowserEvents2, the by-reference ones writable.
struct IIEEventsListener : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetHostForm(forms::TCustomForm* form) = 0;
    // The hosting browser, or nil.
    virtual HRESULT STDMETHODCALLTYPE SetWebBrowser(IWebBrowser2* browser) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPopupBlocker(toolbarlib::TPopupBlocker* blocker) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeforeNavigate2(IUnknown* sender, IDispatch* dispatch,
                                                      VARIANT* url, VARIANT* flags,
                                                      VARIANT* targetFrameName, VARIANT* postData,
                                                      VARIANT* headers, VARIANT_BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentComplete(IUnknown* sender, IDispatch* dispatch,
                                                       VARIANT* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown* sender) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateComplete2(IUnknown* sender, IDispatch* dispatch,
                                                        VARIANT* url) = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IIEEventsListener, "DDE70843-E3B2-4858-A845-BC59E978CC8F")
