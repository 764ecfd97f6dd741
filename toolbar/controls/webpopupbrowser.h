// The browser a web popup shows its page in, as the popup sees it: a window control that
// navigates, loads HTML from a stream, has an in-place active object for the page's keyboard
// accelerators, and reports the four events the popup answers. In production it is the extended
// web browser control (TWebBrowserEx); tests set a factory of their own through
// SetWebPopupBrowserFactoryOverride, since Wine has no HTML engine to load even "about:blank".
#pragma once

#include "forms/framework/controls.h"
#include "runtime/com/com.h"

#include <mshtmhst.h>
#include <objidl.h>
#include <oleidl.h>

#include <functional>
#include <memory>
#include <string>

namespace toolbarcontrols {

class TWebPopupBrowser {
public:
    virtual ~TWebPopupBrowser() = default;

    // The window control to host; owned by the browser object.
    virtual forms::TWinControl* Control() = 0;
    virtual void Navigate(const std::wstring& url) = 0;
    // Loads the HTML of the stream into the page.
    virtual void LoadFromStream(IStream* stream) = 0;
    // Nil while the page is not active in place.
    virtual rt::ComPtr<IOleInPlaceActiveObject> InPlaceActiveObject() = 0;

    // The page asks for its host's settings.
    std::function<HRESULT(DOCHOSTUIINFO& info)> OnGetHostInfo;
    // The page is about to show its context menu: S_OK shows none.
    std::function<HRESULT()> OnShowContextMenu;
    // A document or a navigation completed.
    std::function<void()> OnComplete;
    // Before each navigation; setting cancel stops it.
    std::function<void(const std::wstring& url, bool& cancel)> OnBeforeNavigate;
};

// Makes the browser for a popup.
using TWebPopupBrowserFactory = std::function<std::unique_ptr<TWebPopupBrowser>()>;

// A new browser: the override's when one is set, else the extended web browser control.
std::unique_ptr<TWebPopupBrowser> CreateWebPopupBrowser();
// Seam: an empty factory restores the real browser. Returns the previous factory.
TWebPopupBrowserFactory SetWebPopupBrowserFactoryOverride(TWebPopupBrowserFactory factory);

} // namespace toolbarcontrols
