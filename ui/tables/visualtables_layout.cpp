// The table's layout: sharing the bounds among columns and rows, placing cells, hit tests and
// splitter drags. Columns and rows are treated alike along their dimension.
#include "runtime/core/scopeexit.h"
#include "ui/tables/visualtables.h"

#include <algorithm>
#include <cstdint>

namespace {

// Shares are rounded half away from zero (233 split 1:1 gives 117, then 116 for the rest).
int RoundedShare(int free, int weight, int totalWeight)
{
    if (weight <= 0 || totalWeight == 0)
        return 0;
    const int64_t numerator = int64_t(free) * weight;
    const int64_t q = numerator / totalWeight;
    const int64_t r = numerator % totalWeight;
    int64_t result = q;
    if (2 * (r < 0 ? -r : r) >= (totalWeight < 0 ? -int64_t(totalWeight) : totalWeight))
        result += (numerator < 0) != (totalWeight < 0) ? -1 : 1;
    return static_cast<int>(std::clamp<int64_t>(result, 0, INT32_MAX));
}

} // namespace

TQPXTableSizedCollectionItem& TQPXTable::Item(TQPXTableDimension dimension, int index) const
{
    if (dimension == tdWidth)
        return Columns.Items(index);
    return Rows.Items(index);
}

int TQPXTable::ItemCount(TQPXTableDimension dimension) const
{
    return dimension == tdWidth ? ColCount() : RowCount();
}

TQPXTableCell* TQPXTable::CellAt(TQPXTableDimension dimension, int item, int other) const
{
    return dimension == tdWidth ? GridCell(other, item) : GridCell(item, other);
}

int TQPXTable::SpanOf(TQPXTableDimension dimension, const TQPXTableCell& cell) const
{
    return dimension == tdWidth ? cell.ColSpan : cell.RowSpan;
}

// The sum of the sizes of the columns the cell covers (without the spacing between them).
int TQPXTable::CoveredWidth(const TQPXTableCell& cell) const
{
    const int first = std::max(cell.Column, 0);
    const int last = SpanEnd(first, cell.ColSpan, ColCount());
    int width = 0;
    for (int c = first; c < last; ++c)
        width += Columns.Items(c).Size;
    return width;
}

void TQPXTable::SetBounds(int left, int top, int width, int height)
{
    SetBounds(forms::TRect{left, top, left + width, top + height});
}

void TQPXTable::SetBounds(const forms::TRect& rect)
{
    if (rect.left == Bounds.left && rect.top == Bounds.top && rect.right == Bounds.right &&
        rect.bottom == Bounds.bottom)
        return;
    Bounds = rect;
    Layout();
}

int TQPXTable::GetAvailableSpace(TQPXTableDimension dimension) const
{
    const int count = ItemCount(dimension);
    const int extent =
        dimension == tdWidth ? Bounds.right - Bounds.left : Bounds.bottom - Bounds.top;
    return extent - (count - 1) * CellSpacing - 2 * Border;
}

forms::TRect TQPXTable::GetTableRect() const
{
    forms::TRect r{};
    if (ColCount() > 0) {
        r.left = Columns.Items(0).Origin;
        r.right = Columns.Items(ColCount() - 1).Origin + Columns.Items(ColCount() - 1).Size;
    }
    if (RowCount() > 0) {
        r.top = Rows.Items(0).Origin;
        r.bottom = Rows.Items(RowCount() - 1).Origin + Rows.Items(RowCount() - 1).Size;
    }
    return forms::TRect{r.left - Border, r.top - Border, r.right + Border, r.bottom + Border};
}

int TQPXTable::CellWidth(TQPXTableCell& cell)
{
    int width = 0;
    if (OnGetCellWidth)
        OnGetCellWidth(*this, cell, width);
    return cell.Attributes.Constrain(tdWidth, width);
}

int TQPXTable::CellHeight(TQPXTableCell& cell, int width)
{
    int height = 0;
    if (OnGetCellHeight)
        OnGetCellHeight(*this, cell, width, height);
    return cell.Attributes.Constrain(tdHeight, height);
}

void TQPXTable::Layout()
{
    if (ColCount() > 0)
        LayoutDimension(tdWidth);
    if (RowCount() > 0)
        LayoutDimension(tdHeight);
    PositionCells();
    if (OnLayoutChanged)
        OnLayoutChanged(*this);
}

void TQPXTable::LayoutDimension(TQPXTableDimension dimension)
{
    const int proportional =
        dimension == tdWidth ? Columns.ProportionalCount : Rows.ProportionalCount;
    int space = GetAvailableSpace(dimension);
    space = SizeFixedAndAuto(dimension, space);
    // A first round gives flexible items their sizes, so that spans see them.
    DistributeFlexible(dimension, space, stPercentage, 100);
    DistributeFlexible(dimension, space, stProportional, proportional);
    space = DistributeSpans(dimension, space);
    int remainingPercent = 0;
    space = DistributeFlexible(dimension, space, stPercentage, 100, &remainingPercent);
    space = DistributeFlexible(dimension, space, stProportional, proportional);
    if (space > 0 && remainingPercent <= 5)
        Item(dimension, ItemCount(dimension) - 1).Size += space;
}

int TQPXTable::SizeFixedAndAuto(TQPXTableDimension dimension, int space)
{
    for (int i = 0; i < ItemCount(dimension); ++i) {
        TQPXTableSizedCollectionItem& item = Item(dimension, i);
        if (item.SizeType() == stPercentage || item.SizeType() == stProportional)
            continue;
        item.Size = item.AttributeSize();
        if (item.SizeType() == stAuto) {
            const int others = ItemCount(dimension == tdWidth ? tdHeight : tdWidth);
            for (int j = 0; j < others; ++j) {
                TQPXTableCell* cell = CellAt(dimension, i, j);
                if (!cell || SpanOf(dimension, *cell) != 1)
                    continue;
                const int need = dimension == tdWidth ? CellWidth(*cell)
                                                      : CellHeight(*cell, CoveredWidth(*cell));
                item.Size = std::max(item.Size, need);
            }
        }
        item.Size = item.Attributes.Constrain(dimension, item.Size);
        space -= item.Size;
    }
    return space;
}

int TQPXTable::DistributeFlexible(TQPXTableDimension dimension, int space, TQPXTableSizeType type,
                                  int totalWeight, int* weightLeft)
{
    const int count = ItemCount(dimension);
    for (int i = 0; i < count; ++i)
        Item(dimension, i).Constrained = false;
    int free = space;
    int weight = totalWeight;
    int i = 0;
    while (i < count) {
        TQPXTableSizedCollectionItem& item = Item(dimension, i);
        if (item.SizeType() == type && !item.Constrained) {
            const int w = item.AttributeSize();
            int wanted;
            if (Updating) {
                wanted = item.Size;
                item.SetAttributeSize(item.Size);
            } else {
                wanted = RoundedShare(free, w, weight);
            }
            item.Size = item.Attributes.Constrain(dimension, wanted);
            if (item.Size != std::max(wanted, 0)) {
                item.Constrained = true;
                space -= item.Size;
                totalWeight -= w;
                free = space;
                weight = totalWeight;
                i = 0;
                continue;
            }
            free -= item.Size;
            weight -= w;
        }
        ++i;
    }
    if (weightLeft)
        *weightLeft = weight;
    return free;
}

int TQPXTable::DistributeSpans(TQPXTableDimension dimension, int space)
{
    const int count = ItemCount(dimension);
    const int others = ItemCount(dimension == tdWidth ? tdHeight : tdWidth);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < others; ++j) {
            TQPXTableCell* cell = CellAt(dimension, i, j);
            if (!cell || SpanOf(dimension, *cell) <= 1 ||
                (i > 0 && CellAt(dimension, i - 1, j) == cell))
                continue;
            const int span = SpanEnd(i, SpanOf(dimension, *cell), count) - i;
            int sum = 0;
            int autos = 0;
            for (int k = i; k < i + span; ++k) {
                const TQPXTableSizedCollectionItem& item = Item(dimension, k);
                if (item.SizeType() == stPercentage || item.SizeType() == stProportional) {
                    autos = 0;
                    break;
                }
                sum += item.Size;
                if (item.SizeType() == stAuto)
                    ++autos;
            }
            if (autos == 0)
                continue;
            const int need =
                dimension == tdWidth ? CellWidth(*cell) : CellHeight(*cell, CoveredWidth(*cell));
            sum += (span - 1) * CellSpacing;
            if (need <= sum)
                continue;
            const int extra = need - sum;
            const int share = extra / autos;
            int seen = 0;
            for (int k = i; k < i + span; ++k) {
                TQPXTableSizedCollectionItem& item = Item(dimension, k);
                if (item.SizeType() != stAuto)
                    continue;
                item.Size += share;
                if (++seen == autos)
                    item.Size += extra - autos * share;
            }
            space -= extra;
        }
    }
    return space;
}

void TQPXTable::PositionCells()
{
    int top = Bounds.top + Border;
    for (int r = 0; r < RowCount(); ++r) {
        TQPXTableRow& row = Rows.Items(r);
        row.Origin = top;
        int left = Bounds.left + Border;
        for (int c = 0; c < ColCount(); ++c) {
            TQPXTableColumn& column = Columns.Items(c);
            column.Origin = left;
            TQPXTableCell* cell = GridCell(r, c);
            if (cell && cell != GridCell(r - 1, c) && cell != GridCell(r, c - 1)) {
                int width = 0;
                for (int k = c; k < SpanEnd(c, cell->ColSpan, ColCount()); ++k)
                    width += Columns.Items(k).Size + CellSpacing;
                width -= CellSpacing;
                int height = 0;
                for (int k = r; k < SpanEnd(r, cell->RowSpan, RowCount()); ++k)
                    height += Rows.Items(k).Size + CellSpacing;
                height -= CellSpacing;
                if (cell->Padding == 0)
                    cell->Padding = CellPadding;
                cell->Bounds = forms::TRect{left, top, left + width, top + height};
                if (OnSetCellBounds)
                    OnSetCellBounds(*this, *cell, left, top, width, height);
            }
            left += column.Size + CellSpacing;
        }
        top += row.Size + CellSpacing;
    }
}

int TQPXTable::HitTest(TQPXTableHitInfo& info) const
{
    // The item whose origin .. origin + size + spacing holds p, or -1.
    auto find = [this](TQPXTableDimension dimension, int p) {
        int low = 0;
        int high = ItemCount(dimension) - 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const TQPXTableSizedCollectionItem& item = Item(dimension, mid);
            if (p < item.Origin)
                high = mid - 1;
            else if (p >= item.Origin + item.Size + CellSpacing)
                low = mid + 1;
            else
                return mid;
        }
        return -1;
    };
    const int r = find(tdHeight, info.Y);
    if (r < 0)
        return 0;
    const int c = find(tdWidth, info.X);
    if (c < 0)
        return 0;
    if (TQPXTableCell* cell = GridCell(r, c)) {
        const forms::TRect& b = cell->Bounds;
        if (info.X >= b.left && info.X < b.right && info.Y >= b.top && info.Y < b.bottom) {
            info.Cell = cell;
            info.Kind = 0;
            info.Column = nullptr;
            info.Row = nullptr;
            return 2;
        }
    }
    TQPXTableColumn& column = Columns.Items(c);
    TQPXTableRow& row = Rows.Items(r);
    const TQPXTableRow& lastRow = Rows.Items(RowCount() - 1);
    const TQPXTableColumn& lastColumn = Columns.Items(ColCount() - 1);
    const bool lastC = c == ColCount() - 1;
    const bool lastR = r == RowCount() - 1;
    const bool inColumnGap =
        info.X >= column.Origin + column.Size && !lastC && info.Y < lastRow.Origin + lastRow.Size;
    const bool inRowGap =
        info.Y >= row.Origin + row.Size && !lastR && info.X < lastColumn.Origin + lastColumn.Size;
    info.Cell = nullptr;
    auto splitter = [&info](int kind, TQPXTableColumn* col, TQPXTableRow* rw) {
        info.Kind = kind;
        info.Column = col;
        info.Row = rw;
        return 1;
    };
    if (inRowGap) {
        if (inColumnGap) {
            const bool crossesRowGap = (!lastR && GridCell(r, c) == GridCell(r + 1, c)) ||
                                       (!lastC && GridCell(r, c + 1) == GridCell(r + 1, c + 1));
            const bool crossesColumnGap = (!lastC && GridCell(r, c) == GridCell(r, c + 1)) ||
                                          (!lastR && GridCell(r + 1, c) == GridCell(r + 1, c + 1));
            if (crossesRowGap)
                return splitter(1, &column, nullptr);
            if (crossesColumnGap)
                return splitter(2, nullptr, &row);
            return splitter(3, &column, &row);
        }
        return splitter(2, nullptr, &row);
    }
    if (inColumnGap)
        return splitter(1, &column, nullptr);
    return 0;
}

void TQPXTable::FreezeFlexibleSizes()
{
    Updating = true;
    const auto updated = rt::ScopeExit([&] { Updating = false; });
    for (int d = 0; d < 2; ++d) {
        const auto dimension = static_cast<TQPXTableDimension>(d);
        for (int i = 0; i < ItemCount(dimension); ++i) {
            TQPXTableSizedCollectionItem& item = Item(dimension, i);
            if (item.SizeType() == stPercentage)
                (dimension == tdWidth ? item.Attributes.WidthType
                                      : item.Attributes.HeightType) = stProportional;
        }
    }
    Layout();
    for (int d = 0; d < 2; ++d) {
        const auto dimension = static_cast<TQPXTableDimension>(d);
        int sum = 0;
        for (int i = 0; i < ItemCount(dimension); ++i)
            if (Item(dimension, i).SizeType() == stProportional)
                sum += Item(dimension, i).AttributeSize();
        (dimension == tdWidth ? Columns.ProportionalCount : Rows.ProportionalCount) = sum;
    }
}

// ---- splitter drags

void TQPXTableSizedCollectionItem::BeginSplitterDrag(int pointer)
{
    DragOffset = pointer - Origin - Size;
    SavedSize = Size;
}

bool TQPXTableSizedCollectionItem::DragSplitterTo(int pointer)
{
    return ResizeItem(pointer - Origin - DragOffset);
}

void TQPXTableSizedCollectionItem::EndSplitterDrag(bool cancel)
{
    if (cancel)
        ResizeItem(SavedSize);
}

void TQPXTableSizedCollectionItem::SetItemSize(int value)
{
    if (SizeType() == stAuto || SizeType() == stFixed) {
        (dimension_ == tdWidth ? Attributes.WidthType : Attributes.HeightType) = stFixed;
        SetAttributeSize(value);
    }
    Size = value;
}

bool TQPXTableSizedCollectionItem::ResizeItem(int newSize)
{
    TQPXTable& table = GetTable();
    const int count = table.ItemCount(dimension_);
    auto flexible = [](const TQPXTableSizedCollectionItem& item) {
        return item.SizeType() == stPercentage || item.SizeType() == stProportional;
    };
    int wanted = Attributes.Constrain(dimension_, newSize);
    int delta = wanted - Size;
    if (delta > 0) {
        for (int k = index_ + 1; k < count; ++k) {
            const TQPXTableSizedCollectionItem& next = table.Item(dimension_, k);
            if (!flexible(next))
                continue;
            const int minimum = next.Attributes.Constrain(dimension_, 0);
            if (next.Size - delta < minimum) {
                delta = std::max(next.Size - minimum, 0);
                wanted = Size + delta;
            }
            break;
        }
    }
    if (delta == 0)
        return false;
    for (int k = index_ + 1; k < count; ++k) {
        TQPXTableSizedCollectionItem& next = table.Item(dimension_, k);
        if (flexible(next)) {
            if (next.Size - delta >= 0)
                next.SetItemSize(next.Size - delta);
            break;
        }
        next.Origin += delta;
    }
    SetItemSize(wanted);
    table.FreezeFlexibleSizes();
    table.PositionCells();
    return true;
}
