// The application object: message loop, terminate procedures, exceptions and hints.
#include "forms/framework/application.h"

#include "forms/framework/controls_internal.h"
#include "forms/framework/forms.h"
#include "forms/framework/menus.h"
#include "forms/framework/timers.h"
#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/threads/hiddenwindow.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace forms {

RT_PUBLISH(TApplication, TComponent)
RT_PUBLISH(THintWindow, TCustomControl)

namespace {

constexpr const char* kAppClassName = "TApplication";

void RuntimeExceptionHandler(std::exception_ptr error)
{
    Application().HandleException(error);
}

// The control under a screen position: the window's control, then its windowless child there.
TControl* FindControlAt(TPoint screenPos, bool allowDisabled)
{
    TWinControl* windowed = TWinControl::FindControl(WindowFromPoint(screenPos));
    if (windowed == nullptr)
        return nullptr;
    POINT p = screenPos;
    ::ScreenToClient(windowed->Handle(), &p);
    if (TControl* child = windowed->ControlAtPos(p, allowDisabled))
        return child;
    return windowed;
}

TControl* GetHintControl(TControl* control)
{
    while (control != nullptr && !control->ShowHint())
        control = control->Parent();
    if (control != nullptr && (control->ComponentState() & csDesigning))
        return nullptr;
    return control;
}

std::string GetShortHint(const std::string& hint)
{
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

} // namespace

TApplication& Application()
{
    // The screen outlives the application: forms leave the screen's list as they go.
    Screen();
    static TApplication application(nullptr);
    return application;
}

void DoneApplication()
{
    TApplication& application = Application();
    application.CancelHint();
    application.DestroyComponents();
}

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
}

TApplication::~TApplication()
{
    DestroyComponents();
    if (handle_ != nullptr)
        DestroyWindow(handle_);
}

void TApplication::Initialize()
{
    rt::SetApplicationHandleException(&RuntimeExceptionHandler);
    CreateHandle();
}

LRESULT CALLBACK TApplication::AppWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        if (TCustomForm* form = Application().MainForm(); form != nullptr) {
            form->Close();
            return 0;
        }
        break;
    case WM_ENDSESSION:
        if (wParam != 0)
            Application().Terminate();
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void TApplication::CreateHandle()
{
    if (handle_ != nullptr)
        return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &AppWndProc;
    windowClass.hInstance = detail::ModuleInstance();
    windowClass.hIcon = icon_.Get();
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kAppClassName;
    WNDCLASSA existing{};
    if (!GetClassInfoA(windowClass.hInstance, kAppClassName, &existing) &&
        RegisterClassA(&windowClass) == 0)
        rt::RaiseLastOSError("Registering the application window class");
    handle_ = CreateWindowExA(0, kAppClassName, Title().c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                              0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (handle_ == nullptr)
        rt::RaiseLastOSError("Creating the application window");
}

HWND TApplication::ActiveFormHandle() const
{
    if (TCustomForm* form = Screen().ActiveForm(); form != nullptr && form->HandleAllocated())
        return form->Handle();
    return handle_;
}

std::string TApplication::Title() const
{
    if (!title_.empty())
        return title_;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    if (handle_ != nullptr)
        SetWindowTextA(handle_, Title().c_str());
}

void TApplication::LoadIcon(const std::string& resourceName)
{
    const HICON icon = static_cast<HICON>(LoadImageA(
        GetModuleHandleA(nullptr), resourceName.c_str(), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    if (icon == nullptr)
        throw rt::EResNotFound("Resource " + resourceName + " not found");
    icon_.Reset(icon);
    if (handle_ != nullptr)
        SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    for (int i = 0; i < Screen().FormCount(); ++i)
        if (TCustomForm* form = Screen().Forms(i); form->HandleAllocated())
            SendMessageA(form->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

// --- the loop ------------------------------------------------------------------------------

void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    running_ = true;
    const auto stopped = rt::ScopeExit([this] { running_ = false; });
    mainForm_->Show();
    while (!terminated_) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

bool TApplication::ProcessMessage(MSG& msg)
{
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    if (detail::CancelDragOnEscape(msg))
        return true;
    if (!IsHintMsg(msg) && !IsKeyMsg(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

bool TApplication::IsKeyMsg(MSG& msg)
{
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    HWND window = GetCapture() != nullptr ? GetCapture() : msg.hwnd;
    // A window inside a control (the edit of a combo box) speaks for the control.
    TWinControl* control = nullptr;
    for (HWND w = window; w != nullptr && control == nullptr; w = GetParent(w))
        control = TWinControl::FindControl(w);
    if (control == nullptr)
        return false;
    return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::IsHintMsg(MSG& msg)
{
    if (!running_ && threadHints_.CheckMessage) {
        threadHints_.CheckMessage(msg);
        return false;
    }
    if (hintWindow_ == nullptr || !hintWindow_->HandleAllocated() ||
        !IsWindowVisible(hintWindow_->Handle()))
        return false;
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
        CancelHint();
        break;
    }
    return false;
}

void TApplication::HandleMessage()
{
    MSG msg;
    if (!ProcessMessage(msg))
        Idle();
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

void TApplication::Idle()
{
    bool done = true;
    if (OnIdle)
        OnIdle(this, done);
    if (done)
        WaitMessage();
}

void TApplication::AddTerminateProc(TTerminateProc proc)
{
    if (proc)
        terminateProcs_.push_back(std::move(proc));
}

void TApplication::Terminate()
{
    for (const TTerminateProc& proc : terminateProcs_)
        if (!proc())
            return;
    PostQuitMessage(0);
}

// --- exceptions ----------------------------------------------------------------------------

bool TApplication::HelpContext(int context)
{
    bool callHelp = true;
    return OnHelp ? OnHelp(HELP_CONTEXT, context, callHelp) : false;
}

bool TApplication::HelpKeyword(const std::string& keyword)
{
    return OnHelpKeyword ? OnHelpKeyword(keyword) : false;
}

bool ShowControlHelp(TControl* control)
{
    while (control != nullptr && !control->HasHelp())
        control = control->Parent();
    if (control == nullptr)
        return false;
    if (control->HelpType() == htKeyword)
        return Application().HelpKeyword(control->HelpKeyword());
    return Application().HelpContext(control->HelpContext());
}

bool ShowMenuItemHelp(TMenuItem* item)
{
    while (item != nullptr && item->HelpContext() == 0)
        item = item->Parent();
    return item != nullptr && Application().HelpContext(item->HelpContext());
}

bool ShowHelpFor(const HELPINFO* info)
{
    if (info == nullptr)
        return false;
    if (info->iContextType == HELPINFO_MENUITEM)
        return ShowMenuItemHelp(FindMenuItemByCommand(static_cast<UINT>(info->iCtrlId)));
    // A window inside a control (the edit of a combo box) belongs to the control around it.
    for (HWND window = static_cast<HWND>(info->hItemHandle); window != nullptr;
         window = GetParent(window))
        if (TWinControl* control = TWinControl::FindControl(window))
            return ShowControlHelp(control);
    return false;
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (error == nullptr)
        return;
    if (HWND capture = GetCapture(); capture != nullptr)
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
    try {
        std::rethrow_exception(error);
    } catch (const rt::EAbort&) {
        return; // silent by design
    } catch (...) {
        // Every other exception is reported below.
    }
    if (OnException)
        OnException(this, error);
    else
        ShowException(error);
}

void TApplication::ShowException(std::exception_ptr error)
{
    const rt::TExceptionParts parts = rt::ExceptionParts(error);
    std::string text = parts.Known ? parts.Message : "Unknown exception";
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    ::MessageBoxA(ActiveFormHandle(), text.c_str(), Title().c_str(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags)
{
    return ::MessageBoxA(ActiveFormHandle(), text.c_str(), caption.c_str(), flags);
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == mainForm_)
        mainForm_ = nullptr;
    if (component == hintWindow_)
        hintWindow_ = nullptr;
    if (component == hintTimer_)
        hintTimer_ = nullptr;
}

// --- hints ---------------------------------------------------------------------------------

void TApplication::SetShowHint(bool value)
{
    if (value == showHint_)
        return;
    showHint_ = value;
    if (!value)
        CancelHint();
}

void TApplication::ControlDestroyed(TControl* control)
{
    if (!running_ && threadHints_.ControlDestroyed)
        threadHints_.ControlDestroyed(control);
    if (control == mainForm_)
        mainForm_ = nullptr;
    if (control == hintControl_) {
        hintControl_ = nullptr;
        hintActive_ = false;
        StopHintTimer();
        HideHint();
    }
}

void TApplication::HintMouseMessage(TControl* control, TMessage& message)
{
    if (!running_ && threadHints_.MouseMove) {
        threadHints_.MouseMove(control, message);
        return;
    }
    TControl* hintControl = GetHintControl(control);
    if (hintControl == nullptr || !showHint_) {
        CancelHint();
        return;
    }
    TPoint screenPos{message.XPos(), message.YPos()};
    try {
        screenPos = control->ClientToScreen(screenPos);
    } catch (const rt::EInvalidOperation&) {
        if (auto* windowed = dynamic_cast<TWinControl*>(control);
            windowed && windowed->HandleAllocated())
            ::ClientToScreen(windowed->Handle(), &screenPos);
    }
    if (hintControl == hintControl_ && PtInRect(&hintCursorRect_, screenPos))
        return;
    const bool wasActive = hintActive_;
    int pause = wasActive ? hintShortPause_ : hintPause_;
    hintControl->Perform(CM_HINTSHOWPAUSE, wasActive ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
    if (wasActive && pause == 0) {
        hintActive_ = wasActive;
        hintControl_ = hintControl;
        ActivateHint(screenPos);
    } else {
        CancelHint();
        hintActive_ = wasActive;
        hintControl_ = hintControl;
        // The area in which moving the mouse keeps the hint: the control's client area.
        const TRect client = hintControl->ClientRect();
        TPoint topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
        if (hintControl->Parent() != nullptr || dynamic_cast<TWinControl*>(hintControl)) {
            try {
                topLeft = hintControl->ClientToScreen(topLeft);
                bottomRight = hintControl->ClientToScreen(bottomRight);
            } catch (const rt::EInvalidOperation&) {
            }
        }
        hintCursorRect_ = Rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
        StartHintTimer(pause, 0);
    }
}

void TApplication::ActivateHint(TPoint cursorPos)
{
    if (!running_ && threadHints_.Activate) {
        threadHints_.Activate(cursorPos);
        return;
    }
    hintActive_ = false;
    if (!showHint_ || hintControl_ == nullptr)
        return;
    if (GetHintControl(FindControlAt(cursorPos, false)) != hintControl_)
        return;
    THintInfo info;
    info.HintControl = hintControl_;
    info.HintPos = Point(cursorPos.x, cursorPos.y + GetSystemMetrics(SM_CYCURSOR));
    info.HintMaxWidth = Screen().Width();
    info.HintColor = hintColor_;
    info.CursorRect = hintControl_->ClientRect();
    info.CursorPos = cursorPos;
    try {
        info.CursorPos = hintControl_->ScreenToClient(cursorPos);
    } catch (const rt::EInvalidOperation&) {
    }
    for (TControl* c = hintControl_; c != nullptr; c = c->Parent())
        if (!c->Hint().empty()) {
            info.HintStr = GetShortHint(c->Hint());
            break;
        }
    info.HideTimeout = hintHidePause_;
    info.HintWindowClass = HintWindowClass();
    bool canShow = hintControl_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && OnShowHint)
        OnShowHint(info.HintStr, canShow, info);
    hintActive_ = canShow && hintControl_ != nullptr;
    if (hintActive_ && !info.HintStr.empty()) {
        hintWindow_ = HintWindowFor(hintWindow_, info, this);
        const TRect rect = HintWindowRect(*hintWindow_, info);
        hintWindow_->SetColor(info.HintColor);
        hintWindow_->ActivateHint(rect, info.HintStr);
        if (info.HideTimeout > 0)
            StartHintTimer(info.HideTimeout, 1);
        return;
    }
    if (info.ReshowTimeout > 0)
        StartHintTimer(info.ReshowTimeout, 0);
    else
        CancelHint();
}

void TApplication::HideHint()
{
    if (!running_ && threadHints_.Hide) {
        threadHints_.Hide();
        return;
    }
    if (hintWindow_ != nullptr && hintWindow_->HandleAllocated() &&
        IsWindowVisible(hintWindow_->Handle()))
        ShowWindow(hintWindow_->Handle(), SW_HIDE);
}

void TApplication::CancelHint()
{
    if (!running_ && threadHints_.Cancel) {
        threadHints_.Cancel();
        return;
    }
    if (hintControl_ == nullptr)
        return;
    HideHint();
    hintControl_ = nullptr;
    hintActive_ = false;
    StopHintTimer();
}

void TApplication::StartHintTimer(int interval, int mode)
{
    if (!running_ && threadHints_.StartTimer) {
        threadHints_.StartTimer(interval, mode);
        return;
    }
    StopHintTimer();
    if (hintTimer_ == nullptr) {
        hintTimer_ = new TTimer(this);
        hintTimer_->SetEnabled(false);
        hintTimer_->SetOnTimer([this](rt::TPersistent*) { HintTimerExpired(); });
    }
    hintTimerMode_ = mode;
    hintTimer_->SetInterval(static_cast<unsigned>(std::max(interval, 1)));
    hintTimer_->SetEnabled(true);
}

void TApplication::StopHintTimer()
{
    if (!running_ && threadHints_.StopTimer) {
        threadHints_.StopTimer();
        return;
    }
    if (hintTimer_ != nullptr)
        hintTimer_->SetEnabled(false);
}

void TApplication::HintTimerExpired()
{
    StopHintTimer();
    if (hintTimerMode_ == 0) {
        POINT p;
        GetCursorPos(&p);
        ActivateHint(p);
    } else {
        CancelHint();
    }
}

// --- THintWindow ---------------------------------------------------------------------------

namespace {
THintWindowClass hintWindowClass = HintWindowClassOf<THintWindow>();
} // namespace

THintWindowClass HintWindowClass()
{
    return hintWindowClass;
}

void SetHintWindowClass(THintWindowClass value)
{
    hintWindowClass = value.Create != nullptr ? value : HintWindowClassOf<THintWindow>();
}

THintWindow* HintWindowFor(THintWindow* window, const THintInfo& info, TComponent* owner)
{
    const THintWindowClass wanted =
        info.HintWindowClass.Create != nullptr ? info.HintWindowClass : HintWindowClass();
    if (window == nullptr || typeid(*window) != *wanted.Type) {
        delete window;
        window = wanted.Create(owner);
    }
    if (info.HintControl != nullptr)
        window->SetBiDiMode(info.HintControl->BiDiMode());
    return window;
}

TRect HintWindowRect(THintWindow& window, const THintInfo& info)
{
    TRect rect = window.CalcHintRect(info.HintMaxWidth, info.HintStr);
    OffsetRect(&rect, info.HintPos.x, info.HintPos.y);
    if (window.UseRightToLeftAlignment()) {
        int widest = 0;
        const rt::TWindowDC dc;
        const rt::TSelectObject font(dc.Get(), window.Font().Handle());
        size_t start = 0;
        while (start <= info.HintStr.size()) {
            size_t end = info.HintStr.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = info.HintStr.size();
            SIZE size{};
            GetTextExtentPoint32A(dc.Get(), info.HintStr.data() + start, int(end - start), &size);
            widest = std::max<int>(widest, size.cx);
            start = end + 1;
        }
        OffsetRect(&rect, -(widest + 5), 0);
    }
    return rect;
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    visible_ = false;
    SetColor(clInfoBk);
    Font().SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    params.WndParent = nullptr;
    params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint)
{
    RECT rect{0, 0, maxWidth, 0};
    {
        const rt::TWindowDC dc;
        const rt::TSelectObject font(dc.Get(), Font().Handle());
        DrawTextA(dc.Get(), hint.c_str(), -1, &rect,
                  DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    }
    rect.right += 6;
    rect.bottom += 2;
    return rect;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint)
{
    SetCaption(hint);
    // Keep the window on the screen.
    if (rect.right > Screen().Width())
        OffsetRect(&rect, Screen().Width() - rect.right, 0);
    if (rect.left < 0)
        OffsetRect(&rect, -rect.left, 0);
    SetBoundsRect(rect);
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
    Update();
}

void THintWindow::Paint()
{
    TRect rect = ClientRect();
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(rect);
    InflateRect(&rect, -2, -1);
    const HDC dc = Canvas().Handle();
    const rt::TSelectObject font(dc, Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font().Color())));
    const std::string text = Caption();
    DrawTextA(dc, text.c_str(), -1, &rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void THintWindow::Dispatch(TMessage& message)
{
    if (message.Msg == WM_NCHITTEST) {
        message.Result = HTTRANSPARENT;
        return;
    }
    TCustomControl::Dispatch(message);
}

} // namespace forms
