// BandHost.exe /class:{id} [/library:path] /script:file /record:file
//
// Plays Internet Explorer for one band. Without /library the band comes from COM (the class
// regsvr32 registered); with it, from the library's CreatePlugin, as the band container module
// gets it. The band is sited in a rebar with a fake browser, shown, and the script's steps run
// from the message loop, each waiting for its condition with a time limit. One line per event
// goes to the record file. Exit code: 0, or the number of the step that failed (1-based);
// 1000 + n for a failure before the script (arguments, the band).
//
// Script lines (blank lines and lines starting with "#" are skipped):
//   children [seconds]          the band's window has child windows
//   navigate <url>              the browser fires BeforeNavigate2 and DocumentComplete
//   before-navigate <url> | document-complete <url>
//   click <x> <y>               a real left click at that point of the band's window
//   click-child <n>             the same at the centre of the band's n-th visible child window
//                               (0-based, from the left)
//   list                        a line per visible child window, from the left: class,
//                               rectangle and text
//   bandinfo                    the band information as the band gives it now
//   type <text>                 characters for the focused window (\r: the Enter key's)
//   key <virtual key>           a real key press; the loop offers the band's keyboard messages to
//                               its TranslateAcceleratorIO first, as the browser does
//   resize <width>              the host frame and its rebar
//   capture <png file>          the band's window as the screen shows it
//   hide | show                 ShowDW(False) / ShowDW(True)
//   message <hex id> <count> [seconds]   the site window has received the message count times
//   mark <text>                 a line "mark <text>" (tests wait for it)
//   wait <milliseconds>         the message loop runs
//   close                       CloseDW, the band released
#include "forms/drawing/screenpicture.h"
#include "runtime/text/sysutils.h"
#include "tests/toolbar/bandsite.h"

#include <commctrl.h>
#include <exdispid.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::ofstream g_record;

void Record(const std::string& line)
{
    g_record << line << "\n";
    g_record.flush();
}

std::string Hex(unsigned value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The fake browser, telling the record what it was asked.
class TRecordingBrowser : public browserfakes::TFakeBrowser {
public:
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target,
                                        VARIANT* postData, VARIANT* headers) override
    {
        const auto text = [](VARIANT* value) {
            if (value == nullptr || value->vt == VT_EMPTY || value->vt == VT_ERROR)
                return std::string();
            try {
                return rt::Variant::FromRaw(*value).AsString();
            } catch (...) {
                // A value with no text form is still recorded, as a mark.
                return std::string("?");
            }
        };
        Record("navigate " + text(url) + " flags=" + text(flags) + " target=" + text(target));
        return TFakeBrowser::Navigate2(url, flags, target, postData, headers);
    }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                                       VARIANT* headers) override
    {
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = url;
        return Navigate2(&value, flags, target, postData, headers);
    }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT* classID, VARIANT* show,
                                             VARIANT* size) override
    {
        const HRESULT result = TFakeBrowser::ShowBrowserBar(classID, show, size);
        Record(BarCalls.back());
        return result;
    }
};

// Messages of the site window (the rebar, the parent of the band's window) at WM_APP and above.
WNDPROC g_siteProc = nullptr;
std::vector<std::pair<UINT, WPARAM>> g_siteMessages;

LRESULT CALLBACK SiteProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= WM_APP && msg <= 0xBFFF) {
        g_siteMessages.emplace_back(msg, wParam);
        Record("site message " + Hex(msg) + " wParam=" + Hex(static_cast<unsigned>(wParam)));
    }
    return CallWindowProcA(g_siteProc, window, msg, wParam, lParam);
}

// The shown band's input object and window: keyboard messages for the band go to it first, as
// the browser's message loop hands them over.
IInputObject* g_input = nullptr;
HWND g_bandWindow = nullptr;

// True when the band took the keyboard message.
bool BandTranslates(MSG& msg)
{
    if (g_input == nullptr || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST ||
        (msg.hwnd != g_bandWindow && !IsChild(g_bandWindow, msg.hwnd)))
        return false;
    const HRESULT result = g_input->TranslateAcceleratorIO(&msg);
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR)
        Record(std::string("TranslateAcceleratorIO ") +
               (msg.message == WM_KEYDOWN ? "keydown " : "char ") +
               Hex(static_cast<unsigned>(msg.wParam)) + " " + Hex(static_cast<unsigned>(result)));
    return result == S_OK;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (BandTranslates(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Runs the message loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (condition())
            return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::string Argument(const std::string& name)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string value;
    for (int i = 1; i < count; ++i) {
        const std::string text = rt::WideToAnsi(arguments[i]);
        if (text.size() > name.size() && rt::SameText(text.substr(0, name.size()), name))
            value = text.substr(name.size());
    }
    LocalFree(arguments);
    return value;
}

class THost {
public:
    explicit THost(rt::ComPtr<IUnknown> band) : band_(std::move(band))
    {
        browser_ = rt::MakeComObject<TRecordingBrowser>();
        host_.Browser = browser_;
        host_.Site->Browser = static_cast<IWebBrowser2*>(browser_.Get());
        g_siteProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(host_.Rebar(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SiteProc)));
        host_.ShowFrame();
    }
    ~THost()
    {
        g_input = nullptr;
        g_bandWindow = nullptr;
    }
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    bool Open()
    {
        const HRESULT sited = host_.SetSite(band_.Get());
        Record("SetSite " + Hex(static_cast<unsigned>(sited)));
        if (sited != S_OK)
            return false;
        RecordBandInfo();
        host_.InsertBand(band_.Get());
        if (rt::Supports(band_.Get(), input_)) {
            g_input = input_.Get();
            g_bandWindow = BandWindow();
        }
        Record("ShowDW " +
               Hex(static_cast<unsigned>(bandsite::TBandHost::Show(band_.Get(), true))));
        return true;
    }

    void RecordBandInfo()
    {
        const DESKBANDINFO info = bandsite::TBandHost::BandInfo(band_.Get());
        std::ostringstream line;
        line << "bandinfo min=" << info.ptMinSize.x << "x" << info.ptMinSize.y
             << " max=" << info.ptMaxSize.x << "x" << info.ptMaxSize.y
             << " ideal=" << info.ptActual.x << "x" << info.ptActual.y
             << " title=" << rt::WideToAnsi(info.wszTitle);
        Record(line.str());
    }

    // One script line; false when its condition was not met in time.
    bool Run(const std::string& line)
    {
        std::istringstream words(line);
        std::string step;
        words >> step;
        std::string rest;
        std::getline(words, rest);
        rest = rt::Trim(rest);
        FlushFocus();
        if (step == "children") {
            const DWORD limit = rest.empty() ? 60000 : rt::StrToIntDef(rest, 60) * 1000;
            return WaitFor([this] { return GetWindow(BandWindow(), GW_CHILD) != nullptr; }, limit);
        }
        if (step == "navigate")
            return Run("before-navigate " + rest) && Run("document-complete " + rest);
        if (step == "before-navigate") {
            VARIANT_BOOL cancel = VARIANT_FALSE;
            browser_->FireBeforeNavigate2(rt::AnsiToWide(rest), cancel);
            Record(std::string("before-navigate cancel=") + (cancel ? "true" : "false"));
            return true;
        }
        if (step == "document-complete") {
            browser_->LocationURL = rt::AnsiToWide(rest);
            VARIANT url;
            url.vt = VT_BSTR;
            url.bstrVal = SysAllocString(browser_->LocationURL.c_str());
            browserfakes::TEventArgs args;
            args.ByVal(rt::Variant(
                           static_cast<IDispatch*>(static_cast<IWebBrowser2*>(browser_.Get()))))
                .ByRefVariant(&url);
            browser_->FireEvent2(DISPID_DOCUMENTCOMPLETE, args);
            VariantClear(&url);
            return true;
        }
        if (step == "click") {
            int x = 0, y = 0;
            std::istringstream(rest) >> x >> y;
            return Click(x, y);
        }
        if (step == "click-child") {
            const std::vector<TChild> children = VisibleChildren();
            const size_t index = static_cast<size_t>(rt::StrToIntDef(rest, 0));
            if (index >= children.size())
                return false;
            const RECT& r = children[index].Rect;
            return Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        if (step == "list") {
            for (const TChild& child : VisibleChildren()) {
                char className[64] = {};
                GetClassNameA(child.Window, className, sizeof className);
                char text[128] = {};
                GetWindowTextA(child.Window, text, sizeof text);
                const RECT& r = child.Rect;
                Record("child " + std::string(className) + " " + std::to_string(r.left) + "," +
                       std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                       std::to_string(r.bottom) + " \"" + text + "\"");
            }
            return true;
        }
        if (step == "bandinfo") {
            RecordBandInfo();
            return true;
        }
        if (step == "type") {
            const HWND focus = GetFocus();
            if (focus == nullptr)
                return false;
            std::wstring text = rt::AnsiToWide(rest);
            // "\r" stands for the Enter key's character.
            for (size_t at = text.find(L"\\r"); at != std::wstring::npos;
                 at = text.find(L"\\r", at))
                text.replace(at, 2, L"\r");
            for (const wchar_t c : text)
                SendMessageW(focus, WM_CHAR, c, 1);
            Pump();
            return true;
        }
        if (step == "key")
            return Key(static_cast<UINT>(rt::StrToIntDef(rest, 0)));
        if (step == "resize") {
            const int width = rt::StrToIntDef(rest, 640);
            SetWindowPos(host_.Frame(), nullptr, 0, 0, width, 80, SWP_NOMOVE | SWP_NOZORDER);
            SetWindowPos(host_.Rebar(), nullptr, 0, 0, width, 40, SWP_NOMOVE | SWP_NOZORDER);
            Pump();
            return true;
        }
        if (step == "capture")
            return Capture(rest);
        if (step == "hide" || step == "show") {
            const HRESULT result = bandsite::TBandHost::Show(band_.Get(), step == "show");
            Record("ShowDW(" + std::string(step == "show" ? "True" : "False") + ") " +
                   Hex(static_cast<unsigned>(result)));
            return result == S_OK;
        }
        if (step == "message") {
            std::istringstream parts(rest);
            std::string id;
            size_t count = 1;
            int seconds = 60;
            parts >> id >> count >> seconds;
            const UINT message = static_cast<UINT>(std::stoul(id, nullptr, 16));
            return WaitFor(
                [message, count] {
                    size_t seen = 0;
                    for (const auto& entry : g_siteMessages)
                        seen += entry.first == message ? 1 : 0;
                    return seen >= count;
                },
                static_cast<DWORD>(seconds) * 1000);
        }
        if (step == "mark") {
            Record("mark " + rest);
            return true;
        }
        if (step == "wait") {
            WaitFor([] { return false; }, static_cast<DWORD>(rt::StrToIntDef(rest, 100)));
            return true;
        }
        if (step == "close") {
            g_input = nullptr;
            g_bandWindow = nullptr;
            input_.Reset();
            const HRESULT result = host_.Close(band_.Get());
            Record("CloseDW " + Hex(static_cast<unsigned>(result)));
            band_.Reset();
            Pump();
            return result == S_OK;
        }
        Record("unknown step " + step);
        return false;
    }

    void FlushFocus()
    {
        auto& changes = host_.Site->FocusChanges;
        for (; focusSeen_ < changes.size(); ++focusSeen_)
            Record(changes[focusSeen_]);
    }

private:
    HWND BandWindow() const
    {
        rt::ComPtr<IDeskBand> deskBand;
        HWND window = nullptr;
        if (rt::Supports(band_.Get(), deskBand))
            deskBand->GetWindow(&window);
        return window;
    }

    struct TChild {
        HWND Window;
        RECT Rect;
    };
    // The band window's visible children of some size with their rectangles (its client
    // coordinates), from the left.
    std::vector<TChild> VisibleChildren() const
    {
        const HWND window = BandWindow();
        std::vector<TChild> children;
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            RECT r{};
            GetWindowRect(child, &r);
            // A visible window of no size shows nothing and takes no click.
            if (IsRectEmpty(&r))
                continue;
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
            children.push_back({child, r});
        }
        std::stable_sort(children.begin(), children.end(), [](const TChild& a, const TChild& b) {
            return a.Rect.left < b.Rect.left;
        });
        return children;
    }

    bool Click(int x, int y)
    {
        const HWND window = BandWindow();
        if (window == nullptr)
            return false;
        SetForegroundWindow(host_.Frame());
        POINT point{x, y};
        ClientToScreen(window, &point);
        SetCursorPos(point.x, point.y);
        WaitFor([] { return false; }, 100);
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &input[0], sizeof(INPUT));
        WaitFor([] { return false; }, 100);
        SendInput(1, &input[1], sizeof(INPUT));
        WaitFor([] { return false; }, 300);
        char className[64] = {};
        GetClassNameA(WindowFromPoint(point), className, sizeof className);
        Record("click " + std::to_string(x) + "," + std::to_string(y) + " on " + className);
        return true;
    }

    // A real key press and release: the message loop hands it to the band first.
    bool Key(UINT key)
    {
        if (BandWindow() == nullptr)
            return false;
        SetForegroundWindow(host_.Frame());
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = static_cast<WORD>(key);
        input[0].ki.wScan = input[1].ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        WaitFor([] { return false; }, 300);
        return true;
    }

    bool Capture(const std::string& file)
    {
        const HWND window = BandWindow();
        if (window == nullptr)
            return false;
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        WaitFor([] { return false; }, 300);
        RECT r{};
        GetWindowRect(window, &r);
        // From the screen: printing a window leaves its child windows out.
        forms::SaveScreenAreaAsPng(r, file);
        Record("capture " + file + " " + std::to_string(r.right - r.left) + "x" +
               std::to_string(r.bottom - r.top));
        return true;
    }

    rt::ComPtr<IUnknown> band_;
    rt::ComPtr<IInputObject> input_;
    rt::ComPtr<TRecordingBrowser> browser_;
    bandsite::TBandHost host_{"BandHostFrame", 800};
    size_t focusSeen_ = 0;
};

rt::ComPtr<IUnknown> CreateBand(const CLSID& classID, const std::string& library)
{
    rt::ComPtr<IUnknown> band;
    if (library.empty()) {
        const HRESULT result =
            CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(band.GetAddressOf()));
        Record("CoCreateInstance " + Hex(static_cast<unsigned>(result)));
        return band;
    }
    const HMODULE module = LoadLibraryA(library.c_str());
    if (module == nullptr) {
        Record("LoadLibrary failed " + std::to_string(GetLastError()));
        return band;
    }
    using TCreatePlugin = HRESULT(STDAPICALLTYPE*)(CLSID, IClassFactory**);
    const auto createPlugin = reinterpret_cast<TCreatePlugin>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreatePlugin")));
    if (createPlugin == nullptr) {
        Record("no CreatePlugin");
        return band;
    }
    rt::ComPtr<IClassFactory> factory;
    const HRESULT result = createPlugin(classID, factory.GetAddressOf());
    Record("CreatePlugin " + Hex(static_cast<unsigned>(result)));
    if (SUCCEEDED(result) && factory)
        factory->CreateInstance(nullptr, IID_IUnknown,
                                reinterpret_cast<void**>(band.GetAddressOf()));
    return band;
}

int Main()
{
    const std::string classText = Argument("/class:");
    const std::string library = Argument("/library:");
    const std::string scriptFile = Argument("/script:");
    g_record.open(Argument("/record:"), std::ios::out | std::ios::trunc);
    if (!g_record)
        return 1000;
    CLSID classID{};
    if (FAILED(CLSIDFromString(rt::AnsiToWide(classText).c_str(), &classID))) {
        Record("bad class " + classText);
        return 1000;
    }
    std::ifstream script(scriptFile);
    if (!script) {
        Record("no script " + scriptFile);
        return 1000;
    }
    std::vector<std::string> steps;
    for (std::string line; std::getline(script, line);) {
        line = rt::Trim(line);
        if (!line.empty() && line[0] != '#')
            steps.push_back(line);
    }
    rt::ComPtr<IUnknown> band = CreateBand(classID, library);
    if (!band)
        return 1001;
    THost host(band);
    band.Reset();
    if (!host.Open())
        return 1002;
    for (size_t i = 0; i < steps.size(); ++i) {
        Record("step " + std::to_string(i + 1) + ": " + steps[i]);
        const bool done = host.Run(steps[i]);
        host.FlushFocus();
        if (!done) {
            Record("failed step " + std::to_string(i + 1));
            return static_cast<int>(i + 1);
        }
    }
    Record("done");
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (FAILED(OleInitialize(nullptr)))
        return 1003;
    int result = 0;
    {
        result = Main();
    }
    g_record.close();
    OleUninitialize();
    return result;
}
