// TWinControl: the window over USER32, its window class and procedure, children and their
// alignment, painting, keys, focus and tab order, and the reflection of child notifications.
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/controls_internal.h"
#include "forms/forms.h"
#include "runtime/exceptions.h"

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
        rt::RaiseLastOSError();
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
        rt::RaiseLastOSError();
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
    try {
        CreateWindowHandle(params);
    } catch (...) {
        creationControl = nullptr;
        controlState_ &= ~csCreating;
        throw;
    }
    creationControl = nullptr;
    controlState_ &= ~csCreating;
    if (handle_ == nullptr)
        rt::RaiseLastOSError();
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
        if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST) {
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

// --- bounds and alignment ------------------------------------------------------------------

TRect TWinControl::ClientRect() const
{
    if (handle_ != nullptr) {
        RECT r;
        GetClientRect(handle_, &r);
        return r;
    }
    return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const
{
    if (handle_ == nullptr)
        return TControl::ClientOrigin();
    POINT origin{0, 0};
    ::ClientToScreen(handle_, &origin);
    return origin;
}

bool TWinControl::Showing() const
{
    return handle_ != nullptr && IsWindowVisible(handle_);
}

void TWinControl::UpdateBounds()
{
    if (handle_ == nullptr)
        return;
    RECT r;
    GetWindowRect(handle_, &r);
    const HWND parentWindow = GetParent(handle_);
    if ((GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) && parentWindow != nullptr)
        MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&r), 2);
    const bool sized = (r.right - r.left) != width_ || (r.bottom - r.top) != height_;
    const bool moved = r.left != left_ || r.top != top_;
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    if ((sized || moved) && (Parent() == nullptr || Parent()->aligning_ == 0))
        UpdateAnchorRules();
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    int w = width, h = height;
    if (!CheckNewSize(w, h))
        return;
    if (left == left_ && top == top_ && w == width_ && h == height_)
        return;
    if (handle_ != nullptr && !IsIconic(handle_)) {
        // WM_WINDOWPOSCHANGED and WM_SIZE update the fields, realign and raise OnResize.
        SetWindowPos(handle_, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        const bool sized = w != width_ || h != height_;
        left_ = left;
        top_ = top;
        width_ = w;
        height_ = h;
        if (sized) {
            Realign();
            if (!(ComponentState() & csLoading))
                Resize();
        }
    }
    if (Parent() == nullptr || Parent()->aligning_ == 0)
        UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::WMWindowPosChanged(TMessage& message)
{
    UpdateBounds();
    DefaultHandler(message);
}

void TWinControl::WMSize(TMessage& message)
{
    UpdateBounds();
    DefaultHandler(message);
    Realign();
    if (!(ComponentState() & csLoading))
        Resize();
}

void TWinControl::AdjustClientRect(TRect& rect)
{
    InflateRect(&rect, -borderWidth_, -borderWidth_);
}

void TWinControl::DisableAlign()
{
    ++alignLevel_;
}

void TWinControl::EnableAlign()
{
    if (alignLevel_ > 0 && --alignLevel_ == 0)
        Realign();
}

void TWinControl::Realign()
{
    if (alignLevel_ > 0 || (ComponentState() & (csLoading | csDestroying)))
        return;
    TRect rect = ClientRect();
    ++alignLevel_;
    try {
        AlignControls(nullptr, rect);
    } catch (...) {
        --alignLevel_;
        throw;
    }
    --alignLevel_;
    if (!autoSizing_) {
        autoSizing_ = true;
        try {
            AdjustSize();
        } catch (...) {
            autoSizing_ = false;
            throw;
        }
        autoSizing_ = false;
    }
}

void TWinControl::DoAlign(TAlign align, TRect& rect)
{
    std::vector<TControl*> list;
    for (TControl* control : controls_)
        if (control->Align() == align && control->Visible())
            list.push_back(control);
    auto key = [align](const TControl* c) {
        switch (align) {
        case alTop:
            return c->Top();
        case alBottom:
            return -(c->Top() + c->Height());
        case alLeft:
            return c->Left();
        case alRight:
            return -(c->Left() + c->Width());
        default:
            return 0;
        }
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const TControl* a, const TControl* b) { return key(a) < key(b); });
    for (TControl* control : list) {
        const int w = control->Width(), h = control->Height();
        switch (align) {
        case alTop:
            control->SetBounds(rect.left, rect.top, rect.right - rect.left, h);
            rect.top += control->Height();
            break;
        case alBottom:
            control->SetBounds(rect.left, rect.bottom - h, rect.right - rect.left, h);
            rect.bottom -= control->Height();
            break;
        case alLeft:
            control->SetBounds(rect.left, rect.top, w, rect.bottom - rect.top);
            rect.left += control->Width();
            break;
        case alRight:
            control->SetBounds(rect.right - w, rect.top, w, rect.bottom - rect.top);
            rect.right -= control->Width();
            break;
        case alClient:
            control->SetBounds(rect.left, rect.top, std::max<int>(rect.right - rect.left, 0),
                               std::max<int>(rect.bottom - rect.top, 0));
            break;
        default:
            break;
        }
    }
}

void TWinControl::AlignControls(TControl*, TRect& rect)
{
    const TRect client = ClientRect();
    AdjustClientRect(rect);
    ++aligning_;
    try {
        for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient})
            DoAlign(align, rect);
        for (TControl* control : std::vector<TControl*>(controls_))
            control->ApplyAnchors(client);
    } catch (...) {
        --aligning_;
        throw;
    }
    --aligning_;
}

bool TWinControl::CanAutoSize(int& newWidth, int& newHeight)
{
    bool any = false;
    int right = 0, bottom = 0;
    for (TControl* control : controls_) {
        if (!control->Visible() || control->Align() != alNone)
            continue;
        any = true;
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    if (!any)
        return false;
    const TRect client = ClientRect();
    TRect adjusted = client;
    AdjustClientRect(adjusted);
    newWidth = right + (width_ - (client.right - client.left)) + (client.right - adjusted.right);
    newHeight =
        bottom + (height_ - (client.bottom - client.top)) + (client.bottom - adjusted.bottom);
    return true;
}

void TWinControl::SetBorderWidth(int value)
{
    if (value == borderWidth_)
        return;
    borderWidth_ = std::max(value, 0);
    Realign();
    Invalidate();
}

void TWinControl::ChangeScale(int multiplier, int divider)
{
    if (multiplier == divider || divider == 0)
        return;
    DisableAlign();
    try {
        for (TControl* control : std::vector<TControl*>(controls_))
            control->ChangeScale(multiplier, divider);
        TControl::ChangeScale(multiplier, divider);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

void TWinControl::ScaleBy(int multiplier, int divider)
{
    const TRect bounds = BoundsRect();
    ChangeScale(multiplier, divider);
    SetBounds(bounds.left, bounds.top, width_, height_);
}

// --- children ------------------------------------------------------------------------------

void TWinControl::InsertControl(TControl* control)
{
    if (control == nullptr || control->parent_ == this)
        return;
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), TRUE);
    controls_.push_back(control);
    control->parent_ = this;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed != nullptr)
        tabList_.push_back(windowed);
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTSHOWHINTCHANGED);
    if (windowed != nullptr && handle_ != nullptr) {
        if (windowed->handle_ != nullptr)
            ::SetParent(windowed->handle_, handle_);
        else
            windowed->CreateHandle();
    } else if (windowed == nullptr) {
        control->Invalidate();
    }
    control->UpdateAnchorRules();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), TRUE);
    Realign();
}

void TWinControl::RemoveControl(TControl* control)
{
    if (control == nullptr || control->parent_ != this)
        return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), FALSE);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        if (TCustomForm* form = GetParentForm(this))
            form->ControlRemoving(windowed);
        windowed->DestroyHandle();
        tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), windowed), tabList_.end());
    } else {
        control->InvalidateControl(control->Visible(), false);
    }
    if (captureControl_ == control)
        captureControl_ = nullptr;
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    control->parent_ = nullptr;
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), FALSE);
    Realign();
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    for (; control != nullptr; control = control->Parent())
        if (control == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) const
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        const bool windowed = dynamic_cast<TWinControl*>(control) != nullptr;
        if (windowed && !allowWinControls)
            continue;
        if (!control->Visible() || (!control->Enabled() && !allowDisabled))
            continue;
        const TRect r = control->BoundsRect();
        if (PtInRect(&r, pos) &&
            control->Perform(CM_HITTEST, 0,
                             MAKELPARAM(static_cast<WORD>(pos.x - r.left),
                                        static_cast<WORD>(pos.y - r.top))) != 0)
            return control;
    }
    return nullptr;
}

TControl* TWinControl::FindChildControl(const std::string& name) const
{
    for (TControl* control : controls_)
        if (_stricmp(control->Name().c_str(), name.c_str()) == 0)
            return control;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& message)
{
    for (TControl* control : std::vector<TControl*>(controls_)) {
        control->WindowProc(message);
        if (message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(UINT msg)
{
    TMessage message{msg, 0, 0, 0};
    Broadcast(message);
}

void TWinControl::SetZOrder(bool topMost)
{
    TControl::SetZOrder(topMost);
    if (handle_ != nullptr)
        SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    Realign();
}

void TWinControl::UpdateShowing()
{
    if (handle_ == nullptr) {
        if (Visible() && Parent() != nullptr && Parent()->HandleAllocated())
            CreateHandle();
        return;
    }
    ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::CMVisibleChangedWin(TMessage& message)
{
    if (!Visible()) {
        if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this)
            form->ControlRemoving(this);
    }
    UpdateShowing();
    TControl::Dispatch(message);
}

void TWinControl::CMEnabledChangedWin(TMessage& message)
{
    if (!Enabled()) {
        if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this)
            form->ControlRemoving(this);
    }
    if (handle_ != nullptr)
        EnableWindow(handle_, Enabled());
    TControl::Dispatch(message);
}

void TWinControl::CMColorChangedWin(TMessage& message)
{
    brush_.SetColor(Color());
    NotifyControls(CM_PARENTCOLORCHANGED);
    TControl::Dispatch(message);
}

void TWinControl::CMFontChangedWin(TMessage& message)
{
    if (handle_ != nullptr)
        Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
    TControl::Dispatch(message);
}

// --- painting ------------------------------------------------------------------------------

void TWinControl::Invalidate()
{
    if (handle_ != nullptr)
        InvalidateRect(handle_, nullptr, !(controlStyle_ & csOpaque));
}

void TWinControl::Update()
{
    if (handle_ != nullptr)
        UpdateWindow(handle_);
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

void TWinControl::SetDoubleBuffered(bool value)
{
    if (value == doubleBuffered_)
        return;
    doubleBuffered_ = value;
    Perform(CM_DOUBLEBUFFEREDCHANGED);
    Invalidate();
}

void TWinControl::SetParentBackground(bool value)
{
    if (value == ParentBackground())
        return;
    controlStyle_ =
        value ? (controlStyle_ | csParentBackground) : (controlStyle_ & ~csParentBackground);
    Invalidate();
}

void TWinControl::WMEraseBkgnd(TMessage& message)
{
    // Double-buffered controls erase only into their memory DC (WParam == LParam); the erase
    // BeginPaint asks for on the screen would show as flicker.
    if (!doubleBuffered_ || message.WParam == static_cast<WPARAM>(message.LParam)) {
        const TRect r = ClientRect();
        FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush_.Handle());
    }
    message.Result = 1;
}

void TWinControl::WMPaint(TMessage& message)
{
    if (!doubleBuffered_ || message.WParam != 0) {
        if (!(controlState_ & csCustomPaint) && controls_.empty())
            DefaultHandler(message);
        else
            PaintHandler(message);
        return;
    }
    const TRect client = ClientRect();
    const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
    const HDC screen = GetDC(nullptr);
    rt::TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(nullptr, screen);
    rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
    const HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(handle_, &paint);
    try {
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()),
                reinterpret_cast<LPARAM>(memory.Get()));
        message.WParam = reinterpret_cast<WPARAM>(memory.Get());
        WMPaint(message);
        message.WParam = 0;
        BitBlt(dc, 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
    } catch (...) {
        EndPaint(handle_, &paint);
        SelectObject(memory.Get(), old);
        throw;
    }
    EndPaint(handle_, &paint);
    SelectObject(memory.Get(), old);
}

void TWinControl::PaintHandler(TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    PAINTSTRUCT paint{};
    if (dc == nullptr)
        dc = BeginPaint(handle_, &paint);
    try {
        const int saved = SaveDC(dc);
        int clip = SIMPLEREGION;
        for (TControl* control : controls_) {
            if (dynamic_cast<TWinControl*>(control) != nullptr || !control->Visible() ||
                !(control->ControlStyle() & csOpaque))
                continue;
            // Opaque windowless children cover their part: the window need not paint it.
            clip = ExcludeClipRect(dc, control->Left(), control->Top(),
                                   control->Left() + control->Width(),
                                   control->Top() + control->Height());
            if (clip == NULLREGION)
                break;
        }
        if (clip != NULLREGION)
            PaintWindow(dc);
        RestoreDC(dc, saved);
        PaintControls(dc, nullptr);
    } catch (...) {
        if (message.WParam == 0)
            EndPaint(handle_, &paint);
        throw;
    }
    if (message.WParam == 0)
        EndPaint(handle_, &paint);
}

void TWinControl::PaintWindow(HDC dc)
{
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(message);
}

void TWinControl::PaintControls(HDC dc, TControl* first)
{
    size_t start = 0;
    if (first != nullptr) {
        const auto found = std::find(controls_.begin(), controls_.end(), first);
        if (found != controls_.end())
            start = static_cast<size_t>(found - controls_.begin());
    }
    for (size_t i = start; i < controls_.size(); ++i) {
        TControl* control = controls_[i];
        if (dynamic_cast<TWinControl*>(control) != nullptr || !control->Visible())
            continue;
        const TRect r = control->BoundsRect();
        if (!RectVisible(dc, &r))
            continue;
        const int saved = SaveDC(dc);
        POINT origin;
        GetWindowOrgEx(dc, &origin);
        SetWindowOrgEx(dc, origin.x - r.left, origin.y - r.top, nullptr);
        IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
        try {
            control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc));
        } catch (...) {
            RestoreDC(dc, saved);
            throw;
        }
        RestoreDC(dc, saved);
    }
}

void TWinControl::WMPrintClient(TMessage& message)
{
    if ((message.LParam & PRF_CHECKVISIBLE) && !Visible()) {
        DefaultHandler(message);
        return;
    }
    TMessage paint{WM_PAINT, message.WParam, 0, 0};
    const UINT savedState = controlState_;
    controlState_ |= csCustomPaint;
    PaintHandler(paint);
    controlState_ = savedState;
    message.Result = 1;
}

void TWinControl::WMSetCursor(TMessage& message)
{
    if (LOWORD(message.LParam) == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == handle_) {
        TCursor cursor = Screen().Cursor();
        if (cursor == crDefault) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(handle_, &p);
            const TControl* control = ControlAtPos(p, false);
            cursor = control != nullptr ? control->Cursor() : Cursor();
        }
        if (cursor != crDefault) {
            ::SetCursor(Screen().Cursors(cursor));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

// --- focus ---------------------------------------------------------------------------------

bool TWinControl::CanFocus() const
{
    for (const TControl* control = this; control != nullptr; control = control->Parent())
        if (!control->Visible() || !control->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused() const
{
    return handle_ != nullptr && GetFocus() == handle_;
}

void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this) {
        form->FocusControl(this);
        return;
    }
    ::SetFocus(Handle());
}

void TWinControl::WMSetFocus(TMessage& message)
{
    DefaultHandler(message);
    if (TCustomForm* form = GetParentForm(this); form != nullptr)
        form->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& message)
{
    DefaultHandler(message);
}

void TWinControl::CMFocusChanged(TMessage& message)
{
    Broadcast(message);
}

void TWinControl::CMEnterExit(TMessage& message)
{
    if (message.Msg == CM_ENTER)
        DoEnter();
    else
        DoExit();
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::SetTabStop(bool value)
{
    if (value == tabStop_)
        return;
    tabStop_ = value;
    if (handle_ != nullptr) {
        LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
        style = value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        SetWindowLongPtrA(handle_, GWL_STYLE, style);
    }
    Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const
{
    if (Parent() == nullptr)
        return -1;
    const auto& list = Parent()->tabList_;
    const auto found = std::find(list.begin(), list.end(), this);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

void TWinControl::SetTabOrder(int value)
{
    if (Parent() == nullptr)
        return;
    auto& list = Parent()->tabList_;
    const int current = TabOrder();
    if (current < 0)
        return;
    list.erase(list.begin() + current);
    const int count = static_cast<int>(list.size());
    const int position = (value < 0 || value > count) ? count : value;
    list.insert(list.begin() + position, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* control : tabList_) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = static_cast<int>(list.size());
    const auto found = std::find(list.begin(), list.end(), current);
    int start =
        found != list.end() ? static_cast<int>(found - list.begin()) : (goForward ? count - 1 : 0);
    int i = start;
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* candidate = list[static_cast<size_t>(i)];
        if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop()) &&
            (!checkParent || candidate->Parent() == this))
            return candidate;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

// --- keys ----------------------------------------------------------------------------------

namespace {

TShiftState KeyDataToShiftState(LPARAM keyData)
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (keyData & (1 << 29))
        shift |= ssAlt;
    return shift;
}

} // namespace

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

bool TWinControl::DoKeyDown(TMessage& message)
{
    TWinControl* form = GetParentForm(this);
    if (form != nullptr && form != this && static_cast<TCustomForm*>(form)->KeyPreview() &&
        form->DoKeyDown(message))
        return true;
    WORD key = static_cast<WORD>(message.WParam);
    if (!(controlStyle_ & csNoStdEvents)) {
        KeyDown(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& message)
{
    TWinControl* form = GetParentForm(this);
    if (form != nullptr && form != this && static_cast<TCustomForm*>(form)->KeyPreview() &&
        form->DoKeyUp(message))
        return true;
    WORD key = static_cast<WORD>(message.WParam);
    if (!(controlStyle_ & csNoStdEvents)) {
        KeyUp(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& message)
{
    TWinControl* form = GetParentForm(this);
    if (form != nullptr && form != this && static_cast<TCustomForm*>(form)->KeyPreview() &&
        form->DoKeyPress(message))
        return true;
    char key = static_cast<char>(message.WParam);
    if (!(controlStyle_ & csNoStdEvents)) {
        KeyPress(key);
        message.WParam = static_cast<unsigned char>(key);
        if (key == 0)
            return true;
    }
    return false;
}

void TWinControl::WMKeyDown(TMessage& message)
{
    if (!DoKeyDown(message))
        DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message)
{
    if (!DoKeyUp(message))
        DefaultHandler(message);
}

void TWinControl::WMChar(TMessage& message)
{
    if (!DoKeyPress(message))
        DefaultHandler(message);
}

void TWinControl::CNKeyDown(TMessage& message)
{
    message.Result = 1;
    if (!(ComponentState() & csDesigning)) {
        if (Perform(CM_CHILDKEY, message.WParam, reinterpret_cast<LPARAM>(this)) != 0)
            return;
        LRESULT mask = 0;
        switch (message.WParam) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        }
        if (mask != 0 && Perform(CM_WANTSPECIALKEY, message.WParam) == 0 &&
            (Perform(WM_GETDLGCODE) & mask) == 0) {
            TCustomForm* form = GetParentForm(this);
            if (form != nullptr && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
                return;
        }
    }
    message.Result = 0;
}

void TWinControl::CNChar(TMessage& message)
{
    message.Result = 1;
    if (!(ComponentState() & csDesigning) && (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form != nullptr && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
            return;
    }
    message.Result = 0;
}

void TWinControl::CMChildKey(TMessage& message)
{
    if (Parent() != nullptr)
        message.Result = Parent()->Perform(CM_CHILDKEY, message.WParam, message.LParam);
}

void TWinControl::CMDialogKey(TMessage& message)
{
    Broadcast(message);
}
void TWinControl::CMDialogChar(TMessage& message)
{
    Broadcast(message);
}

// --- TCustomControl ------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(this)
{
}

void TCustomControl::Dispatch(TMessage& message)
{
    if (message.Msg == WM_PAINT) {
        controlState_ |= csCustomPaint;
        try {
            TWinControl::Dispatch(message);
        } catch (...) {
            controlState_ &= ~csCustomPaint;
            throw;
        }
        controlState_ &= ~csCustomPaint;
        return;
    }
    TWinControl::Dispatch(message);
}

void TCustomControl::PaintWindow(HDC dc)
{
    canvas_.Lock();
    canvas_.FreeHandle();
    canvas_.SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        canvas_.SetHandle(nullptr);
        canvas_.Unlock();
        throw;
    }
    canvas_.SetHandle(nullptr);
    canvas_.Unlock();
}

} // namespace forms
