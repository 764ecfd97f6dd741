#include "toolbar/lib/popups/popupblocker.h"

#include "config/storages/registrystorage.h"
#include "foundation/core/stringtools.h"
#include "foundation/encoders/escapers.h"
#include "foundation/system/browser.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/popups/popupprotocol.h"
#include "toolbar/lib/popups/popupsink.h"
#include "toolbar/lib/utilities.h"

#include <exdisp.h>
#include <ocidl.h>

#include <algorithm>
#include <utility>

namespace toolbarlib {

RT_PUBLISH(TPopupConfigSection, ::TBaseConfigSection, POPUP_CONFIG_PROPS(RT_PROP_ENTRY))

namespace {

constexpr int kKeptBlockedSites = 26;

rt::TSeam<TCreateBrowserHook> createBrowserHook;
rt::TSeam<TShellWindowsHook> shellWindowsHook;
rt::TSeam<TCtrlKeyHook> ctrlKeyHook;

HWND WindowOf(IWebBrowser2* browser)
{
    SHANDLE_PTR window = 0;
    if (!browser || FAILED(browser->get_HWND(&window)))
        return nullptr;
    return reinterpret_cast<HWND>(window);
}

rt::ComPtr<IConnectionPoint> BrowserPoint(IWebBrowser2* browser, const IID& iid,
                                          const char* operation)
{
    rt::ComPtr<IConnectionPointContainer> container;
    rt::OleCheck(browser->QueryInterface(IID_IConnectionPointContainer,
                                         reinterpret_cast<void**>(container.GetAddressOf())),
                 operation);
    rt::ComPtr<IConnectionPoint> point;
    rt::OleCheck(container->FindConnectionPoint(iid, point.GetAddressOf()), operation);
    return point;
}

// Words the stored list cannot keep apart: a blank or a control character inside, or nothing.
bool BreaksStoredPairs(const std::string& address)
{
    return address.empty() || std::any_of(address.begin(), address.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte <= ' ' || byte == 0x7F;
           });
}

} // namespace

// ---- the blocker
// ---------------------------------------------------------------------------------

TPopupBlocker::TPopupBlocker(const std::string& registryKey, const std::string& brandingId)
    : registryKey_(registryKey), brandingId_(brandingId),
      config_(std::make_unique<TPopupConfigSection>(
          std::make_unique<TRegistryConfigStorage>(HKEY_CURRENT_USER, registryKey, true))),
      blockedSites_(std::make_unique<rt::TStringList>())
{
    rt::TStringList words;
    SplitStringToList(config_->BlockedSites(), ' ', words);
    for (int i = 0; i < words.Count(); ++i) {
        if (!words.Strings(i).empty())
            blockedSites_->Add(words.Strings(i));
    }
    LoadExceptions();
}

TPopupBlocker::~TPopupBlocker()
{
    try {
        SaveBlockedSites();
    } catch (const std::exception&) { // a destructor cannot report it; the list stays as stored
    }
    current_ = nullptr;
    while (!connections_.empty())
        DetachConnection(connections_.back().get());
}

TPopupException* TPopupBlocker::AddException(uint8_t kind, const std::string& address)
{
    if (BreaksStoredPairs(address))
        throw EInvalidAddress("Invalid address");
    std::string stored = address;
    if (kind == kSiteException) {
        try {
            stored = TDomainExtractor::Extract(address);
        } catch (const EInvalidAddress&) { // a bare host name is stored as it is
            stored = address;
        }
        if (stored.empty())
            throw EInvalidAddress("Invalid address");
    }
    exceptions_.push_back(std::make_unique<TPopupException>(TPopupException{stored, kind}));
    TPopupException* added = exceptions_.back().get();
    SaveExceptions();
    return added;
}

void TPopupBlocker::RemoveException(TPopupException* exception)
{
    const auto it = std::find_if(exceptions_.begin(), exceptions_.end(),
                                 [&](const auto& item) { return item.get() == exception; });
    if (it == exceptions_.end())
        return;
    exceptions_.erase(it);
    SaveExceptions();
}

// Page exceptions: the decoded, lower-cased URL begins with the lower-cased address. Site
// exceptions: the address is the URL, its host, or a parent domain of its host (never for
// "about:blank"). The first match answers; a test that fails skips its exception.
bool TPopupBlocker::IsException(const std::string& url) const
{
    for (const auto& exception : exceptions_) {
        if (exception->Kind == kPageException) {
            try {
                const std::string decoded =
                    TEscapeString::ConvertString(&CreateEscaper<TEscapeStringURLToIso>, url);
                if (StringStartsWith(rt::LowerCase(decoded), rt::LowerCase(exception->Address)))
                    return true;
            } catch (const std::exception&) { // skipped
            }
        } else if (exception->Kind == kSiteException) {
            if (url == "about:blank")
                continue;
            if (exception->Address == url)
                return true;
            try {
                const std::string host = TDomainExtractor::Extract(url);
                if (exception->Address == host || StringEndsWith(host, "." + exception->Address))
                    return true;
            } catch (const EInvalidAddress&) { // skipped
            }
        }
    }
    return false;
}

void TPopupBlocker::AllowNewWindow(const std::string& url)
{
    for (TInternalPopupBlocker* sink : sinks_)
        sink->SetExpectation(sink->BrowserWindow(), true, true, false, true, url);
}

int32_t TPopupBlocker::Attach(IWebBrowser2* browser)
{
    if (!browser)
        rt::OleCheck(E_POINTER, "Attaching the popup blocker");
    const rt::ComPtr<IConnectionPoint> events2 =
        BrowserPoint(browser, kWebBrowserEvents2IID, "DWebBrowserEvents2");
    const rt::ComPtr<IConnectionPoint> events =
        BrowserPoint(browser, kWebBrowserEventsIID, "DWebBrowserEvents");
    if (current_ && current_->Browser) {
        const HWND attached = WindowOf(current_->Browser.Get());
        if (attached && attached == WindowOf(browser))
            return -1;
    }

    auto connection = std::make_unique<TBlockerConnectionPoint>();
    connection->Browser = browser;
    auto sink = std::make_unique<TInternalPopupBlocker>(this, brandingId_, browser);
    DWORD cookie2 = 0;
    rt::OleCheck(events2->Advise(static_cast<IDispatch*>(sink.get()), &cookie2),
                 "Advising DWebBrowserEvents2");
    DWORD cookie = 0;
    const HRESULT advised = events->Advise(static_cast<IDispatch*>(sink.get()), &cookie);
    if (FAILED(advised)) {
        events2->Unadvise(cookie2);
        rt::OleCheck(advised, "Advising DWebBrowserEvents");
    }
    connection->Events2Cookie = cookie2;
    connection->EventsCookie = cookie;
    connection->Sink = sink.release();
    connection->ConnectionId = connectionCounter_++;
    sinks_.push_back(connection->Sink);
    connections_.push_back(std::move(connection));
    current_ = connections_.back().get();
    return current_->ConnectionId;
}

void TPopupBlocker::Detach()
{
    if (!current_)
        return;
    TBlockerConnectionPoint* connection = current_;
    current_ = nullptr;
    DetachConnection(connection);
}

void TPopupBlocker::DetachConnection(TBlockerConnectionPoint* connection)
{
    if (connection->Browser) {
        const std::pair<const IID*, int64_t> cookies[] = {
            {&kWebBrowserEvents2IID, connection->Events2Cookie},
            {&kWebBrowserEventsIID, connection->EventsCookie}};
        for (const auto& [iid, cookie] : cookies) {
            if (cookie < 0)
                continue;
            try {
                BrowserPoint(connection->Browser.Get(), *iid, "Unadvising")
                    ->Unadvise(static_cast<DWORD>(cookie));
            } catch (const std::exception&) { // a browser that went has no connection left
            }
        }
    }
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), connection->Sink), sinks_.end());
    delete connection->Sink;
    connections_.erase(std::find_if(connections_.begin(), connections_.end(),
                                    [&](const auto& item) { return item.get() == connection; }));
}

void TPopupBlocker::ResetExpectations()
{
    for (TInternalPopupBlocker* sink : sinks_)
        sink->ResetExpectation();
}

void TPopupBlocker::LoadExceptions()
{
    exceptions_.clear();
    const std::string text = rt::Trim(config_->Exceptions());
    if (text.empty())
        return;
    rt::TStringList words;
    SplitStringToList(text, ' ', words);
    // Pairs that do not come out even are not partly read.
    if (words.Count() % 2 != 0) {
        config_->SetExceptions("");
        return;
    }
    for (int i = 0; i < words.Count(); i += 2) {
        const auto kind = static_cast<uint8_t>(rt::StrToIntDef(words.Strings(i + 1), 0));
        exceptions_.push_back(
            std::make_unique<TPopupException>(TPopupException{words.Strings(i), kind}));
    }
}

void TPopupBlocker::SaveExceptions()
{
    std::string text;
    for (const auto& exception : exceptions_) {
        if (!text.empty())
            text += ' ';
        text += exception->Address + ' ' + std::to_string(exception->Kind);
    }
    config_->SetExceptions(text);
    saving_ = true;
    const auto saved = rt::ScopeExit([this] { saving_ = false; });
    NotifyPopupWindows(brandingId_, pnExceptionsChanged, "");
}

void TPopupBlocker::ReloadExceptionsFromOthers()
{
    if (!saving_)
        LoadExceptions();
}

void TPopupBlocker::SaveBlockedSites()
{
    std::string text;
    for (int i = std::max(0, blockedSites_->Count() - kKeptBlockedSites);
         i < blockedSites_->Count(); ++i) {
        const std::string site = blockedSites_->Strings(i);
        if (rt::Trim(site).empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += site;
    }
    config_->SetBlockedSites(text);
}

void TPopupBlocker::RecordBlocked(const std::string& address)
{
    bool known = false;
    for (int i = 0; i < blockedSites_->Count() && !known; ++i)
        known = rt::SameText(blockedSites_->Strings(i), address);
    if (!known)
        blockedSites_->Add(address);
    config_->SetBlockedUrls(config_->BlockedUrls() + 1);
    NotifyPopupWindows(brandingId_, pnPopupBlocked, address);
    SaveBlockedSites();
}

// ---- helpers
// -------------------------------------------------------------------------------------

void RestoreAndFocusWindow(HWND window)
{
    if (!window)
        return;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    SetFocus(window);
}

TCreateBrowserHook SetCreateBrowserHook(TCreateBrowserHook hook)
{
    return createBrowserHook.Set(std::move(hook));
}

TShellWindowsHook SetShellWindowsHook(TShellWindowsHook hook)
{
    return shellWindowsHook.Set(std::move(hook));
}

TCtrlKeyHook SetCtrlKeyHook(TCtrlKeyHook hook)
{
    return ctrlKeyHook.Set(std::move(hook));
}

rt::ComPtr<IWebBrowser2> CreatePopupBrowser()
{
    if (const TCreateBrowserHook hook = createBrowserHook.Get())
        return hook();
    return CoInternetExplorer::Create();
}

std::vector<rt::ComPtr<IDispatch>> ListShellWindows()
{
    if (const TShellWindowsHook hook = shellWindowsHook.Get())
        return hook();
    std::vector<rt::ComPtr<IDispatch>> windows;
    rt::ComPtr<IShellWindows> shellWindows;
    rt::OleCheck(rt::CreateComObject(kShellWindowsClass).As(&shellWindows), "ShellWindows");
    long count = 0;
    rt::OleCheck(shellWindows->get_Count(&count), "ShellWindows.Count");
    for (long i = 0; i < count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        rt::ComPtr<IDispatch> item;
        if (SUCCEEDED(shellWindows->Item(index, item.GetAddressOf())) && item)
            windows.push_back(item);
    }
    return windows;
}

bool IsCtrlKeyDown()
{
    if (const TCtrlKeyHook hook = ctrlKeyHook.Get())
        return hook();
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace toolbarlib
