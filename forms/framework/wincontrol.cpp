// TWinControl: the window over USER32, its window class and procedure, message dispatch and
// the reflection of child notifications. Alignment, painting and focus/keys live in
// wincontrol_align.cpp, wincontrol_paint.cpp and wincontrol_focus.cpp.
#include "forms/framework/application.h"
#include "forms/framework/controls.h"
#include "forms/framework/controls_internal.h"
#include "forms/framework/forms.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace forms {

RT_PUBLISH(
    TWinControl, TControl,
    rt::BooleanProp("TabStop").Access<&Self::TabStop, &Self::SetTabStop>().WithDefault(false),
    rt::IntegerProp("TabOrder").Access<&Self::TabOrder, &Self::SetTabOrder>().WithDefault(-1),
    rt::BooleanProp("DoubleBuffered")
        .Access<&Self::DoubleBuffered, &Self::SetDoubleBuffered>()
        .WithDefault(false),
    rt::BooleanProp("ParentBackground")
        .Access<&Self::ParentBackground, &Self::SetParentBackground>(),
    rt::IntegerProp("BorderWidth")
        .Access<&Self::BorderWidth, &Self::SetBorderWidth>()
        .WithDefault(0))
RT_PUBLISH(TCustomControl, TWinControl)

namespace {

// The window property that leads from a window to its control.
constexpr const char* kControlProp = "FormsControlOfWindow";

// The control whose window CreateWindowEx is making in this thread: the first message of the
// new window binds the two.
thread_local TWinControl* creationControl = nullptr;

} // namespace

namespace detail {

TControl*& MouseControl()
{
    thread_local TControl* control = nullptr;
    return control;
}

void ControlGone(TControl* control)
{
    if (MouseControl() == control)
        MouseControl() = nullptr;
    Application().ControlDestroyed(control);
}

HINSTANCE ModuleInstance()
{
    static HMODULE module = [] {
        HMODULE found = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&ModuleInstance), &found);
        return found;
    }();
    return module;
}

} // namespace detail

// --- the window procedure ------------------------------------------------------------------

LRESULT CALLBACK StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* control = static_cast<TWinControl*>(GetPropA(window, kControlProp));
    if (control == nullptr)
        return DefWindowProcA(window, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    if (control->ComponentState() & csDestroying) {
        // The object is half gone: only the window class may still answer.
        message.Result = control->DefWndProc(message);
    } else {
        try {
            control->WindowProc(message);
        } catch (...) {
            Application().HandleException(std::current_exception());
        }
    }
    if (msg == WM_NCDESTROY) {
        RemovePropA(window, kControlProp);
        if (control->handle_ == window)
            control->handle_ = nullptr;
    }
    return message.Result;
}

LRESULT CALLBACK InitWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWinControl* control = creationControl;
    creationControl = nullptr;
    if (control == nullptr)
        return DefWindowProcA(window, msg, wParam, lParam);
    control->handle_ = window;
    SetPropA(window, kControlProp, control);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
    return StdWndProc(window, msg, wParam, lParam);
}

TWinControl* TWinControl::FindControl(HWND window)
{
    if (window == nullptr)
        return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return nullptr;
    return static_cast<TWinControl*>(GetPropA(window, kControlProp));
}

// --- construction --------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    brush_.SetColor(Color());
}

TWinControl::~TWinControl()
{
    Destroying();
    // Leave the parent while this is still a windowed control: the parent's tab list and the
    // form's focus records hold it as one.
    if (Parent() != nullptr)
        Parent()->RemoveControl(this);
    if (HandleAllocated())
        DestroyWindowHandle();
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        RemoveControl(child);
        delete child;
    }
}

HWND TWinControl::Handle()
{
    if (handle_ == nullptr)
        CreateHandle();
    return handle_;
}

void TWinControl::SetParentWindow(HWND window)
{
    if (window == parentWindow_)
        return;
    parentWindow_ = window;
    if (Parent() == nullptr && HandleAllocated()) {
        if (window != nullptr)
            ::SetParent(handle_, window);
        else
            DestroyHandle();
    }
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params = TCreateParams{};
    params.Caption = text_;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (controlStyle_ & csAcceptsControls) {
        params.Style |= WS_CLIPCHILDREN;
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (Visible())
        params.Style |= WS_VISIBLE;
    if (!Enabled())
        params.Style |= WS_DISABLED;
    if (tabStop_)
        params.Style |= WS_TABSTOP;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    params.WndParent = Parent() != nullptr ? Parent()->Handle() : parentWindow_;
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    params.WindowClass.lpfnWndProc = &DefWindowProcA;
    params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    params.WindowClass.hInstance = detail::ModuleInstance();
    params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& params, const char* className)
{
    WNDCLASSA system{};
    if (!GetClassInfoA(nullptr, className, &system) &&
        !GetClassInfoA(detail::ModuleInstance(), className, &system))
        rt::RaiseLastOSError("Reading the window class " + std::string(className));
    const HINSTANCE instance = params.WindowClass.hInstance;
    params.WindowClass = system;
    params.WindowClass.hInstance = instance;
    // Our classes are process-local copies: never global, whatever the system class says.
    params.WindowClass.style &= ~CS_GLOBALCLASS;
}

void TWinControl::CreateWindowHandle(const TCreateParams& params)
{
    CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                    params.Style, params.X, params.Y, params.Width, params.Height, params.WndParent,
                    nullptr, params.WindowClass.hInstance, params.Param);
}

namespace {

// The base procedure each window class of ours was registered over. One name must not stand for
// two bases: a window would get the extra bytes of one and the procedure of the other.
std::mutex classLock;
std::map<std::string, WNDPROC>& RegisteredBases()
{
    static std::map<std::string, WNDPROC> bases;
    return bases;
}

} // namespace

void TWinControl::RegisterWindowClass(const TCreateParams& params)
{
    std::lock_guard<std::mutex> guard(classLock);
    auto& bases = RegisteredBases();
    const auto found = bases.find(params.WinClassName);
    WNDCLASSA existing{};
    const bool registered = GetClassInfoA(params.WindowClass.hInstance, params.WinClassName.c_str(),
                                          &existing) != FALSE;
    if (registered && existing.lpfnWndProc == &InitWndProc) {
        if (found != bases.end() && found->second != params.WindowClass.lpfnWndProc)
            throw rt::EInvalidOperation("Window class " + params.WinClassName +
                                        " is registered over another base class");
        return;
    }
    if (registered)
        UnregisterClassA(params.WinClassName.c_str(), params.WindowClass.hInstance);
    WNDCLASSA windowClass = params.WindowClass;
    windowClass.lpfnWndProc = &InitWndProc;
    windowClass.lpszClassName = params.WinClassName.c_str();
    if (RegisterClassA(&windowClass) == 0)
        rt::RaiseLastOSError("Registering the window class " + params.WinClassName);
    bases[params.WinClassName] = params.WindowClass.lpfnWndProc;
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if ((params.Style & WS_CHILD) && params.WndParent == nullptr)
        throw rt::EInvalidOperation("Control '" + Name() + "' has no parent window");
    defWndProc_ = params.WindowClass.lpfnWndProc;
    RegisterWindowClass(params);
    creationControl = this;
    controlState_ |= csCreating;
    {
        const auto created = rt::ScopeExit([this] {
            creationControl = nullptr;
            controlState_ &= ~csCreating;
        });
        CreateWindowHandle(params);
    }
    if (handle_ == nullptr)
        rt::RaiseLastOSError("Creating the window of " + std::string(ClassName()));
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 0);
}

void TWinControl::CreateHandle()
{
    if (handle_ != nullptr)
        return;
    CreateWnd();
    UpdateBounds();
    for (TWinControl* child : tabList_)
        if (!child->HandleAllocated())
            child->CreateHandle();
    // Keep the windows' z-order that of the child list.
    HWND after = HWND_BOTTOM;
    for (TControl* child : controls_)
        if (auto* windowed = dynamic_cast<TWinControl*>(child); windowed && windowed->handle_) {
            SetWindowPos(windowed->handle_, after, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            after = windowed->handle_;
        }
    Realign();
}

void TWinControl::DestroyWnd()
{
    text_ = Text();
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle()
{
    controlState_ |= csDestroyingHandle;
    if (handle_ != nullptr)
        DestroyWindow(handle_);
    controlState_ &= ~csDestroyingHandle;
    handle_ = nullptr;
}

void TWinControl::DestroyHandle()
{
    if (handle_ == nullptr)
        return;
    for (TWinControl* child : tabList_)
        child->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd()
{
    if (!HandleAllocated())
        return;
    const bool hadFocus = Focused();
    DestroyHandle();
    CreateHandle();
    // Top-level windows are shown by the code that shows them, not by their style.
    if (Visible() && !IsWindowVisible(handle_))
        UpdateShowing();
    if (hadFocus)
        ::SetFocus(handle_);
}

LRESULT TWinControl::DefWndProc(TMessage& message)
{
    if (handle_ == nullptr)
        return 0;
    return CallWindowProcA(defWndProc_ != nullptr ? defWndProc_ : &DefWindowProcA, handle_,
                           message.Msg, message.WParam, message.LParam);
}

void TWinControl::DefaultHandler(TMessage& message)
{
    if (handle_ == nullptr) {
        TControl::DefaultHandler(message);
        return;
    }
    switch (message.Msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // A child window that is no control of ours: give it our colours.
        if (!ReflectToChild(message, reinterpret_cast<HWND>(message.LParam)))
            message.Result = DefWndProc(message);
        return;
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font().Color())));
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
        message.Result = reinterpret_cast<LRESULT>(brush_.Handle());
        return;
    }
    case WM_SETTEXT:
        text_ = message.LParam != 0 ? reinterpret_cast<const char*>(message.LParam) : "";
        break;
    }
    message.Result = DefWndProc(message);
}

std::string TWinControl::Text() const
{
    if (handle_ == nullptr)
        return TControl::Text();
    const int length = GetWindowTextLengthA(handle_);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(handle_, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

// --- the message path ----------------------------------------------------------------------

void TWinControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CANCELMODE:
        if (captureControl_ != nullptr && captureControl_->Parent() == this &&
            GetCapture() == handle_)
            captureControl_->Perform(WM_CANCELMODE);
        break;
    default:
        // A control being dragged keeps the mouse messages its capture brings.
        if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && !Dragging()) {
            if (IsControlMouseMsg(message)) {
                if (message.Result == 0 && handle_ != nullptr)
                    DefWindowProcA(handle_, message.Msg, message.WParam, message.LParam);
                return;
            }
            if (message.Msg == WM_MOUSEMOVE)
                TrackMouse(this);
        }
    }
    TControl::WndProc(message);
}

bool TWinControl::IsControlMouseMsg(TMessage& message)
{
    if (message.Msg == WM_MOUSEWHEEL)
        return false;
    TControl* control = nullptr;
    if (captureControl_ != nullptr && captureControl_->Parent() == this && GetCapture() == handle_)
        control = captureControl_;
    else
        control = ControlAtPos(Point(message.XPos(), message.YPos()), false);
    if (control == nullptr)
        return false;
    if (message.Msg == WM_MOUSEMOVE)
        TrackMouse(control);
    const int x = message.XPos() - control->Left();
    const int y = message.YPos() - control->Top();
    message.Result = control->Perform(message.Msg, message.WParam,
                                      MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    return true;
}

void TWinControl::TrackMouse(TControl* control)
{
    TControl*& current = detail::MouseControl();
    if (control == current)
        return;
    TControl* old = current;
    current = control;
    if (old != nullptr)
        old->Perform(CM_MOUSELEAVE);
    if (current == control && control != nullptr)
        control->Perform(CM_MOUSEENTER);
    if (handle_ != nullptr) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, handle_, 0};
        TrackMouseEvent(&track);
    }
}

void TWinControl::WMMouseLeave(TMessage& message)
{
    TControl*& current = detail::MouseControl();
    if (current != nullptr && (current == this || current->Parent() == this)) {
        TControl* old = current;
        current = nullptr;
        old->Perform(CM_MOUSELEAVE);
    }
    DefaultHandler(message);
}

void TWinControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
        WMPaint(message);
        return;
    case WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case WM_SIZE:
        WMSize(message);
        return;
    case WM_WINDOWPOSCHANGED:
        WMWindowPosChanged(message);
        return;
    case WM_SETCURSOR:
        WMSetCursor(message);
        return;
    case WM_SETFOCUS:
        WMSetFocus(message);
        return;
    case WM_KILLFOCUS:
        WMKillFocus(message);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        WMKeyDown(message);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        WMKeyUp(message);
        return;
    case WM_CHAR:
        WMChar(message);
        return;
    case WM_MOUSELEAVE:
        WMMouseLeave(message);
        return;
    case WM_PRINTCLIENT:
        WMPrintClient(message);
        return;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        WMCommandReflect(message);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        CNKeyDown(message);
        return;
    case CN_CHAR:
        CNChar(message);
        return;
    case CM_CHILDKEY:
        CMChildKey(message);
        return;
    case CM_DIALOGKEY:
        CMDialogKey(message);
        return;
    case CM_DIALOGCHAR:
        CMDialogChar(message);
        return;
    case CM_FOCUSCHANGED:
        CMFocusChanged(message);
        return;
    case CM_ENTER:
    case CM_EXIT:
        CMEnterExit(message);
        return;
    case CM_COLORCHANGED:
        CMColorChangedWin(message);
        return;
    case CM_FONTCHANGED:
        CMFontChangedWin(message);
        return;
    case CM_ENABLEDCHANGED:
        CMEnabledChangedWin(message);
        return;
    case CM_VISIBLECHANGED:
        CMVisibleChangedWin(message);
        return;
    }
    TControl::Dispatch(message);
}

bool TWinControl::ReflectToChild(TMessage& message, HWND child)
{
    TWinControl* control = FindControl(child);
    if (control == nullptr || control == this)
        return false;
    message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return true;
}

void TWinControl::WMCommandReflect(TMessage& message)
{
    HWND child = nullptr;
    switch (message.Msg) {
    case WM_NOTIFY:
        if (message.LParam != 0)
            child = reinterpret_cast<NMHDR*>(message.LParam)->hwndFrom;
        break;
    case WM_DRAWITEM:
        if (message.LParam != 0) {
            const auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
            if (item->CtlType != ODT_MENU)
                child = item->hwndItem;
        }
        break;
    case WM_MEASUREITEM:
        if (message.LParam != 0 && handle_ != nullptr) {
            const auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
            if (item->CtlType != ODT_MENU)
                child = GetDlgItem(handle_, static_cast<int>(item->CtlID));
        }
        break;
    case WM_COMPAREITEM:
        if (message.LParam != 0)
            child = reinterpret_cast<COMPAREITEMSTRUCT*>(message.LParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        if (message.LParam != 0)
            child = reinterpret_cast<DELETEITEMSTRUCT*>(message.LParam)->hwndItem;
        break;
    default: // WM_COMMAND, scroll bars, list keys, colours: the child in LParam
        child = reinterpret_cast<HWND>(message.LParam);
    }
    if (child != nullptr && ReflectToChild(message, child))
        return;
    TControl::Dispatch(message);
}

} // namespace forms
