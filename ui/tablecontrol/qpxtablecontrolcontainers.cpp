#include "ui/tablecontrol/qpxtablecontrolcontainers.h"

#include "forms/drawing/screen.h"
#include "forms/framework/menus.h"
#include "forms/framework/messages.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"

#include <algorithm>

namespace ui {

using namespace forms;

RT_PUBLISH(
    TQPXTableControlContainer, TScrollingWinControl,
    rt::StringProp("TableDefinition").Access<&Self::TableDefinition, &Self::SetTableDefinition>(),
    rt::BooleanProp("Transparent").Access<&Self::Transparent, &Self::SetTransparent>(),
    rt::BooleanProp("AutoScroll")
        .Access<&Self::AutoScroll, &Self::SetAutoScroll>()
        .WithDefault(false),
    rt::BooleanProp("AutoSize").Access<&Self::AutoSize, &Self::SetAutoSize>().WithDefault(false),
    rt::BooleanProp("ParentColor")
        .Access<&Self::ParentColor, &Self::SetParentColor>()
        .WithDefault(false),
    rt::BooleanProp("TabStop").Access<&Self::TabStop, &Self::SetTabStop>().WithDefault(false),
    rt::IntegerProp("Color").Access<&Self::Color, &Self::SetColor>().NoDefault(),
    rt::ClassProp<TPopupMenu>("PopupMenu").Access<&Self::PopupMenu, &Self::SetPopupMenu>(),
    rt::BooleanProp("DockSite").Access<&Self::DockSite, &Self::SetDockSite>().WithDefault(false),
    FORMS_BIDI_PROPS, FORMS_CTL3D_PROPS, FORMS_DRAG_PROPS, FORMS_FONT_CONSTRAINTS_PROPS)

namespace {

// The item of a dimension whose extent holds the coordinate; null outside them all.
template <class Item> Item* ItemAt(const TQPXTableSizedCollection<Item>& items, int p)
{
    for (int i = 0; i < items.Count(); ++i) {
        Item& item = items.Items(i);
        if (p >= item.Origin && p < item.Origin + item.Size)
            return &item;
    }
    return nullptr;
}

} // namespace

TQPXTableControlContainer::TQPXTableControlContainer(TComponent* owner)
    : TScrollingWinControl(owner)
{
    controlStyle_ = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
    // A new container starts as its declared defaults say, so that a stored form keeps what
    // it was given.
    SetAutoScroll(false);
    SetParentColor(false);
    table_ = std::make_unique<TQPXTable>();
    table_->OnGetCellWidth = [this](TQPXTable&, TQPXTableCell& cell, int& width) {
        TControl* child = BoundControl(cell);
        width = child != nullptr ? child->Constraints().MinWidth() : 0;
    };
    table_->OnGetCellHeight = [this](TQPXTable&, TQPXTableCell& cell, int, int& height) {
        const TControl* child = BoundControl(cell);
        height = child != nullptr ? child->Height() : 0;
    };
}

TControl* TQPXTableControlContainer::BoundControl(const TQPXTableCell& cell) const
{
    const std::string name = rt::Trim(cell.Content);
    for (int i = 0; i < ControlCount(); ++i)
        if (_stricmp(Controls(i)->Name().c_str(), name.c_str()) == 0)
            return Controls(i);
    return nullptr;
}

void TQPXTableControlContainer::SetTableDefinition(const std::string& value)
{
    EndResize(true);
    table_->SetTableDefinition(value);
    UpdateControlVisibility();
    UpdateTabOrder();
    AdjustSize();
    Realign();
    if (OnOwnerDrawCell)
        Repaint();
}

void TQPXTableControlContainer::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    Invalidate();
}

void TQPXTableControlContainer::Loaded()
{
    TScrollingWinControl::Loaded();
    UpdateControlVisibility();
    UpdateTabOrder();
    table_->Relayout();
    AdjustSize();
    Realign();
}

void TQPXTableControlContainer::UpdateControlVisibility()
{
    if (ComponentState() & csDesigning)
        return;
    std::string definition = table_->TableDefinition();
    CharLowerBuffA(definition.data(), static_cast<DWORD>(definition.size()));
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        std::string name = child->Name();
        CharLowerBuffA(name.data(), static_cast<DWORD>(name.size()));
        child->SetVisible(definition.find(name) != std::string::npos);
    }
}

void TQPXTableControlContainer::UpdateTabOrder()
{
    int order = 0;
    for (int r = 0; r < table_->RowCount(); ++r)
        for (const auto& cell : table_->Rows.Items(r).Cells)
            if (auto* windowed = dynamic_cast<TWinControl*>(BoundControl(*cell)))
                windowed->SetTabOrder(order++);
}

bool TQPXTableControlContainer::CanAutoSize(int& newWidth, int& newHeight)
{
    const TRect client = ClientRect();
    table_->SetBounds(client.left, client.top, newWidth, 0x7FFFFFFF);
    const TRect used = table_->GetTableRect();
    newHeight = used.bottom - used.top;
    table_->SetBounds(client.left, client.top, newWidth, newHeight);
    return true;
}

bool TQPXTableControlContainer::ChildrenMovedSincePlaced() const
{
    size_t bound = 0;
    for (int r = 0; r < table_->RowCount(); ++r)
        for (const auto& cell : table_->Rows.Items(r).Cells) {
            TControl* child = BoundControl(*cell);
            if (child == nullptr)
                continue;
            ++bound;
            const auto found = placed_.find(child);
            if (found == placed_.end())
                return true;
            const TRect now = child->BoundsRect();
            const TRect& was = found->second;
            if (now.left != was.left || now.top != was.top || now.right != was.right ||
                now.bottom != was.bottom)
                return true;
        }
    return bound != placed_.size();
}

void TQPXTableControlContainer::PlaceChildren()
{
    placed_.clear();
    const int dx = HorzScrollBar().Position();
    const int dy = VertScrollBar().Position();
    BeginChildrenMove();
    const auto moved = rt::ScopeExit([&] { EndChildrenMove(); });
    for (int r = 0; r < table_->RowCount(); ++r)
        for (const auto& cell : table_->Rows.Items(r).Cells) {
            TControl* child = BoundControl(*cell);
            if (child == nullptr)
                continue;
            TRect bounds = cell->Bounds;
            OffsetRect(&bounds, -dx, -dy);
            const int padding = cell->Padding;
            child->SetBounds(bounds.left + padding, bounds.top + padding,
                             std::max<int>(bounds.right - bounds.left - 2 * padding, 0),
                             std::max<int>(bounds.bottom - bounds.top - 2 * padding, 0));
            placed_[child] = child->BoundsRect();
        }
}

void TQPXTableControlContainer::AlignControls(TControl*, TRect&)
{
    // The framework does not say which child asked; a bound child that is no longer where the
    // last pass put it (or a child newly bound or gone) has changed on its own.
    if (ChildrenMovedSincePlaced())
        table_->Relayout();
    struct TScrollRangeGuard {
        TQPXTableControlContainer& Owner;
        ~TScrollRangeGuard()
        {
            if (Owner.AutoScroll())
                Owner.CalcAutoRange();
            Owner.UpdateScrollBars();
        }
    } guard{*this};
    const int screenDensity = Screen().PixelsPerInch();
    if (screenDensity != pixelsPerInch_) {
        ScaleFixedSizes(pixelsPerInch_, screenDensity);
        pixelsPerInch_ = screenDensity;
    }
    PlaceChildren();
    if (Showing()) {
        const TRect before = table_->Bounds;
        AdjustSize();
        // The resize this may cause cannot align again while this pass runs.
        const TRect& after = table_->Bounds;
        if (before.left != after.left || before.top != after.top || before.right != after.right ||
            before.bottom != after.bottom)
            PlaceChildren();
    }
}

void TQPXTableControlContainer::ScaleFixedSizes(int oldPixelsPerInch, int newPixelsPerInch)
{
    if (oldPixelsPerInch == 0)
        return;
    auto scale = [&](TQPXTableSizedCollectionItem& item) {
        if (item.SizeType() == stFixed && item.AttributeStrings.IndexOfName("scale") >= 0)
            item.SetAttributeSize(MulDiv(item.AttributeSize(), newPixelsPerInch, oldPixelsPerInch));
    };
    for (int r = 0; r < table_->RowCount(); ++r)
        scale(table_->Rows.Items(r));
    for (int c = 0; c < table_->ColCount(); ++c)
        scale(table_->Columns.Items(c));
    table_->Relayout();
}

// --- splitters -------------------------------------------------------------------------------

void TQPXTableControlContainer::AdjustSplitterHit(TQPXTableHitInfo& info, int& result) const
{
    if (result != 2 || table_->CellSpacing != 0 || info.Cell == nullptr)
        return;
    const TQPXTableCell& cell = *info.Cell;
    if (!cell.VSplitter && !cell.HSplitter)
        return;
    TQPXTableHitInfo again;
    again.X = cell.HSplitter ? cell.Bounds.left - 1 : info.X;
    again.Y = cell.VSplitter ? cell.Bounds.top - 1 : info.Y;
    if (table_->HitTest(again) != 2)
        return;
    // The row above the cell, the column to its left: the items the gap before the cell
    // belongs to.
    TQPXTableRow* row = cell.VSplitter ? ItemAt(table_->Rows, again.Y) : nullptr;
    TQPXTableColumn* column = cell.HSplitter ? ItemAt(table_->Columns, again.X) : nullptr;
    if (cell.VSplitter && cell.HSplitter) {
        info.Kind = 3;
        info.Row = row;
        info.Column = column;
    } else if (cell.VSplitter) {
        info.Kind = 2;
        info.Row = row;
        info.Column = ItemAt(table_->Columns, info.X);
    } else {
        info.Kind = 1;
        info.Column = column;
        info.Row = ItemAt(table_->Rows, info.Y);
    }
    info.Cell = nullptr;
    result = 1;
}

int TQPXTableControlContainer::SplitterHitTest(int x, int y, TQPXTableHitInfo& info)
{
    info = TQPXTableHitInfo{};
    info.X = x + HorzScrollBar().Position();
    info.Y = y + VertScrollBar().Position();
    int result = table_->HitTest(info);
    AdjustSplitterHit(info, result);
    return result;
}

void TQPXTableControlContainer::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TQPXTableHitInfo info;
    if (button == mbLeft && SplitterHitTest(x, y, info) == 1) {
        const TCursor cursor = Cursor();
        const bool columnKind = info.Kind == 1 || info.Kind == 3;
        const bool rowKind = info.Kind == 2 || info.Kind == 3;
        if (columnKind && info.Column != nullptr && !info.Column->NoResize) {
            resizeColumn_ = info.Column;
            resizeColumn_->BeginSplitterDrag(info.X);
            resizing_ = true;
            Screen().SetCursor(cursor);
            SetCursor(crDefault);
        }
        if (rowKind && info.Row != nullptr && !info.Row->NoResize) {
            resizeRow_ = info.Row;
            resizeRow_->BeginSplitterDrag(info.Y);
            resizing_ = true;
            Screen().SetCursor(cursor);
            SetCursor(crDefault);
        }
    }
    TScrollingWinControl::MouseDown(button, shift, x, y);
}

void TQPXTableControlContainer::MouseMove(TShiftState shift, int x, int y)
{
    if (resizing_) {
        const int px = x + HorzScrollBar().Position();
        const int py = y + VertScrollBar().Position();
        if (resizeColumn_ != nullptr)
            resizeColumn_->DragSplitterTo(px);
        if (resizeRow_ != nullptr)
            resizeRow_->DragSplitterTo(py);
        AdjustSize();
        Realign();
        Repaint();
    } else {
        TQPXTableHitInfo info;
        TCursor cursor = crDefault;
        if (SplitterHitTest(x, y, info) == 1) {
            const bool column = (info.Kind == 1 || info.Kind == 3) && info.Column != nullptr &&
                                !info.Column->NoResize;
            const bool row =
                (info.Kind == 2 || info.Kind == 3) && info.Row != nullptr && !info.Row->NoResize;
            cursor = column && row ? crSizeAll : column ? crSizeWE : row ? crSizeNS : crDefault;
        }
        SetCursor(cursor);
    }
    TScrollingWinControl::MouseMove(shift, x, y);
}

void TQPXTableControlContainer::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    EndResize(false);
    TScrollingWinControl::MouseUp(button, shift, x, y);
}

void TQPXTableControlContainer::EndResize(bool cancel)
{
    if (resizeColumn_ == nullptr && resizeRow_ == nullptr)
        return;
    if (resizeColumn_ != nullptr)
        resizeColumn_->EndSplitterDrag(cancel);
    if (resizeRow_ != nullptr)
        resizeRow_->EndSplitterDrag(cancel);
    resizeColumn_ = nullptr;
    resizeRow_ = nullptr;
    resizing_ = false;
    Screen().SetCursor(crDefault);
    if (cancel) {
        AdjustSize();
        Realign();
    }
}

// --- messages and painting -------------------------------------------------------------------

void TQPXTableControlContainer::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE: {
        RECT client{};
        GetClientRect(Handle(), &client);
        table_->SetBounds(client);
        TScrollingWinControl::Dispatch(message);
        if (OnOwnerDrawCell)
            Repaint();
        return;
    }
    case WM_ERASEBKGND:
        WMEraseBkgndContainer(message);
        return;
    case WM_PAINT: {
        controlState_ |= csCustomPaint;
        const auto painted = rt::ScopeExit([this] { controlState_ &= ~csCustomPaint; });
        TScrollingWinControl::Dispatch(message);
        return;
    }
    case WM_CANCELMODE:
        TScrollingWinControl::Dispatch(message);
        EndResize(true);
        return;
    case CM_WANTSPECIALKEY:
        TScrollingWinControl::Dispatch(message);
        if (resizing_ && message.WParam == VK_ESCAPE) {
            EndResize(true);
            message.Result = 1;
        }
        return;
    case CM_MOUSELEAVE:
        TScrollingWinControl::Dispatch(message);
        if (!resizing_)
            SetCursor(crDefault);
        return;
    case CM_CONTROLCHANGE:
        // A child joined (it is in the list now) or is about to leave.
        TScrollingWinControl::Dispatch(message);
        if (message.LParam != 0 && !(ComponentState() & csDestroying)) {
            UpdateControlVisibility();
            UpdateTabOrder();
        }
        return;
    case CM_CONTROLLISTCHANGE:
        TScrollingWinControl::Dispatch(message);
        if (message.LParam == 0 && !(ComponentState() & csDestroying)) { // a child has left
            UpdateControlVisibility();
            UpdateTabOrder();
        }
        return;
    }
    TScrollingWinControl::Dispatch(message);
}

void TQPXTableControlContainer::WMEraseBkgndContainer(TMessage& message)
{
    if (!transparent_) {
        TScrollingWinControl::Dispatch(message);
        return;
    }
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!(backgroundPainted_ && DoubleBuffered() && WindowFromDC(dc) == Handle())) {
        // The DC belongs to whoever sent the message: it gets its state back, also on a throw.
        const rt::TSavedDC saved(dc);
        PaintParentBackground(Handle(), dc);
    }
    backgroundPainted_ = true;
    message.Result = 1;
}

void TQPXTableControlContainer::PaintWindow(HDC dc)
{
    PaintContent(dc);
}

void TQPXTableControlContainer::PaintContent(HDC dc)
{
    const bool withChildren = transparent_ && ControlCount() > 0 && (!DoubleBuffered() || dc);
    if (!withChildren && !OnOwnerDrawCell)
        return;
    rt::TWindowDC own(nullptr, nullptr);
    if (dc == nullptr) {
        own = rt::TWindowDC(Handle());
        dc = own.Get();
    }
    const rt::TSavedDC saved(dc);
    TCanvas canvas;
    canvas.SetHandle(dc);
    PaintOwnerDrawCells(canvas);
    canvas.SetHandle(nullptr);
    if (withChildren)
        PaintControls(dc, nullptr);
}

void TQPXTableControlContainer::PaintOwnerDrawCells(TCanvas& canvas)
{
    const int dx = HorzScrollBar().Position();
    const int dy = VertScrollBar().Position();
    for (int r = 0; r < table_->RowCount(); ++r)
        for (const auto& cell : table_->Rows.Items(r).Cells) {
            if (cell->OwnerDrawID.empty())
                continue;
            TRect bounds = cell->Bounds;
            OffsetRect(&bounds, -dx, -dy);
            if (OnOwnerDrawCell)
                OnOwnerDrawCell(this, *cell, bounds, cell->OwnerDrawID, canvas);
        }
}

} // namespace ui
