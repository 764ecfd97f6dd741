// A container that lays its child controls out in the grid of a table definition: a cell whose
// content is a child's name holds that child, sized to the cell less the cell's padding. Rows
// and columns marked as splitters can be dragged with the mouse (Escape puts them back), fixed
// sizes marked "scale" follow the screen's density, cells with an owner-draw identifier are
// painted by an event, and the container can show its parent's background.
#pragma once

#include "forms/framework/forms.h"
#include "ui/tables/visualtables.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ui {

using TQPXTableOwnerDrawCell =
    std::function<void(rt::TPersistent* sender, TQPXTableCell& cell, const forms::TRect& bounds,
                       const std::string& ownerDrawId, forms::TCanvas& canvas)>;

class TQPXTableControlContainer : public forms::TScrollingWinControl {
    RT_PUBLISHED
public:
    explicit TQPXTableControlContainer(forms::TComponent* owner);
    ~TQPXTableControlContainer() override = default;

    TQPXTable& Table() { return *table_; }
    const std::string& TableDefinition() const { return table_->TableDefinition(); }
    void SetTableDefinition(const std::string& value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // The screen density the fixed sizes marked "scale" were last scaled for.
    int PixelsPerInch() const { return pixelsPerInch_; }
    bool Resizing() const { return resizing_; }
    TQPXTableColumn* ResizeColumn() const { return resizeColumn_; }
    TQPXTableRow* ResizeRow() const { return resizeRow_; }
    bool BackgroundPainted() const { return backgroundPainted_; }

    // The child a cell holds: the first whose name equals the cell's trimmed content, ignoring
    // case (an empty cell holds the first child without a name); null when none does.
    forms::TControl* BoundControl(const TQPXTableCell& cell) const;
    // Shows the children the definition names, hides the others.
    void UpdateControlVisibility();
    // Bound windowed children take the tab order of their cells.
    void UpdateTabOrder();
    // Scales fixed rows and columns marked "scale" from one density to another, then lays out.
    void ScaleFixedSizes(int oldPixelsPerInch, int newPixelsPerInch);
    // Ends a splitter drag; with cancel the row or column returns to its size before the drag.
    void EndResize(bool cancel);
    // The table's hit test at a client point, scrolled, with splitter cells answering as the
    // boundary they drag: 0 nothing, 1 a splitter, 2 a cell.
    int SplitterHitTest(int x, int y, TQPXTableHitInfo& info);

    TQPXTableOwnerDrawCell OnOwnerDrawCell;

protected:
    void Loaded() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void AlignControls(forms::TControl* control, forms::TRect& rect) override;
    void PaintWindow(HDC dc) override;
    void Dispatch(forms::TMessage& message) override;
    void MouseDown(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseMove(forms::TShiftState shift, int x, int y) override;
    void MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    virtual void PaintContent(HDC dc);
    virtual void PaintOwnerDrawCells(forms::TCanvas& canvas);

private:
    void AdjustSplitterHit(TQPXTableHitInfo& info, int& result) const;
    void PlaceChildren();
    bool ChildrenMovedSincePlaced() const;
    void WMEraseBkgndContainer(forms::TMessage& message);

    std::unique_ptr<TQPXTable> table_;
    TQPXTableColumn* resizeColumn_ = nullptr;
    TQPXTableRow* resizeRow_ = nullptr;
    int pixelsPerInch_ = 96;
    bool transparent_ = false;
    bool resizing_ = false;
    bool backgroundPainted_ = false;
    // Where each bound child was put by the last alignment: a child found elsewhere has changed
    // its own size, and the table measures the children again.
    std::map<forms::TControl*, forms::TRect> placed_;
};

} // namespace ui
