#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/controls/dropdownbutton_internal.h"

#include "forms/framework/forms.h"
#include "forms/framework/messages.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "toolbar/lib/utilities.h"

#include <algorithm>

using namespace forms;
using toolbarlib::detail::EdgeHeight;
using toolbarlib::detail::IsEmpty;
using toolbarlib::detail::kArrowPartWidth;

namespace toolbarlib {

namespace {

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

} // namespace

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
               .WithDefault(200),
           rt::EnumerationProp("BiDiMode", BiDiModeInfo)
               .Access<&Self::BiDiMode, &Self::SetBiDiMode>()
               .WithDefault(bdLeftToRight),
           rt::BooleanProp("ParentBiDiMode")
               .Access<&Self::ParentBiDiMode, &Self::SetParentBiDiMode>()
               .WithDefault(true),
           rt::IntegerProp("HelpContext")
               .Access<&Self::HelpContext, &Self::SetHelpContext>()
               .WithDefault(0),
           rt::StringProp("HelpKeyword").Access<&Self::HelpKeyword, &Self::SetHelpKeyword>(),
           rt::EnumerationProp("HelpType", HelpTypeInfo)
               .Access<&Self::HelpType, &Self::SetHelpType>()
               .WithDefault(htContext),
           rt::IntegerProp("DragCursor")
               .Access<&Self::DragCursor, &Self::SetDragCursor>()
               .WithDefault(crDrag),
           rt::EnumerationProp("DragKind", DragKindInfo)
               .Access<&Self::DragKind, &Self::SetDragKind>()
               .WithDefault(dkDrag),
           rt::EnumerationProp("DragMode", DragModeInfo)
               .Access<&Self::DragMode, &Self::SetDragMode>()
               .WithDefault(dmManual))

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

TQPXDropDownControl& TQPXCustomDropDownButton::Panel()
{
    if (panel_->Parent() != this)
        panel_->SetParent(this);
    return *panel_;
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
    if (UseRightToLeftReading())
        format |= DT_RTLREADING;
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
        const rt::TSelectObject font(dc.Get(), Font().Handle());
        RECT text{0, 0, 0, 0};
        DrawTextA(dc.Get(), caption.c_str(), -1, &text,
                  DT_CALCRECT | DT_SINGLELINE | (showCaptionPrefix_ ? 0u : DT_NOPREFIX));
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
    const auto done = rt::ScopeExit([this] { mouseState_ &= ~dmDropDownInProgress; });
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
    const HWND panel = Panel().Handle();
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

} // namespace toolbarlib
