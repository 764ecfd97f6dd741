// TWinControl: bounds, the alignment of children, the children list, scaling and showing.
#include "forms/framework/application.h"
#include "forms/framework/controls.h"
#include "forms/framework/controls_internal.h"
#include "forms/framework/forms.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"

#include <algorithm>
#include <map>

namespace forms {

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
    {
        const auto aligned = rt::ScopeExit([this] { --alignLevel_; });
        AlignControls(nullptr, rect);
    }
    if (!autoSizing_) {
        autoSizing_ = true;
        const auto sized = rt::ScopeExit([this] { autoSizing_ = false; });
        AdjustSize();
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
    const auto aligned = rt::ScopeExit([this] { --aligning_; });
    for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient})
        DoAlign(align, rect);
    for (TControl* control : std::vector<TControl*>(controls_))
        control->ApplyAnchors(client);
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
    auto enableAlign = rt::ScopeExit([this] { EnableAlign(); });
    for (TControl* control : std::vector<TControl*>(controls_))
        control->ChangeScale(multiplier, divider);
    TControl::ChangeScale(multiplier, divider);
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


} // namespace forms
