// Push buttons, check boxes, radio buttons and labels.
#include "forms/standardcontrols/stdctrls.h"

#include "forms/standardcontrols/labeltext.h"
#include "runtime/core/handles.h"

namespace forms {

namespace {
const char* const textLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};
} // namespace

const rt::TEnumInfo TextLayoutInfo{"TTextLayout", textLayoutNames};

RT_PUBLISH(TButton, TWinControl)
RT_PUBLISH(TCheckBox, TWinControl)
RT_PUBLISH(TRadioButton, TWinControl)
RT_PUBLISH(TLabel, TGraphicControl)

bool IsAccel(char key, const std::string& caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') { // "&&" is a plain ampersand
            ++i;
            continue;
        }
        const auto upper = [](char c) {
            return static_cast<char>(reinterpret_cast<uintptr_t>(CharUpperA(
                reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c))))));
        };
        return upper(caption[i + 1]) == upper(key);
    }
    return false;
}

namespace {

DWORD ButtonAlignmentStyle(TAlignment alignment, bool wordWrap)
{
    DWORD style = 0;
    if (alignment == taLeftJustify)
        style |= BS_LEFTTEXT;
    if (wordWrap)
        style |= BS_MULTILINE;
    return style;
}

} // namespace

// --- TButton ---------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner)
{
    // Clicks come from the system button (BN_CLICKED), not from the framework's mouse handling.
    controlStyle_ = csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool value)
{
    if (value == default_)
        return;
    default_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click()
{
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && modalResult_ != mrNone)
        form->SetModalResult(modalResult_);
    TWinControl::Click();
}

void TButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED)
            Click();
        return;
    case CM_DIALOGKEY: {
        // Enter presses the focused button, else the default one unless another button has
        // the focus; Escape presses the cancel button.
        const bool plain = GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
        bool press = false;
        if (message.WParam == VK_RETURN) {
            TWinControl* focused = FindControl(GetFocus());
            press = Focused() || (default_ && dynamic_cast<TButton*>(focused) == nullptr);
        } else if (message.WParam == VK_ESCAPE) {
            press = cancel_;
        }
        if (press && plain && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    }
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    }
    TWinControl::Dispatch(message);
}

// --- TCheckBox -------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner)
{
    controlStyle_ = csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    // BS_3STATE, not BS_AUTO3STATE: the control decides the next state (AllowGrayed).
    params.Style |= BS_3STATE | ButtonAlignmentStyle(alignment_, wordWrap_);
}

void TCheckBox::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

void TCheckBox::SetState(TCheckBoxState value)
{
    if (value == state_)
        return;
    state_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), BM_SETCHECK, static_cast<WPARAM>(value), 0);
    Click();
}

void TCheckBox::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    RecreateWnd();
}

void TCheckBox::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    RecreateWnd();
}

void TCheckBox::Toggle()
{
    switch (state_) {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(allowGrayed_ ? cbGrayed : cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbUnchecked);
        break;
    }
}

void TCheckBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED)
            Toggle();
        return;
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
            SetFocus();
            Toggle();
            message.Result = 1;
            return;
        }
        break;
    }
    TWinControl::Dispatch(message);
}

// --- TRadioButton ----------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner)
{
    controlStyle_ = csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    params.Style |= BS_RADIOBUTTON | ButtonAlignmentStyle(alignment_, wordWrap_);
}

void TRadioButton::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool value)
{
    if (value == checked_)
        return;
    checked_ = value;
    // Only the checked button of a group is a tab stop.
    SetTabStop(value);
    if (HandleAllocated())
        SendMessageA(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!value)
        return;
    if (Parent() != nullptr)
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
                other && other != this)
                other->SetChecked(false);
    Click();
}

void TRadioButton::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    RecreateWnd();
}

void TRadioButton::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    RecreateWnd();
}

void TRadioButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED)
            SetChecked(true);
        return;
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
            SetFocus();
            SetChecked(true);
            message.Result = 1;
            return;
        }
        break;
    }
    TWinControl::Dispatch(message);
}

// --- TLabel ----------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    controlStyle_ |= csOpaque | csReplicatable;
    SetBounds(0, 0, 65, 17);
    SetAutoSize(true);
}

UINT TLabel::DrawFlags() const
{
    UINT flags = DT_EXPANDTABS;
    flags |= wordWrap_ ? DT_WORDBREAK : 0;
    flags |= alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    return flags;
}

void TLabel::DoDrawText(HDC dc, TRect& rect, UINT flags)
{
    const std::string text =
        (flags & DT_CALCRECT) ? LabelMeasureText(Caption(), showAccelChar_) : Caption();
    const rt::TSelectObject font(dc, Font().Handle());
    DrawLabelText(dc, text, rect, flags, Enabled(), Font().Color());
}

bool TLabel::CanAutoSize(int& newWidth, int& newHeight)
{
    const rt::TWindowDC dc;
    TRect rect{0, 0, wordWrap_ ? newWidth : 0, 0};
    DoDrawText(dc.Get(), rect, DrawFlags() | DT_CALCRECT);
    if (!wordWrap_)
        newWidth = rect.right;
    newHeight = rect.bottom;
    return true;
}

void TLabel::Paint()
{
    const HDC dc = Canvas().Handle();
    TRect rect = ClientRect();
    if (!Transparent()) {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(rect);
    }
    if (layout_ != tlTop) {
        TRect measured = rect;
        DoDrawText(dc, measured, DrawFlags() | DT_CALCRECT);
        const int room = rect.bottom - measured.bottom;
        OffsetRect(&rect, 0, layout_ == tlBottom ? room : room / 2);
    }
    DoDrawText(dc, rect, DrawFlags());
}

void TLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout value)
{
    if (value == layout_)
        return;
    layout_ = value;
    Invalidate();
}

void TLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    AdjustSize();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    AdjustSize();
    Invalidate();
}

void TLabel::SetTransparent(bool value)
{
    if (value == Transparent())
        return;
    if (value)
        controlStyle_ &= ~csOpaque;
    else
        controlStyle_ |= csOpaque;
    Invalidate();
}

void TLabel::SetFocusControl(TWinControl* control)
{
    if (focusControl_ != nullptr)
        focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (control != nullptr)
        control->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_)
        focusControl_ = nullptr;
}

void TLabel::Dispatch(TMessage& message)
{
    DispatchLabelMessage(message, focusControl_, showAccelChar_);
}

void TGraphicControl::DispatchLabelMessage(TMessage& message, TWinControl* focusControl,
                                           bool showAccelChar)
{
    switch (message.Msg) {
    case CM_TEXTCHANGED:
        Invalidate();
        AdjustSize();
        return;
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(message);
        AdjustSize();
        return;
    case CM_DIALOGCHAR:
        if (focusControl != nullptr && Enabled() && showAccelChar &&
            IsAccel(static_cast<char>(message.WParam), Caption()) && focusControl->CanFocus()) {
            focusControl->SetFocus();
            message.Result = 1;
            return;
        }
        break;
    }
    TGraphicControl::Dispatch(message);
}

} // namespace forms
