// The page door: every page the system opens, and every browser it starts for one, goes through
// OpenPage. The acts of the design's ways live here and nowhere else.
#include "foundation/system/pages.h"

#include "foundation/core/errorlog.h"
#include "foundation/system/browser.h"
#include "runtime/com/com.h"
#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"
#include "runtime/variants/variant.h"

#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <utility>

namespace {

constexpr CLSID ClassInternetExplorer = {
    0x0002DF01, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr CLSID ClassShellWindows = {
    0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};

rt::TSeam<std::optional<bool>> elevatedOverride;
rt::TSeam<std::optional<HRESULT>> shellOverride;
rt::TSeam<TPageOpenHook> openHook;
rt::TSeam<TPageLog> pageLog;

void LogLine(const std::string& line)
{
    if (const TPageLog log = pageLog.Get())
        log(line);
    else
        AddErrorLogEntry("Opening a page", line);
}

std::string HexResult(HRESULT result)
{
    return "0x" + rt::IntToHex(static_cast<uint32_t>(result), 8);
}

// Vista's TokenElevation, else (no such class before it) membership of the Administrators group.
bool AskRunElevated()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return true;
    const rt::TKernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size))
        return elevation.TokenIsElevated != 0;
    if (GetLastError() != ERROR_INVALID_PARAMETER)
        return true;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return true;
    BOOL member = TRUE;
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = TRUE;
    FreeSid(administrators);
    return member != FALSE;
}

// ---- the design's ways, for a run that is not elevated
// -------------------------------------------

// The program with its default verb, without the shell's error boxes.
bool ShellStartProgram(const std::string& file, const std::string& parameters)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info) != FALSE;
}

bool ShellOpenPage(const std::string& url, bool quiet)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = quiet ? SEE_MASK_FLAG_NO_UI : 0;
    info.lpVerb = "open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info) != FALSE;
}

// Opens the page through the shell without holding up the caller; frees itself when done.
class TShellOpenThread : public rt::TThread {
public:
    explicit TShellOpenThread(std::string url) : TThread(false), url_(std::move(url))
    {
        SetFreeOnTerminate(true);
    }

protected:
    void Execute() override
    {
        const rt::TComInitGuard com;
        ShellOpenPage(url_, true);
    }

private:
    std::string url_;
};

rt::ComPtr<IWebBrowser2> StartInternetExplorer()
{
    rt::ComPtr<IWebBrowser2> browser;
    rt::OleCheck(rt::CreateComObject(ClassInternetExplorer).As(&browser),
                 "QueryInterface(IWebBrowser2)");
    return browser;
}

bool OpenInNewInternetExplorer(const std::string& url)
{
    const rt::ComPtr<IWebBrowser2> browser = StartInternetExplorer();
    VARIANT target = rt::Variant(url).ToRaw();
    VARIANT flags = OmittedArgument();
    VARIANT postData = OmittedArgument();
    VARIANT headers = OmittedArgument();
    VARIANT frame = rt::Variant(std::wstring()).ToRaw();
    const HRESULT navigated = browser->Navigate2(&target, &flags, &frame, &postData, &headers);
    VariantClear(&target);
    VariantClear(&frame);
    rt::OleCheck(navigated, "Navigating the browser");
    SHANDLE_PTR window = 0;
    rt::OleCheck(browser->get_HWND(&window), "Reading the browser's window");
    RestoreIEWindowPlacement(reinterpret_cast<HWND>(window));
    // A new automation window starts hidden; without a saved placement nothing has shown it.
    VARIANT_BOOL visible = VARIANT_FALSE;
    rt::OleCheck(browser->get_Visible(&visible), "Asking whether the browser is visible");
    if (visible == VARIANT_FALSE)
        rt::OleCheck(browser->put_Visible(VARIANT_TRUE), "Showing the browser");
    return true;
}

// ---- the elevated run: the desktop's shell opens the page
// ----------------------------------------

// Calls a member of an automation object by its name (the shell's objects cross into the
// desktop's process, where IDispatch needs no interface registered for its proxy).
HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, DISPPARAMS& parameters,
                     VARIANT* result)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID member = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(hr))
        return hr;
    return object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result,
                          nullptr, nullptr);
}

// Empty when the desktop's shell took the file; else why not.
std::string OpenAsDesktopUser(const std::wstring& file, const std::wstring& parameters)
{
    const rt::TComInitGuard com;
    const std::optional<HRESULT> forced = shellOverride.Get();
    rt::ComPtr<IShellWindows> windows;
    HRESULT hr = forced ? *forced
                        : CoCreateInstance(ClassShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                           IID_IShellWindows,
                                           reinterpret_cast<void**>(windows.GetAddressOf()));
    if (FAILED(hr) || !windows)
        return "the desktop's shell windows cannot be reached (" + HexResult(hr) + ")";

    VARIANT location;
    VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT root;
    VariantInit(&root);
    long desktopWindow = 0;
    rt::ComPtr<IDispatch> desktop;
    hr = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                               desktop.GetAddressOf());
    if (hr != S_OK || !desktop)
        return "the desktop's shell window is not there (" + HexResult(hr) + ")";

    rt::ComPtr<IServiceProvider> services;
    hr = desktop.As(&services);
    rt::ComPtr<IShellBrowser> browser;
    if (SUCCEEDED(hr))
        hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                    reinterpret_cast<void**>(browser.GetAddressOf()));
    rt::ComPtr<IShellView> view;
    if (SUCCEEDED(hr))
        hr = browser->QueryActiveShellView(view.GetAddressOf());
    rt::ComPtr<IDispatch> background;
    if (SUCCEEDED(hr))
        hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch,
                                 reinterpret_cast<void**>(background.GetAddressOf()));
    if (FAILED(hr) || !background)
        return "the desktop's shell view cannot be reached (" + HexResult(hr) + ")";

    DISPPARAMS none{};
    VARIANT application;
    VariantInit(&application);
    hr = InvokeByName(background.Get(), L"Application", DISPATCH_PROPERTYGET, none, &application);
    if (FAILED(hr) || application.vt != VT_DISPATCH || application.pdispVal == nullptr) {
        VariantClear(&application);
        return "the desktop's shell application cannot be reached (" + HexResult(hr) + ")";
    }
    rt::ComPtr<IDispatch> shell;
    shell.Attach(application.pdispVal);

    // ShellExecute(File, Arguments, Directory, Operation, Show); arguments go in reverse order.
    VARIANT arguments[5];
    for (VARIANT& argument : arguments)
        VariantInit(&argument);
    arguments[4] = rt::Variant(file).ToRaw();
    arguments[3] = rt::Variant(parameters).ToRaw();
    arguments[2] = rt::Variant(std::wstring()).ToRaw();
    arguments[1] = rt::Variant(std::wstring(L"open")).ToRaw();
    arguments[0].vt = VT_I4;
    arguments[0].lVal = SW_SHOWNORMAL;
    DISPPARAMS call{arguments, nullptr, 5, 0};
    VARIANT ignored;
    VariantInit(&ignored);
    hr = InvokeByName(shell.Get(), L"ShellExecute", DISPATCH_METHOD, call, &ignored);
    VariantClear(&ignored);
    for (VARIANT& argument : arguments)
        VariantClear(&argument);
    // The shell answers S_FALSE when it found nothing to start the page with.
    if (hr != S_OK)
        return "the desktop's shell did not open it (" + HexResult(hr) + ")";
    return {};
}

bool OpenThroughDesktop(const TPageRequest& request)
{
    const bool program = request.Way == TPageWay::Program;
    std::string reason;
    try {
        reason = OpenAsDesktopUser(rt::AnsiToWide(program ? request.Program : request.Url),
                                   program ? rt::AnsiToWide(request.Parameters) : std::wstring());
    } catch (...) {
        reason = rt::DescribeCurrentException();
    }
    if (reason.empty())
        return true;
    LogLine(rt::Format("Page not opened: the run is elevated, and %s, so it cannot open as the "
                       "desktop's user: %s",
                       {reason, request.Url}));
    return false;
}

} // namespace

VARIANT OmittedArgument()
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ERROR;
    value.scode = DISP_E_PARAMNOTFOUND;
    return value;
}

bool PagesOpenAsDesktopUser()
{
    if (const std::optional<bool> forced = elevatedOverride.Get())
        return *forced;
    return AskRunElevated();
}

bool OpenPage(const TPageRequest& Request)
{
    if (const TPageOpenHook hook = openHook.Get()) {
        hook(Request);
        return true;
    }
    if (PagesOpenAsDesktopUser())
        return OpenThroughDesktop(Request);
    switch (Request.Way) {
    case TPageWay::Shell:
        return ShellOpenPage(Request.Url, true);
    case TPageWay::ShellShowingErrors:
        return ShellOpenPage(Request.Url, false);
    case TPageWay::ShellAsync:
        rt::NewThread<TShellOpenThread>(Request.Url);
        return true;
    case TPageWay::InternetExplorer:
        return OpenInNewInternetExplorer(Request.Url);
    case TPageWay::Program:
        return ShellStartProgram(Request.Program, Request.Parameters);
    }
    return false;
}

bool OpenPage(const std::string& Url, TPageWay Way)
{
    return OpenPage(TPageRequest{Url, Way, {}, {}});
}

rt::ComPtr<IWebBrowser2> CoInternetExplorer::Create()
{
    if (PagesOpenAsDesktopUser()) {
        LogLine("Browser not started: the run is elevated, and a browser it started would run as "
                "its account");
        rt::OleCheck(E_ACCESSDENIED, "Starting Internet Explorer");
    }
    return StartInternetExplorer();
}

TPageLog SetPageLog(TPageLog Log)
{
    return pageLog.Set(std::move(Log));
}

std::optional<bool> SetRunElevatedOverride(std::optional<bool> Elevated)
{
    return elevatedOverride.Set(Elevated);
}

std::optional<HRESULT> SetDesktopShellOverride(std::optional<HRESULT> Failure)
{
    return shellOverride.Set(Failure);
}

TPageOpenHook SetPageOpenHook(TPageOpenHook Hook)
{
    return openHook.Set(std::move(Hook));
}
