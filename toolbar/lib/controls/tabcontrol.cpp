#include "toolbar/lib/controls/tabcontrol.h"

#include "forms/framework/application.h"
#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/framework/messages.h"
#include "runtime/core/scopeexit.h"
#include "toolbar/lib/utilities.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/drawingtools.h"

#include <algorithm>

using namespace forms;

namespace toolbarlib {

namespace {

TThreadHookTarget& HookTarget()
{
    static TThreadHookTarget target;
    return target;
}

} // namespace

// --- TQPXCustomTab ---------------------------------------------------------------------------

void TQPXCustomTab::SetCaption(const std::string& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    Changed();
}

void TQPXCustomTab::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    Changed();
}

void TQPXCustomTab::SetState(uint8_t value)
{
    if (value == state_)
        return;
    state_ = value;
    Changed();
}

void TQPXCustomTab::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TQPXCustomTab::Paint(TQPXCustomTabControl&, TCanvas& canvas, const TRect& rect)
{
    canvas.FillRect(rect);
}

int TQPXCustomTab::GetWidth(TQPXCustomTabControl& control, TCanvas&)
{
    return control.Vertical() ? 20 : 60;
}

int TQPXCustomTab::GetHeight(TQPXCustomTabControl& control, TCanvas&)
{
    return control.Vertical() ? 100 : 18;
}

// --- TQPXCustomTabControl --------------------------------------------------------------------

RT_PUBLISH(TInternalMenuItem, TMenuItem)
RT_PUBLISH(TQPXCustomTabControl, TCustomControl)

UINT TQPXCustomTabControl::HookMessage()
{
    static const UINT message = RegisterWindowMessageA("HOOKTABCONTROLMOUSEMESSAGE");
    return message;
}

TQPXCustomTabControl::TQPXCustomTabControl(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 22, 22);
    SetDoubleBuffered(true);
    SetTabStop(true);
    SetShowHint(true);
    images_ = std::make_unique<TCustomImageList>(16, 16);
    images_->SetBkColor(clMenu);
    menu_ = std::make_unique<TPopupMenu>(nullptr);
    menu_->SetImages(images_.get());
}

TQPXCustomTabControl::~TQPXCustomTabControl()
{
    RemoveHook();
    if (Application().HintControl() == this)
        Application().CancelHint();
}

void TQPXCustomTabControl::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TQPXCustomTabControl::PaintBackground(TCanvas&, const TRect&)
{
}

void TQPXCustomTabControl::PaintOverflowButton(TCanvas& canvas, const TRect& rect)
{
    canvas.FillRect(rect);
    TColor arrow = clBtnText;
    if (overflowState_ & tsDown) {
        arrow = ::BlendColorsPercent(clBtnShadow, clBtnFace, 50);
        canvas.Brush().SetColor(clWindow);
        canvas.FillRect(rect);
    } else if (overflowState_ & tsHot) {
        arrow = ::BlendColorsPercent(clWindow, clBtnFace, 50);
        canvas.Brush().SetColor(clWindow);
        canvas.FillRect(rect);
    }
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(::BlendColorsPercent(clBtnShadow, clBtnFace, 50));
    canvas.Rectangle(rect);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(arrow);
    canvas.Pen().SetColor(arrow);
    const int x = rect.left + (rect.right - rect.left) / 2 - 3;
    for (int y : {rect.top + (rect.bottom - rect.top) / 2 - 3,
                  rect.top + (rect.bottom - rect.top) / 2 + 1}) {
        const TPoint points[] = {Point(x, y), Point(x + 6, y), Point(x + 3, y + 3)};
        canvas.Polygon(points);
    }
}

TGraphic* TQPXCustomTabControl::GetTabImage(int)
{
    return nullptr;
}

TQPXTabClass TQPXCustomTabControl::GetTabClass()
{
    return [] { return std::make_unique<TQPXCustomTab>(); };
}

TCanvas& TQPXCustomTabControl::MeasureCanvas()
{
    if (!measureBitmap_)
        measureBitmap_ = std::make_unique<TBitmap>(1, 1);
    TCanvas& canvas = measureBitmap_->Canvas();
    canvas.Font().Assign(&Font());
    return canvas;
}

TRect TQPXCustomTabControl::TabArea() const
{
    TRect area = ClientRect();
    InflateRect(&area, -xBorder_, -yBorder_);
    return area;
}

TSize TQPXCustomTabControl::TabSize(int index)
{
    TQPXCustomTab* tab = GetTab(index);
    if (!tab->Visible())
        return TSize{0, 0};
    if (!tab->AutoSize())
        return TSize{maxWidth_, maxHeight_};
    TCanvas& canvas = MeasureCanvas();
    return TSize{tab->GetWidth(*this, canvas), tab->GetHeight(*this, canvas)};
}

void TQPXCustomTabControl::Measure()
{
    maxWidth_ = maxHeight_ = 0;
    TCanvas& canvas = MeasureCanvas();
    for (auto& tab : tabs_) {
        maxWidth_ = std::max(maxWidth_, tab->GetWidth(*this, canvas));
        maxHeight_ = std::max(maxHeight_, tab->GetHeight(*this, canvas));
    }
}

int TQPXCustomTabControl::LastVisibleTab() const
{
    for (int i = GetTabCount() - 1; i >= 0; --i)
        if (GetTab(i)->Visible())
            return i;
    return -1;
}

int TQPXCustomTabControl::FitTabs(bool reserveButton)
{
    const TRect area = TabArea();
    int length = Vertical() ? area.bottom - area.top : area.right - area.left;
    if (reserveButton)
        length -= Vertical() ? GetOverflowButtonHeight() : GetOverflowButtonWidth();
    const int last = LastVisibleTab();
    TCanvas& canvas = MeasureCanvas();
    int sum = 0, result = -1;
    for (int i = 0; i <= last; ++i) {
        TQPXCustomTab* tab = GetTab(i);
        // Counted at its own size whatever its AutoSize: a tab laid out larger may still be
        // shown when its own size fits.
        if (tab->Visible())
            sum += Vertical() ? tab->GetHeight(*this, canvas) : tab->GetWidth(*this, canvas);
        if (sum > length)
            break;
        result = i;
        if (i < last)
            sum += tabSpacing_;
    }
    return result;
}

void TQPXCustomTabControl::Layout()
{
    int fit = FitTabs(false);
    if (fit < LastVisibleTab())
        fit = FitTabs(true);
    const bool changed = fit != lastFit_;
    lastFit_ = fit;
    if ((changed || HasOverflow()) && HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}

bool TQPXCustomTabControl::HasOverflow() const
{
    for (int i = lastFit_ + 1; i < GetTabCount(); ++i)
        if (GetTab(i)->Visible())
            return true;
    return false;
}

void TQPXCustomTabControl::GetTabRect(int index, TRect& rect)
{
    const TSize size = TabSize(index);
    int offset = 0;
    for (int i = 0; i < index; ++i) {
        if (!GetTab(i)->Visible())
            continue;
        const TSize before = TabSize(i);
        offset += (Vertical() ? before.cy : before.cx) + tabSpacing_;
    }
    const TRect area = TabArea();
    POINT corner{area.left, area.top};
    switch (tabPosition_) {
    case 0:
        corner = {area.right - size.cx, area.top};
        break;
    case 2:
        corner = {area.left, area.bottom - size.cy};
        break;
    default:
        break;
    }
    rect = Rect(corner.x, corner.y, corner.x + size.cx, corner.y + size.cy);
    if (Vertical())
        OffsetRect(&rect, 0, offset);
    else
        OffsetRect(&rect, offset, 0);
}

void TQPXCustomTabControl::GetOverflowButtonRect(TRect& rect)
{
    // A button of its own size at the end of the tab area, centred across the whole strip.
    const TRect area = TabArea();
    const int w = GetOverflowButtonWidth(), h = GetOverflowButtonHeight();
    if (Vertical()) {
        const int left = (Width() - w) / 2;
        rect = Rect(left, area.bottom - h, left + w, area.bottom);
    } else {
        const int top = (Height() - h) / 2;
        rect = Rect(area.right - w, top, area.right, top + h);
    }
}

int TQPXCustomTabControl::NaturalHeight()
{
    Layout();
    const int last = LastVisibleTab();
    if (last < 0)
        return 0;
    TRect rect;
    GetTabRect(last, rect);
    return Vertical() ? rect.bottom : (rect.bottom - rect.top) + yBorder_;
}

int TQPXCustomTabControl::NaturalWidth()
{
    Layout();
    const int last = LastVisibleTab();
    if (last < 0)
        return 0;
    TRect rect;
    GetTabRect(last, rect);
    return Vertical() ? (rect.right - rect.left) + xBorder_ : rect.right + xBorder_;
}

bool TQPXCustomTabControl::CanAutoSize(int& newWidth, int& newHeight)
{
    if (ComponentState() & csReading)
        return false;
    switch (Align()) {
    case alTop:
    case alBottom:
        newHeight = NaturalHeight();
        return true;
    case alLeft:
    case alRight:
        newWidth = NaturalWidth();
        return true;
    default:
        return false;
    }
}

void TQPXCustomTabControl::Resize()
{
    TCustomControl::Resize();
    Layout();
}

void TQPXCustomTabControl::TabChanged(TQPXCustomTab*)
{
    if (updateCount_ > 0) {
        pending_ = true;
        return;
    }
    Measure();
    AdjustSize();
    Layout();
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}

void TQPXCustomTabControl::BeginUpdate()
{
    ++updateCount_;
}

void TQPXCustomTabControl::EndUpdate()
{
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0 && pending_) {
        pending_ = false;
        TabChanged(nullptr);
    }
}

void TQPXCustomTabControl::MarkTab(uint8_t flag, int marked, int last)
{
    BeginUpdate();
    // Ending the update lays the strip out; a failure of that reaches the caller.
    auto endUpdate = rt::ScopeExit([this] { EndUpdate(); });
    for (int i = 0; i <= last; ++i) {
        TQPXCustomTab* tab = GetTab(i);
        tab->SetState(i == marked ? tab->State() | flag : tab->State() & ~flag);
    }
}

int TQPXCustomTabControl::AddTab()
{
    std::unique_ptr<TQPXCustomTab> tab = GetTabClass()();
    tab->OnChange = [this](TQPXCustomTab* changed) { TabChanged(changed); };
    tabs_.push_back(std::move(tab));
    const int index = GetTabCount() - 1;
    if (GetActiveTabIndex() < 0)
        SetActiveTabIndex(index);
    if (updateCount_ == 0) {
        Measure();
        AdjustSize();
        Layout();
    } else {
        pending_ = true;
    }
    return index;
}

int TQPXCustomTabControl::GetActiveTabIndex() const
{
    for (int i = 0; i < GetTabCount(); ++i)
        if (GetTab(i)->State() & tsSelected)
            return i;
    return -1;
}

void TQPXCustomTabControl::SetActiveTabIndex(int index)
{
    const int old = GetActiveTabIndex();
    if (index == old)
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, index, allow, old);
    if (!allow)
        return;
    MarkTab(tsSelected, index, GetTabCount() - 1);
    if (OnChange)
        OnChange(this, index, old);
}

void TQPXCustomTabControl::SetLayoutValue(int& field, int value)
{
    if (value == field)
        return;
    field = value;
    TabChanged(nullptr);
}

void TQPXCustomTabControl::SetTabPosition(int value)
{
    SetLayoutValue(tabPosition_, value);
}

void TQPXCustomTabControl::SetTabSpacing(int value)
{
    SetLayoutValue(tabSpacing_, value);
}

void TQPXCustomTabControl::SetXBorder(int value)
{
    SetLayoutValue(xBorder_, value);
}

void TQPXCustomTabControl::SetYBorder(int value)
{
    SetLayoutValue(yBorder_, value);
}

void TQPXCustomTabControl::Paint()
{
    TCanvas& canvas = Canvas();
    const TRect client = ClientRect();
    ::PaintParentBackground(Handle(), canvas.Handle());
    PaintBackground(canvas, client);
    TRect area = repaintArea_;
    if (IsRectEmpty(&area))
        area = client;
    const int selected = GetActiveTabIndex();
    auto paintTab = [&](int i) {
        TRect rect, common;
        GetTabRect(i, rect);
        if (!IntersectRect(&common, &rect, &area))
            return;
        canvas.Font().Assign(&Font());
        GetTab(i)->Paint(*this, canvas, rect);
    };
    for (int i = lastFit_; i >= 0; --i)
        if (GetTab(i)->Visible() && i != selected)
            paintTab(i);
    if (selected >= 0 && selected <= lastFit_ && GetTab(selected)->Visible())
        paintTab(selected);
    if (HasOverflow()) {
        TRect button;
        GetOverflowButtonRect(button);
        PaintOverflowButton(canvas, button);
    }
}

void TQPXCustomTabControl::Dispatch(TMessage& message)
{
    if (message.Msg == WM_PAINT) {
        RECT update{};
        if (!GetUpdateRect(Handle(), &update, FALSE))
            SetRectEmpty(&update);
        repaintArea_ = update;
        TCustomControl::Dispatch(message);
        SetRectEmpty(&repaintArea_);
        return;
    }
    if (message.Msg == CM_MOUSELEAVE) {
        TCustomControl::Dispatch(message);
        EndHotTracking();
        return;
    }
    if (message.Msg == HookMessage() && message.Msg != 0) {
        const auto* data = reinterpret_cast<const MOUSEHOOKSTRUCT*>(message.LParam);
        if (data != nullptr && WindowFromPoint(data->pt) != Handle())
            EndHotTracking();
        message.Result = 0;
        return;
    }
    TCustomControl::Dispatch(message);
}

int TQPXCustomTabControl::TabAtPos(int x, int y)
{
    if (x < 0 || y < 0 || x >= Width())
        return -1;
    const POINT point{x, y};
    for (int i = 0; i <= lastFit_; ++i) {
        if (!GetTab(i)->Visible())
            continue;
        TRect rect;
        GetTabRect(i, rect);
        if (PtInRect(&rect, point))
            return i;
    }
    return -1;
}

void TQPXCustomTabControl::UpdateHint(const std::string& hint)
{
    if (hint == Hint())
        return;
    SetHint(hint);
    Application().CancelHint();
    POINT cursor{};
    GetCursorPos(&cursor);
    Application().ActivateHint(cursor);
}

void TQPXCustomTabControl::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    InstallHook();
    const int under = TabAtPos(x, y);
    MarkTab(tsHot, under, lastFit_);
    TRect button;
    GetOverflowButtonRect(button);
    const uint8_t overflow = HasOverflow() && PtInRect(&button, POINT{x, y})
                                 ? overflowState_ | tsHot
                                 : overflowState_ & ~tsHot;
    if (overflow != overflowState_) {
        overflowState_ = overflow;
        InvalidateRect(Handle(), &button, FALSE);
    }
    std::string hint;
    if (under >= 0) {
        const TQPXCustomTab* tab = GetTab(under);
        hint = tab->Hint();
        if (hint.empty()) {
            const std::string keys = ShortCutToText(tab->ShortCut());
            hint = keys.empty() ? tab->Caption() : tab->Caption() + " (" + keys + ")";
        }
    }
    UpdateHint(hint);
}

void TQPXCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    pressed_ = TabAtPos(x, y);
    if (pressed_ >= 0)
        GetTab(pressed_)->SetState(GetTab(pressed_)->State() | tsDown);
    if (overflowState_ & tsHot) {
        overflowState_ |= tsDown;
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void TQPXCustomTabControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft)
        return;
    const int pressed = pressed_;
    pressed_ = -1;
    if (pressed >= 0 && pressed < GetTabCount()) {
        TQPXCustomTab* tab = GetTab(pressed);
        tab->SetState(tab->State() & ~tsDown);
        if (TabAtPos(x, y) == pressed && tab->Enabled()) {
            if (OnTabClick)
                OnTabClick(this, pressed);
            SetActiveTabIndex(pressed);
        }
    }
    if (overflowState_ & tsDown) {
        overflowState_ &= ~tsDown;
        InvalidateRect(Handle(), nullptr, FALSE);
        if (overflowState_ & tsHot)
            ShowOverflowMenu();
    }
}

void TQPXCustomTabControl::EndHotTracking()
{
    RemoveHook();
    MarkTab(tsHot, -1, GetTabCount() - 1);
    if (overflowState_ & tsHot) {
        overflowState_ &= ~tsHot;
        if (HandleAllocated())
            InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void TQPXCustomTabControl::InstallHook()
{
    if (hook_ != nullptr || !HandleAllocated())
        return;
    HookTarget().Set(Handle());
    hook_ = SetWindowsHookExA(WH_MOUSE, HookProc, nullptr, GetCurrentThreadId());
}

void TQPXCustomTabControl::RemoveHook()
{
    if (hook_ == nullptr)
        return;
    if (HandleAllocated() && HookTarget().Get() == Handle())
        HookTarget().Set(nullptr);
    UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
}

LRESULT CALLBACK TQPXCustomTabControl::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE))
        if (const HWND target = HookTarget().Get())
            SendMessageA(target, HookMessage(), wParam, lParam);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TQPXCustomTabControl::BuildOverflowMenu()
{
    TMenuItem* items = menu_->Items();
    items->Clear();
    images_->Clear();
    const int selected = GetActiveTabIndex();
    for (int i = lastFit_ + 1; i <= LastVisibleTab(); ++i) {
        const TQPXCustomTab* tab = GetTab(i);
        if (!tab->Visible())
            continue;
        auto* item = new TInternalMenuItem(nullptr);
        item->TabIndex = i;
        item->SetCaption(tab->Caption());
        item->SetShortCut(tab->ShortCut());
        item->SetChecked(i == selected);
        item->SetEnabled(tab->Enabled());
        item->OnClick = [this](rt::TPersistent* sender) {
            const int index = static_cast<TInternalMenuItem*>(sender)->TabIndex;
            if (OnTabClick)
                OnTabClick(this, index);
            SetActiveTabIndex(index);
        };
        if (TGraphic* image = GetTabImage(i); image != nullptr && !image->Empty()) {
            if (auto* icon = dynamic_cast<TIcon*>(image)) {
                item->SetImageIndex(images_->AddIcon(*icon));
            } else {
                TBitmap bitmap(16, 16);
                bitmap.Canvas().Brush().SetColor(clMenu);
                bitmap.Canvas().FillRect(Rect(0, 0, 16, 16));
                bitmap.Canvas().StretchDraw(Rect(0, 0, 16, 16), *image);
                item->SetImageIndex(images_->Add(bitmap, nullptr));
                images_->SetBkColor(clWindow);
            }
        }
        items->Add(item);
    }
}

void TQPXCustomTabControl::ShowOverflowMenu()
{
    BuildOverflowMenu();
    TRect button;
    GetOverflowButtonRect(button);
    POINT at{button.right, button.top};
    if (Vertical())
        at = {button.left, button.bottom};
    else if (tabPosition_ == 3)
        at = {button.right, button.bottom};
    ::ClientToScreen(Handle(), &at);
    menu_->Popup(at.x, at.y);
}

} // namespace toolbarlib
