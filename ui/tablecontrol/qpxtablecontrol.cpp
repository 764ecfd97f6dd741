#include "ui/tablecontrol/qpxtablecontrol.h"

#include "forms/framework/menus.h"
#include "forms/framework/messages.h"
#include "runtime/core/handles.h"
#include "ui/tablecontrol/celltagobjects.h"
#include "ui/bitmaps/colorlibrary.h"

#include <algorithm>
#include <mutex>

namespace ui {

using namespace forms;

namespace {

const char* const borderStyleNames[] = {"bsNone", "bsSingle"};
const rt::TEnumInfo TableBorderStyleInfo{"TBorderStyle", borderStyleNames};

TQPXStringValueMap& EmptyAttributes()
{
    static TQPXStringValueMap empty; // never written
    return empty;
}

std::string AttributeValue(TQPXStringValueMap& map, const std::string& name)
{
    std::string value;
    (void)map.TryGetValue(name, value);
    return value;
}

// A colour attribute that reads as a colour other than clNone.
bool ColorAttribute(TQPXStringValueMap& map, const std::string& name, TColor& color)
{
    std::string text;
    if (!map.TryGetValue(name, text) || text.empty())
        return false;
    TColor parsed = clNone;
    if (!TryParseColorText(text, parsed) || parsed == clNone)
        return false;
    color = parsed;
    return true;
}

bool HasName(TQPXStringValueMap& map, const char* name)
{
    return map.IndexOfName(name) >= 0;
}

// The frame a cell adds on each side when measured: its "border", or 1 for a cell with
// "bordercolor" and no border.
int MeasuredFrameWidth(TQPXTableCell& cell)
{
    int frame = ParseTableInteger(AttributeValue(cell.AttributeStrings, "border"), 0);
    if (frame == 0 && HasName(cell.AttributeStrings, "bordercolor"))
        frame = 1;
    return frame;
}

int IndexOfObject(const TQPXTableCell& cell, const TQPXTableCellContentObject* object)
{
    for (size_t i = 0; i < cell.ContentObjects.size(); ++i)
        if (cell.ContentObjects[i].get() == object)
            return int(i);
    return -1;
}

// --- the focus outline -----------------------------------------------------------------------

enum : int { edgeTop = 1, edgeRight = 2, edgeBottom = 4, edgeLeft = 8 };

struct TFocusPattern {
    HBITMAP Bitmap = nullptr;
    ~TFocusPattern()
    {
        if (Bitmap != nullptr)
            DeleteObject(Bitmap);
    }
};

// Inverts pixels of a rectangle through the checkerboard brush selected into the DC.
void InvertRect(HDC dc, int left, int top, int width, int height)
{
    if (width > 0 && height > 0)
        PatBlt(dc, left, top, width, height, PATINVERT);
}

void DrawEdges(HDC dc, const RECT& box, int edges)
{
    const int height = box.bottom - box.top - 2;
    if (edges & edgeLeft)
        InvertRect(dc, box.left, box.top + 1, 1, height);
    if (edges & edgeRight)
        InvertRect(dc, box.right - 1, box.top + 1, 1, height);
    if (edges & edgeTop)
        InvertRect(dc, box.left, box.top, box.right - box.left, 1);
    if (edges & edgeBottom)
        InvertRect(dc, box.left, box.bottom - 1, box.right - box.left, 1);
}

// A line with nothing on it but breaks and the end marker.
bool IsEmptyLine(TGraphicalRenderer& renderer, const TLineInformation& line)
{
    const auto& output = renderer.Output();
    for (int k = line.Start(); k <= line.LastPos() && k < int(output.size()); ++k)
        if (output[size_t(k)]->Kind < okLineBreak)
            return false;
    return true;
}

// The line holding a position; a position the renderer does not find counts to the line
// before. -1 when there is none.
int LineOfPosition(TGraphicalRenderer& renderer, int position)
{
    const int count = renderer.LineCount();
    int line = count;
    if (renderer.LineAtPosition(position, line))
        return line;
    return std::min(line, count) - 1;
}

} // namespace

HBITMAP GetFocusPatternBitmap()
{
    static TFocusPattern pattern;
    static std::once_flag once;
    std::call_once(once, [] {
        // One bit per pixel, rows alternating $AA and $55; each row padded to a word.
        static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        pattern.Bitmap = CreateBitmap(8, 8, 1, 1, rows);
    });
    return pattern.Bitmap;
}

// --- content items ---------------------------------------------------------------------------

TQPXStringValueMap& TQPXTableContentItem::Attributes() const
{
    if (Object != nullptr)
        return Object->Attributes;
    if (Cell != nullptr)
        return Cell->AttributeStrings;
    return EmptyAttributes();
}

bool TQPXTableContentItem::HasAttribute(const std::string& name) const
{
    return Assigned() && Attributes().IndexOfName(name) >= 0;
}

// --- the control -----------------------------------------------------------------------------

RT_PUBLISH(TQPXCustomTableControl, TCustomControl)

RT_PUBLISH(
    TQPXTableControl, TQPXCustomTableControl,
    rt::ClassProp<TPicture>("BackgroundPicture")
        .Access<&Self::BackgroundPicturePtr, &Self::SetBackgroundPicture>(),
    rt::EnumerationProp("BorderStyle", TableBorderStyleInfo)
        .Access<&Self::BorderStyle, &Self::SetBorderStyle>()
        .NoDefault(),
    // Image lists are not components here: the reference is not stored with a form.
    rt::ClassProp<TCustomImageList>("Images").Access<&Self::Images, &Self::SetImages>().Stored(
        false),
    rt::StringProp("TableDefinition").Access<&Self::TableDefinition, &Self::SetTableDefinition>(),
    // The default a new control starts with, so that a stored hand cursor is kept.
    rt::IntegerProp("Cursor").Access<&Self::Cursor, &Self::SetCursor>().WithDefault(crDefault),
    rt::BooleanProp("TabStop").Access<&Self::TabStop, &Self::SetTabStop>().WithDefault(true),
    rt::IntegerProp("Color").Access<&Self::Color, &Self::SetColor>().NoDefault(),
    rt::ClassProp<TSizeConstraints>("Constraints")
        .Access<&Self::ConstraintsPtr, &Self::SetConstraintsPtr>(),
    rt::ClassProp<TFont>("Font").Access<&Self::FontPtr, &Self::SetFontPtr>(), FORMS_BIDI_PROPS,
    rt::ClassProp<TPopupMenu>("PopupMenu").Access<&Self::PopupMenu, &Self::SetPopupMenu>(),
    FORMS_DRAG_PROPS)

void TQPXTableControl::SetConstraintsPtr(TSizeConstraints* value)
{
    if (value == nullptr)
        return;
    Constraints().SetMinWidth(value->MinWidth());
    Constraints().SetMinHeight(value->MinHeight());
    Constraints().SetMaxWidth(value->MaxWidth());
    Constraints().SetMaxHeight(value->MaxHeight());
}

TQPXCustomTableControl::TQPXCustomTableControl(TComponent* owner) : TCustomControl(owner)
{
    borderColor_ = clNone;
    backgroundPicture_ = std::make_unique<TPicture>();
    backgroundPicture_->OnChange = [this](rt::TPersistent*) { Invalidate(); };
    table_ = std::make_unique<TQPXTable>();
    AttachTableCallbacks();
    builder_ = std::make_unique<TQPXTableBuilder>(*table_);
    builder_->OnCellPrepare = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c, bool& cont) {
        BuilderCellPrepare(b, c, cont);
    };
    builder_->OnTagPrepare = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c, bool& cont) {
        BuilderTagPrepare(b, c, cont);
    };
    builder_->OnGetTagText = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c,
                                    std::string& text) { BuilderGetTagText(b, c, text); };
    builder_->OnGetTagObject = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c) {
        BuilderGetTagObject(b, c);
    };
    builder_->OnGetCellStyle = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c,
                                      TQPXTableBuilder::TStyleObject& style) {
        BuilderGetCellStyle(b, c, style);
    };
    builder_->OnGetTagStyle = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c,
                                     TQPXTableBuilder::TStyleObject& style) {
        BuilderGetTagStyle(b, c, style);
    };
    builder_->OnCellReady = [this](TQPXTableBuilder& b, TBuilderCallbackObject& c) {
        BuilderCellReady(b, c);
    };
    RebuildContent();
    imagesLink_ = std::make_unique<TChangeLink>();
    imagesLink_->OnChange = [this](rt::TPersistent*) { ImagesChanged(); };
    // The list goes first: the control lets go of it, as for a removed component.
    imagesLink_->OnFree = [this](rt::TPersistent*) {
        if (!(ComponentState() & csDestroying))
            ImagesChanged();
    };
    SetDoubleBuffered(true);
    SetTabStop(true);
    UpdateFillColor();
}

TQPXCustomTableControl::~TQPXCustomTableControl()
{
    backgroundPicture_->OnChange = nullptr;
    imagesLink_.reset();
    // The builder's records point into the table's cells.
    builder_.reset();
    table_.reset();
}

void TQPXCustomTableControl::AttachTableCallbacks()
{
    table_->OnGetCellWidth = [this](TQPXTable& table, TQPXTableCell& cell, int& width) {
        GetCellWidth(table, cell, width);
    };
    table_->OnGetCellHeight = [this](TQPXTable& table, TQPXTableCell& cell, int width,
                                     int& height) { GetCellHeight(table, cell, width, height); };
}

void TQPXCustomTableControl::DetachTableCallbacks()
{
    table_->OnGetCellWidth = nullptr;
    table_->OnGetCellHeight = nullptr;
}

TCellObjectRecord* TQPXCustomTableControl::RecordOf(TQPXTableCell* cell)
{
    return cell != nullptr ? builder_->CellObjects.FindCell(cell) : nullptr;
}

void TQPXCustomTableControl::InvalidateContent()
{
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}

// --- properties ------------------------------------------------------------------------------

void TQPXCustomTableControl::SetTableDefinition(const std::string& value)
{
    if (value == table_->TableDefinition())
        return;
    ClearHotItems();
    focusedCell_ = nullptr;
    focusedItem_ = {};
    // The pressed item belongs to the cells about to go.
    pressedItem_ = {};
    // The measuring callbacks look up the builder's records of the new cells, which exist only
    // after the next build.
    DetachTableCallbacks();
    table_->SetTableDefinition(value);
    AttachTableCallbacks();
    RebuildContent();
    UpdateFillColor();
    TColor border = clNone;
    borderColor_ =
        ColorAttribute(table_->AttributeStrings, "bordercolor", border) ? border : clNone;
    table_->SetBounds(ClientRect());
    AdjustSize();
    UpdateTabStop();
    InvalidateContent();
}

void TQPXCustomTableControl::SetImages(TCustomImageList* value)
{
    if (value == Images())
        return;
    if (Images() != nullptr)
        Images()->UnRegisterChanges(imagesLink_.get());
    if (value != nullptr)
        value->RegisterChanges(imagesLink_.get());
    ImagesChanged();
}

void TQPXCustomTableControl::ImagesChanged()
{
    // Reading the table again makes new cells: the hot items go first (their leave notifications
    // still see the old cells), and the focused stop is found again by its place.
    ClearHotItems();
    pressedItem_ = {};
    int focusRow = -1, focusCell = -1, focusObject = -1;
    for (int r = 0; r < table_->RowCount() && focusedCell_ != nullptr; ++r) {
        const auto& cells = table_->Rows.Items(r).Cells;
        for (size_t c = 0; c < cells.size(); ++c)
            if (cells[c].get() == focusedCell_) {
                focusRow = r;
                focusCell = int(c);
                focusObject = IndexOfObject(*focusedCell_, focusedItem_.Object);
            }
    }
    focusedCell_ = nullptr;
    focusedItem_ = {};
    DetachTableCallbacks();
    table_->Rebuild();
    AttachTableCallbacks();
    if (focusRow >= 0 && focusRow < table_->RowCount()) {
        const auto& cells = table_->Rows.Items(focusRow).Cells;
        if (focusCell < int(cells.size())) {
            TQPXTableCell* cell = cells[size_t(focusCell)].get();
            focusedCell_ = cell;
            focusedItem_ = {cell, nullptr};
            if (focusObject >= 0 && focusObject < int(cell->ContentObjects.size()))
                focusedItem_.Object = cell->ContentObjects[size_t(focusObject)].get();
        }
    }
    RebuildContent();
    AdjustSize();
    InvalidateContent();
}

void TQPXCustomTableControl::SetBackgroundPicture(TPicture* value)
{
    backgroundPicture_->Assign(value);
}

void TQPXCustomTableControl::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TQPXCustomTableControl::RebuildContent()
{
    builder_->Build();
    table_->Relayout();
}

void TQPXCustomTableControl::UpdateFillColor()
{
    fillColor_ = Color();
    TColor fill = clNone;
    if (ColorAttribute(table_->AttributeStrings, "fillcolor", fill))
        fillColor_ = fill;
}

void TQPXCustomTableControl::UpdateTabStop()
{
    bool any = false;
    for (int r = 0; r < table_->RowCount() && !any; ++r)
        for (const auto& cell : table_->Rows.Items(r).Cells) {
            if (HasName(cell->AttributeStrings, "tabstop"))
                any = true;
            for (const auto& object : cell->ContentObjects)
                if (HasName(object->Attributes, "tabstop"))
                    any = true;
            if (any)
                break;
        }
    SetTabStop(any);
}

// --- the platform's operations ---------------------------------------------------------------

void TQPXCustomTableControl::Loaded()
{
    TCustomControl::Loaded();
    ImagesChanged();
    UpdateTabStop();
}

bool TQPXCustomTableControl::CanAutoSize(int& newWidth, int& newHeight)
{
    const TRect client = ClientRect();
    table_->SetBounds(client.left, client.top, newWidth, 0x7FFFFFFF);
    const TRect used = table_->GetTableRect();
    newHeight = used.bottom - used.top;
    table_->SetBounds(client.left, client.top, newWidth, newHeight);
    return true;
}

void TQPXCustomTableControl::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
    if (borderStyle_ == bsSingle) {
        params.Style &= ~DWORD(WS_BORDER);
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }
}

void TQPXCustomTableControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_WINDOWPOSCHANGED:
        TCustomControl::Dispatch(message);
        table_->SetBounds(ClientRect());
        Invalidate();
        return;
    case WM_SETFOCUS:
        TCustomControl::Dispatch(message);
        if (focusedCell_ != nullptr)
            Invalidate();
        else
            MoveFocus(true);
        return;
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        Invalidate();
        return;
    case CM_COLORCHANGED:
        TCustomControl::Dispatch(message);
        UpdateFillColor();
        return;
    case CM_CHILDKEY: {
        const WPARAM key = message.WParam;
        if (GetKeyState(VK_MENU) >= 0 && (key == VK_TAB || key == VK_UP || key == VK_DOWN)) {
            const bool forward = key == VK_DOWN || (key == VK_TAB && GetKeyState(VK_SHIFT) >= 0);
            if (MoveFocus(forward)) {
                message.Result = 1;
                return;
            }
        }
        TCustomControl::Dispatch(message);
        return;
    }
    case CM_MOUSELEAVE:
        TCustomControl::Dispatch(message);
        ClearHotItems();
        return;
    case CM_WANTSPECIALKEY:
        TCustomControl::Dispatch(message);
        // Enter reaches OnKeyDown and OnKeyPress instead of the form's default button.
        if (message.WParam == VK_RETURN)
            message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

// --- painting --------------------------------------------------------------------------------

void TQPXCustomTableControl::Paint()
{
    TCanvas& canvas = Canvas();
    TRect area = ClientRect();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(fillColor_);
    if (borderColor_ == clNone)
        canvas.FillRect(area);
    else {
        canvas.Pen().SetStyle(psSolid);
        canvas.Pen().SetColor(borderColor_);
        canvas.Rectangle(area);
        InflateRect(&area, -1, -1);
    }
    if (TGraphic* graphic = backgroundPicture_->Graphic(); graphic != nullptr && !graphic->Empty())
        canvas.StretchDraw(area, *graphic);

    for (int r = 0; r < table_->RowCount(); ++r)
        for (const auto& cellPtr : table_->Rows.Items(r).Cells) {
            TQPXTableCell& cell = *cellPtr;
            TCellObjectRecord* record = RecordOf(&cell);
            if (record == nullptr)
                continue;
            TRect bounds = cell.Bounds;
            TColor fill = clNone;
            TColor frame = clNone;
            const bool filled = ColorAttribute(cell.AttributeStrings, "fillcolor", fill);
            const bool framed = ColorAttribute(cell.AttributeStrings, "bordercolor", frame);
            if (filled || framed) {
                if (filled) {
                    canvas.Brush().SetStyle(bsSolid);
                    canvas.Brush().SetColor(fill);
                } else
                    canvas.Brush().SetStyle(bsClear);
                if (!framed)
                    canvas.FillRect(bounds);
                else {
                    canvas.Pen().SetStyle(psSolid);
                    canvas.Pen().SetColor(frame);
                    canvas.Rectangle(bounds);
                    const int inset =
                        ParseTableInteger(AttributeValue(cell.AttributeStrings, "border"), 1);
                    InflateRect(&bounds, -inset, -inset);
                }
            }
            record->Renderer->SetRect(bounds);
            record->Renderer->Paint(canvas);
            if (&cell == focusedCell_ && focusedItem_.Assigned() && Focused())
                DrawFocusOutline(canvas.Handle(), cell, focusedItem_);
        }
}

void TQPXCustomTableControl::DrawFocusOutline(HDC dc, TQPXTableCell& cell,
                                              const TQPXTableContentItem& item)
{
    TCellObjectRecord* record = RecordOf(&cell);
    if (record == nullptr)
        return;
    TGraphicalRenderer& renderer = *record->Renderer;
    const ui::TRangeList& ranges = *record->Ranges;

    // The brush goes away after the context's colours and brush are back.
    const rt::TGdiObject<HBRUSH> brush(CreatePatternBrush(GetFocusPatternBitmap()));
    const rt::TSavedDC saved(dc);
    SelectObject(dc, brush.Get());
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));

    // The span of the stop: a content object's own range, or the cell's text from its first
    // range that starts at a position.
    int first = 0;
    int last = -1;
    bool haveSpan = false;
    if (item.Object != nullptr) {
        const int index = IndexOfObject(cell, item.Object);
        if (index >= 0 && index + 1 < ranges.Count()) {
            first = ranges.Items(index + 1).Start();
            last = ranges.Items(index + 1).LastPos();
            haveSpan = true;
        }
    } else if (ranges.Count() > 0) {
        int firstRange = ranges.Count() - 1;
        for (int i = 0; i < ranges.Count(); ++i)
            if (ranges.Items(i).Start() != 0) {
                firstRange = i;
                break;
            }
        first = ranges.Items(firstRange).Start();
        last = ranges.Items(ranges.Count() - 1).LastPos();
        haveSpan = true;
    }
    const int firstLine = haveSpan ? LineOfPosition(renderer, first) : -1;
    const int lastLine = haveSpan ? LineOfPosition(renderer, last) : -1;
    if (firstLine < 0 || lastLine < firstLine) {
        // Nothing of the stop is laid out (a cell refused by the builder has no ranges at all):
        // the cell's bounds stand for it.
        DrawEdges(dc, cell.Bounds, edgeLeft | edgeTop | edgeRight | edgeBottom);
        return;
    }

    const auto& output = renderer.Output();
    RECT previous{};
    bool open = false;
    for (int l = firstLine; l <= lastLine; ++l) {
        const TLineInformation& line = renderer.Lines(l);
        if (IsEmptyLine(renderer, line)) {
            // Ends the run; a box followed by an empty line has closed itself already.
            if (open && l != firstLine)
                DrawEdges(dc, previous, edgeBottom);
            open = false;
            continue;
        }
        const int leftPos = l == firstLine ? first : output[size_t(line.Start())]->Start();
        const int lastObject = std::min(line.LastPos(), int(output.size()) - 1);
        const int rightPos = l == lastLine ? last : output[size_t(lastObject)]->LastPos();
        int left = 0, right = 0, top = 0, bottom = 0, ignored = 0;
        if (!renderer.GetCaretGeometry(leftPos, true, left, top, bottom))
            continue;
        if (!renderer.GetCaretGeometry(rightPos, false, right, ignored, ignored))
            right = left;
        const RECT box{left - 1, top, right + 1, bottom + 1};
        int edges = edgeLeft | edgeRight;
        if (!open)
            edges |= edgeTop;
        else if (box.right < previous.left) {
            edges |= edgeTop;
            DrawEdges(dc, previous, edgeBottom);
        } else {
            // The top row shows only where this box and the one above differ.
            InvertRect(dc, std::min(box.left, previous.left), box.top,
                       std::max(box.left, previous.left) - std::min(box.left, previous.left) + 1,
                       1);
            const int from = std::min(box.right, previous.right) - 1;
            InvertRect(dc, from, box.top, std::max(box.right, previous.right) - from, 1);
        }
        const bool closes = l == lastLine || (l + 1 < renderer.LineCount() &&
                                              IsEmptyLine(renderer, renderer.Lines(l + 1)));
        if (closes)
            edges |= edgeBottom;
        DrawEdges(dc, box, edges);
        previous = box;
        open = !closes;
    }
}

// --- the table's measuring callbacks ---------------------------------------------------------

void TQPXCustomTableControl::GetCellWidth(TQPXTable&, TQPXTableCell& cell, int& width)
{
    TCellObjectRecord* record = RecordOf(&cell);
    if (record == nullptr) {
        width = 0;
        return;
    }
    record->Renderer->SetRect(Rect(0, 0, 0x7FFFFFFF, 0));
    TRect content{};
    record->Renderer->GetContentRect(content);
    width = std::max(0, int(content.right - content.left) + 2 * MeasuredFrameWidth(cell));
}

void TQPXCustomTableControl::GetCellHeight(TQPXTable&, TQPXTableCell& cell, int width, int& height)
{
    TCellObjectRecord* record = RecordOf(&cell);
    if (record == nullptr) {
        height = 0;
        return;
    }
    record->Renderer->SetRect(Rect(0, 0, width, 0));
    TRect content{};
    record->Renderer->GetContentRect(content);
    height = std::max(0, int(content.bottom - content.top) + 2 * MeasuredFrameWidth(cell));
}

// --- the builder's events --------------------------------------------------------------------

void TQPXCustomTableControl::BuilderCellPrepare(TQPXTableBuilder& sender,
                                                TBuilderCallbackObject& callback, bool& cont)
{
    if (OnBuilderCellPrepare)
        OnBuilderCellPrepare(sender, callback, cont);
}

void TQPXCustomTableControl::BuilderTagPrepare(TQPXTableBuilder& sender,
                                               TBuilderCallbackObject& callback, bool& cont)
{
    if (OnBuilderTagPrepare)
        OnBuilderTagPrepare(sender, callback, cont);
}

void TQPXCustomTableControl::BuilderGetTagText(TQPXTableBuilder& sender,
                                               TBuilderCallbackObject& callback, std::string& text)
{
    if (OnBuilderGetTagText)
        OnBuilderGetTagText(sender, callback, text);
}

void TQPXCustomTableControl::BuilderGetTagObject(TQPXTableBuilder& sender,
                                                 TBuilderCallbackObject& callback)
{
    CreateCellTagObject(callback, Images());
    if (OnBuilderGetTagObject)
        OnBuilderGetTagObject(sender, callback);
}

void TQPXCustomTableControl::BuilderGetCellStyle(TQPXTableBuilder& sender,
                                                 TBuilderCallbackObject& callback,
                                                 TQPXTableBuilder::TStyleObject& style)
{
    if (callback.Cell != nullptr && callback.Cell == hotCell_)
        style.LoadFromAttributes("hot");
    if (OnBuilderGetCellStyle)
        OnBuilderGetCellStyle(sender, callback, style);
}

void TQPXCustomTableControl::BuilderGetTagStyle(TQPXTableBuilder& sender,
                                                TBuilderCallbackObject& callback,
                                                TQPXTableBuilder::TStyleObject& style)
{
    if (callback.ContentObject != nullptr &&
        TQPXTableContentItem{callback.Cell, callback.ContentObject} == hotContentObject_)
        style.LoadFromAttributes("hot");
    if (OnBuilderGetTagStyle)
        OnBuilderGetTagStyle(sender, callback, style);
}

void TQPXCustomTableControl::BuilderCellReady(TQPXTableBuilder& sender,
                                              TBuilderCallbackObject& callback)
{
    if (OnBuilderCellReady)
        OnBuilderCellReady(sender, callback);
}

// --- hot tracking ----------------------------------------------------------------------------

void TQPXCustomTableControl::UpdateHotTracking(int x, int y)
{
    TQPXTableCell* cell = nullptr;
    TGraphicalRenderer* renderer = nullptr;
    TQPXTableContentItem item;
    TQPXTableHitInfo info;
    info.X = x;
    info.Y = y;
    if (table_->HitTest(info) == 2 && info.Cell != nullptr) {
        cell = info.Cell;
        if (TCellObjectRecord* record = RecordOf(cell)) {
            TGraphicalRenderer* candidate = record->Renderer;
            candidate->SetRect(cell->Bounds);
            TRect content{};
            candidate->GetContentRect(content);
            const POINT point{x, y};
            int position = 0;
            if (PtInRect(&content, point) && candidate->HitTestChar(x, y, position) != nullptr) {
                renderer = candidate;
                int range = 0;
                if (record->Ranges->Find(position, range)) {
                    if (range == 0)
                        item = {cell, nullptr};
                    else if (range - 1 < int(cell->ContentObjects.size()))
                        item = {cell, cell->ContentObjects[size_t(range - 1)].get()};
                }
            }
        }
    }
    UpdateHotItems(cell, item, renderer);
}

void TQPXCustomTableControl::UpdateHotItems(TQPXTableCell* cell,
                                            const TQPXTableContentItem& contentObject,
                                            TGraphicalRenderer* renderer)
{
    bool total = false;
    bool refresh = false;
    if (contentObject != hotContentObject_ && hotContentObject_.Assigned()) {
        refresh = false;
        HotTrackLeaveContentObject(hotCell_, hotRenderer_, hotContentObject_, refresh);
        total = total || refresh;
    }
    if (renderer != hotRenderer_ && hotRenderer_ != nullptr) {
        refresh = false;
        HotTrackLeaveGraphicalObject(hotCell_, hotRenderer_, refresh);
        total = total || refresh;
    }
    if (cell != hotCell_ && hotCell_ != nullptr) {
        refresh = false;
        HotTrackLeaveCell(hotCell_, refresh);
        total = total || refresh;
    }
    if (cell != nullptr && cell != hotCell_) {
        refresh = false;
        HotTrackEnterCell(cell, refresh);
        total = total || refresh;
    }
    if (renderer != nullptr && renderer != hotRenderer_) {
        refresh = false;
        HotTrackEnterGraphicalRenderer(cell, renderer, refresh);
        total = total || refresh;
    }
    if (contentObject.Assigned() && contentObject != hotContentObject_) {
        refresh = false;
        HotTrackEnterContentObject(cell, renderer, contentObject, refresh);
        total = total || refresh;
    }
    hotCell_ = cell;
    hotRenderer_ = renderer;
    hotContentObject_ = contentObject;
    if (total) {
        RebuildContent();
        InvalidateContent();
        // The build replaced every renderer.
        if (hotRenderer_ != nullptr) {
            TCellObjectRecord* record = RecordOf(hotCell_);
            hotRenderer_ = record != nullptr ? record->Renderer : nullptr;
        }
    }
}

void TQPXCustomTableControl::ClearHotItems()
{
    UpdateHotItems(nullptr, {}, nullptr);
}

void TQPXCustomTableControl::HotTrackEnterCell(TQPXTableCell* cell, bool& refresh)
{
    if (OnHotTrackEnterCell)
        OnHotTrackEnterCell(this, cell, refresh);
}

void TQPXCustomTableControl::HotTrackEnterGraphicalRenderer(TQPXTableCell* cell,
                                                            TGraphicalRenderer* renderer,
                                                            bool& refresh)
{
    if (OnHotTrackEnterGraphicalRenderer)
        OnHotTrackEnterGraphicalRenderer(this, cell, renderer, refresh);
}

namespace {

// A hot item: the cell has "hottrack", or the item is a content object with "hottrack".
bool IsHotTrackItem(TQPXTableCell* cell, const TQPXTableContentItem& item)
{
    if (cell != nullptr && HasName(cell->AttributeStrings, "hottrack"))
        return true;
    return item.Object != nullptr && HasName(item.Object->Attributes, "hottrack");
}

} // namespace

void TQPXCustomTableControl::HotTrackEnterContentObject(TQPXTableCell* cell,
                                                        TGraphicalRenderer* renderer,
                                                        const TQPXTableContentItem& contentObject,
                                                        bool& refresh)
{
    refresh = IsHotTrackItem(cell, contentObject);
    if (refresh)
        SetCursor(crHandPoint);
    if (OnHotTrackEnterContentObject)
        OnHotTrackEnterContentObject(this, cell, renderer, contentObject, refresh);
}

void TQPXCustomTableControl::HotTrackLeaveContentObject(TQPXTableCell* cell,
                                                        TGraphicalRenderer* renderer,
                                                        const TQPXTableContentItem& contentObject,
                                                        bool& refresh)
{
    refresh = IsHotTrackItem(cell, contentObject);
    if (refresh)
        SetCursor(crDefault);
    if (OnHotTrackLeaveContentObject)
        OnHotTrackLeaveContentObject(this, cell, renderer, contentObject, refresh);
}

void TQPXCustomTableControl::HotTrackLeaveGraphicalObject(TQPXTableCell* cell,
                                                          TGraphicalRenderer* renderer,
                                                          bool& refresh)
{
    if (OnHotTrackLeaveGraphicalObject)
        OnHotTrackLeaveGraphicalObject(this, cell, renderer, refresh);
}

void TQPXCustomTableControl::HotTrackLeaveCell(TQPXTableCell* cell, bool& refresh)
{
    if (OnHotTrackLeaveCell)
        OnHotTrackLeaveCell(this, cell, refresh);
}

// --- mouse -----------------------------------------------------------------------------------

void TQPXCustomTableControl::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    UpdateHotTracking(x, y);
}

void TQPXCustomTableControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        pressedItem_ = hotContentObject_;
        if (TabStop()) {
            if (CanFocus())
                SetFocus();
            TQPXTableCell* cell = nullptr;
            TQPXTableContentItem stop;
            if (hotCell_ != nullptr && HasName(hotCell_->AttributeStrings, "tabstop")) {
                cell = hotCell_;
                stop = {hotCell_, nullptr};
            } else if (hotContentObject_.Object != nullptr &&
                       HasName(hotContentObject_.Object->Attributes, "tabstop")) {
                cell = hotCell_;
                stop = hotContentObject_;
            }
            SetFocusedStop(cell, stop);
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TQPXCustomTableControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The click came before this notification and still saw the pressed item.
    if (button == mbLeft)
        pressedItem_ = {};
    TCustomControl::MouseUp(button, shift, x, y);
}

void TQPXCustomTableControl::Click()
{
    if (OnHotTrackClick && hotContentObject_.Assigned() && hotContentObject_ == pressedItem_ &&
        IsHotTrackItem(hotCell_, hotContentObject_))
        OnHotTrackClick(this, hotContentObject_);
    TCustomControl::Click();
}

// --- keyboard focus --------------------------------------------------------------------------

void TQPXCustomTableControl::SetFocusedStop(TQPXTableCell* cell, const TQPXTableContentItem& item)
{
    if (cell == focusedCell_ && item == focusedItem_)
        return;
    focusedCell_ = cell;
    focusedItem_ = item;
    Invalidate();
}

bool TQPXCustomTableControl::MoveFocus(bool forward)
{
    const int step = forward ? 1 : -1;
    int row = -1;
    int cellIndex = -1;
    int object = -1;
    auto cellsOf = [this](int r) -> const std::vector<std::unique_ptr<TQPXTableCell>>& {
        return table_->Rows.Items(r).Cells;
    };
    auto advance = [&] {
        if (object >= 0) {
            const int count = int(cellsOf(row)[size_t(cellIndex)]->ContentObjects.size());
            if (object + step >= 0 && object + step < count) {
                object += step;
                return;
            }
        }
        object = -1;
        const int count = int(cellsOf(row).size());
        if (cellIndex >= 0 && cellIndex + step >= 0 && cellIndex + step < count) {
            cellIndex += step;
            return;
        }
        cellIndex = -1;
        row += step;
        if (row < 0 || row >= table_->RowCount())
            row = -1;
    };

    if (focusedCell_ != nullptr) {
        for (int r = 0; r < table_->RowCount() && row < 0; ++r)
            for (size_t c = 0; c < cellsOf(r).size(); ++c)
                if (cellsOf(r)[c].get() == focusedCell_) {
                    row = r;
                    cellIndex = int(c);
                    break;
                }
        if (row >= 0) {
            object = IndexOfObject(*focusedCell_, focusedItem_.Object);
            advance();
        }
    } else if (table_->RowCount() > 0)
        row = 0;

    TQPXTableCell* stopCell = nullptr;
    TQPXTableContentItem stop;
    while (row >= 0) {
        const auto& cells = cellsOf(row);
        if (cellIndex < 0) {
            if (cells.empty()) {
                advance();
                continue;
            }
            cellIndex = forward ? 0 : int(cells.size()) - 1;
        }
        TQPXTableCell* cell = cells[size_t(cellIndex)].get();
        if (HasName(cell->AttributeStrings, "tabstop")) {
            stopCell = cell;
            stop = {cell, nullptr};
            break;
        }
        if (object < 0 && !cell->ContentObjects.empty())
            object = forward ? 0 : int(cell->ContentObjects.size()) - 1;
        if (object >= 0 && HasName(cell->ContentObjects[size_t(object)]->Attributes, "tabstop")) {
            stopCell = cell;
            stop = {cell, cell->ContentObjects[size_t(object)].get()};
            break;
        }
        advance();
    }
    SetFocusedStop(stopCell, stop);
    return stopCell != nullptr;
}

} // namespace ui
