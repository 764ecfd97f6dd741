// Opening pages in Internet Explorer through its automation object, and OpenUrl, which chooses
// between Internet Explorer and the shell; both open through the page door (pages.h).
#include "foundation/system/browser.h"

#include "foundation/system/pages.h"
#include "foundation/system/registry.h"
#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"

#include <utility>

namespace {

// Owns a VARIANT.
class TRawVariant {
public:
    TRawVariant() { VariantInit(&value_); }
    explicit TRawVariant(VARIANT value) : value_(value) {}
    ~TRawVariant() { VariantClear(&value_); }
    TRawVariant(const TRawVariant&) = delete;
    TRawVariant& operator=(const TRawVariant&) = delete;
    VARIANT* Get() { return &value_; }

private:
    VARIANT value_;
};

void Navigate(IWebBrowser2* browser, VARIANT* url)
{
    TRawVariant flags(OmittedArgument());
    TRawVariant postData(OmittedArgument());
    TRawVariant headers(OmittedArgument());
    TRawVariant targetFrame(rt::Variant(std::wstring()).ToRaw());
    rt::OleCheck(
        browser->Navigate2(url, flags.Get(), targetFrame.Get(), postData.Get(), headers.Get()),
        "Navigating the browser");
}

void Navigate(IWebBrowser2* browser, const std::string& url)
{
    TRawVariant target(rt::Variant(url).ToRaw());
    Navigate(browser, target.Get());
}

bool IsVisible(IWebBrowser2* browser)
{
    VARIANT_BOOL visible = VARIANT_FALSE;
    rt::OleCheck(browser->get_Visible(&visible), "Asking whether the browser is visible");
    return visible != VARIANT_FALSE;
}

bool IsBusy(IWebBrowser2* browser)
{
    VARIANT_BOOL busy = VARIANT_FALSE;
    rt::OleCheck(browser->get_Busy(&busy), "Asking whether the browser is busy");
    return busy != VARIANT_FALSE;
}

// A window the user closed no longer answers.
bool Answers(IWebBrowser2* browser)
{
    SHANDLE_PTR window = 0;
    return SUCCEEDED(browser->get_HWND(&window));
}

// A window opened by a page script without toolbar, menu bar and address bar.
bool IsPopup(IWebBrowser2* browser)
{
    int toolBar = 0;
    VARIANT_BOOL menuBar = VARIANT_FALSE;
    VARIANT_BOOL addressBar = VARIANT_FALSE;
    rt::OleCheck(browser->get_ToolBar(&toolBar), "Reading the browser's toolbar");
    rt::OleCheck(browser->get_MenuBar(&menuBar), "Reading the browser's menu bar");
    rt::OleCheck(browser->get_AddressBar(&addressBar), "Reading the browser's address bar");
    return toolBar == 0 && menuBar == VARIANT_FALSE && addressBar == VARIANT_FALSE;
}

HWND BrowserWindow(IWebBrowser2* browser)
{
    SHANDLE_PTR window = 0;
    rt::OleCheck(browser->get_HWND(&window), "Reading the browser's window");
    return reinterpret_cast<HWND>(window);
}

// The top-level window, through the application object.
HWND ApplicationWindow(IWebBrowser2* browser)
{
    rt::ComPtr<IDispatch> application;
    rt::OleCheck(browser->get_Application(application.GetAddressOf()),
                 "Reading the browser's application object");
    if (!application)
        rt::OleCheck(E_NOINTERFACE, "Reading the browser's application object");
    rt::ComPtr<IWebBrowser2> applicationBrowser;
    rt::OleCheck(application.As(&applicationBrowser), "QueryInterface(IWebBrowser2)");
    return BrowserWindow(applicationBrowser.Get());
}

} // namespace

rt::ComPtr<IWebBrowser2> TWebBrowserInternetExplorer::NewWindow()
{
    rt::ComPtr<IWebBrowser2> browser = CoInternetExplorer::Create();
    windows_.push_back(browser);
    return browser;
}

bool TWebBrowserInternetExplorer::OpenUrl(const std::string& url, bool newWindow)
{
    // An elevated run drives no window of its own: the desktop's user gets the page.
    if (PagesOpenAsDesktopUser())
        return OpenPage(url, TPageWay::Shell);
    try {
        rt::ComPtr<IWebBrowser2> browser;
        bool reusing = false;
        if (!newWindow) {
            while (!windows_.empty()) {
                if (Answers(windows_.back().Get())) {
                    browser = windows_.back();
                    reusing = true;
                    break;
                }
                windows_.pop_back();
            }
        }
        if (!browser)
            browser = NewWindow();

        if (reusing) {
            bool unusable = true;
            try {
                unusable = IsPopup(browser.Get());
            } catch (const std::exception&) {
                unusable = true;
            }
            if (unusable) {
                browser = NewWindow();
                reusing = false;
            }
        }

        const bool wasVisible = IsVisible(browser.Get());
        mainWindow_ = ApplicationWindow(browser.Get());
        if (reusing && !wasVisible)
            RestoreIEWindowPlacement(mainWindow_);
        rt::OleCheck(browser->put_Visible(VARIANT_TRUE), "Showing the browser");

        if (reusing && IsBusy(browser.Get())) {
            rt::OleCheck(browser->Stop(), "Stopping the browser");
            Navigate(browser.Get(), "About:Blank");
        }
        if (reusing && !IsVisible(browser.Get())) {
            browser = NewWindow();
            rt::OleCheck(browser->put_Visible(VARIANT_TRUE), "Showing the browser");
            mainWindow_ = ApplicationWindow(browser.Get());
        }

        const bool visible = IsVisible(browser.Get());
        if (visible) {
            Navigate(browser.Get(), url);
            SetForegroundWindow(mainWindow_);
            if (IsIconic(mainWindow_))
                ShowWindow(mainWindow_, SW_RESTORE);
        } else {
            mainWindow_ = nullptr;
        }
        return visible;
    } catch (const std::exception&) {
        mainWindow_ = nullptr;
        return false;
    }
}

void RestoreIEWindowPlacement(HWND window)
{
    if (!window)
        return;
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (!registry.TryOpenKey("Software\\Microsoft\\Internet Explorer\\Main") ||
            !registry.ValueExists("Window_Placement"))
            return;
        WINDOWPLACEMENT placement{};
        static_assert(sizeof(placement) == 44);
        TRegistryValueType valueType = rtUnknown;
        DWORD size = sizeof(placement);
        if (registry.TryGetData("Window_Placement", &placement, valueType, size))
            SetWindowPlacement(window, &placement);
    } catch (const std::exception&) {
        // No readable placement: the window stays where the browser put it.
    }
}

void OpenUrl(const rt::Variant& url, bool useShell, bool asynchronous)
{
    try {
        const std::string text = rt::VarToStr(url);
        if (useShell || !IsInternetExplorerAvailable())
            OpenPage(text, asynchronous ? TPageWay::ShellAsync : TPageWay::Shell);
        else
            OpenPage(text, TPageWay::InternetExplorer);
    } catch (const std::exception&) {
        // Opening a page is best effort: a browser that cannot be driven shows nothing.
    }
}
