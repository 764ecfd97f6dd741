#include "toolbar/lib/dropdownbutton.h"

#include "forms/forms.h"
#include "forms/messages.h"
#include "foundation/system/sysinfo.h"
#include "runtime/handles.h"
#include "toolbar/lib/themedelements.h"
#include "toolbar/lib/utilities.h"
#include "ui/colorlibrary.h"
#include "ui/drawingtools.h"

#include <algorithm>

using namespace forms;

namespace toolbarlib {

namespace {

constexpr int kArrowPartWidth = 12;
constexpr int kGlyphWidth = 5;

// Each thread's windows that its hot-tracking hook and its click hook report to.
TThreadHookTarget& MoveTarget()
{
    static TThreadHookTarget target;
    return target;
}

TThreadHookTarget& ClickTarget()
{
    static TThreadHookTarget target;
    return target;
}

bool IsEmpty(const TRect& rect)
{
    return IsRectEmpty(&rect) != FALSE;
}

int EdgeHeight()
{
    return GetSystemMetrics(SM_CYEDGE);
}

// A DC's objects and settings as they were, given back when the scope ends.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSavedDC() { RestoreDC(dc_, saved_); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

} // namespace

// --- TQPXDropDownControl ---------------------------------------------------------------------

RT_PUBLISH(TQPXDropDownControl, ui::TQPXPanel)

TQPXDropDownControl::TQPXDropDownControl(TComponent* owner) : TQPXPanel(owner)
{
    SetVisible(false);
    SetBevelOuter(bvNone);
    SetParentColor(false);
    SetColor(clWindow);
    SetBounds(0, 0, 200, 200);
}

int TQPXDropDownControl::GripStripHeight()
{
    return GetSystemMetrics(SM_CYHSCROLL) + 1;
}

void TQPXDropDownControl::SetResizable(bool value)
{
    if (value == resizable_)
        return;
    resizable_ = value;
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TQPXDropDownControl::CreateParams(TCreateParams& params)
{
    TQPXPanel::CreateParams(params);
    params.Style |= WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    params.WindowClass.style |= CS_SAVEBITS;
    if (IsWindowsVersionAtLeast(OSVersionWindowsXP))
        params.WindowClass.style |= CS_DROPSHADOW;
}

void TQPXDropDownControl::CreateWnd()
{
    TQPXPanel::CreateWnd();
    TMessage focus;
    focus.Msg = WM_SETFOCUS;
    DefWndProc(focus);
}

TRect TQPXDropDownControl::GripRect()
{
    if (!resizable_ || !HandleAllocated())
        return TRect{};
    RECT window{};
    GetWindowRect(Handle(), &window);
    const int border = GetSystemMetrics(SM_CXBORDER);
    const TRect strip = Rect(window.left + border, window.bottom - border - GripStripHeight(),
                             window.right - border, window.bottom - border);
    TRect grip = Rect(strip.right - GetSystemMetrics(SM_CXVSCROLL), strip.top + 1, strip.right,
                      strip.bottom);
    InflateRect(&grip, 2, 2);
    IntersectRect(&grip, &grip, &strip);
    return grip;
}

void TQPXDropDownControl::PaintGripStrip()
{
    const HWND window = Handle();
    rt::TWindowDC dc(window, GetWindowDC(window));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    OffsetRect(&bounds, -bounds.left, -bounds.top);
    const int border = GetSystemMetrics(SM_CXBORDER);
    const RECT strip{bounds.left + border, bounds.bottom - border - GripStripHeight(),
                     bounds.right - border, bounds.bottom - border};
    const HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    FrameRect(dc.Get(), &bounds, frame);
    const RECT line{strip.left, strip.top, strip.right, strip.top + 1};
    FillRect(dc.Get(), &line, frame);
    const RECT fill{strip.left, strip.top + 1, strip.right, strip.bottom};
    FillRect(dc.Get(), &fill, GetSysColorBrush(COLOR_WINDOW));
    const RECT grip{fill.right - GetSystemMetrics(SM_CXVSCROLL), fill.top, fill.right, fill.bottom};
    if (!DrawThemedElement(window, dc.Get(), TThemedElement::SizeGrip, TThemedState::Normal,
                           grip)) {
        // Diagonal lines 3 pixels apart, lit on their upper side.
        const int size = std::min(grip.right - grip.left, grip.bottom - grip.top);
        for (int offset = 3; offset < size; offset += 3) {
            const int colors[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
            for (int i = 0; i < 2; ++i) {
                const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colors[i]));
                const HGDIOBJ old = SelectObject(dc.Get(), pen);
                MoveToEx(dc.Get(), grip.right - offset + i, grip.bottom - 1, nullptr);
                LineTo(dc.Get(), grip.right, grip.bottom - 1 - offset + i);
                SelectObject(dc.Get(), old);
                DeleteObject(pen);
            }
        }
    }
    // The corner between two shown scroll bars.
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT client{};
        GetClientRect(window, &client);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT outer{};
        GetWindowRect(window, &outer);
        OffsetRect(&client, -outer.left, -outer.top);
        const RECT corner{client.right, client.bottom,
                          client.right + GetSystemMetrics(SM_CXVSCROLL),
                          client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc.Get(), &corner, GetSysColorBrush(COLOR_WINDOW));
    }
}

void TQPXDropDownControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE:
        TQPXPanel::Dispatch(message);
        if (resizable_)
            reinterpret_cast<RECT*>(message.LParam)->bottom -= GripStripHeight();
        return;
    case WM_NCPAINT:
        TQPXPanel::Dispatch(message);
        if (resizable_)
            PaintGripStrip();
        return;
    case WM_NCHITTEST: {
        TQPXPanel::Dispatch(message);
        const POINT point{message.XPos(), message.YPos()};
        const TRect grip = GripRect();
        if (PtInRect(&grip, point))
            message.Result = HTBOTTOMRIGHT;
        return;
    }
    case WM_GETMINMAXINFO:
        TQPXPanel::Dispatch(message);
        reinterpret_cast<MINMAXINFO*>(message.LParam)->ptMinTrackSize = POINT{100, 100};
        return;
    default:
        TQPXPanel::Dispatch(message);
    }
}

bool TQPXDropDownControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TQPXPanel::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    Perform(WM_VSCROLL, wheelDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return true;
}

// --- TQPXCustomDropDownButton ----------------------------------------------------------------

RT_PUBLISH(TQPXCustomDropDownButton, TCustomControl)
RT_PUBLISH(TQPXDropDownButton, TQPXCustomDropDownButton,
           rt::StringProp("ShortCaption").Access<&Self::ShortCaption, &Self::SetShortCaption>(),
           rt::BooleanProp("UseShortCaption")
               .Access<&Self::UseShortCaption, &Self::SetUseShortCaption>()
               .WithDefault(false),
           rt::BooleanProp("ShowCaption")
               .Access<&Self::ShowCaption, &Self::SetShowCaption>()
               .WithDefault(true),
           rt::BooleanProp("ShowCaptionPrefix")
               .Access<&Self::ShowCaptionPrefix, &Self::SetShowCaptionPrefix>()
               .WithDefault(true),
           rt::BooleanProp("ShowDropDownArrow")
               .Access<&Self::ShowDropDownArrow, &Self::SetShowDropDownArrow>()
               .WithDefault(true),
           rt::BooleanProp("Flat").Access<&Self::Flat, &Self::SetFlat>().WithDefault(true),
           rt::BooleanProp("Themed").Access<&Self::Themed, &Self::SetThemed>().WithDefault(true),
           rt::BooleanProp("Down").Access<&Self::Down, &Self::SetDown>().WithDefault(false),
           rt::BooleanProp("ToggleButton")
               .Access<&Self::ToggleButton, &Self::SetToggleButton>()
               .WithDefault(false),
           rt::BooleanProp("Cancel").Access<&Self::Cancel, &Self::SetCancel>().WithDefault(false),
           rt::IntegerProp("ModalResult")
               .Access<&Self::ModalResult, &Self::SetModalResult>()
               .WithDefault(0),
           rt::IntegerProp("DropDownControlWidth")
               .Access<&Self::DropDownControlWidth, &Self::SetDropDownControlWidth>()
               .WithDefault(200),
           rt::IntegerProp("DropDownControlHeight")
               .Access<&Self::DropDownControlHeight, &Self::SetDropDownControlHeight>()
               .WithDefault(200))

UINT TQPXCustomDropDownButton::MoveHookMessage()
{
    static const UINT message = RegisterWindowMessageA("HOOKMOUSEMOVEMESSAGE");
    return message;
}

UINT TQPXCustomDropDownButton::ClickHookMessage()
{
    static const UINT message = RegisterWindowMessageA("HOOKMOUSECLICKMESSAGE");
    return message;
}

TQPXCustomDropDownButton::TQPXCustomDropDownButton(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(false);
    SetDoubleBuffered(true);
    image_ = std::make_unique<TQPXBitmap>();
    image_->OnChange = [this](rt::TPersistent*) {
        if (!paintingImage_)
            Changed();
    };
    panel_ = new TQPXDropDownControl(this);
    panel_->SetParent(this);
    panel_->OnResize = [this](rt::TPersistent*) { SizeDropDownControl(); };
    timer_ = std::make_unique<TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetInterval(50);
    timer_->SetOnTimer([this](rt::TPersistent*) { TimerTick(); });
}

TQPXCustomDropDownButton::~TQPXCustomDropDownButton()
{
    timer_->SetEnabled(false);
    RemoveMoveHook();
    RemoveClickHook();
    // The control shown in the panel is its supplier's: it must outlive the panel.
    ReleaseDropDownControl();
}

void TQPXCustomDropDownButton::ReleaseDropDownControl()
{
    if (dropControl_ == nullptr)
        return;
    TWinControl* control = std::exchange(dropControl_, nullptr);
    control->RemoveFreeNotification(this);
    if (control->Parent() == panel_) {
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
}

void TQPXCustomDropDownButton::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == dropControl_)
        dropControl_ = nullptr;
}

// --- properties and layout -------------------------------------------------------------------

void TQPXCustomDropDownButton::SetFlag(bool& field, bool value)
{
    if (value == field)
        return;
    field = value;
    Changed();
}

void TQPXCustomDropDownButton::SetShortCaption(const std::string& value)
{
    if (value == shortCaption_)
        return;
    shortCaption_ = value;
    Changed();
}

void TQPXCustomDropDownButton::SetDown(bool value)
{
    if (value == down_)
        return;
    down_ = value;
    Toggle();
    Changed();
}

void TQPXCustomDropDownButton::SetButtonStyle(int value)
{
    if (value == style_)
        return;
    style_ = value;
    Changed();
}

void TQPXCustomDropDownButton::SetDropDownControlWidth(int value)
{
    panel_->SetWidth(value);
}

void TQPXCustomDropDownButton::SetDropDownControlHeight(int value)
{
    panel_->SetHeight(value);
}

std::string TQPXCustomDropDownButton::DisplayedCaption() const
{
    return useShortCaption_ ? shortCaption_ : Caption();
}

TRect TQPXCustomDropDownButton::MainRect() const
{
    if (style_ == dbsSplit && showDropDownArrow_)
        return Rect(0, 0, Width() - kArrowPartWidth, Height());
    return Rect(0, 0, Width(), Height());
}

TRect TQPXCustomDropDownButton::ArrowRect() const
{
    if (style_ == dbsSplit && showDropDownArrow_)
        return Rect(Width() - kArrowPartWidth, 0, Width(), Height());
    return TRect{};
}

TRect TQPXCustomDropDownButton::ArrowGlyphRect() const
{
    if (style_ == dbsPlain || !showDropDownArrow_)
        return TRect{};
    TRect area =
        style_ == dbsSplit ? ArrowRect() : Rect(Width() - kArrowPartWidth, 0, Width(), Height());
    area.left += (area.right - area.left - kGlyphWidth) / 2;
    area.right = area.left + kGlyphWidth;
    return area;
}

TRect TQPXCustomDropDownButton::ImageRect() const
{
    if (image_->Empty())
        return TRect{};
    const int w = Width(), h = Height();
    const int imageWidth = image_->Width(), imageHeight = image_->Height();
    const int top = imageHeight < h - 4 ? 2 + (h - imageHeight - 4) / 2 : 2;
    return Bounds(4, top, std::min(imageWidth, w - 8), std::min(imageHeight, h - 4));
}

DWORD TQPXCustomDropDownButton::TextFormat() const
{
    DWORD format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (!showCaptionPrefix_)
        format |= DT_NOPREFIX;
    return format;
}

TRect TQPXCustomDropDownButton::CaptionRect()
{
    if (!showCaption_ || DisplayedCaption().empty())
        return TRect{};
    TRect rect = MainRect();
    const TRect image = ImageRect();
    rect.left = IsEmpty(image) ? 0 : image.right;
    if (style_ == dbsDropDown && showDropDownArrow_)
        rect.right -= kArrowPartWidth;
    InflateRect(&rect, -1, -1);
    return rect;
}

int TQPXCustomDropDownButton::NaturalWidth()
{
    int width = 0;
    const std::string caption = DisplayedCaption();
    if (showCaption_ && !caption.empty()) {
        rt::TWindowDC dc;
        const HGDIOBJ old = SelectObject(dc.Get(), Font().Handle());
        RECT text{0, 0, 0, 0};
        DrawTextA(dc.Get(), caption.c_str(), -1, &text,
                  DT_CALCRECT | DT_SINGLELINE | (showCaptionPrefix_ ? 0u : DT_NOPREFIX));
        SelectObject(dc.Get(), old);
        width += (text.right - text.left) + 4 * EdgeHeight();
    }
    if (!image_->Empty())
        width += image_->Width() + 8;
    if (style_ != dbsPlain && showDropDownArrow_)
        width += kArrowPartWidth;
    return width;
}

bool TQPXCustomDropDownButton::CanAutoSize(int& newWidth, int&)
{
    if (Align() == alClient)
        return false;
    newWidth = NaturalWidth();
    return true;
}

void TQPXCustomDropDownButton::Changed()
{
    if (Parent() != nullptr && AutoSize() && NaturalWidth() != Width())
        AdjustSize();
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}

// --- mouse, keys and hooks -------------------------------------------------------------------

void TQPXCustomDropDownButton::SetMouseState(uint8_t value)
{
    if (value == mouseState_)
        return;
    mouseState_ = value;
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}

void TQPXCustomDropDownButton::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    InstallMoveHook();
    const POINT point{x, y};
    const TRect main = MainRect(), arrow = ArrowRect();
    if (PtInRect(&main, point))
        SetMouseState((mouseState_ | dmMainHot) & ~dmArrowHot);
    else if (PtInRect(&arrow, point))
        SetMouseState((mouseState_ | dmArrowHot) & ~dmMainHot);
}

void TQPXCustomDropDownButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const POINT point{x, y};
    const TRect main = MainRect(), arrow = ArrowRect();
    if (PtInRect(&main, point) && (mouseState_ & dmMainHot)) {
        SetMouseState(mouseState_ | dmMainPressed);
        if (style_ == dbsDropDown)
            DropDown();
        if (toggleButton_)
            SetDown(!down_);
    } else if (PtInRect(&arrow, point) && (mouseState_ & dmArrowHot)) {
        SetMouseState(mouseState_ | dmArrowPressed);
        DropDown();
    }
}

void TQPXCustomDropDownButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    SetMouseState(mouseState_ & ~(dmMainPressed | dmArrowPressed));
    TCustomControl::MouseUp(button, shift, x, y);
}

void TQPXCustomDropDownButton::Click()
{
    if (style_ == dbsSplit && (mouseState_ & dmArrowHot)) {
        if ((mouseState_ & dmArrowPressed) && OnDropDownClick)
            OnDropDownClick(this);
        return;
    }
    if (TCustomForm* form = GetParentForm(this))
        form->SetModalResult(modalResult_);
    TCustomControl::Click();
}

void TQPXCustomDropDownButton::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    if (key == VK_SPACE || key == VK_RETURN) {
        if (OnClick)
            OnClick(this);
    } else if (key == VK_DOWN) {
        DropDown();
    }
}

void TQPXCustomDropDownButton::EndHotTracking()
{
    RemoveMoveHook();
    SetMouseState(mouseState_ & ~(dmMainHot | dmArrowHot));
}

void TQPXCustomDropDownButton::Dispatch(TMessage& message)
{
    const UINT msg = message.Msg;
    if (msg == MoveHookMessage() && msg != 0) {
        const auto* data = reinterpret_cast<const MOUSEHOOKSTRUCT*>(message.LParam);
        if (data != nullptr && HandleAllocated() && WindowFromPoint(data->pt) != Handle())
            EndHotTracking();
        message.Result = 0;
        return;
    }
    if (msg == ClickHookMessage() && msg != 0) {
        const auto* data = reinterpret_cast<const MOUSEHOOKSTRUCT*>(message.LParam);
        if (data != nullptr && !KeepsPanelOpen(WindowFromPoint(data->pt), true))
            Close();
        message.Result = 0;
        return;
    }
    switch (msg) {
    case CM_MOUSELEAVE:
        TCustomControl::Dispatch(message);
        EndHotTracking();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(message);
        Invalidate();
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(message);
        Changed();
        return;
    case WM_GETDLGCODE:
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case CM_DIALOGKEY:
        if (message.WParam == VK_ESCAPE && cancel_ && GetKeyState(VK_SHIFT) >= 0 &&
            GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(message);
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

void TQPXCustomDropDownButton::InstallMoveHook()
{
    if (moveHook_ != nullptr || !HandleAllocated())
        return;
    MoveTarget().Set(Handle());
    moveHook_ = SetWindowsHookExA(WH_MOUSE, MoveHookProc, nullptr, GetCurrentThreadId());
}

void TQPXCustomDropDownButton::RemoveMoveHook()
{
    if (moveHook_ == nullptr)
        return;
    if (HandleAllocated() && MoveTarget().Get() == Handle())
        MoveTarget().Set(nullptr);
    UnhookWindowsHookEx(std::exchange(moveHook_, nullptr));
}

void TQPXCustomDropDownButton::InstallClickHook()
{
    if (clickHook_ != nullptr || !HandleAllocated())
        return;
    ClickTarget().Set(Handle());
    clickHook_ = SetWindowsHookExA(WH_MOUSE, ClickHookProc, nullptr, GetCurrentThreadId());
}

void TQPXCustomDropDownButton::RemoveClickHook()
{
    if (clickHook_ == nullptr)
        return;
    if (HandleAllocated() && ClickTarget().Get() == Handle())
        ClickTarget().Set(nullptr);
    UnhookWindowsHookEx(std::exchange(clickHook_, nullptr));
}

LRESULT CALLBACK TQPXCustomDropDownButton::MoveHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE))
        if (const HWND target = MoveTarget().Get())
            SendMessageA(target, MoveHookMessage(), wParam, lParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK TQPXCustomDropDownButton::ClickHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN ||
                              wParam == WM_NCLBUTTONDOWN || wParam == WM_NCRBUTTONDOWN))
        if (const HWND target = ClickTarget().Get())
            SendMessageA(target, ClickHookMessage(), wParam, lParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// --- the drop-down ---------------------------------------------------------------------------

TWinControl* TQPXCustomDropDownButton::GetDropDownControl()
{
    TWinControl* control = nullptr;
    if (OnGetDropDownControl)
        OnGetDropDownControl(this, control);
    return control;
}

void TQPXCustomDropDownButton::Toggle()
{
    if (OnToggle)
        OnToggle(this);
}

void TQPXCustomDropDownButton::DropDown()
{
    if (mouseState_ & dmDropDownInProgress)
        return;
    TWinControl* control = GetDropDownControl();
    if (control == nullptr && dropDownMenu_ == nullptr)
        return;
    mouseState_ |= dmDropDownInProgress;
    try {
        if (OnDropDown)
            OnDropDown(this);
        if (control != nullptr) {
            if (control != dropControl_) {
                ReleaseDropDownControl();
                dropControl_ = control;
                control->FreeNotification(this);
            }
            Show();
        } else {
            const TPoint corner = ClientToScreen(Point(0, Height()));
            dropDownMenu_->Popup(corner.x, corner.y);
            SetMouseState(mouseState_ & ~(dmMainPressed | dmArrowPressed));
        }
    } catch (...) {
        mouseState_ &= ~dmDropDownInProgress;
        throw;
    }
    mouseState_ &= ~dmDropDownInProgress;
}

void TQPXCustomDropDownButton::Show()
{
    if (open_)
        return;
    if (dropControl_ == nullptr) {
        if (TWinControl* control = GetDropDownControl()) {
            dropControl_ = control;
            control->FreeNotification(this);
        }
    }
    if (dropControl_ == nullptr || !HandleAllocated())
        return;
    ::SetFocus(Handle());
    InstallClickHook();

    // A top-level window of its own, placed below the button; one that does not fit below opens
    // above it.
    const HWND panel = panel_->Handle();
    ::SetParent(panel, nullptr);
    const TPoint origin = ClientToScreen(Point(0, 0));
    const int width = panel_->Width(), height = panel_->Height();
    POINT below{origin.x, origin.y + Height()};
    POINT fitted = below;
    FitPopupToWorkArea(fitted, width, height);
    const int top =
        static_cast<int>(fitted.y == below.y ? below.y : std::max<LONG>(0, origin.y - height));
    SetWindowPos(panel, HWND_TOPMOST, fitted.x, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    panel_->SetVisible(true);
    SetWindowPos(panel, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);

    focusAtOpen_ = GetFocus();
    timer_->SetEnabled(true);
    open_ = true;

    TWinControl* control = dropControl_;
    control->SetVisible(false);
    control->SetBounds(0, 0, 0, 0);
    control->SetParent(panel_);
    control->SetVisible(true);
    SizeDropDownControl();
    Invalidate();
}

void TQPXCustomDropDownButton::SizeDropDownControl()
{
    if (dropControl_ == nullptr || dropControl_->Parent() != panel_)
        return;
    // The client area already leaves out the grip strip while the panel is resizable.
    const TRect client = panel_->ClientRect();
    dropControl_->SetBounds(0, 0, client.right - client.left, client.bottom - client.top);
}

void TQPXCustomDropDownButton::Close()
{
    if (!open_)
        return;
    if (const HWND capture = GetCapture())
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
    panel_->SetVisible(false);
    RemoveClickHook();
    open_ = false;
    Invalidate();
    timer_->SetEnabled(false);
    focusAtOpen_ = nullptr;
    SetMouseState(mouseState_ & ~(dmMainPressed | dmArrowPressed));
}

bool TQPXCustomDropDownButton::KeepsPanelOpen(HWND window, bool click)
{
    if (window == focusAtOpen_ || (HandleAllocated() && window == Handle()))
        return true;
    if (window == nullptr)
        return false;
    if (panel_->HandleAllocated() && window == panel_->Handle())
        return true;
    if (dropControl_ != nullptr && dropControl_->HandleAllocated()) {
        const HWND control = dropControl_->Handle();
        if (window == control || IsChild(control, window))
            return true;
    }
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    // A list that a combo box drops down is a child of the desktop.
    if ((style & WS_CHILD) && GetParent(window) == GetDesktopWindow())
        return true;
    return click && (style & WS_POPUP);
}

void TQPXCustomDropDownButton::TimerTick()
{
    if (KeepsPanelOpen(GetFocus(), false))
        return;
    timer_->SetEnabled(false);
    Close();
}

// --- painting --------------------------------------------------------------------------------

void TQPXCustomDropDownButton::Paint()
{
    TCanvas& canvas = Canvas();
    TSavedDC saved(canvas.Handle());
    ::PaintParentBackground(Handle(), canvas.Handle());
    if (themed_ && ThemesEnabled())
        PaintThemed(canvas);
    else
        PaintClassic(canvas);

    const TRect image = ImageRect();
    if (!IsEmpty(image)) {
        paintingImage_ = true;
        try {
            image_->SetGrayed(!Enabled());
            image_->SetBackgroundColor(clBtnFace);
            image_->SetOpacity(Enabled() ? 100 : 80);
            image_->Draw(canvas, image);
        } catch (...) {
            paintingImage_ = false;
            throw;
        }
        paintingImage_ = false;
    }

    if (Focused() && !(SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        SetTextColor(canvas.Handle(), RGB(0, 0, 0));
        SetBkColor(canvas.Handle(), RGB(255, 255, 255));
        const RECT client = ClientRect();
        DrawFocusRect(canvas.Handle(), &client);
    }
}

void TQPXCustomDropDownButton::PaintThemed(TCanvas& canvas)
{
    const HWND window = Handle();
    const HDC dc = canvas.Handle();
    TThemedState state = TThemedState::Normal;
    if (!Enabled())
        state = TThemedState::Disabled;
    if (mouseState_ & (dmMainHot | dmArrowHot))
        state = TThemedState::Hot;
    TThemedState arrowState = state;
    if (((mouseState_ & dmMainPressed) && (mouseState_ & dmMainHot)) || down_)
        state = TThemedState::Pressed;
    if ((mouseState_ & dmArrowPressed) && (mouseState_ & dmArrowHot))
        arrowState = TThemedState::Pressed;

    const TRect main = MainRect();
    TRect arrow = ArrowRect();
    if (!flat_) {
        if (!IsEmpty(arrow)) {
            arrow.left -= EdgeHeight();
            DrawThemedElement(window, dc, TThemedElement::PushButton, arrowState, arrow);
        }
        DrawThemedElement(window, dc, TThemedElement::PushButton, state, main);
    } else if (style_ == dbsSplit) {
        DrawThemedElement(window, dc, TThemedElement::ToolbarSplitButton, state, main);
        if (!IsEmpty(arrow))
            DrawThemedElement(window, dc, TThemedElement::ToolbarSplitButtonDropDown, arrowState,
                              arrow);
    } else {
        DrawThemedElement(window, dc, TThemedElement::ToolbarDropDownButton, state, main);
    }

    const TRect caption = CaptionRect();
    if (!IsEmpty(caption)) {
        SelectObject(dc, Font().Handle());
        DrawThemedText(window, dc, DisplayedCaption(), TextFormat(), !Enabled(), caption);
    }
    PaintArrow(canvas, true);
}

void TQPXCustomDropDownButton::PaintArrow(TCanvas& canvas, bool themed)
{
    const TRect glyph = ArrowGlyphRect();
    if (IsEmpty(glyph) || !showDropDownArrow_)
        return;
    const TColor enabledColor =
        Enabled() ? clBtnText : ::BlendColorsPercent(clBtnShadow, clBtnFace, 50);
    auto triangle = [&](int x, int y, TColor color) {
        canvas.Pen().SetColor(color);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(color);
        const TPoint points[] = {Point(x, y), Point(x + 4, y), Point(x + 2, y + 2)};
        canvas.Polygon(points);
    };
    const int middle = glyph.top + (glyph.bottom - glyph.top) / 2;
    if (themed) {
        const int shift = flat_ ? 1 : 0;
        triangle(glyph.left - shift, middle - 1 - shift, enabledColor);
    } else if (Enabled()) {
        triangle(glyph.left, middle, clBtnText);
    } else {
        triangle(glyph.left + 1, middle + 1, clBtnHighlight);
        triangle(glyph.left, middle, clBtnShadow);
    }
}

void TQPXCustomDropDownButton::PaintClassic(TCanvas& canvas)
{
    const HDC dc = canvas.Handle();
    const bool hot = (mouseState_ & (dmMainHot | dmArrowHot)) != 0;
    const bool mainPushed = ((mouseState_ & dmMainPressed) && (mouseState_ & dmMainHot)) || down_;
    const bool arrowPushed = (mouseState_ & dmArrowPressed) && (mouseState_ & dmArrowHot);
    TRect main = MainRect(), arrow = ArrowRect();
    if (flat_) {
        if (mainPushed)
            DrawEdge(dc, &main, BDR_SUNKENOUTER, BF_RECT);
        else if (hot)
            DrawEdge(dc, &main, BDR_RAISEDINNER, BF_RECT);
        if (!IsEmpty(arrow)) {
            if (arrowPushed)
                DrawEdge(dc, &arrow, BDR_SUNKENOUTER, BF_RECT);
            else if (hot)
                DrawEdge(dc, &arrow, BDR_RAISEDINNER, BF_RECT);
        }
    } else {
        UINT state = DFCS_BUTTONPUSH | DFCS_TRANSPARENT;
        if (!Enabled())
            state |= DFCS_INACTIVE;
        if (hot)
            state |= DFCS_HOT;
        if (mainPushed)
            state |= DFCS_PUSHED;
        DrawFrameControl(dc, &main, DFC_BUTTON, state);
        if (!IsEmpty(arrow))
            DrawFrameControl(dc, &arrow, DFC_BUTTON,
                             DFCS_BUTTONPUSH | DFCS_TRANSPARENT | (arrowPushed ? DFCS_PUSHED : 0));
    }
    PaintArrow(canvas, false);

    TRect caption = CaptionRect();
    if (IsEmpty(caption))
        return;
    const std::string text = DisplayedCaption();
    canvas.Font().Assign(&Font());
    canvas.Brush().SetStyle(bsClear);
    SelectObject(dc, canvas.Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    if (!Enabled()) {
        TRect lit = caption;
        OffsetRect(&lit, 1, 1);
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawTextA(dc, text.c_str(), -1, &lit, TextFormat());
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        SetTextColor(dc, ColorToRGB(Font().Color()));
    }
    DrawTextA(dc, text.c_str(), -1, &caption, TextFormat());
}

} // namespace toolbarlib
