// Forms: top-level windows with border styles, showing (modal or not), closing, activation and
// the focus records of their controls; frames.
#include "forms/framework/forms.h"

#include "forms/framework/application.h"
#include "forms/framework/controls_internal.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"

#include <algorithm>
#include <vector>

namespace forms {

RT_PUBLISH(TCustomForm, TScrollingWinControl,
           rt::BooleanProp("KeyPreview")
               .Access<&Self::KeyPreview, &Self::SetKeyPreview>()
               .WithDefault(false),
           rt::BooleanProp("TransparentColor")
               .Access<&Self::TransparentColor, &Self::SetTransparentColor>()
               .WithDefault(false),
           rt::IntegerProp("TransparentColorValue")
               .Access<&Self::TransparentColorValue, &Self::SetTransparentColorValue>()
               .WithDefault(clNone))
RT_PUBLISH(TForm, TCustomForm)
RT_PUBLISH(TCustomFrame, TScrollingWinControl)
RT_PUBLISH(TFrame, TCustomFrame)

namespace {

// The thread's other enabled top-level windows, disabled while a modal form runs.
std::vector<HWND> DisableTaskWindows(HWND except)
{
    struct TContext {
        HWND except;
        std::vector<HWND> disabled;
    } context{except, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* ctx = reinterpret_cast<TContext*>(data);
            if (window != ctx->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
                EnableWindow(window, FALSE);
                ctx->disabled.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
    return context.disabled;
}

void EnableTaskWindows(const std::vector<HWND>& windows)
{
    for (HWND window : windows)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
}

} // namespace

// --- TCustomForm ---------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner), canvas_(this)
{
    controlStyle_ =
        csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    visible_ = false;
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    Screen().AddForm(this);
}

TCustomForm::~TCustomForm()
{
    Destroying();
    Screen().RemoveForm(this);
    if (Application().MainForm() == this)
        Application().SetMainForm(nullptr);
    if (HandleAllocated())
        DestroyWindowHandle();
}

void TCustomForm::CreateParams(TCreateParams& params)
{
    TScrollingWinControl::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
    const bool embedded = Parent() != nullptr || ParentWindow() != nullptr;
    if (embedded) {
        params.Style |= WS_CHILD | WS_CLIPSIBLINGS;
        if (Visible())
            params.Style |= WS_VISIBLE;
    } else {
        params.WndParent = Application().MainFormOnTaskBar() && Application().MainForm() == this
                               ? nullptr
                               : Application().Handle();
        if (Application().MainFormOnTaskBar() && Application().MainForm() == this)
            params.ExStyle |= WS_EX_APPWINDOW;
    }
    params.Style |= WS_CLIPCHILDREN;
    const bool icons = (borderIcons_ & BorderIcon(biSystemMenu)) != 0;
    switch (borderStyle_) {
    case bsNone:
        if (!embedded)
            params.Style |= WS_POPUP;
        break;
    case bsSingle:
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    }
    if (borderStyle_ != bsNone && icons) {
        params.Style |= WS_SYSMENU;
        if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
            if (borderIcons_ & BorderIcon(biMinimize))
                params.Style |= WS_MINIMIZEBOX;
            if (borderIcons_ & BorderIcon(biMaximize))
                params.Style |= WS_MAXIMIZEBOX;
        }
        if ((borderIcons_ & BorderIcon(biHelp)) && !(borderIcons_ & BorderIcon(biMinimize)))
            params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin)
        params.ExStyle |= WS_EX_TOOLWINDOW;
    if (formStyle_ == fsStayOnTop && !embedded)
        params.ExStyle |= WS_EX_TOPMOST;
    if (transparentColor_ && !embedded)
        params.ExStyle |= WS_EX_LAYERED;
    if (position_ == poDefault || position_ == poDefaultPosOnly) {
        params.X = CW_USEDEFAULT;
        params.Y = CW_USEDEFAULT;
    }
}

void TCustomForm::CreateWnd()
{
    TScrollingWinControl::CreateWnd();
    if (HICON icon = Application().Icon(); icon != nullptr)
        SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    UpdateTransparency();
}

TRect TCustomForm::ClientRect() const
{
    if (HandleAllocated() || Parent() != nullptr)
        return TScrollingWinControl::ClientRect();
    // Before the window exists: the bounds less the frame its styles will give it.
    TCreateParams params;
    const_cast<TCustomForm*>(this)->CreateParams(params);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    return Rect(0, 0, std::max<int>(width_ - (frame.right - frame.left), 0),
                std::max<int>(height_ - (frame.bottom - frame.top), 0));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    if (value == borderIcons_)
        return;
    borderIcons_ = value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value)
{
    if (value == formStyle_)
        return;
    formStyle_ = value;
    if (HandleAllocated() && Parent() == nullptr)
        SetWindowPos(Handle(), value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetTransparentColor(bool value)
{
    if (value == transparentColor_)
        return;
    transparentColor_ = value;
    UpdateTransparency();
}

void TCustomForm::SetTransparentColorValue(TColor value)
{
    if (value == transparentColorValue_)
        return;
    transparentColorValue_ = value;
    UpdateTransparency();
}

void TCustomForm::UpdateTransparency()
{
    if (!HandleAllocated() || Parent() != nullptr)
        return;
    const HWND window = Handle();
    LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    if (transparentColor_) {
        SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        SetLayeredWindowAttributes(
            window, static_cast<COLORREF>(ColorToRGB(transparentColorValue_)), 255, LWA_COLORKEY);
    } else if (exStyle & WS_EX_LAYERED) {
        SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        RedrawWindow(window, nullptr, nullptr,
                     RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

// --- showing and closing -------------------------------------------------------------------

void TCustomForm::Show()
{
    SetVisible(true);
    if (HandleAllocated() && Parent() == nullptr)
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::ApplyPosition()
{
    TRect area{0, 0, Screen().Width(), Screen().Height()};
    const TCustomForm* over = nullptr;
    switch (position_) {
    case poScreenCenter:
        break;
    case poDesktopCenter:
        area = Rect(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
        break;
    case poOwnerFormCenter:
        over = dynamic_cast<TCustomForm*>(Owner());
        if (over == nullptr)
            over = Application().MainForm();
        break;
    case poMainFormCenter:
        over = Application().MainForm();
        break;
    default:
        return;
    }
    if (over != nullptr && over != this && over->Visible())
        area = over->BoundsRect();
    SetBounds(area.left + (area.right - area.left - Width()) / 2,
              area.top + (area.bottom - area.top - Height()) / 2, Width(), Height());
}

void TCustomForm::ShowingChanged()
{
    if (Visible()) {
        if (Parent() == nullptr && ParentWindow() == nullptr)
            ApplyPosition();
        HandleNeeded();
        DoShow();
        ShowWindow(Handle(),
                   Parent() != nullptr || ParentWindow() != nullptr ? SW_SHOWNA : SW_SHOWNORMAL);
    } else {
        DoHide();
        if (HandleAllocated())
            ShowWindow(Handle(), SW_HIDE);
    }
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || !Enabled() || modal_)
        throw rt::EInvalidOperation("Cannot make a visible window modal");
    if (HWND capture = GetCapture(); capture != nullptr) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    modal_ = true;
    HWND activeWindow = GetActiveWindow();
    const std::vector<HWND> disabled = DisableTaskWindows(Handle());
    modalResult_ = mrNone;
    // A loop that fails leaves the other windows usable and this one hidden.
    auto undoModal = rt::ScopeExit([&] {
        EnableTaskWindows(disabled);
        modal_ = false;
        try {
            Hide();
        } catch (...) {
            // The failure of the loop is the one the caller sees, not a second one on the way out.
        }
    });
    Show();
    SendMessageA(Handle(), CM_ACTIVATE, 0, 0);
    do {
        Application().HandleMessage();
        if (Application().Terminated())
            modalResult_ = mrCancel;
        else if (modalResult_ != mrNone)
            CloseModal();
    } while (modalResult_ == mrNone);
    SendMessageA(Handle(), CM_DEACTIVATE, 0, 0);
    if (GetActiveWindow() != Handle())
        activeWindow = nullptr;
    undoModal.Release();
    // Enable the others before hiding, so that Windows gives the activation back to one.
    EnableTaskWindows(disabled);
    if (activeWindow != nullptr && IsWindow(activeWindow))
        SetActiveWindow(activeWindow);
    modal_ = false;
    Hide();
    return modalResult_;
}

void TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
    case caNone:
        modalResult_ = mrNone;
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close()
{
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application().MainForm() == this)
        Application().Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        ShowWindow(Handle(), SW_MINIMIZE);
    else
        Release();
}

void TCustomForm::Release()
{
    PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

// --- focus ---------------------------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control == activeControl_)
        return;
    if (control != nullptr &&
        (control == this || !ContainsControl(control) || !control->CanFocus()))
        throw rt::EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = control;
    if (active_ && control != nullptr && HandleAllocated())
        ::SetFocus(control->Handle());
}

void TCustomForm::FocusControl(TWinControl* control)
{
    SetActiveControl(control);
    if (control != nullptr && HandleAllocated() && IsWindowVisible(Handle()))
        ::SetFocus(control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* control)
{
    if ((ComponentState() & csDestroying) || control == nullptr)
        return false;
    if (control != this)
        activeControl_ = control;
    Screen().SetActiveForm(this);
    Screen().SetActiveControl(control);
    if (control->controlState_ & csFocusing)
        return false;
    control->controlState_ |= csFocusing;
    {
        const auto focused = rt::ScopeExit([control] { control->controlState_ &= ~csFocusing; });
        if (focusedControl_ == nullptr)
            focusedControl_ = this;
        while (focusedControl_ != nullptr && !focusedControl_->ContainsControl(control)) {
            TWinControl* leaving = focusedControl_;
            focusedControl_ = leaving->Parent();
            leaving->Perform(CM_EXIT);
        }
        while (focusedControl_ != nullptr && focusedControl_ != control) {
            TWinControl* next = control;
            while (next->Parent() != focusedControl_)
                next = next->Parent();
            focusedControl_ = next;
            next->Perform(CM_ENTER);
        }
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    return true;
}

void TCustomForm::ControlRemoving(TWinControl* control)
{
    if (control == nullptr || control == this)
        return;
    if (activeControl_ != nullptr && control->ContainsControl(activeControl_))
        activeControl_ = nullptr;
    if (focusedControl_ != nullptr && control->ContainsControl(focusedControl_))
        focusedControl_ = control->Parent();
    if (Screen().ActiveControl() != nullptr && control->ContainsControl(Screen().ActiveControl()))
        Screen().SetActiveControl(nullptr);
    if (control->Focused() && HandleAllocated())
        ::SetFocus(Handle());
}

void TCustomForm::SendCancelModeTo(TControl* sender)
{
    // A control that opened something (a drop-down, a capture) closes it when another is
    // pressed.
    if (active_ && activeControl_ != nullptr && activeControl_ != sender)
        activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

void TCustomForm::SetActive(bool value)
{
    active_ = value;
    if (value) {
        Screen().SetActiveForm(this);
        if (activeControl_ == nullptr)
            activeControl_ = FindNextControl(nullptr, true, true, false);
        Activate();
    } else {
        Deactivate();
    }
}

void TCustomForm::Activate()
{
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

// --- messages ------------------------------------------------------------------------------

void TCustomForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_ACTIVATE:
        DefaultHandler(message);
        SetActive(LOWORD(message.WParam) != WA_INACTIVE);
        if (active_ && activeControl_ != nullptr && activeControl_->CanFocus())
            ::SetFocus(activeControl_->Handle());
        return;
    case WM_SETFOCUS:
        if (activeControl_ != nullptr && activeControl_->CanFocus() &&
            activeControl_->HandleAllocated()) {
            ::SetFocus(activeControl_->Handle());
            return;
        }
        break;
    case WM_GETMINMAXINFO: {
        DefaultHandler(message);
        auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
        if (Constraints().MinWidth() > 0)
            info->ptMinTrackSize.x = Constraints().MinWidth();
        if (Constraints().MinHeight() > 0)
            info->ptMinTrackSize.y = Constraints().MinHeight();
        if (Constraints().MaxWidth() > 0)
            info->ptMaxTrackSize.x = Constraints().MaxWidth();
        if (Constraints().MaxHeight() > 0)
            info->ptMaxTrackSize.y = Constraints().MaxHeight();
        return;
    }
    case WM_PAINT: {
        controlState_ |= csCustomPaint;
        const auto painted = rt::ScopeExit([this] { controlState_ &= ~csCustomPaint; });
        TScrollingWinControl::Dispatch(message);
        return;
    }
    case CM_VISIBLECHANGED:
        ShowingChanged();
        return;
    case CM_RELEASE:
        delete this;
        return;
    case WM_HELP:
        // The control or menu item F1 was pressed on, else the form's own context (also 0).
        if (!ShowHelpFor(reinterpret_cast<const HELPINFO*>(message.LParam)))
            Application().HelpContext(HelpContext());
        message.Result = TRUE;
        return;
    case CM_DIALOGKEY:
        if (GetKeyState(VK_MENU) >= 0) {
            switch (message.WParam) {
            case VK_TAB:
                if (GetKeyState(VK_CONTROL) >= 0) {
                    SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
                    message.Result = 1;
                    return;
                }
                break;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                if (activeControl_ != nullptr && activeControl_->Parent() != nullptr) {
                    activeControl_->Parent()->SelectNext(
                        activeControl_, message.WParam == VK_RIGHT || message.WParam == VK_DOWN,
                        false);
                    message.Result = 1;
                }
                return;
            }
        }
        break;
    }
    TScrollingWinControl::Dispatch(message);
}

void TCustomForm::PaintWindow(HDC dc)
{
    detail::PaintOnCanvas(canvas_, dc, [this] { Paint(); });
}

void TCustomForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

TForm::TForm(TComponent* owner) : TCustomForm(owner)
{
}

// --- frames --------------------------------------------------------------------------------

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner)
{
    controlStyle_ = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption |
                    csDoubleClicks | csParentBackground;
    SetBounds(0, 0, 320, 240);
}

} // namespace forms
