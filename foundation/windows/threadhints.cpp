#include "foundation/windows/threadhints.h"

#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "runtime/core/handles.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

struct TContextMap {
    std::shared_mutex Lock;
    std::map<DWORD, std::unique_ptr<TThreadedHint>> Contexts;
};

std::mutex creationLock;
TContextMap* contextMap = nullptr;

TContextMap& Map()
{
    if (contextMap == nullptr) {
        std::lock_guard<std::mutex> lock(creationLock);
        if (contextMap == nullptr)
            contextMap = new TContextMap();
    }
    return *contextMap;
}

struct TMapFinalization {
    ~TMapFinalization()
    {
        delete contextMap;
        contextMap = nullptr;
    }
} mapFinalization;

// The control under a screen point (disabled ones too), or its nearest ancestor with ShowHint.
forms::TControl* HintControlAt(forms::TPoint screenPos)
{
    forms::TWinControl* windowed = forms::TWinControl::FindControl(WindowFromPoint(screenPos));
    if (windowed == nullptr)
        return nullptr;
    POINT p = screenPos;
    ScreenToClient(windowed->Handle(), &p);
    forms::TControl* control = windowed->ControlAtPos(p, true);
    if (control == nullptr)
        control = windowed;
    while (control != nullptr && !control->ShowHint())
        control = control->Parent();
    if (control != nullptr && (control->ComponentState() & forms::csDesigning))
        return nullptr;
    return control;
}

bool IsActiveWindowInProcess()
{
    DWORD process = 0;
    const HWND active = GetForegroundWindow();
    return active != nullptr && GetWindowThreadProcessId(active, &process) != 0 &&
           process == GetCurrentProcessId();
}

// A rectangle in the control's client coordinates, on the screen.
forms::TRect RectOnScreen(forms::TControl* control, const forms::TRect& rect)
{
    forms::TPoint topLeft{rect.left, rect.top}, bottomRight{rect.right, rect.bottom};
    try {
        topLeft = control->ClientToScreen(topLeft);
        bottomRight = control->ClientToScreen(bottomRight);
    } catch (const rt::Exception&) {
    }
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool EndsHint(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_ACTIVATEAPP:
    case WM_CANCELMODE:
        return true;
    }
    return false;
}

LRESULT GetMessageHook(void* object, int code, WPARAM wParam, LPARAM lParam)
{
    auto* context = static_cast<TThreadedHint*>(object);
    const LRESULT result = context->Hook->CallNextHook(code, wParam, lParam);
    if (code >= 0)
        CheckThreadHintMessage(context, *reinterpret_cast<const MSG*>(lParam));
    return result;
}

void StartThreadHints(TThreadedHint* context)
{
    if (context->Hook == nullptr)
        context->Hook = CreateWindowHookEx(WH_GETMESSAGE, nullptr, context->ThreadId,
                                           {&GetMessageHook, context});
    if (context->PollTimer == nullptr) {
        context->PollTimer = new forms::TTimer(context);
        context->PollTimer->SetEnabled(false);
        context->PollTimer->SetInterval(100);
        context->PollTimer->SetOnTimer([context](rt::TPersistent*) {
            POINT p;
            if (context->HintControl != nullptr &&
                (!GetCursorPos(&p) ||
                 forms::TWinControl::FindControl(WindowFromPoint(p)) == nullptr))
                CancelThreadHint(context);
        });
    }
    context->PollTimer->SetEnabled(true);
}

void StopThreadHints(TThreadedHint* context)
{
    FreeWindowHookEx(context->Hook);
    if (context->PollTimer != nullptr)
        context->PollTimer->SetEnabled(false); // may be its own handler calling
    StopThreadHintTimer(context);
}

} // namespace

TThreadedHint::TThreadedHint() : forms::TComponent(nullptr), ThreadId(GetCurrentThreadId())
{
}

TThreadedHint::~TThreadedHint()
{
    StopThreadHints(this);
}

void RegisterThreadHints()
{
    TContextMap& map = Map();
    std::unique_lock<std::shared_mutex> lock(map.Lock);
    auto& context = map.Contexts[GetCurrentThreadId()];
    if (context == nullptr)
        context = std::make_unique<TThreadedHint>();
    ++context->UseCount;
}

void UnregisterThreadHints()
{
    TContextMap& map = Map();
    std::unique_ptr<TThreadedHint> gone;
    {
        std::unique_lock<std::shared_mutex> lock(map.Lock);
        auto found = map.Contexts.find(GetCurrentThreadId());
        if (found == map.Contexts.end())
            return;
        if (--found->second->UseCount == 0) {
            gone = std::move(found->second);
            map.Contexts.erase(found);
        }
    }
}

TThreadedHint* GetThreadHintContext()
{
    if (contextMap == nullptr)
        return nullptr;
    std::shared_lock<std::shared_mutex> lock(contextMap->Lock);
    auto found = contextMap->Contexts.find(GetCurrentThreadId());
    return found != contextMap->Contexts.end() ? found->second.get() : nullptr;
}

void ThreadHintMouseMove(TThreadedHint* context, forms::TControl* control, forms::TMessage& message)
{
    if (context == nullptr)
        return;
    forms::TPoint screenPos{message.XPos(), message.YPos()};
    try {
        screenPos = control->ClientToScreen(screenPos);
    } catch (const rt::Exception&) {
    }
    forms::TControl* hintControl = HintControlAt(screenPos);
    if (hintControl == nullptr) {
        CancelThreadHint(context);
        return;
    }
    if (hintControl == context->HintControl && PtInRect(&context->HintCursorRect, screenPos))
        return;
    forms::TApplication& app = forms::Application();
    const bool wasActive = context->HintActive;
    int pause = wasActive ? app.HintShortPause() : app.HintPause();
    hintControl->Perform(forms::CM_HINTSHOWPAUSE, wasActive ? 1 : 0,
                         reinterpret_cast<LPARAM>(&pause));
    if (wasActive && pause == 0) {
        context->HintActive = wasActive;
        context->HintControl = hintControl;
        ActivateThreadHint(context, screenPos);
        return;
    }
    CancelThreadHint(context);
    context->HintActive = wasActive;
    context->HintControl = hintControl;
    context->HintCursorRect = RectOnScreen(hintControl, hintControl->ClientRect());
    StartThreadHintTimer(context, pause, 0);
}

void ActivateThreadHint(TThreadedHint* context, forms::TPoint cursorPos)
{
    if (context == nullptr)
        return;
    forms::TApplication& app = forms::Application();
    context->HintActive = false;
    forms::TControl* control = context->HintControl;
    if (!app.ShowHint() || control == nullptr || !IsActiveWindowInProcess() ||
        HintControlAt(cursorPos) != control)
        return;
    forms::THintInfo info;
    info.HintControl = control;
    info.HintPos = {cursorPos.x, cursorPos.y + GetCursorHintOffset()};
    info.HintMaxWidth = forms::Screen().Width();
    info.HintColor = app.HintColor();
    info.CursorRect = control->ClientRect();
    info.CursorPos = cursorPos;
    try {
        info.CursorPos = control->ScreenToClient(cursorPos);
    } catch (const rt::Exception&) {
    }
    for (forms::TControl* c = control; c != nullptr; c = c->Parent())
        if (!c->Hint().empty()) {
            const size_t bar = c->Hint().find('|');
            info.HintStr = c->Hint().substr(0, bar);
            break;
        }
    info.HideTimeout = app.HintHidePause();
    info.HintWindowClass = forms::HintWindowClass();
    bool canShow = control->Perform(forms::CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && app.OnShowHint)
        app.OnShowHint(info.HintStr, canShow, info);
    context->HintActive = canShow;
    if (canShow && !info.HintStr.empty()) {
        context->HintWindow = forms::HintWindowFor(context->HintWindow, info, context);
        const forms::TRect rect = forms::HintWindowRect(*context->HintWindow, info);
        // The control's handler may have narrowed the area in which the hint stays.
        context->HintCursorRect = RectOnScreen(control, info.CursorRect);
        context->HintWindow->SetColor(info.HintColor);
        context->HintWindow->ActivateHint(rect, info.HintStr);
        StartThreadHints(context);
        if (info.ReshowTimeout >= 1)
            StartThreadHintTimer(context, info.ReshowTimeout, 0);
        else if (info.HideTimeout > 0) // a timer of 0 ms never runs: the hint stays
            StartThreadHintTimer(context, info.HideTimeout, 1);
        return;
    }
    if (info.ReshowTimeout < 1)
        CancelThreadHint(context);
    else
        StartThreadHintTimer(context, info.ReshowTimeout, 0);
}

void CheckThreadHintMessage(TThreadedHint* context, const MSG& msg)
{
    if (context == nullptr || context->HintWindow == nullptr ||
        !context->HintWindow->HandleAllocated() || !IsWindowVisible(context->HintWindow->Handle()))
        return;
    if (EndsHint(msg))
        CancelThreadHint(context);
}

void StartThreadHintTimer(TThreadedHint* context, int interval, int mode)
{
    if (context == nullptr)
        return;
    // One timer re-armed for every start: a timer stopped from its own handler stays alive.
    if (context->HintTimer == nullptr) {
        context->HintTimer = new forms::TTimer(context);
        context->HintTimer->SetEnabled(false);
        context->HintTimer->SetOnTimer([context](rt::TPersistent*) {
            context->HintTimer->SetEnabled(false); // one shot
            if (context->TimerMode == 0) {
                POINT p;
                GetCursorPos(&p);
                ActivateThreadHint(context, p);
            } else {
                HideThreadHintWindow(context);
            }
        });
    }
    context->HintTimer->SetEnabled(false);
    context->TimerMode = mode;
    context->HintTimer->SetInterval(static_cast<unsigned>(std::max(interval, 1)));
    context->HintTimer->SetEnabled(true);
}

void StopThreadHintTimer(TThreadedHint* context)
{
    if (context != nullptr && context->HintTimer != nullptr)
        context->HintTimer->SetEnabled(false);
}

void HideThreadHintWindow(TThreadedHint* context)
{
    if (context == nullptr || context->HintWindow == nullptr)
        return;
    if (context->HintWindow->HandleAllocated() && IsWindowVisible(context->HintWindow->Handle()))
        ShowWindow(context->HintWindow->Handle(), SW_HIDE);
}

void CancelThreadHint(TThreadedHint* context)
{
    if (context == nullptr || context->HintControl == nullptr)
        return;
    HideThreadHintWindow(context);
    context->HintControl = nullptr;
    context->HintActive = false;
    StopThreadHints(context);
    StopThreadHintTimer(context);
}

void ThreadHintControlRemoved(TThreadedHint* context, forms::TControl* control)
{
    if (context != nullptr && control == context->HintControl)
        CancelThreadHint(context);
}

int GetCursorHintOffset()
{
    const int fallback = GetSystemMetrics(SM_CYCURSOR);
    ICONINFO info{};
    const HCURSOR cursor = GetCursor();
    if (cursor == nullptr || !GetIconInfo(cursor, &info))
        return fallback;
    rt::TGdiObject<HBITMAP> mask(info.hbmMask), color(info.hbmColor);
    BITMAP bitmap{};
    if (GetObjectA(mask.Get(), sizeof bitmap, &bitmap) == 0 || bitmap.bmWidth <= 0 ||
        bitmap.bmBitsPixel != 1)
        return fallback;
    // The AND mask on top, rows padded to words. A monochrome cursor has no colour bitmap: its
    // XOR mask follows the AND mask in the same bitmap, which is twice as high.
    const bool xorFollows = info.hbmColor == nullptr;
    const int rows = xorFollows ? bitmap.bmHeight / 2 : bitmap.bmHeight;
    const int stride = bitmap.bmWidthBytes;
    std::vector<unsigned char> bits(static_cast<size_t>(stride) * bitmap.bmHeight);
    if (rows <= 0 || GetBitmapBits(mask.Get(), static_cast<LONG>(bits.size()), bits.data()) == 0)
        return fallback;
    auto lowest = [&](int firstRow, unsigned char blank) {
        for (int row = rows - 1; row >= 0; --row)
            for (int x = 0; x < stride; ++x)
                if (bits[static_cast<size_t>(firstRow + row) * stride + x] != blank)
                    return row;
        return -1;
    };
    int row = lowest(0, 0xFF);
    if (row < 0 && xorFollows)
        row = lowest(rows, 0);
    if (row < 0)
        return fallback;
    return row - static_cast<int>(info.yHotspot);
}

void InstallThreadHintHooks()
{
    forms::Application().SetThreadHintHooks({
        [](forms::TControl* control, forms::TMessage& message) {
            ThreadHintMouseMove(GetThreadHintContext(), control, message);
        },
        [](forms::TPoint cursorPos) { ActivateThreadHint(GetThreadHintContext(), cursorPos); },
        [](MSG& msg) { CheckThreadHintMessage(GetThreadHintContext(), msg); },
        [](int interval, int mode) {
            StartThreadHintTimer(GetThreadHintContext(), interval, mode);
        },
        [] { StopThreadHintTimer(GetThreadHintContext()); },
        [] { HideThreadHintWindow(GetThreadHintContext()); },
        [] { CancelThreadHint(GetThreadHintContext()); },
        [](forms::TControl* control) { ThreadHintControlRemoved(GetThreadHintContext(), control); },
    });
}
