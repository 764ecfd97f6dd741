// Scrolling containers: the window's own scroll bars move the children.
#include "forms/framework/forms.h"

#include <algorithm>

namespace forms {

RT_PUBLISH(TScrollingWinControl, TWinControl,
           rt::BooleanProp("AutoScroll")
               .Access<&Self::AutoScroll, &Self::SetAutoScroll>()
               .WithDefault(true))
RT_PUBLISH(TScrollBox, TScrollingWinControl)

// --- TControlScrollBar ---------------------------------------------------------------------

int TControlScrollBar::ControlSize() const
{
    const TRect r = control_.ClientRect();
    return kind_ == sbHorizontal ? r.right - r.left : r.bottom - r.top;
}

bool TControlScrollBar::IsScrollBarVisible() const
{
    return shown_;
}

void TControlScrollBar::SetRange(int value)
{
    range_ = std::max(value, 0);
    control_.UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int value)
{
    const int maximum = std::max(range_ - ControlSize(), 0);
    value = std::clamp(value, 0, maximum);
    if (value == position_)
        return;
    const int delta = position_ - value;
    position_ = value;
    if (kind_ == sbHorizontal)
        control_.ScrollBy(delta, 0);
    else
        control_.ScrollBy(0, delta);
    Update();
}

void TControlScrollBar::SetVisible(bool value)
{
    visible_ = value;
    control_.UpdateScrollBars();
}

void TControlScrollBar::Update()
{
    if (!control_.HandleAllocated())
        return;
    const int bar = kind_ == sbHorizontal ? SB_HORZ : SB_VERT;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (shown_) {
        info.nMin = 0;
        info.nMax = range_ - 1;
        info.nPage = static_cast<UINT>(std::max(view_, 0));
        info.nPos = position_;
    }
    SetScrollInfo(control_.Handle(), bar, &info, TRUE);
    ShowScrollBar(control_.Handle(), bar, shown_);
}

void TControlScrollBar::ScrollMessage(WORD code)
{
    const int page = std::max(ControlSize() * 9 / 10, 1);
    switch (code) {
    case SB_LINEUP:
        SetPosition(position_ - increment_);
        break;
    case SB_LINEDOWN:
        SetPosition(position_ + increment_);
        break;
    case SB_PAGEUP:
        SetPosition(position_ - page);
        break;
    case SB_PAGEDOWN:
        SetPosition(position_ + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(control_.Handle(), kind_ == sbHorizontal ? SB_HORZ : SB_VERT, &info);
        SetPosition(info.nTrackPos);
        break;
    }
    case SB_TOP:
        SetPosition(0);
        break;
    case SB_BOTTOM:
        SetPosition(range_);
        break;
    }
}

// --- TScrollingWinControl ------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), horz_(*this, sbHorizontal), vert_(*this, sbVertical)
{
}

void TScrollingWinControl::SetAutoScroll(bool value)
{
    if (value == autoScroll_)
        return;
    autoScroll_ = value;
    if (value)
        CalcAutoRange();
    else {
        horz_.range_ = 0;
        vert_.range_ = 0;
    }
    UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange()
{
    if (!autoScroll_)
        return;
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        if (!control->Visible() || control->Align() != alNone)
            continue;
        right = std::max(right, control->Left() + control->Width() + horz_.position_);
        bottom = std::max(bottom, control->Top() + control->Height() + vert_.position_);
    }
    horz_.range_ = right;
    vert_.range_ = bottom;
}

void TScrollingWinControl::UpdateScrollBars()
{
    if (updatingScrollBars_)
        return;
    updatingScrollBars_ = true;
    // The bars are chosen by the client area without any bar, not by the area the bars shown
    // now leave: content that fits the whole area needs no bar, even if it does not fit the
    // area left beside a bar shown for larger content before.
    const TRect client = ClientRect();
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (HandleAllocated()) {
        const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
        if (style & WS_VSCROLL)
            width += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            height += GetSystemMetrics(SM_CYHSCROLL);
    }
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    bool horizontal = horz_.visible_ && horz_.range_ > width;
    bool vertical = vert_.visible_ && vert_.range_ > height;
    // A bar takes room from the other's view, which may then need its bar too.
    for (int pass = 0; pass < 2; ++pass) {
        vertical = vertical || (horizontal && vert_.visible_ && vert_.range_ > height - barHeight);
        horizontal = horizontal || (vertical && horz_.visible_ && horz_.range_ > width - barWidth);
    }
    horz_.shown_ = horizontal;
    horz_.view_ = width - (vertical ? barWidth : 0);
    vert_.shown_ = vertical;
    vert_.view_ = height - (horizontal ? barHeight : 0);
    horz_.Update();
    vert_.Update();
    // A view that grew may leave the position beyond the new maximum.
    horz_.SetPosition(horz_.position_);
    vert_.SetPosition(vert_.position_);
    updatingScrollBars_ = false;
}

void TScrollingWinControl::ScrollBy(int deltaX, int deltaY)
{
    if (deltaX == 0 && deltaY == 0)
        return;
    DisableAlign();
    // Scrolling is no move by the user: the anchor rules stay.
    BeginChildrenMove();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Align() != alNone)
            continue;
        control->SetBounds(control->Left() + deltaX, control->Top() + deltaY, control->Width(),
                           control->Height());
    }
    EndChildrenMove();
    EnableAlign();
    Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* control)
{
    if (control == nullptr || !ContainsControl(control))
        return;
    TRect r = control->BoundsRect();
    for (TControl* p = control->Parent(); p != nullptr && p != this; p = p->Parent())
        OffsetRect(&r, p->Left(), p->Top());
    const TRect client = ClientRect();
    if (r.left < 0)
        horz_.SetPosition(horz_.position_ + r.left);
    else if (r.right > client.right)
        horz_.SetPosition(horz_.position_ + std::min<int>(r.right - client.right, r.left));
    if (r.top < 0)
        vert_.SetPosition(vert_.position_ + r.top);
    else if (r.bottom > client.bottom)
        vert_.SetPosition(vert_.position_ + std::min<int>(r.bottom - client.bottom, r.top));
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect)
{
    TWinControl::AlignControls(control, rect);
    CalcAutoRange();
    UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd()
{
    TWinControl::CreateWnd();
    UpdateScrollBars();
}

void TScrollingWinControl::Dispatch(TMessage& message)
{
    if ((message.Msg == WM_HSCROLL || message.Msg == WM_VSCROLL) && message.LParam == 0) {
        (message.Msg == WM_HSCROLL ? horz_ : vert_).ScrollMessage(LOWORD(message.WParam));
        message.Result = 0;
        return;
    }
    TWinControl::Dispatch(message);
}

// --- TScrollBox ----------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner)
{
    controlStyle_ = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption |
                    csDoubleClicks | csParentBackground;
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params)
{
    TScrollingWinControl::CreateParams(params);
    if (borderStyle_ != bsNone)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

} // namespace forms
