#include "toolbar/host/iebandinstall.h"

#include "foundation/system/writeablehkcu.h"
#include "runtime/com/comguard.h"
#include "runtime/files/files.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/host/enginesession.h"
#include "toolbar/lib/browser/ieregistry.h"
#include "toolbar/lib/branding/tracesink.h"

#include <vector>

namespace toolbarhost {

namespace {

const char kIESilentValue[] = "IESilent";
const char kLoadedToolbarsValue[] = "UserLoadedIEToolbar";
const char kElevationPolicyKey[] =
    "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";

const CLSID kShellWindowsClass = {
    0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
const CLSID kInternetExplorerClass = {
    0x0002DF01, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kShellWindowsIID = {
    0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
const IID kWebBrowser2IID = {
    0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

rt::TSeam<TShellWindowsFactory> shellWindowsFactory;
rt::TSeam<TIEApplicationFactory> applicationFactory;
rt::TSeam<TElevationPolicyAccessHook> elevationPolicyAccess;

// The seam's object, else a new instance of the class asked for the interface.
template <class T>
rt::ComPtr<T> CreateObject(const rt::TSeam<std::function<rt::ComPtr<T>()>>& seam,
                           const CLSID& classID, const IID& iid, const char* name)
{
    if (const auto hook = seam.Get())
        return hook();
    rt::ComPtr<IUnknown> object = rt::CreateComObject(classID);
    rt::ComPtr<T> result;
    rt::OleCheck(object->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf())),
                 name);
    return result;
}

rt::ComPtr<IShellWindows> CreateShellWindows()
{
    return CreateObject(shellWindowsFactory, kShellWindowsClass, kShellWindowsIID, "ShellWindows");
}

rt::ComPtr<IWebBrowser2> CreateIEApplication()
{
    return CreateObject(applicationFactory, kInternetExplorerClass, kWebBrowser2IID,
                        "InternetExplorer");
}

// The arguments of ShowBrowserBar: the class as registry text, the switch and the size -1.
struct TBrowserBarArguments {
    TBrowserBarArguments(const GUID& classID, bool show)
    {
        VariantInit(&ClassID);
        ClassID.vt = VT_BSTR;
        ClassID.bstrVal = SysAllocString(rt::AnsiToWide(rt::GUIDToString(classID)).c_str());
        VariantInit(&Show);
        Show.vt = VT_BOOL;
        Show.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
        VariantInit(&Size);
        Size.vt = VT_I4;
        Size.lVal = -1;
    }
    ~TBrowserBarArguments() { VariantClear(&ClassID); }
    TBrowserBarArguments(const TBrowserBarArguments&) = delete;
    TBrowserBarArguments& operator=(const TBrowserBarArguments&) = delete;

    VARIANT ClassID;
    VARIANT Show;
    VARIANT Size;
};

void ShowBarIn(IWebBrowser2* browser, TBrowserBarArguments& arguments)
{
    rt::OleCheck(browser->put_Silent(VARIANT_TRUE), "IWebBrowser2.Silent");
    rt::OleCheck(browser->ShowBrowserBar(&arguments.ClassID, &arguments.Show, &arguments.Size),
                 "IWebBrowser2.ShowBrowserBar");
}

// Internet Explorer windows only: Explorer windows have no toolbar to show.
bool IsInternetExplorerWindow(IWebBrowser2* browser)
{
    BSTR fullName = nullptr;
    rt::OleCheck(browser->get_FullName(&fullName), "IWebBrowser2.FullName");
    rt::TBStr name;
    name.Attach(fullName);
    return rt::LowerCase(rt::ExtractFileName(name.ToString())) == "iexplore.exe";
}

void ShowBarInEveryWindow(TBrowserBarArguments& arguments, bool show)
{
    rt::ComPtr<IShellWindows> windows = CreateShellWindows();
    if (!windows)
        return;
    long count = 0;
    rt::OleCheck(windows->get_Count(&count), "ShellWindows.Count");
    for (long i = 0; i < count; ++i) {
        // A window that fails (closed meanwhile, not a browser) is skipped.
        try {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            rt::ComPtr<IDispatch> item;
            if (FAILED(windows->Item(index, item.GetAddressOf())) || !item)
                continue;
            rt::ComPtr<IWebBrowser2> browser;
            if (FAILED(item->QueryInterface(kWebBrowser2IID,
                                            reinterpret_cast<void**>(browser.GetAddressOf()))) ||
                !browser)
                continue;
            if (!show || IsInternetExplorerWindow(browser.Get()))
                ShowBarIn(browser.Get(), arguments);
        } catch (const rt::Exception&) {
        }
    }
}

// The window handles of the list; an item that is not a number is no window of ours.
std::vector<HWND> ReadLoadedToolbars()
{
    std::vector<HWND> windows;
    const auto add = [&windows](int32_t value) {
        windows.push_back(reinterpret_cast<HWND>(static_cast<intptr_t>(value)));
    };
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    if (!registry.TryOpenKey(TCoreBranding().Core().UserToolbarConfigKeyLocation()) ||
        !registry.ValueExists(kLoadedToolbarsValue))
        return windows;
    const TRegistryValueType type = registry.GetDataType(kLoadedToolbarsValue);
    if (type != rtString && type != rtExpandString) {
        int32_t single = 0;
        if (type == rtInteger && registry.TryReadInteger(kLoadedToolbarsValue, single))
            add(single);
        registry.DeleteValue(kLoadedToolbarsValue);
        return windows;
    }
    rt::TStringList items;
    items.SetCommaText(registry.ReadString(kLoadedToolbarsValue));
    for (int i = 0; i < items.Count(); ++i) {
        int32_t value = 0;
        if (rt::TryStrToInt(items.Get(i), value))
            add(value);
    }
    return windows;
}

// A listed handle may be stale and belong to another program's window by now.
bool IsToolbarFormWindow(HWND window)
{
    char className[64] = {};
    return IsWindow(window) && GetClassNameA(window, className, sizeof className) > 0 &&
           std::string(className) == kToolbarFormWindowClass;
}

// Call inside a handler: every operation that answers an HRESULT answers E_FAIL for any
// exception, and the trace says what it was.
HRESULT TracedFailure(const char* what)
{
    toolbarlib::SendTraceMessage(1,
                                 std::string(what) + " failed: " + rt::DescribeCurrentException());
    return E_FAIL;
}

HRESULT SetVisibilityEverywhere(const std::string& classID, bool show)
{
    try {
        const rt::TComInitGuard com;
        if (com.Succeeded() || com.Result() == RPC_E_CHANGED_MODE)
            SetIEToolbarBandVisibility(nullptr, rt::StringToGUID(classID), show);
        return S_OK;
    } catch (...) {
        return TracedFailure("Switching the band in the browsers");
    }
}

} // namespace

TToolbarRegistry::TToolbarRegistry(HKEY root, REGSAM access)
    : TToolbarRegistry(GetIEWriteableHKCU(), root, access)
{
}

TToolbarRegistry::TToolbarRegistry(HKEY ownedRoot, HKEY root, REGSAM access)
    : TQPXRegistry(ownedRoot ? ownedRoot : root, access), ownedRoot_(ownedRoot)
{
}

TToolbarRegistry::~TToolbarRegistry()
{
    CloseKey();
    if (ownedRoot_)
        RegCloseKey(ownedRoot_);
}

std::unique_ptr<TToolbarRegistry> OpenToolbarRegistry(HKEY root, REGSAM access)
{
    return std::make_unique<TToolbarRegistry>(root, access);
}

void SetIESilentFlag(bool flag)
{
    const auto registry = OpenToolbarRegistry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    registry->OpenKey(TCoreBranding().Core().BaseToolbarKeyLocation(), true);
    registry->WriteBool(kIESilentValue, flag);
}

bool IsIESilentFlagSet()
{
    const auto registry = OpenToolbarRegistry(HKEY_CURRENT_USER, KEY_READ);
    return registry->TryOpenKey(TCoreBranding().Core().BaseToolbarKeyLocation()) &&
           registry->ReadBoolDef(kIESilentValue, false);
}

namespace {

// The helper's entry below the policy list; empty when the branding names no helper (the values
// would land on the list's own key).
std::string ElevationPolicyEntry(const TCoreBranding& branding)
{
    std::string appID = rt::Trim(branding.Core().ToolbarHelperCOMServerAppID());
    if (appID.find_first_not_of(" \\") == std::string::npos)
        return {};
    return std::string(kElevationPolicyKey) + "\\" + appID;
}

} // namespace

void WriteIEElevationPolicy()
{
    const TCoreBranding branding;
    try {
        const std::string entry = ElevationPolicyEntry(branding);
        if (entry.empty()) {
            toolbarlib::SendTraceMessage(1, "The branding names no ToolbarHelperCOMServerAppID; "
                                            "no elevation policy is written.");
            return;
        }
        // The browser makes the list; without it there is no browser to read a policy.
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
        if (!registry.TryOpenKey(kElevationPolicyKey))
            return;
        registry.CloseKey();
        registry.OpenKey(entry, true);
        registry.WriteString("AppPath", toolbarlib::GetBrandingFolder());
        registry.WriteString("AppName", branding.Core().ToolbarHelperExeName());
        registry.WriteInteger("Policy", 3);
    } catch (const EQPXRegistryException&) {
    }
}

std::string IEElevationPolicyEntry()
{
    return ElevationPolicyEntry(TCoreBranding());
}

bool IEElevationPolicyExists()
{
    const std::string entry = IEElevationPolicyEntry();
    if (entry.empty())
        return false;
    if (const TElevationPolicyAccessHook hook = elevationPolicyAccess.Get()) {
        const LONG code = hook();
        if (code == ERROR_FILE_NOT_FOUND)
            return false;
        if (code != ERROR_SUCCESS)
            throw EQPXRegistryWindowsError(static_cast<int32_t>(code),
                                           TRegistryErrorContext{HKEY_CURRENT_USER, entry, {}});
    }
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    return registry.KeyExists(entry);
}

void RemoveIEElevationPolicy()
{
    RemoveIEElevationPolicy(IEElevationPolicyEntry());
}

bool IEElevationPolicyNamesThisFolder(const std::string& entry)
{
    // One name right below the list: never the list itself, nor a key elsewhere.
    const std::string list = std::string(kElevationPolicyKey) + "\\";
    if (entry.size() <= list.size() || !rt::SameText(entry.substr(0, list.size()), list) ||
        entry.find('\\', list.size()) != std::string::npos)
        return false;
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (!registry.TryOpenKey(entry))
        return false;
    const std::string path = registry.ReadStringSafe("AppPath", {});
    return !path.empty() &&
           rt::SameText(rt::IncludeTrailingPathDelimiter(path), toolbarlib::GetBrandingFolder());
}

void RemoveIEElevationPolicy(const std::string& entry)
{
    try {
        if (!IEElevationPolicyNamesThisFolder(entry))
            return;
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
        registry.DeleteKey(entry);
    } catch (const EQPXRegistryException&) {
    }
}

void NotifyLoadedIEToolbars()
{
    for (HWND window : ReadLoadedToolbars())
        if (IsToolbarFormWindow(window))
            PostMessageA(GetParent(window), kToolbarUnloadMessage, reinterpret_cast<WPARAM>(window),
                         0);
}

void SetIEToolbarBandVisibility(IWebBrowser2* browser, const GUID& classID, bool show)
{
    SetIESilentFlag(true);
    // Released at the end, where the flag is cleared outside the guard: clearing writes the
    // registry, and a failure of that must reach the caller.
    auto clearSilentFlag = rt::ScopeExit([] { SetIESilentFlag(false); });
    try {
        TBrowserBarArguments arguments(classID, show);
        if (!show)
            NotifyLoadedIEToolbars();
        if (browser) {
            ShowBarIn(browser, arguments);
        } else {
            // No browser window open is no failure.
            try {
                ShowBarInEveryWindow(arguments, show);
            } catch (const rt::Exception&) {
            }
        }
        if (!show)
            NotifyLoadedIEToolbars();
        // A browser of its own, never shown, so that the next new window starts with the band
        // switched as wanted.
        rt::ComPtr<IWebBrowser2> application = CreateIEApplication();
        if (application) {
            ShowBarIn(application.Get(), arguments);
            if (toolbarlib::IsIEVersionAtLeast({7, 0, 5730, 11}))
                rt::OleCheck(application->Quit(), "IWebBrowser2.Quit");
        }
    } catch (const rt::Exception&) {
        // Ends as the block's normal end does: the flag cleared, nothing raised.
    }
}

HRESULT InstallIEToolbarBand(bool showNow)
{
    try {
        const TCoreBranding branding;
        const std::string module =
            toolbarlib::GetBrandingFolder() + branding.Core().BandContainerModuleName();
        // Without the module the registration would make a web-page band of a local file.
        if (!rt::FileExists(module)) {
            toolbarlib::SendTraceMessage(1, "The band container module " + module +
                                                " is missing; the band is not registered.");
            return E_FAIL;
        }
        toolbarlib::RegisterIEBand(toolbarlib::IEToolbar, branding.Core().IEContainerClassID(),
                                   branding.Text("IEToolbar_SDisplayName"), module, {}, false);
        if (showNow)
            return SetVisibilityEverywhere(branding.Core().IEContainerClassID(), true);
        return S_OK;
    } catch (...) {
        return TracedFailure("Installing the toolbar band");
    }
}

HRESULT UninstallIEToolbarBand()
{
    try {
        const TCoreBranding branding;
        const std::string classID = branding.Core().IEContainerClassID();
        // The engine below needs COM as much as the browsers do.
        const rt::TComInitGuard com;
        if (com.Succeeded() || com.Result() == RPC_E_CHANGED_MODE)
            SetIEToolbarBandVisibility(nullptr, rt::StringToGUID(classID), false);
        {
            TEngineSession session(branding.Core().BarConfigFileName(),
                                   branding.Core().PreferencesConfigFileName(), {});
            if (session.Active()) {
                const std::string scope = rt::WideToAnsi(session.Value(L"SearchProviderGUID"));
                if (!scope.empty() && toolbarlib::IESearchScopeExists(scope))
                    toolbarlib::RemoveIESearchScope(scope);
            }
        }
        toolbarlib::UnregisterIEBand(classID);
        return S_OK;
    } catch (...) {
        return TracedFailure("Removing the toolbar band");
    }
}

HRESULT ShowIEToolbarBand()
{
    try {
        return SetVisibilityEverywhere(TCoreBranding().Core().IEContainerClassID(), true);
    } catch (...) {
        return TracedFailure("Showing the toolbar band");
    }
}

HRESULT HideIEToolbarBand()
{
    try {
        return SetVisibilityEverywhere(TCoreBranding().Core().IEContainerClassID(), false);
    } catch (...) {
        return TracedFailure("Hiding the toolbar band");
    }
}

HRESULT HideIEToolbarBandByCLSID(const std::string& classID)
{
    return SetVisibilityEverywhere(classID, false);
}

TShellWindowsFactory SetShellWindowsFactoryHook(TShellWindowsFactory hook)
{
    return shellWindowsFactory.Set(std::move(hook));
}

TElevationPolicyAccessHook SetElevationPolicyAccessHook(TElevationPolicyAccessHook hook)
{
    return elevationPolicyAccess.Set(std::move(hook));
}

TIEApplicationFactory SetIEApplicationFactoryHook(TIEApplicationFactory hook)
{
    return applicationFactory.Set(std::move(hook));
}

} // namespace toolbarhost
