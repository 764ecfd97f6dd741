// The popup blocker: which new browser windows a page may open. Each browser window's toolbar
// owns one TPopupBlocker over the user's "PopupBlocker" key; attached to its browser it listens
// through a TInternalPopupBlocker (popupsink.h) and lets a new window open only when the user
// asked for it (a click, Ctrl, Flash, the toolbar itself) or an exception allows it. Blocked
// popups are counted in the registry and announced to every toolbar of every process
// (popupprotocol.h).
#pragma once

#include "config/configsection.h"
#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"
#include "toolbar/lib/browser/domainextractor.h"

#include <windows.h>

#include <exdisp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolbarlib {

class TInternalPopupBlocker;

#define POPUP_CONFIG_PROPS(P)                                                                      \
    P(String, Exceptions, 0)                                                                       \
    P(Boolean, DisableScriptErrors, 1, true)                                                       \
    P(Boolean, KeepBlockedUrls, 2, false)                                                          \
    P(Integer, BlockedUrls, 3, 0)                                                                  \
    P(Boolean, HidePopupBlockerCount, 4, false)                                                    \
    P(Boolean, AnimateButton, 5, true)                                                             \
    P(String, BlockedSites, 6)                                                                     \
    P(Boolean, PlaySound, 7, true)                                                                 \
    P(Boolean, ChangeCursor, 8, true)

// The blocker's settings in one registry key below HKEY_CURRENT_USER. `Exceptions` holds pairs
// of address and kind, every word separated by one space; `BlockedSites` the last 26 blocked
// addresses, separated by single spaces.
class TPopupConfigSection : public ::TBaseConfigSection {
    RT_PUBLISHED
public:
    using ::TBaseConfigSection::TBaseConfigSection;
    POPUP_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// Kind 0: a page exception, Address a URL prefix. Kind 1: a site exception, Address a host name
// that its sub-domains match too.
struct TPopupException {
    std::string Address;
    uint8_t Kind = 0;
};

inline constexpr uint8_t kPageException = 0;
inline constexpr uint8_t kSiteException = 1;

// One attached browser.
struct TBlockerConnectionPoint {
    // -1: not advised.
    int64_t Events2Cookie = -1;
    int64_t EventsCookie = -1;
    rt::ComPtr<IWebBrowser2> Browser;
    TInternalPopupBlocker* Sink = nullptr; // owned by the blocker
    bool NavigationMark = false;
    int32_t ConnectionId = 0;
};

class TPopupBlocker {
public:
    using TPopupBlockedEvent = std::function<void(const std::string& url, int32_t blockedCount)>;
    using TPopupAllowedEvent = std::function<void(const std::string& url)>;
    using TNewWindowQueryEvent = std::function<void(const std::string& url, bool& veto)>;
    using TNavigationQueryEvent = std::function<void(const std::string& url, uint8_t& answer)>;

    // The section over HKEY_CURRENT_USER\registryKey; loads the blocked sites and the exceptions.
    TPopupBlocker(const std::string& registryKey, const std::string& brandingId);
    // Saves the blocked sites and detaches every browser.
    ~TPopupBlocker();
    TPopupBlocker(const TPopupBlocker&) = delete;
    TPopupBlocker& operator=(const TPopupBlocker&) = delete;

    // Appends and saves an exception. A site exception stores the address's host, or the address
    // as given when the extractor refuses it. An empty address, or one holding a blank or a
    // control character, would break the stored pairs (and lose every exception at the next
    // load), as would an empty host: they raise EInvalidAddress and nothing is stored.
    TPopupException* AddException(uint8_t kind, const std::string& address);
    // Removes, frees and saves; an exception not in the list changes nothing.
    void RemoveException(TPopupException* exception);
    // The first exception that matches the URL; see the .cpp for the rules.
    bool IsException(const std::string& url) const;

    // Lets the next new window of every attached browser through (the toolbar calls it before it
    // opens an address in a new window).
    void AllowNewWindow(const std::string& url);

    // Listens to the browser; the new connection's id, or -1 when the current connection already
    // watches a browser with that window handle. Failures to reach the browser's event points
    // raise.
    int32_t Attach(IWebBrowser2* browser);
    // Detaches the current connection (nothing without one).
    void Detach();
    void ResetExpectations();

    void LoadExceptions();
    // Stores the list and tells every toolbar to reload it.
    void SaveExceptions();
    void SaveBlockedSites();
    // Another blocker changed the stored list (notification code 5): reload it. The blocker's
    // own save does not reload, so the exception AddException returns stays valid.
    void ReloadExceptionsFromOthers();
    // Adds a blocked address: counted, announced to every toolbar and stored.
    void RecordBlocked(const std::string& address);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    TPopupConfigSection& Config() const { return *config_; }
    const std::vector<std::unique_ptr<TPopupException>>& Exceptions() const { return exceptions_; }
    rt::TStringList& BlockedSites() const { return *blockedSites_; }
    const std::vector<TInternalPopupBlocker*>& Sinks() const { return sinks_; }
    // Nil until attached and after Detach.
    TBlockerConnectionPoint* Connection() const { return current_; }
    const std::string& RegistryKey() const { return registryKey_; }
    const std::string& BrandingId() const { return brandingId_; }

    TPopupBlockedEvent OnPopupBlocked;
    TPopupAllowedEvent OnPopupAllowed;
    TNewWindowQueryEvent OnNewWindowQuery;
    TNavigationQueryEvent OnNavigationQuery;

private:
    void DetachConnection(TBlockerConnectionPoint* connection);

    std::string registryKey_;
    std::string brandingId_;
    std::unique_ptr<TPopupConfigSection> config_;
    std::vector<std::unique_ptr<TPopupException>> exceptions_;
    std::unique_ptr<rt::TStringList> blockedSites_;
    std::vector<TInternalPopupBlocker*> sinks_;
    // Every attached browser; current_ is the last attached one until Detach.
    std::vector<std::unique_ptr<TBlockerConnectionPoint>> connections_;
    TBlockerConnectionPoint* current_ = nullptr;
    int32_t connectionCounter_ = 0;
    bool enabled_ = false;
    bool saving_ = false;
};

// Restores a minimized window and gives it the keyboard focus; nothing for 0.
void RestoreAndFocusWindow(HWND window);

// ---- seams (tests) ----
// Each setter returns the hook it replaces; an empty function restores the system's answer.

// Creates the Internet Explorer object of an allowed popup (default: CoInternetExplorer::Create);
// a nil result or an exception counts as a failed creation.
using TCreateBrowserHook = std::function<rt::ComPtr<IWebBrowser2>()>;
TCreateBrowserHook SetCreateBrowserHook(TCreateBrowserHook hook);
// The browser windows the opener lookup walks (default: the ShellWindows collection).
using TShellWindowsHook = std::function<std::vector<rt::ComPtr<IDispatch>>()>;
TShellWindowsHook SetShellWindowsHook(TShellWindowsHook hook);
// Whether Ctrl is held (default: the high bit of GetKeyState(VK_CONTROL)).
using TCtrlKeyHook = std::function<bool()>;
TCtrlKeyHook SetCtrlKeyHook(TCtrlKeyHook hook);

// The seams' current answers, for the sink.
rt::ComPtr<IWebBrowser2> CreatePopupBrowser();
std::vector<rt::ComPtr<IDispatch>> ListShellWindows();
bool IsCtrlKeyDown();

} // namespace toolbarlib
