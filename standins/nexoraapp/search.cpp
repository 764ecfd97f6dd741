// The search objects that the toolbar hands searches to: the 1.x and 2.x applications' search
// objects and the kernel's category menu. Each records its calls; the 2.x object's window is a
// real top-level window of the calling process.
#include "config/appcominterfaces.h"
#include "standins/nexoraapp/comobject.h"
#include "standins/nexoraapp/standin.h"
#include "standins/nexoraapp/state.h"

#include <windows.h>

#include <mutex>

namespace nexoraapp {

namespace {

#define SEARCH_RESERVED(Interface, Name)                                                           \
    HRESULT STDMETHODCALLTYPE Name() override                                                      \
    {                                                                                              \
        if (const HRESULT fault = EnterCall(L"" #Interface "." #Name))                             \
            return fault;                                                                          \
        return E_NOTIMPL;                                                                          \
    }

class TSearch1x final : public TStandInObject<INexoraSearch1x> {
public:
    SEARCH_RESERVED(INexoraSearch1x, Reserved3)
    SEARCH_RESERVED(INexoraSearch1x, Reserved4)

    HRESULT STDMETHODCALLTYPE Command(BSTR Command) override
    {
        return EnterCall(L"INexoraSearch1x.Command(" + Text(Command) + L")");
    }
};

// The application's window: made once per process on first request. Its window procedure is the
// system's own, so the window outlives an unloaded server harmlessly.
HWND ApplicationWindow()
{
    static std::mutex lock;
    static HWND window = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (window != nullptr && IsWindow(window))
        return window;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kSearchWindowClass;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    window =
        CreateWindowExW(0, kSearchWindowClass, L"Stand-in desktop search", WS_OVERLAPPEDWINDOW, 40,
                        40, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

class TSearch2x final : public TStandInObject<INexoraSearch2x> {
public:
    SEARCH_RESERVED(INexoraSearch2x, Reserved3)
    SEARCH_RESERVED(INexoraSearch2x, Reserved4)
    SEARCH_RESERVED(INexoraSearch2x, Reserved5)
    SEARCH_RESERVED(INexoraSearch2x, Reserved6)

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* Window) override
    {
        if (const HRESULT fault = EnterCall(L"INexoraSearch2x.GetWindow"))
            return fault;
        if (!Window)
            return E_POINTER;
        *Window = ApplicationWindow();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Search(BSTR Category, BSTR Query) override
    {
        return EnterCall(L"INexoraSearch2x.Search(" + Text(Category) + L", " + Text(Query) + L")");
    }
};

class TKernelMenu final : public TStandInObject<INexoraKernelMenu> {
public:
    SEARCH_RESERVED(INexoraKernelMenu, Reserved3)
    SEARCH_RESERVED(INexoraKernelMenu, Reserved4)
    SEARCH_RESERVED(INexoraKernelMenu, Reserved5)
    SEARCH_RESERVED(INexoraKernelMenu, Reserved6)

    HRESULT STDMETHODCALLTYPE GetCategoryMenu(LONG Request, BYTE CategoryTypes, LONG Format,
                                              BSTR* Menu) override
    {
        if (const HRESULT fault =
                EnterCall(L"INexoraKernelMenu.GetCategoryMenu(" + std::to_wstring(Request) + L", " +
                          std::to_wstring(CategoryTypes) + L", " + std::to_wstring(Format) + L")"))
            return fault;
        return SetText(Menu, L"<MENU TYPES=\"" + std::to_wstring(CategoryTypes) + L"\"/>");
    }
};

} // namespace

IUnknown* NewSearch1x()
{
    return rt::MakeComObject<TSearch1x>().Detach()->GetUnknown();
}

IUnknown* NewSearch2x()
{
    return rt::MakeComObject<TSearch2x>().Detach()->GetUnknown();
}

IUnknown* NewKernelMenu()
{
    return rt::MakeComObject<TKernelMenu>().Detach()->GetUnknown();
}

} // namespace nexoraapp
