// The band site kit: the browser's side of a band object, for the host's tests and programs.
//
// - TBandSite: the site object a band is given: IOleWindow (the site window, a real rebar),
//   IInputObjectSite (focus changes recorded), IOleCommandTarget and IServiceProvider (handing
//   out the browser test kit's fake browser for SID_SWebBrowserApp), and of IBandSite what a
//   band asks to find itself and the other bands and to remove a band (EnumBands, QueryBand,
//   GetBandObject, RemoveBand: recorded, the band closed and let go).
// - TBandHost: a top-level frame (of class "Shell_TrayWnd" for the taskbar case) holding the
//   rebar, the site and a fake browser, and the browser's steps: SetSite, GetBandInfo, the
//   band's window inserted as a rebar band sized from the band information, ShowDW, CloseDW,
//   release. Events go into the band through the fake browser's DWebBrowserEvents2 point.
#pragma once

#include "runtime/com/com.h"
#include "tests/toolbar/browserfakes.h"

#include <commctrl.h>
#include <docobj.h>
#include <servprov.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace bandsite {

class TBandSite : public rt::TInterfacedObject<IOleWindow, IInputObjectSite, IOleCommandTarget,
                                               IServiceProvider, IBandSite> {
public:
    // The bands inserted through TBandHost, by identifier (1, 2, ...).
    std::vector<std::pair<DWORD, rt::ComPtr<IUnknown>>> Bands;
    std::vector<std::string> Removed; // "RemoveBand <id>"

    HWND Window = nullptr;                 // what GetWindow answers (nil: it fails)
    rt::ComPtr<IWebBrowser2> Browser;      // what SID_SWebBrowserApp gives (nil: none)
    std::vector<std::string> FocusChanges; // "focus in" / "focus out", in call order

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (window == nullptr)
            return E_POINTER;
        *window = Window;
        return Window != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IInputObjectSite
    HRESULT STDMETHODCALLTYPE OnFocusChangeIS(IUnknown*, BOOL focus) override
    {
        FocusChanges.push_back(focus ? "focus in" : "focus out");
        return S_OK;
    }
    // IOleCommandTarget: nothing to do; the band asks it only for the service provider.
    HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override
    {
        return OLECMDERR_E_UNKNOWNGROUP;
    }
    HRESULT STDMETHODCALLTYPE Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) override
    {
        return OLECMDERR_E_UNKNOWNGROUP;
    }
    // IServiceProvider
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (service != SID_SWebBrowserApp || !Browser)
            return E_NOINTERFACE;
        return Browser->QueryInterface(iid, object);
    }
    // IBandSite
    HRESULT STDMETHODCALLTYPE AddBand(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumBands(UINT index, DWORD* id) override
    {
        if (index == static_cast<UINT>(-1))
            return static_cast<HRESULT>(Bands.size());
        if (id == nullptr || index >= Bands.size())
            return E_FAIL;
        *id = Bands[index].first;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryBand(DWORD id, IDeskBand** band, DWORD* state, LPWSTR name,
                                        int) override
    {
        if (state != nullptr)
            *state = BSSF_VISIBLE;
        if (name != nullptr)
            *name = 0;
        for (auto& entry : Bands)
            if (entry.first == id)
                return band != nullptr ? entry.second->QueryInterface(
                                             IID_IDeskBand, reinterpret_cast<void**>(band))
                                       : S_OK;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetBandState(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveBand(DWORD id) override
    {
        for (auto it = Bands.begin(); it != Bands.end(); ++it) {
            if (it->first != id)
                continue;
            Removed.push_back("RemoveBand " + std::to_string(id));
            rt::ComPtr<IUnknown> band = it->second;
            Bands.erase(it);
            rt::ComPtr<IDeskBand> deskBand;
            HWND child = nullptr;
            if (rt::Supports(band.Get(), deskBand) && SUCCEEDED(deskBand->GetWindow(&child)))
                DeleteRebarBand(child);
            if (deskBand)
                deskBand->CloseDW(0);
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetBandObject(DWORD id, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        for (auto& entry : Bands)
            if (entry.first == id)
                return entry.second->QueryInterface(iid, object);
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetBandSiteInfo(const BANDSITEINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBandSiteInfo(BANDSITEINFO*) override { return E_NOTIMPL; }

    // Takes the rebar band whose child is the window out of the rebar.
    void DeleteRebarBand(HWND child)
    {
        const int count = static_cast<int>(SendMessageW(Window, RB_GETBANDCOUNT, 0, 0));
        for (int i = count - 1; i >= 0; --i) {
            REBARBANDINFOW rb{};
            rb.cbSize = sizeof rb;
            rb.fMask = RBBIM_CHILD;
            SendMessageW(Window, RB_GETBANDINFOW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&rb));
            if (rb.hwndChild == child)
                SendMessageW(Window, RB_DELETEBAND, static_cast<WPARAM>(i), 0);
        }
    }
};

inline LRESULT CALLBACK FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, msg, wParam, lParam);
}

inline void RegisterFrameClass(const char* name)
{
    WNDCLASSA cls{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), name, &cls))
        return;
    cls.lpfnWndProc = FrameProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = name;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&cls);
}

inline bool SameObject(IUnknown* a, IUnknown* b)
{
    rt::ComPtr<IUnknown> first;
    rt::ComPtr<IUnknown> second;
    return a != nullptr && b != nullptr && rt::Supports(a, first) && rt::Supports(b, second) &&
           first.Get() == second.Get();
}

class TBandHost {
public:
    // A frame of the class given, at the top left of the screen, with a rebar across its top.
    explicit TBandHost(const char* frameClass = "NexoraBandHostFrame", int width = 640)
    {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_COOL_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        RegisterFrameClass(frameClass);
        frame_ = CreateWindowExA(0, frameClass, "Band host", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                                 width, 80, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        rebar_ =
            CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, "",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                RBS_VARHEIGHT | RBS_BANDBORDERS | CCS_NODIVIDER | CCS_TOP,
                            0, 0, width, 40, frame_, nullptr, GetModuleHandleA(nullptr), nullptr);
        Site = rt::MakeComObject<TBandSite>();
        Site->Window = rebar_;
        Browser = rt::MakeComObject<browserfakes::TFakeBrowser>();
        Site->Browser = static_cast<IWebBrowser2*>(Browser.Get());
    }
    ~TBandHost()
    {
        Site->Bands.clear();
        if (frame_ != nullptr)
            DestroyWindow(frame_);
    }
    TBandHost(const TBandHost&) = delete;
    TBandHost& operator=(const TBandHost&) = delete;

    HWND Frame() const { return frame_; }
    HWND Rebar() const { return rebar_; }
    void ShowFrame()
    {
        ShowWindow(frame_, SW_SHOWNOACTIVATE);
        UpdateWindow(frame_);
    }

    // The browser's steps.
    HRESULT SetSite(IUnknown* band)
    {
        rt::ComPtr<IObjectWithSite> withSite;
        if (!rt::Supports(band, withSite))
            return E_NOINTERFACE;
        return withSite->SetSite(Site->GetUnknown());
    }
    static DESKBANDINFO BandInfo(IUnknown* band, DWORD viewMode = DBIF_VIEWMODE_NORMAL,
                                 DWORD mask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL |
                                              DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS |
                                              DBIM_BKCOLOR,
                                 HRESULT* result = nullptr)
    {
        DESKBANDINFO info{};
        info.dwMask = mask;
        rt::ComPtr<IDeskBand> deskBand;
        const HRESULT hr = rt::Supports(band, deskBand) ? deskBand->GetBandInfo(0, viewMode, &info)
                                                        : E_NOINTERFACE;
        if (result != nullptr)
            *result = hr;
        return info;
    }
    // The band's window as a rebar band, sized from its band information; the band's index.
    int InsertBand(IUnknown* band)
    {
        rt::ComPtr<IDeskBand> deskBand;
        HWND child = nullptr;
        if (!rt::Supports(band, deskBand) || FAILED(deskBand->GetWindow(&child)))
            return -1;
        const DESKBANDINFO info = BandInfo(band);
        REBARBANDINFOW rb{};
        rb.cbSize = sizeof rb;
        rb.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_SIZE | RBBIM_STYLE;
        rb.fStyle = RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS;
        rb.hwndChild = child;
        rb.cxMinChild = static_cast<UINT>(info.ptMinSize.x);
        rb.cyMinChild = static_cast<UINT>(info.ptMinSize.y);
        rb.cxIdeal = static_cast<UINT>(info.ptActual.x);
        rb.cx = static_cast<UINT>(info.ptActual.x);
        SendMessageW(rebar_, RB_INSERTBANDW, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&rb));
        Site->Bands.emplace_back(++lastBandId_, rt::ComPtr<IUnknown>(band));
        return static_cast<int>(SendMessageW(rebar_, RB_GETBANDCOUNT, 0, 0)) - 1;
    }
    static HRESULT Show(IUnknown* band, bool show)
    {
        rt::ComPtr<IDeskBand> deskBand;
        return rt::Supports(band, deskBand) ? deskBand->ShowDW(show ? TRUE : FALSE) : E_NOINTERFACE;
    }
    // The browser's opening steps in one: SetSite, the band inserted into the rebar, ShowDW(True).
    // SetSite's answer (nothing more is done when it fails).
    HRESULT Open(IUnknown* band)
    {
        const HRESULT result = SetSite(band);
        if (result != S_OK)
            return result;
        InsertBand(band);
        Show(band, true);
        return S_OK;
    }
    // Closes the band and takes its window out of the rebar.
    HRESULT Close(IUnknown* band)
    {
        rt::ComPtr<IDeskBand> deskBand;
        if (!rt::Supports(band, deskBand))
            return E_NOINTERFACE;
        HWND child = nullptr;
        deskBand->GetWindow(&child);
        Site->DeleteRebarBand(child);
        const HRESULT result = deskBand->CloseDW(0);
        for (auto it = Site->Bands.begin(); it != Site->Bands.end(); ++it)
            if (SameObject(it->second.Get(), band)) {
                Site->Bands.erase(it);
                break;
            }
        return result;
    }
    // The rectangle of the rebar band, in the frame's client coordinates.
    RECT BandRect(int index) const
    {
        RECT r{};
        SendMessageW(rebar_, RB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(rebar_, frame_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    rt::ComPtr<TBandSite> Site;
    rt::ComPtr<browserfakes::TFakeBrowser> Browser;

private:
    HWND frame_ = nullptr;
    HWND rebar_ = nullptr;
    DWORD lastBandId_ = 0;
};

// Lets the window messages now waiting run.
inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace bandsite
