#include "ui/tablecontrol/tablebuilder.h"

#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

// ---- style object

namespace QPXGraphicalRendererTableBuilder {

namespace {

constexpr std::array<std::string_view, 4> FontStyleNames{"fsBold", "fsItalic", "fsUnderline",
                                                         "fsStrikeOut"};

std::string Value(TQPXStringValueMap& map, const std::string& name)
{
    std::string value;
    (void)map.TryGetValue(name, value);
    return value;
}

} // namespace

TStyleObject::TStyleObject() : state_(std::make_unique<TCanvasState>())
{
    UseAttributeMapRules(Attributes);
}

void TStyleObject::Assign(TStyleObject& source)
{
    Attributes.Assign(source.Attributes);
    Flags = source.Flags;
    state_->Assign(*source.state_);
}

void TStyleObject::Clear()
{
    Attributes.Clear();
    state_ = std::make_unique<TCanvasState>();
    Flags = 0;
}

void TStyleObject::LoadFromAttributes(const std::string& prefix)
{
    forms::TFont& font = state_->Font();
    std::string value = Value(Attributes, prefix + "face");
    if (!value.empty()) {
        font.SetName(value);
        Flags |= FontName;
    }
    value = Value(Attributes, prefix + "style");
    if (!value.empty()) {
        // "[fsBold,fsItalic]": the brackets are dropped unread.
        const std::string list = value.size() > 2 ? value.substr(1, value.size() - 2) : "";
        forms::TFontStyles styles = font.Style();
        size_t start = 0;
        while (start <= list.size()) {
            const size_t comma = std::min(list.find(',', start), list.size());
            const std::string name = list.substr(start, comma - start);
            for (size_t i = 0; i < FontStyleNames.size(); ++i)
                if (rt::SameText(name, std::string(FontStyleNames[i])))
                    styles |= forms::FontStyle(forms::TFontStyle(i));
            start = comma + 1;
        }
        font.SetStyle(styles);
        Flags |= FontStyleAdd;
    }
    value = Value(Attributes, prefix + "size");
    if (!value.empty()) {
        int32_t size = 0;
        if (rt::TryStrToInt(value, size))
            font.SetSize(HeldFontSize(size));
        Flags |= FontSize;
    }
    value = Value(Attributes, prefix + "color");
    if (!value.empty() && IsColorText(value)) {
        const forms::TColor color = ParseColorText(value);
        font.SetColor(color);
        state_->Pen().SetColor(color);
        Flags |= FontColor | PenColor;
    }
    value = Value(Attributes, prefix + "bgcolor");
    if (!value.empty() && IsColorText(value)) {
        state_->Brush().SetColor(ParseColorText(value));
        Flags |= BrushColor;
    }
}

} // namespace QPXGraphicalRendererTableBuilder

// ---- callback object

void TBuilderCallbackObject::Setup(TQPXTableCell* cell, TQPXTableCellContentObject* contentObject,
                                   int position, TGraphicalRenderer* renderer)
{
    Cell = cell;
    ContentObject = contentObject;
    Position = position;
    Renderer = renderer;
}

TGraphicalObject& TBuilderCallbackObject::CreateGraphicalObject(const TGraphicalObject& prototype)
{
    return Renderer->InsertObject(Position, prototype);
}

// ---- cell records

TCellObjectRecordList::TCellObjectRecordList() : TObjectRecordList(sizeof(TCellObjectRecord)) {}

TCellObjectRecordList::~TCellObjectRecordList() { Clear(); }

void TCellObjectRecordList::FreeItem(void* item)
{
    if (auto* record = static_cast<TCellObjectRecord*>(item)) {
        delete record->Renderer;
        delete record->Ranges;
    }
    TObjectRecordList::FreeItem(item);
}

TCellObjectRecord& TCellObjectRecordList::AddCell(TQPXTableCell* cell,
                                                  std::unique_ptr<TGraphicalRenderer> renderer,
                                                  std::unique_ptr<ui::TRangeList> ranges)
{
    TCellObjectRecord* record = FindCell(cell);
    if (record) {
        delete record->Renderer;
        delete record->Ranges;
    } else {
        record = static_cast<TCellObjectRecord*>(AddRecord(cell));
    }
    record->Renderer = renderer.release();
    record->Ranges = ranges.release();
    return *record;
}

TCellObjectRecord* TCellObjectRecordList::FindCell(TQPXTableCell* cell)
{
    int32_t index = 0;
    if (!Find(cell, index))
        return nullptr;
    return static_cast<TCellObjectRecord*>(GetItem(index));
}

// ---- builder

std::string NormalizeCellLineBreaks(const std::string& text)
{
    size_t i = text.find_first_not_of("\r\n");
    std::string result;
    result.reserve(text.size());
    bool afterPair = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const bool pair = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (pair && afterPair)
            continue;
        if (pair)
            afterPair = true;
        else if (c != '\n')
            afterPair = false;
        result += c;
    }
    return result;
}

TQPXTableBuilder::TQPXTableBuilder(TQPXTable& table) : Table(table) {}

bool TQPXTableBuilder::CellPrepare(TBuilderCallbackObject& callback)
{
    TQPXTableCell& cell = *callback.Cell;
    TGraphicalRenderer& renderer = *callback.Renderer;
    renderer.SetMaxLines(cell.MaxLines);
    renderer.EllipsisPos = cell.EllipsisPos;
    switch (cell.Attributes.VAlign) {
    case vaMiddle: renderer.VAlign = 1; break;
    case vaBottom:
    case vaBaseLine: renderer.VAlign = 2; break;
    default: renderer.VAlign = 0; break;
    }
    return true;
}

bool TQPXTableBuilder::TagPrepare(TBuilderCallbackObject&) { return true; }

void TQPXTableBuilder::GetTagText(TBuilderCallbackObject& callback, std::string& text)
{
    if (callback.ContentObject && callback.ContentObject->Tag == "br")
        text = "\r\n";
}

void TQPXTableBuilder::GetTagObject(TBuilderCallbackObject&) {}
void TQPXTableBuilder::GetCellStyle(TBuilderCallbackObject&, TStyleObject&) {}
void TQPXTableBuilder::GetTagStyle(TBuilderCallbackObject&, TStyleObject&) {}

void TQPXTableBuilder::CellReady(TBuilderCallbackObject& callback)
{
    uint8_t alignment = 0;
    switch (callback.Cell->Attributes.Align) {
    case haCenter: alignment = 1; break;
    case haRight: alignment = 2; break;
    case haJustify: alignment = 3; break;
    default: break;
    }
    TGraphicalRenderer& renderer = *callback.Renderer;
    for (int i = 0; i < renderer.ParagraphCount(); ++i)
        renderer.Paragraphs(i).SetAlignment(alignment);
}

void TQPXTableBuilder::ClearText(std::string& text) { text.clear(); }

bool TQPXTableBuilder::DoCellPrepare(TBuilderCallbackObject& callback)
{
    bool cont = CellPrepare(callback);
    if (OnCellPrepare)
        OnCellPrepare(*this, callback, cont);
    return cont;
}

bool TQPXTableBuilder::DoTagPrepare(TBuilderCallbackObject& callback)
{
    bool cont = TagPrepare(callback);
    if (OnTagPrepare)
        OnTagPrepare(*this, callback, cont);
    return cont;
}

void TQPXTableBuilder::DoGetTagText(TBuilderCallbackObject& callback, std::string& text)
{
    GetTagText(callback, text);
    if (OnGetTagText)
        OnGetTagText(*this, callback, text);
}

void TQPXTableBuilder::DoGetTagObject(TBuilderCallbackObject& callback)
{
    GetTagObject(callback);
    if (OnGetTagObject)
        OnGetTagObject(*this, callback);
}

void TQPXTableBuilder::DoGetCellStyle(TBuilderCallbackObject& callback, TStyleObject& style)
{
    GetCellStyle(callback, style);
    if (OnGetCellStyle)
        OnGetCellStyle(*this, callback, style);
}

void TQPXTableBuilder::DoGetTagStyle(TBuilderCallbackObject& callback, TStyleObject& style)
{
    GetTagStyle(callback, style);
    if (OnGetTagStyle)
        OnGetTagStyle(*this, callback, style);
}

void TQPXTableBuilder::DoCellReady(TBuilderCallbackObject& callback)
{
    CellReady(callback);
    if (OnCellReady)
        OnCellReady(*this, callback);
}

void TQPXTableBuilder::Build()
{
    CellObjects.Clear();
    TableStyle.Clear();
    TableStyle.Attributes.Assign(Table.AttributeStrings);
    TableStyle.LoadFromAttributes("");
    TBuilderCallbackObject callback;
    for (int r = 0; r < Table.RowCount(); ++r)
        for (auto& cell : Table.Rows.Items(r).Cells)
            BuildCell(*cell, callback);
}

void TQPXTableBuilder::BuildCell(TQPXTableCell& cell, TBuilderCallbackObject& callback)
{
    auto renderer = std::make_unique<TGraphicalRenderer>();
    renderer->SetDefaultState(TableStyle.State());
    auto ranges = std::make_unique<ui::TRangeList>();
    TGraphicalRenderer& r = *renderer;
    callback.Setup(&cell, nullptr, -1, &r);
    if (!DoCellPrepare(callback)) {
        CellObjects.AddCell(&cell, std::move(renderer), std::move(ranges));
        return;
    }

    // The text: the cell's text, then per accepted tag its own text and the text after it.
    const auto& objects = cell.ContentObjects;
    const int count = int(objects.size());
    std::vector<int> tagPos(size_t(count), 0);
    size_t first = 0;
    while (first < cell.Content.size() && uint8_t(cell.Content[first]) <= 32)
        ++first;
    std::string text = cell.Content.substr(first);
    for (int k = 0; k < count; ++k) {
        tagPos[size_t(k)] = int(text.size()) + 1;
        callback.Setup(&cell, objects[size_t(k)].get(), -1, &r);
        if (DoTagPrepare(callback)) {
            std::string tagText;
            DoGetTagText(callback, tagText);
            text = NormalizeCellLineBreaks(text + tagText) + objects[size_t(k)]->Content;
        }
    }
    const size_t last = text.find_last_not_of(' ');
    r.SetText(last == std::string::npos ? std::string() : text.substr(0, last + 1));

    // The tags' objects, in source order: each one's place counts the objects before it.
    auto endPosition = [&r]() { return r.Objects().Items(r.Objects().Count() - 1).LastPos(); };
    for (int l = 0; l < count; ++l) {
        callback.Setup(&cell, objects[size_t(l)].get(), -1, &r);
        if (!DoTagPrepare(callback))
            continue;
        int& pos = tagPos[size_t(l)];
        if (int(r.Text().size()) >= pos && r.ObjectPositionOfTextIndex(pos) > 0)
            pos = r.ObjectPositionOfTextIndex(pos);
        else if (r.Objects().Count() == 0)
            pos = 1;
        else
            pos = endPosition();
        callback.Setup(&cell, objects[size_t(l)].get(), pos, &r);
        DoGetTagObject(callback);
    }

    // The ranges: the leading text, then each tag with the text after it; the end marker is
    // never covered.
    const int end = endPosition() - 1;
    auto addRange = [&ranges](int start, int lastPos) {
        ranges->Add(ui::TRangeObject().CreateRange(start, std::max(lastPos - start + 1, 0)));
    };
    if (count == 0)
        addRange(1, end);
    else {
        if (tagPos[0] <= 1)
            addRange(0, 0);
        else
            addRange(1, tagPos[0] - 1);
        for (int k = 0; k < count; ++k) {
            const int start = ranges->Items(k).LastPos() + 1;
            addRange(start, k + 1 < count ? tagPos[size_t(k + 1)] - 1 : end);
        }
    }

    if (!r.IsEmpty()) {
        TStyleObject cellStyle;
        cellStyle.Assign(TableStyle);
        cellStyle.Attributes.Assign(cell.AttributeStrings);
        cellStyle.LoadFromAttributes("");
        callback.Setup(&cell, nullptr, -1, &r);
        (void)DoCellPrepare(callback);
        DoGetCellStyle(callback, cellStyle);
        if (cellStyle.Flags != 0)
            r.ApplyStyleToAll(cellStyle.State(), cellStyle.Flags);
        for (int m = 0; m < count; ++m) {
            const ui::TRangeObject& range = ranges->Items(m + 1);
            if (range.Length() < 1)
                continue;
            TStyleObject tagStyle;
            tagStyle.Assign(cellStyle);
            tagStyle.Attributes.Assign(objects[size_t(m)]->Attributes);
            tagStyle.LoadFromAttributes("");
            callback.Setup(&cell, objects[size_t(m)].get(), -1, &r);
            (void)DoTagPrepare(callback);
            DoGetTagStyle(callback, tagStyle);
            if (tagStyle.Flags != 0)
                r.ApplyStyle(range.Start(), range.Length(), tagStyle.State(), tagStyle.Flags);
        }
    }
    callback.Setup(&cell, nullptr, -1, &r);
    DoCellReady(callback);
    CellObjects.AddCell(&cell, std::move(renderer), std::move(ranges));
}
