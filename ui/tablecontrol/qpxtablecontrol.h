// A window that shows a mini-HTML table whose cells hold styled text with inline pictures, check
// boxes and separators. Items marked "hottrack" take their "hot..." styles and the hand cursor
// under the mouse and report clicks; items marked "tabstop" are keyboard stops inside the table
// (Tab, Shift+Tab, Up and Down move between them) shown with a dotted outline. Cells and the
// control may carry a fill and a frame colour; a background picture is stretched over the
// control, and the height can follow the table.
#pragma once

#include "forms/framework/controls.h"
#include "forms/framework/forms.h"
#include "forms/drawing/imagelist.h"
#include "forms/drawing/picture.h"
#include "ui/richtext/graphicalrenderer.h"
#include "ui/tablecontrol/tablebuilder.h"
#include "ui/tables/visualtables.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace ui {

// What hot tracking, clicks and focus stops name: a cell itself (Object null) or one of the
// cell's content objects. None when Cell is null.
struct TQPXTableContentItem {
    TQPXTableCell* Cell = nullptr;
    TQPXTableCellContentObject* Object = nullptr;

    bool Assigned() const { return Cell != nullptr; }
    bool IsCell() const { return Cell != nullptr && Object == nullptr; }
    // The attributes of the cell or of the content object.
    TQPXStringValueMap& Attributes() const;
    bool HasAttribute(const std::string& name) const;
    friend bool operator==(const TQPXTableContentItem&, const TQPXTableContentItem&) = default;
};

using THotTrackCellEvent =
    std::function<void(rt::TPersistent* sender, TQPXTableCell* cell, bool& refresh)>;
using THotTrackGraphicalRendererEvent = std::function<void(
    rt::TPersistent* sender, TQPXTableCell* cell, TGraphicalRenderer* renderer, bool& refresh)>;
using THotTrackContentObjectEvent =
    std::function<void(rt::TPersistent* sender, TQPXTableCell* cell, TGraphicalRenderer* renderer,
                       const TQPXTableContentItem& contentObject, bool& refresh)>;
using THotTrackClickEvent =
    std::function<void(rt::TPersistent* sender, const TQPXTableContentItem& contentObject)>;

class TQPXCustomTableControl : public forms::TCustomControl {
    RT_PUBLISHED
public:
    explicit TQPXCustomTableControl(forms::TComponent* owner);
    ~TQPXCustomTableControl() override;

    TQPXTable& Table() { return *table_; }
    TQPXTableBuilder& Builder() { return *builder_; }

    const std::string& TableDefinition() const { return table_->TableDefinition(); }
    void SetTableDefinition(const std::string& value);
    // Not owned; the control lets go of a list that is destroyed.
    forms::TCustomImageList* Images() const { return imagesLink_->Sender(); }
    void SetImages(forms::TCustomImageList* value);
    forms::TPicture& BackgroundPicture() { return *backgroundPicture_; }
    forms::TPicture* BackgroundPicturePtr() const { return backgroundPicture_.get(); }
    // Takes a copy.
    void SetBackgroundPicture(forms::TPicture* value);
    forms::TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(forms::TBorderStyle value);
    // The control's background: Color, or the table's "fillcolor".
    forms::TColor FillColor() const { return fillColor_; }
    // The table's "bordercolor" (a one-pixel frame inside the client area), clNone for none.
    forms::TColor BorderColor() const { return borderColor_; }

    TQPXTableCell* HotCell() const { return hotCell_; }
    TGraphicalRenderer* HotRenderer() const { return hotRenderer_; }
    const TQPXTableContentItem& HotContentObject() const { return hotContentObject_; }
    const TQPXTableContentItem& PressedItem() const { return pressedItem_; }
    TQPXTableCell* FocusedCell() const { return focusedCell_; }
    const TQPXTableContentItem& FocusedItem() const { return focusedItem_; }

    // Builds every cell's renderer again, then lays the table out.
    void RebuildContent();
    void UpdateFillColor();
    // TabStop is on when any cell or content object has "tabstop".
    void UpdateTabStop();
    // Moves the internal focus to the next (previous) stop; False, with no stop focused, when
    // there is none after the current one.
    bool MoveFocus(bool forward);
    // The image list changed: the table is read again and rebuilt.
    void ImagesChanged();
    // The hot items become none (leave notifications as usual).
    void ClearHotItems();
    // Inverts the dotted outline of a stop of a cell (as painted over the focused stop): drawn
    // twice, the pixels are back.
    void DrawFocusOutline(HDC dc, TQPXTableCell& cell, const TQPXTableContentItem& item);

    THotTrackCellEvent OnHotTrackEnterCell;
    THotTrackCellEvent OnHotTrackLeaveCell;
    THotTrackGraphicalRendererEvent OnHotTrackEnterGraphicalRenderer;
    THotTrackGraphicalRendererEvent OnHotTrackLeaveGraphicalObject;
    THotTrackContentObjectEvent OnHotTrackEnterContentObject;
    THotTrackContentObjectEvent OnHotTrackLeaveContentObject;
    THotTrackClickEvent OnHotTrackClick;
    TQPXTableBuilderContinueEvent OnBuilderCellPrepare;
    TQPXTableBuilderContinueEvent OnBuilderTagPrepare;
    TQPXTableBuilderTextEvent OnBuilderGetTagText;
    TQPXTableBuilderEvent OnBuilderGetTagObject;
    TQPXTableBuilderEvent OnBuilderCellReady;
    TQPXTableBuilderStyleEvent OnBuilderGetCellStyle;
    TQPXTableBuilderStyleEvent OnBuilderGetTagStyle;

protected:
    // Called with refresh False; a handler that sets it has the content rebuilt (hot styles).
    virtual void HotTrackEnterCell(TQPXTableCell* cell, bool& refresh);
    virtual void HotTrackEnterGraphicalRenderer(TQPXTableCell* cell, TGraphicalRenderer* renderer,
                                                bool& refresh);
    // Hot items ("hottrack" on the cell or the content object) refresh and show the hand.
    virtual void HotTrackEnterContentObject(TQPXTableCell* cell, TGraphicalRenderer* renderer,
                                            const TQPXTableContentItem& contentObject,
                                            bool& refresh);
    virtual void HotTrackLeaveContentObject(TQPXTableCell* cell, TGraphicalRenderer* renderer,
                                            const TQPXTableContentItem& contentObject,
                                            bool& refresh);
    virtual void HotTrackLeaveGraphicalObject(TQPXTableCell* cell, TGraphicalRenderer* renderer,
                                              bool& refresh);
    virtual void HotTrackLeaveCell(TQPXTableCell* cell, bool& refresh);

    void Loaded() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void CreateParams(forms::TCreateParams& params) override;
    void Paint() override;
    void Click() override;
    void MouseDown(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseMove(forms::TShiftState shift, int x, int y) override;
    void MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void Dispatch(forms::TMessage& message) override;

    // The builder's events.
    void BuilderCellPrepare(TQPXTableBuilder& sender, TBuilderCallbackObject& callback, bool& cont);
    void BuilderTagPrepare(TQPXTableBuilder& sender, TBuilderCallbackObject& callback, bool& cont);
    void BuilderGetTagText(TQPXTableBuilder& sender, TBuilderCallbackObject& callback,
                           std::string& text);
    void BuilderGetTagObject(TQPXTableBuilder& sender, TBuilderCallbackObject& callback);
    void BuilderGetCellStyle(TQPXTableBuilder& sender, TBuilderCallbackObject& callback,
                             TQPXTableBuilder::TStyleObject& style);
    void BuilderGetTagStyle(TQPXTableBuilder& sender, TBuilderCallbackObject& callback,
                            TQPXTableBuilder::TStyleObject& style);
    void BuilderCellReady(TQPXTableBuilder& sender, TBuilderCallbackObject& callback);

    // The table's measuring callbacks: the content's size plus the cell's frame on both sides.
    void GetCellWidth(TQPXTable& table, TQPXTableCell& cell, int& width);
    void GetCellHeight(TQPXTable& table, TQPXTableCell& cell, int width, int& height);

    void UpdateHotTracking(int x, int y);
    void UpdateHotItems(TQPXTableCell* cell, const TQPXTableContentItem& contentObject,
                        TGraphicalRenderer* renderer);

private:
    void AttachTableCallbacks();
    void DetachTableCallbacks();
    void SetFocusedStop(TQPXTableCell* cell, const TQPXTableContentItem& item);
    void InvalidateContent();
    TCellObjectRecord* RecordOf(TQPXTableCell* cell);

    std::unique_ptr<TQPXTable> table_;
    std::unique_ptr<TQPXTableBuilder> builder_;
    std::unique_ptr<forms::TChangeLink> imagesLink_;
    std::unique_ptr<forms::TPicture> backgroundPicture_;
    forms::TBorderStyle borderStyle_ = forms::bsNone;
    forms::TColor fillColor_ = forms::clWindow;
    forms::TColor borderColor_ = forms::clNone;
    TQPXTableCell* hotCell_ = nullptr;
    TGraphicalRenderer* hotRenderer_ = nullptr;
    TQPXTableContentItem hotContentObject_;
    TQPXTableContentItem pressedItem_;
    TQPXTableCell* focusedCell_ = nullptr;
    TQPXTableContentItem focusedItem_;
};

// Publishes the table control's properties.
class TQPXTableControl : public TQPXCustomTableControl {
    RT_PUBLISHED
public:
    using TQPXCustomTableControl::TQPXCustomTableControl;
    // For the published class properties.
    forms::TFont* FontPtr() const { return &const_cast<TQPXTableControl*>(this)->Font(); }
    void SetFontPtr(forms::TFont* value) { SetFont(*value); }
    forms::TSizeConstraints* ConstraintsPtr() const
    {
        return &const_cast<TQPXTableControl*>(this)->Constraints();
    }
    void SetConstraintsPtr(forms::TSizeConstraints* value);
};

// The 8 x 8 checkerboard the focus outline inverts pixels through (made on first use, freed at
// exit).
HBITMAP GetFocusPatternBitmap();

} // namespace ui
