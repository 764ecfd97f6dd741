// TControl: bounds, parent, the properties children take from their parent, mouse handling and
// the windowless controls drawn on their parent.
#include "forms/framework/controls.h"

#include "forms/framework/application.h"
#include "forms/framework/controls_internal.h"
#include "forms/framework/forms.h"
#include "forms/framework/menus.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"

#include <algorithm>

namespace forms {

namespace {

const char* const alignNames[] = {"alNone",  "alTop",    "alBottom", "alLeft",
                                  "alRight", "alClient", "alCustom"};
const char* const anchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
const char* const helpTypeNames[] = {"htKeyword", "htContext"};
const char* const dragModeNames[] = {"dmManual", "dmAutomatic"};
const char* const dragKindNames[] = {"dkDrag", "dkDock"};
const char* const biDiModeNames[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                     "bdRightToLeftReadingOnly"};

} // namespace

const rt::TEnumInfo AlignInfo{"TAlign", alignNames};
const rt::TEnumInfo HelpTypeInfo{"THelpType", helpTypeNames};
const rt::TEnumInfo DragModeInfo{"TDragMode", dragModeNames};
const rt::TEnumInfo DragKindInfo{"TDragKind", dragKindNames};
const rt::TEnumInfo BiDiModeInfo{"TBiDiMode", biDiModeNames};
const rt::TEnumInfo AnchorKindInfo{"TAnchorKind", anchorNames};

RT_PUBLISH(
    TSizeConstraints, rt::TPersistent,
    rt::IntegerProp("MaxHeight").Access<&Self::MaxHeight, &Self::SetMaxHeight>().WithDefault(0),
    rt::IntegerProp("MaxWidth").Access<&Self::MaxWidth, &Self::SetMaxWidth>().WithDefault(0),
    rt::IntegerProp("MinHeight").Access<&Self::MinHeight, &Self::SetMinHeight>().WithDefault(0),
    rt::IntegerProp("MinWidth").Access<&Self::MinWidth, &Self::SetMinWidth>().WithDefault(0))
RT_PUBLISH(TControlCanvas, TCanvas)
RT_PUBLISH(
    TControl, TComponent, rt::IntegerProp("Left").Access<&Self::Left, &Self::SetLeft>(),
    rt::IntegerProp("Top").Access<&Self::Top, &Self::SetTop>(),
    rt::IntegerProp("Width").Access<&Self::Width, &Self::SetWidth>(),
    rt::IntegerProp("Height").Access<&Self::Height, &Self::SetHeight>(),
    rt::EnumerationProp("Align", AlignInfo)
        .Access<&Self::Align, &Self::SetAlign>()
        .WithDefault(alNone),
    rt::SetOfProp("Anchors", AnchorKindInfo)
        .Access<&Self::Anchors, &Self::SetAnchors>()
        .WithDefault(kDefaultAnchors),
    rt::BooleanProp("AutoSize").Access<&Self::AutoSize, &Self::SetAutoSize>().WithDefault(false),
    rt::StringProp("Caption").Access<&Self::Caption, &Self::SetCaption>(),
    rt::IntegerProp("Color").Access<&Self::Color, &Self::SetColor>().WithDefault(clWindow),
    rt::IntegerProp("Cursor").Access<&Self::Cursor, &Self::SetCursor>().WithDefault(crDefault),
    rt::BooleanProp("Enabled").Access<&Self::Enabled, &Self::SetEnabled>().WithDefault(true),
    rt::StringProp("Hint").Access<&Self::Hint, &Self::SetHint>(),
    rt::BooleanProp("ParentColor")
        .Access<&Self::ParentColor, &Self::SetParentColor>()
        .WithDefault(true),
    rt::BooleanProp("ParentFont")
        .Access<&Self::ParentFont, &Self::SetParentFont>()
        .WithDefault(true),
    rt::BooleanProp("ParentShowHint")
        .Access<&Self::ParentShowHint, &Self::SetParentShowHint>()
        .WithDefault(true),
    rt::BooleanProp("ShowHint").Access<&Self::ShowHint, &Self::SetShowHint>(),
    rt::BooleanProp("Visible").Access<&Self::Visible, &Self::SetVisible>().WithDefault(true))
RT_PUBLISH(TGraphicControl, TControl)

// --- helpers -------------------------------------------------------------------------------

TShiftState MouseKeysToShiftState(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

TShiftState KeyboardStateToShiftState()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

TCustomForm* GetParentForm(TControl* control)
{
    if (control == nullptr)
        return nullptr;
    while (control->Parent() != nullptr)
        control = control->Parent();
    return dynamic_cast<TCustomForm*>(control);
}

// --- TSizeConstraints ----------------------------------------------------------------------

void TSizeConstraints::Change()
{
    if (OnChange)
        OnChange(this);
}

void TSizeConstraints::Assign(const rt::TPersistent* source)
{
    const auto* other = dynamic_cast<const TSizeConstraints*>(source);
    if (other == nullptr) {
        rt::TPersistent::Assign(source);
        return;
    }
    maxHeight_ = other->maxHeight_;
    maxWidth_ = other->maxWidth_;
    minHeight_ = other->minHeight_;
    minWidth_ = other->minWidth_;
    Change();
}

void TSizeConstraints::SetMaxHeight(int value)
{
    if (value == maxHeight_)
        return;
    maxHeight_ = std::max(value, 0);
    if (maxHeight_ > 0 && maxHeight_ < minHeight_)
        minHeight_ = maxHeight_;
    Change();
}

void TSizeConstraints::SetMaxWidth(int value)
{
    if (value == maxWidth_)
        return;
    maxWidth_ = std::max(value, 0);
    if (maxWidth_ > 0 && maxWidth_ < minWidth_)
        minWidth_ = maxWidth_;
    Change();
}

void TSizeConstraints::SetMinHeight(int value)
{
    if (value == minHeight_)
        return;
    minHeight_ = std::max(value, 0);
    if (maxHeight_ > 0 && minHeight_ > maxHeight_)
        maxHeight_ = minHeight_;
    Change();
}

void TSizeConstraints::SetMinWidth(int value)
{
    if (value == minWidth_)
        return;
    minWidth_ = std::max(value, 0);
    if (maxWidth_ > 0 && minWidth_ > maxWidth_)
        maxWidth_ = minWidth_;
    Change();
}

// --- TControlCanvas ------------------------------------------------------------------------

TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* control)
{
    if (control == control_)
        return;
    FreeHandle();
    control_ = control;
}

void TControlCanvas::FreeHandle()
{
    if (!windowDC_)
        return;
    SetHandle(nullptr);
    windowDC_.Reset();
}

void TControlCanvas::CreateHandle()
{
    if (control_ == nullptr)
        return;
    HWND window = nullptr;
    if (auto* windowed = dynamic_cast<TWinControl*>(control_))
        window = windowed->Handle();
    else if (control_->Parent() != nullptr)
        window = control_->Parent()->Handle();
    if (window == nullptr)
        return;
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (dc == nullptr)
        return;
    if (dynamic_cast<TWinControl*>(control_) == nullptr) {
        // A graphic control draws at its place in the parent, clipped to its bounds.
        SetViewportOrgEx(dc, control_->Left(), control_->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
    }
    windowDC_ = rt::TWindowDC(window, dc);
    SetHandle(dc);
}

// --- TControl ------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner)
{
    WindowProc = [this](TMessage& message) { WndProc(message); };
    font_.OnChange = [this](rt::TPersistent* sender) { FontChanged(sender); };
    constraints_.OnChange = [this](rt::TPersistent* sender) { ConstraintsChanged(sender); };
}

TControl::~TControl()
{
    Destroying();
    detail::DragControlGone(this);
    detail::ControlGone(this);
    if (parent_ != nullptr)
        parent_->RemoveControl(this);
    font_.OnChange = nullptr;
    constraints_.OnChange = nullptr;
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message)
{
    if (Dragging() && detail::DragMessage(this, message))
        return;
    if (message.Msg == WM_LBUTTONDOWN && dragMode_ == dmAutomatic) {
        BeginDrag();
        detail::DragStartedAt(this, TPoint{message.XPos(), message.YPos()});
        return;
    }
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST) {
        if (!(controlStyle_ & csDoubleClicks)) {
            switch (message.Msg) {
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDBLCLK:
                message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                break;
            }
        }
        switch (message.Msg) {
        case WM_MOUSEMOVE:
            Application().HintMouseMessage(this, message);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            controlState_ |= csLButtonDown;
            break;
        case WM_LBUTTONUP:
            controlState_ &= ~csLButtonDown;
            break;
        }
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        WMMouseButton(message);
        break;
    case WM_MOUSEMOVE:
        WMMouseMove(message);
        break;
    case WM_MOUSEWHEEL:
        WMMouseWheel(message);
        break;
    case WM_CANCELMODE:
        WMCancelMode(message);
        break;
    case WM_CONTEXTMENU:
        WMContextMenu(message);
        break;
    case CM_ENABLEDCHANGED:
        CMEnabledChanged(message);
        break;
    case CM_VISIBLECHANGED:
        CMVisibleChanged(message);
        break;
    case CM_FONTCHANGED:
        CMFontChanged(message);
        break;
    case CM_COLORCHANGED:
        CMColorChanged(message);
        break;
    case CM_PARENTFONTCHANGED:
        CMParentFontChanged(message);
        break;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged(message);
        break;
    case CM_PARENTSHOWHINTCHANGED:
        CMParentShowHintChanged(message);
        break;
    case CM_MOUSEENTER:
        CMMouseEnter(message);
        break;
    case CM_MOUSELEAVE:
        CMMouseLeave(message);
        break;
    case CM_HITTEST:
        CMHitTest(message);
        break;
    default:
        TComponent::Dispatch(message);
    }
}

void TControl::DefaultHandler(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETTEXT:
        text_ = message.LParam != 0 ? reinterpret_cast<const char*>(message.LParam) : "";
        message.Result = TRUE;
        break;
    case WM_GETTEXTLENGTH:
        message.Result = static_cast<LRESULT>(text_.size());
        break;
    case WM_GETTEXT:
        if (message.WParam > 0 && message.LParam != 0) {
            const size_t count = std::min<size_t>(text_.size(), message.WParam - 1);
            char* buffer = reinterpret_cast<char*>(message.LParam);
            std::copy_n(text_.data(), count, buffer);
            buffer[count] = '\0';
            message.Result = static_cast<LRESULT>(count);
        }
        break;
    default:
        TComponent::DefaultHandler(message);
    }
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent == this)
        throw rt::EInvalidOperation("A control cannot have itself as its parent");
    if (parent_ != nullptr)
        parent_->RemoveControl(this);
    if (parent != nullptr)
        parent->InsertControl(this);
}

HWND TControl::ParentWindowHandle() const
{
    return parent_ != nullptr && parent_->HandleAllocated() ? parent_->ParentWindowHandle()
                                                            : nullptr;
}

void TControl::DoConstraints(int& width, int& height)
{
    int minW = constraints_.MinWidth(), minH = constraints_.MinHeight();
    int maxW = constraints_.MaxWidth(), maxH = constraints_.MaxHeight();
    ConstrainedResize(minW, minH, maxW, maxH);
    if (maxW > 0 && width > maxW)
        width = maxW;
    if (minW > 0 && width < minW)
        width = minW;
    if (maxH > 0 && height > maxH)
        height = maxH;
    if (minH > 0 && height < minH)
        height = minH;
}

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    if (OnConstrainedResize)
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
}

bool TControl::CanResize(int& newWidth, int& newHeight)
{
    bool resize = true;
    if (OnCanResize)
        OnCanResize(this, newWidth, newHeight, resize);
    return resize;
}

bool TControl::CheckNewSize(int& width, int& height)
{
    if ((width != width_ || height != height_) && !CanResize(width, height))
        return false;
    DoConstraints(width, height);
    return true;
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled)
{
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
}

void TControl::WMContextMenu(TMessage& message)
{
    const TPoint screenPos{message.XPos(), message.YPos()};
    const bool fromKeyboard = screenPos.x == -1 && screenPos.y == -1;
    TPoint pos = screenPos;
    if (!fromKeyboard) {
        try {
            pos = ScreenToClient(pos);
        } catch (const rt::EInvalidOperation&) {
        }
    }
    bool handled = false;
    DoContextPopup(pos, handled);
    if (handled) {
        message.Result = 1;
        return;
    }
    if (popupMenu_ == nullptr) {
        DefaultHandler(message);
        return;
    }
    SendCancelMode(nullptr);
    popupMenu_->SetPopupComponent(this);
    TPoint at = screenPos;
    if (fromKeyboard) { // the menu key: at the control's top left
        at = {0, 0};
        try {
            at = ClientToScreen(at);
        } catch (const rt::EInvalidOperation&) {
        }
    }
    popupMenu_->Popup(at.x, at.y);
    message.Result = 1;
}

void TControl::SetPopupMenu(TPopupMenu* value)
{
    if (value == popupMenu_)
        return;
    if (popupMenu_ != nullptr)
        popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = value;
    if (value != nullptr)
        value->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::ConstraintsChanged(rt::TPersistent*)
{
    SetBounds(left_, top_, width_, height_);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (!CheckNewSize(width, height))
        return;
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    InvalidateControl(visible_, false);
    const bool sized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (parent_ == nullptr || parent_->aligning_ == 0)
        UpdateAnchorRules();
    Invalidate();
    RequestAlign();
    if (sized && !(ComponentState() & csLoading))
        Resize();
}

TRect TControl::ClientRect() const
{
    return Rect(0, 0, width_, height_);
}
int TControl::ClientWidth() const
{
    return ClientRect().right;
}
int TControl::ClientHeight() const
{
    return ClientRect().bottom;
}

void TControl::SetClientWidth(int value)
{
    SetBounds(left_, top_, width_ - ClientWidth() + value, height_);
}

void TControl::SetClientHeight(int value)
{
    SetBounds(left_, top_, width_, height_ - ClientHeight() + value);
}

TPoint TControl::ClientOrigin() const
{
    if (parent_ == nullptr)
        throw rt::EInvalidOperation("Control '" + Name() + "' has no parent window");
    TPoint origin = parent_->ClientOrigin();
    origin.x += left_;
    origin.y += top_;
    return origin;
}

TPoint TControl::ClientToScreen(TPoint point) const
{
    const TPoint origin = ClientOrigin();
    return Point(point.x + origin.x, point.y + origin.y);
}

TPoint TControl::ScreenToClient(TPoint point) const
{
    const TPoint origin = ClientOrigin();
    return Point(point.x - origin.x, point.y - origin.y);
}

void TControl::SetVisible(bool value)
{
    if (value == visible_)
        return;
    VisibleChanging();
    visible_ = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    RequestAlign();
}

bool TControl::Showing() const
{
    return visible_ && parent_ != nullptr && parent_->Showing();
}

void TControl::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    Perform(CM_ENABLEDCHANGED);
}

bool TControl::IsEnabledUpToTop() const
{
    for (const TControl* control = this; control != nullptr; control = control->parent_)
        if (!control->enabled_)
            return false;
    return true;
}

void TControl::SetText(const std::string& text)
{
    if (text == Text())
        return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    text_ = text;
    Perform(CM_TEXTCHANGED);
}

void TControl::FontChanged(rt::TPersistent*)
{
    parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool value)
{
    if (value == parentFont_)
        return;
    parentFont_ = value;
    if (value && parent_ != nullptr && !(ComponentState() & csReading))
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value)
{
    if (value == parentColor_)
        return;
    parentColor_ = value;
    if (value && parent_ != nullptr)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCursor(TCursor value)
{
    if (value == cursor_)
        return;
    cursor_ = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool value)
{
    if (value == showHint_ && !parentShowHint_)
        return;
    showHint_ = value;
    parentShowHint_ = false;
    Perform(CM_SHOWHINTCHANGED);
    if (auto* windowed = dynamic_cast<TWinControl*>(this))
        windowed->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value)
{
    if (value == parentShowHint_)
        return;
    parentShowHint_ = value;
    if (value && parent_ != nullptr)
        Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetHelpContext(int value)
{
    helpContext_ = value;
    if (value != 0)
        helpType_ = htContext;
}

void TControl::SetHelpKeyword(const std::string& value)
{
    helpKeyword_ = value;
    if (!value.empty())
        helpType_ = htKeyword;
}

bool TControl::HasHelp() const
{
    return helpType_ == htKeyword ? !helpKeyword_.empty() : helpContext_ != 0;
}

namespace {
rt::TSeam<TMiddleEastOverride> middleEastOverride;
} // namespace

bool SysLocaleMiddleEast()
{
    if (const TMiddleEastOverride hook = middleEastOverride.Get())
        return hook();
    return GetSystemMetrics(SM_MIDEASTENABLED) != 0;
}

TMiddleEastOverride SetMiddleEastOverride(TMiddleEastOverride source)
{
    return middleEastOverride.Set(std::move(source));
}

TBiDiMode TControl::BiDiMode() const
{
    return parentBiDiMode_ && parent_ != nullptr ? parent_->BiDiMode() : biDiMode_;
}

void TControl::SetBiDiMode(TBiDiMode value)
{
    biDiMode_ = value;
    parentBiDiMode_ = false;
    Invalidate();
}

void TControl::SetParentBiDiMode(bool value)
{
    if (value == parentBiDiMode_)
        return;
    // Leaving the parent's mode keeps the mode it had.
    if (!value)
        biDiMode_ = BiDiMode();
    parentBiDiMode_ = value;
    Invalidate();
}

UINT TControl::DrawTextBiDiModeFlags(UINT flags) const
{
    if (UseRightToLeftAlignment() && (flags & DT_CENTER) == 0)
        flags ^= DT_RIGHT; // DT_LEFT is 0: right becomes left and left right
    return flags | DrawTextBiDiModeFlagsReadingOnly();
}

void TControl::SetAlign(TAlign value)
{
    if (value == align_)
        return;
    const TAlign old = align_;
    align_ = value;
    anchors_ = [&]() -> TAnchors {
        switch (value) {
        case alTop:
            return Anchor(akLeft) | Anchor(akTop) | Anchor(akRight);
        case alBottom:
            return Anchor(akLeft) | Anchor(akRight) | Anchor(akBottom);
        case alLeft:
            return Anchor(akLeft) | Anchor(akTop) | Anchor(akBottom);
        case alRight:
            return Anchor(akRight) | Anchor(akTop) | Anchor(akBottom);
        case alClient:
            return Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom);
        default:
            return old == alNone ? anchors_ : kDefaultAnchors;
        }
    }();
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value)
{
    if (value == anchors_)
        return;
    anchors_ = value;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules()
{
    if (parent_ == nullptr) {
        anchorRulesValid_ = false;
        return;
    }
    const TRect client = parent_->ClientRect();
    anchorBounds_ = BoundsRect();
    anchorParentSize_ = TSize{client.right - client.left, client.bottom - client.top};
    anchorRulesValid_ = true;
}

void TControl::ApplyAnchors(const TRect& parentClient)
{
    if (!anchorRulesValid_ || align_ != alNone || anchors_ == kDefaultAnchors)
        return;
    const int dx = (parentClient.right - parentClient.left) - anchorParentSize_.cx;
    const int dy = (parentClient.bottom - parentClient.top) - anchorParentSize_.cy;
    int left = anchorBounds_.left, top = anchorBounds_.top;
    int width = anchorBounds_.right - anchorBounds_.left;
    int height = anchorBounds_.bottom - anchorBounds_.top;
    const bool l = anchors_ & Anchor(akLeft), r = anchors_ & Anchor(akRight);
    const bool t = anchors_ & Anchor(akTop), b = anchors_ & Anchor(akBottom);
    if (l && r)
        width += dx;
    else if (r)
        left += dx;
    else if (!l)
        left += dx / 2; // neither side: keep the centre
    if (t && b)
        height += dy;
    else if (b)
        top += dy;
    else if (!t)
        top += dy / 2;
    SetBounds(left, top, std::max(width, 0), std::max(height, 0));
}

void TControl::RequestAlign()
{
    if (parent_ != nullptr)
        parent_->Realign();
}

void TControl::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    if (value)
        AdjustSize();
}

bool TControl::CanAutoSize(int&, int&)
{
    return false;
}

void TControl::AdjustSize()
{
    if (!autoSize_ || (ComponentState() & (csLoading | csDestroying)))
        return;
    int width = width_, height = height_;
    if (CanAutoSize(width, height))
        SetBounds(left_, top_, width, height);
}

void TControl::Loaded()
{
    TComponent::Loaded();
    UpdateAnchorRules();
    AdjustSize();
    RequestAlign();
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::ChangeScale(int multiplier, int divider)
{
    if (multiplier == divider || divider == 0)
        return;
    const int left = MulDiv(left_, multiplier, divider);
    const int top = MulDiv(top_, multiplier, divider);
    const int width = (controlStyle_ & csFixedWidth)
                          ? width_
                          : MulDiv(left_ + width_, multiplier, divider) - left;
    const int height = (controlStyle_ & csFixedHeight)
                           ? height_
                           : MulDiv(top_ + height_, multiplier, divider) - top;
    SetBounds(left, top, width, height);
    if (!parentFont_)
        font_.SetHeight(MulDiv(font_.Height(), multiplier, divider));
}

void TControl::BringToFront()
{
    SetZOrder(true);
}
void TControl::SendToBack()
{
    SetZOrder(false);
}

void TControl::SetZOrder(bool topMost)
{
    if (parent_ == nullptr)
        return;
    auto& list = parent_->controls_;
    const auto found = std::find(list.begin(), list.end(), this);
    if (found == list.end())
        return;
    list.erase(found);
    if (topMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    InvalidateControl(visible_, true);
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque)
{
    if (!isVisible || parent_ == nullptr || !parent_->HandleAllocated())
        return;
    const TRect r = BoundsRect();
    InvalidateRect(parent_->handle_, &r, !(isOpaque || (parent_->controlStyle_ & csOpaque)));
}

void TControl::Invalidate()
{
    InvalidateControl(visible_, (controlStyle_ & csOpaque) != 0);
}

void TControl::Update()
{
    if (parent_ != nullptr)
        parent_->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (!handled && wheelDelta < 0 && OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    if (!handled && wheelDelta > 0 && OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

void TControl::SendCancelMode(TControl* sender)
{
    if (TCustomForm* form = GetParentForm(this); form != nullptr)
        form->SendCancelModeTo(sender);
}

void TControl::SetMouseCapture(bool value)
{
    if (auto* windowed = dynamic_cast<TWinControl*>(this)) {
        if (value)
            SetCapture(windowed->Handle());
        else if (windowed->HandleAllocated() && GetCapture() == windowed->handle_)
            ReleaseCapture();
        return;
    }
    if (parent_ == nullptr)
        return;
    if (value) {
        parent_->captureControl_ = this;
        SetCapture(parent_->Handle());
    } else if (parent_->captureControl_ == this) {
        parent_->captureControl_ = nullptr;
        if (parent_->HandleAllocated() && GetCapture() == parent_->handle_)
            ReleaseCapture();
    }
}

void TControl::WMMouseButton(TMessage& message)
{
    const TShiftState keys = MouseKeysToShiftState(message.WParam);
    const int x = message.XPos(), y = message.YPos();
    TMouseButton button = mbLeft;
    switch (message.Msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        button = mbRight;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        button = mbMiddle;
        break;
    }
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (message.Msg == WM_LBUTTONDOWN)
            SendCancelMode(this);
        DefaultHandler(message);
        if (message.Msg == WM_LBUTTONDOWN) {
            if (controlStyle_ & csCaptureMouse)
                SetMouseCapture(true);
            if (controlStyle_ & csClickEvents)
                controlState_ |= csClicked;
        }
        if (!(controlStyle_ & csNoStdEvents))
            MouseDown(button, keys, x, y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        DefaultHandler(message);
        if (message.Msg == WM_LBUTTONDBLCLK) {
            if (controlStyle_ & csCaptureMouse)
                SetMouseCapture(true);
            if (controlStyle_ & csClickEvents)
                DblClick();
        }
        if (!(controlStyle_ & csNoStdEvents))
            MouseDown(button, keys | ssDouble, x, y);
        break;
    default: // button up
        DefaultHandler(message);
        if (message.Msg == WM_LBUTTONUP) {
            if (controlStyle_ & csCaptureMouse)
                SetMouseCapture(false);
            if (controlState_ & csClicked) {
                controlState_ &= ~csClicked;
                const TRect client = ClientRect();
                const POINT p{x, y};
                if (PtInRect(&client, p))
                    Click();
            }
        }
        if (!(controlStyle_ & csNoStdEvents))
            MouseUp(button, keys, x, y);
    }
}

void TControl::WMMouseMove(TMessage& message)
{
    DefaultHandler(message);
    if (!(controlStyle_ & csNoStdEvents))
        MouseMove(MouseKeysToShiftState(message.WParam), message.XPos(), message.YPos());
}

void TControl::WMMouseWheel(TMessage& message)
{
    const TPoint pos = Point(message.XPos(), message.YPos());
    const int delta = static_cast<short>(HIWORD(message.WParam));
    if (DoMouseWheel(MouseKeysToShiftState(LOWORD(message.WParam)), delta, pos))
        message.Result = 1;
    else
        DefaultHandler(message);
}

void TControl::WMCancelMode(TMessage& message)
{
    controlState_ &= ~csClicked;
    SetMouseCapture(false);
    DefaultHandler(message);
}

void TControl::CMEnabledChanged(TMessage&)
{
    Invalidate();
}

void TControl::CMVisibleChanged(TMessage& message)
{
    InvalidateControl(true, message.WParam != 0 && (controlStyle_ & csOpaque));
}

void TControl::CMFontChanged(TMessage&)
{
    Invalidate();
}
void TControl::CMColorChanged(TMessage&)
{
    Invalidate();
}

void TControl::CMParentFontChanged(TMessage&)
{
    if (!parentFont_ || parent_ == nullptr)
        return;
    font_.Assign(parent_->font_);
    parentFont_ = true;
}

void TControl::CMParentColorChanged(TMessage&)
{
    if (!parentColor_ || parent_ == nullptr)
        return;
    SetColor(parent_->color_);
    parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage&)
{
    if (!parentShowHint_ || parent_ == nullptr)
        return;
    showHint_ = parent_->showHint_;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::CMMouseEnter(TMessage& message)
{
    if (parent_ != nullptr)
        parent_->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
    if (message.LParam == 0 && OnMouseEnter)
        OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& message)
{
    if (parent_ != nullptr)
        parent_->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
    if (message.LParam == 0 && OnMouseLeave)
        OnMouseLeave(this);
}

void TControl::CMHitTest(TMessage& message)
{
    message.Result = HTCLIENT;
}

// --- TGraphicControl -----------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(this)
{
}

void TGraphicControl::Dispatch(TMessage& message)
{
    if (message.Msg == WM_PAINT) {
        if (message.WParam != 0 && !(ComponentState() & csDestroying)) {
            canvas_.Lock();
            canvas_.SetHandle(reinterpret_cast<HDC>(message.WParam));
            const auto released = rt::ScopeExit([this] {
                canvas_.SetHandle(nullptr);
                canvas_.Unlock();
            });
            Paint();
        }
        return;
    }
    TControl::Dispatch(message);
}

} // namespace forms
