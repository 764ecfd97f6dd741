#include "runtime/threads/hiddenwindow.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/module.h"

#include <atomic>
#include <memory>
#include <string>

namespace rt {
namespace {

const char kUtilWindowClass[] = "TPUtilWindow";

// The callable of a window. A handler may destroy its own window; the binding then outlives the
// window until the outermost handler call has returned.
struct TWindowBinding {
    TWndMethod method;
    int depth = 0;
    bool destroyed = false;
};

std::atomic<TExceptionHandler> g_exceptionHandler{nullptr};

// Asks the owning thread to destroy the window; registered so that it cannot clash with the
// messages a callable uses for itself.
UINT DestroyRequestMessage()
{
    static const UINT message = RegisterWindowMessageA("rt.DeallocateHWnd");
    return message;
}

LRESULT CALLBACK UtilWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* binding = reinterpret_cast<TWindowBinding*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != 0 && message == DestroyRequestMessage()) {
        DestroyWindow(window);
        return 0;
    }
    if (binding == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (binding->depth == 0)
            delete binding;
        else
            binding->destroyed = true;
        return DefWindowProcA(window, message, wParam, lParam);
    }

    std::optional<LRESULT> result;
    ++binding->depth;
    try {
        if (binding->method)
            result = binding->method(message, wParam, lParam);
    } catch (...) {
        ApplicationHandleException(std::current_exception());
        result = 0;
    }
    const bool destroyed = binding->destroyed;
    if (--binding->depth == 0 && destroyed)
        delete binding;
    if (result)
        return *result;
    if (destroyed)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterUtilWindowClass(HINSTANCE instance)
{
    WNDCLASSA windowClass{};
    if (GetClassInfoA(instance, kUtilWindowClass, &windowClass))
        return;
    windowClass.lpfnWndProc = UtilWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kUtilWindowClass;
    // Another thread may have registered it in between.
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastOSError("Registering the utility window class");
}

HWND CreateUtilWindow(TWndMethod method, HWND parent)
{
    const HINSTANCE instance = rt::ThisModule();
    RegisterUtilWindowClass(instance);
    auto binding = std::make_unique<TWindowBinding>();
    binding->method = std::move(method);
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0,
                                  parent, nullptr, instance, nullptr);
    if (window == nullptr)
        RaiseLastOSError("Creating the utility window");
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(binding.release()));
    return window;
}

} // namespace

HWND AllocateHWnd(TWndMethod method)
{
    return CreateUtilWindow(std::move(method), nullptr);
}

HWND AllocateMessageHWnd(TWndMethod method)
{
    return CreateUtilWindow(std::move(method), HWND_MESSAGE);
}

void DeallocateHWnd(HWND window)
{
    if (window == nullptr)
        return;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        DestroyWindow(window);
    else
        PostMessageA(window, DestroyRequestMessage(), 0, 0);
}

void SetApplicationHandleException(TExceptionHandler handler)
{
    g_exceptionHandler = handler;
}

void ApplicationHandleException(std::exception_ptr error)
{
    if (!error)
        return;
    if (TExceptionHandler handler = g_exceptionHandler) {
        try {
            handler(error);
            return;
        } catch (...) {
            // A failing handler must not take the message loop down; fall back to the debugger.
        }
    }
    OutputDebugStringA(("Unhandled exception: " + DescribeException(error) + "\n").c_str());
}

} // namespace rt
