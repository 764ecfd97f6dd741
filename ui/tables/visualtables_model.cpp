// The table definition language, the model's items and the cell grid.
#include "ui/tables/visualtables.h"

#include "forms/drawing/screen.h"
#include "foundation/streams/persistentfilers.h"
#include "runtime/lists/collection.h"
#include "runtime/persistence/propstream.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Has(TQPXStringValueMap& map, const char* name)
{
    return map.IndexOfName(name) >= 0;
}

bool Get(TQPXStringValueMap& map, const char* name, std::string& value)
{
    return map.TryGetValue(name, value);
}

int Bounded(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -kMaxTableSize, kMaxTableSize));
}

// A constraint attribute: 0 when invalid, below 0 counts as 0.
bool GetConstraint(TQPXStringValueMap& map, const char* name, int& value)
{
    std::string text;
    if (!Get(map, name, text))
        return false;
    value = std::clamp(ParseTableInteger(text, 0), 0, kMaxTableSize);
    return true;
}

void CopyMap(TQPXStringValueMap& target, TQPXStringValueMap& source)
{
    target.Assign(source);
}

// A new cell takes no size or alignment of the table: the grid gives it the column's, row's or
// table's alignment, and its own attributes its size.
void StartCell(TQPXTableCell& cell)
{
    cell.Attributes.WidthType = stAuto;
    cell.Attributes.Width = 0;
    cell.Attributes.HeightType = stAuto;
    cell.Attributes.Height = 0;
    cell.Attributes.Align = haNone;
    cell.Attributes.VAlign = vaNone;
}

// --- the streaming form of a row's cells ---

class TStreamedAttribute : public rt::TCollectionItem {
    RT_PUBLISHED
public:
    std::string Name;
    std::string Value;
};

class TStreamedAttributes : public rt::TCollection {
    RT_PUBLISHED
public:
    TStreamedAttributes() : TCollection(TStreamedAttribute::StaticClassInfo()) {}

    void From(TQPXStringValueMap& map)
    {
        Clear();
        for (int32_t i = 0; i < map.Count(); ++i) {
            auto* item = static_cast<TStreamedAttribute*>(Add());
            item->Name = map.GetName(i);
            item->Value = map.GetValue(i);
        }
    }
    void To(TQPXStringValueMap& map) const
    {
        for (int i = 0; i < Count(); ++i) {
            const auto* item = static_cast<const TStreamedAttribute*>(Items(i));
            map.Add(item->Name, item->Value);
        }
    }
};

class TStreamedContentObject : public rt::TCollectionItem {
    RT_PUBLISHED
public:
    TStreamedAttributes* AttributesPtr() const
    {
        return &const_cast<TStreamedContentObject*>(this)->Attributes;
    }
    void SetAttributesPtr(TStreamedAttributes* value) { Attributes.Assign(value); }

    std::string Tag;
    std::string Content;
    TStreamedAttributes Attributes;
};

class TStreamedContentObjects : public rt::TCollection {
    RT_PUBLISHED
public:
    TStreamedContentObjects() : TCollection(TStreamedContentObject::StaticClassInfo()) {}
};

class TStreamedCell : public rt::TCollectionItem {
    RT_PUBLISHED
public:
    TStreamedAttributes* AttributesPtr() const
    {
        return &const_cast<TStreamedCell*>(this)->Attributes;
    }
    void SetAttributesPtr(TStreamedAttributes* value) { Attributes.Assign(value); }
    TStreamedContentObjects* ContentObjectsPtr() const
    {
        return &const_cast<TStreamedCell*>(this)->ContentObjects;
    }
    void SetContentObjectsPtr(TStreamedContentObjects* value) { ContentObjects.Assign(value); }

    std::string Content;
    TStreamedAttributes Attributes;
    TStreamedContentObjects ContentObjects;
};

class TStreamedCells : public rt::TCollection {
    RT_PUBLISHED
public:
    TStreamedCells() : TCollection(TStreamedCell::StaticClassInfo()) {}
};

RT_PUBLISH(TStreamedAttribute, rt::TCollectionItem,
           rt::StringProp("Name").Access<&Self::Name, &Self::Name>(),
           rt::StringProp("Value").Access<&Self::Value, &Self::Value>())
RT_PUBLISH(TStreamedAttributes, rt::TCollection)
RT_PUBLISH(TStreamedContentObject, rt::TCollectionItem,
           rt::StringProp("Tag").Access<&Self::Tag, &Self::Tag>(),
           rt::ClassProp<TStreamedAttributes>("Attributes")
               .Access<&Self::AttributesPtr, &Self::SetAttributesPtr>(),
           rt::StringProp("Content").Access<&Self::Content, &Self::Content>())
RT_PUBLISH(TStreamedContentObjects, rt::TCollection)
RT_PUBLISH(TStreamedCell, rt::TCollectionItem,
           rt::ClassProp<TStreamedAttributes>("Attributes")
               .Access<&Self::AttributesPtr, &Self::SetAttributesPtr>(),
           rt::StringProp("Content").Access<&Self::Content, &Self::Content>(),
           rt::ClassProp<TStreamedContentObjects>("ContentObjects")
               .Access<&Self::ContentObjectsPtr, &Self::SetContentObjectsPtr>())
RT_PUBLISH(TStreamedCells, rt::TCollection)

} // namespace

RT_PUBLISH(TQPXTableRow, rt::TPersistent)

void TQPXTableRow::DefineProperties(rt::TFiler& filer)
{
    rt::TPersistent::DefineProperties(filer);
    filer.DefineBinaryProperty(
        "Cells", [this](rt::TStream& stream) { ReadCells(stream); },
        [this](rt::TStream& stream) { WriteCells(stream); }, !Cells.empty());
}

void TQPXTableRow::WriteCells(rt::TStream& stream)
{
    TStreamedCells cells;
    for (const auto& cell : Cells) {
        auto* item = static_cast<TStreamedCell*>(cells.Add());
        item->Attributes.From(cell->AttributeStrings);
        item->Content = cell->Content;
        for (const auto& object : cell->ContentObjects) {
            auto* streamed = static_cast<TStreamedContentObject*>(item->ContentObjects.Add());
            streamed->Tag = object->Tag;
            streamed->Attributes.From(object->Attributes);
            streamed->Content = object->Content;
        }
    }
    SavePersistentToStream(cells, stream);
}

void TQPXTableRow::ReadCells(rt::TStream& stream)
{
    TStreamedCells cells;
    LoadPersistentFromStream(cells, stream, false);
    Cells.clear();
    // The definition's bounds hold for stored rows too.
    const int count = std::min(cells.Count(), kMaxTableColumns);
    for (int i = 0; i < count; ++i) {
        const auto* item = static_cast<const TStreamedCell*>(cells.Items(i));
        auto cell = std::make_unique<TQPXTableCell>(GetTable());
        StartCell(*cell);
        TQPXStringValueMap attributes;
        UseAttributeMapRules(attributes);
        item->Attributes.To(attributes);
        cell->ReadAttributes(attributes);
        cell->SetContent(item->Content);
        const int objects = std::min(item->ContentObjects.Count(), kMaxTableContentObjects);
        for (int k = 0; k < objects; ++k) {
            const auto* streamed =
                static_cast<const TStreamedContentObject*>(item->ContentObjects.Items(k));
            auto object = std::make_unique<TQPXTableCellContentObject>();
            object->Tag = streamed->Tag;
            streamed->Attributes.To(object->Attributes);
            object->Content = streamed->Content;
            cell->ContentObjects.push_back(std::move(object));
        }
        Cells.push_back(std::move(cell));
    }
}

void TQPXTableElementAttributes::Reset()
{
    WidthType = stAuto;
    HeightType = stAuto;
    Width = 0;
    Height = 0;
    Align = haNone;
    VAlign = vaNone;
    Constraints.SetMinWidth(0);
    Constraints.SetMaxWidth(0);
    Constraints.SetMinHeight(0);
    Constraints.SetMaxHeight(0);
}

void TQPXTableElementAttributes::Assign(const TQPXTableElementAttributes& source)
{
    if (&source == this)
        return;
    WidthType = source.WidthType;
    HeightType = source.HeightType;
    Width = source.Width;
    Height = source.Height;
    Align = source.Align;
    VAlign = source.VAlign;
    Constraints.Assign(&source.Constraints);
}

int TQPXTableElementAttributes::Constrain(TQPXTableDimension dimension, int value) const
{
    if (dimension == tdOther)
        return value;
    const int minimum = dimension == tdWidth ? Constraints.MinWidth() : Constraints.MinHeight();
    const int maximum = dimension == tdWidth ? Constraints.MaxWidth() : Constraints.MaxHeight();
    value = std::max(value, 0);
    if (minimum != 0 && value <= minimum)
        value = minimum;
    if (maximum != 0 && value >= maximum)
        value = maximum;
    return value;
}

int ParseTableInteger(const std::string& text, int def)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return def;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return def;
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return def;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return def;
    return static_cast<int>(value);
}

void ParseSize(const std::string& text, bool scaled, TQPXTableSizeType& type, int& value)
{
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    if (text == "*") {
        type = stProportional;
        value = 1;
        return;
    }
    // No number, or a run of digits beyond 32 bits: an auto size keeping its value.
    const int d = digits == 0 ? -1 : ParseTableInteger(text.substr(0, digits), -1);
    if (d < 0) {
        type = stAuto;
        return;
    }
    const size_t rest = text.size() - digits;
    if (rest == 0) {
        type = stFixed;
        value = scaled ? Bounded(int64_t(d) * forms::Screen().PixelsPerInch() / 96) : Bounded(d);
    } else if (rest == 1 && text[digits] == '%') {
        type = stPercentage;
        value = std::min(d, 100);
    } else if (rest == 1 && text[digits] == '*') {
        type = d == 0 ? stAuto : stProportional;
        value = Bounded(d);
    } else {
        type = rest == 1 ? stAuto : stFixed;
        value = Bounded(d);
    }
}

void UseAttributeMapRules(TQPXStringValueMap& map)
{
    map.SetDuplicates(ldIgnore);
}

void ReadCommonAttributes(TQPXStringValueMap& map, TQPXTableElementAttributes& attributes)
{
    std::string value;
    if (Get(map, "align", value)) {
        const std::string v = Lower(value);
        if (v == "left")
            attributes.Align = haLeft;
        else if (v == "center")
            attributes.Align = haCenter;
        else if (v == "right")
            attributes.Align = haRight;
        else if (v == "justify")
            attributes.Align = haJustify;
    }
    if (Get(map, "valign", value)) {
        const std::string v = Lower(value);
        if (v == "top")
            attributes.VAlign = vaTop;
        else if (v == "middle")
            attributes.VAlign = vaMiddle;
        else if (v == "bottom")
            attributes.VAlign = vaBottom;
        else if (v == "baseline")
            attributes.VAlign = vaBaseLine;
    }
    const bool scaled = Has(map, "scaled");
    if (Get(map, "width", value))
        ParseSize(value, scaled, attributes.WidthType, attributes.Width);
    if (Get(map, "height", value))
        ParseSize(value, scaled, attributes.HeightType, attributes.Height);
    int constraint = 0;
    if (GetConstraint(map, "minwidth", constraint))
        attributes.Constraints.SetMinWidth(constraint);
    if (GetConstraint(map, "maxwidth", constraint))
        attributes.Constraints.SetMaxWidth(constraint);
    if (GetConstraint(map, "minheight", constraint))
        attributes.Constraints.SetMinHeight(constraint);
    if (GetConstraint(map, "maxheight", constraint))
        attributes.Constraints.SetMaxHeight(constraint);
}

TQPXTableCollectionItem::TQPXTableCollectionItem(TQPXTable& table) : table_(table)
{
    UseAttributeMapRules(AttributeStrings);
    Attributes.Assign(table.Attributes);
}

void TQPXTableCollectionItem::ReadAttributes(TQPXStringValueMap& map)
{
    ReadCommonAttributes(map, Attributes);
    CopyMap(AttributeStrings, map);
}

void TQPXTableCollectionItem::Assign(TQPXTableCollectionItem& source)
{
    Attributes.Assign(source.Attributes);
    CopyMap(AttributeStrings, source.AttributeStrings);
}

TQPXTableSizedCollectionItem::TQPXTableSizedCollectionItem(TQPXTable& table,
                                                           TQPXTableDimension dimension, int index)
    : TQPXTableCollectionItem(table), dimension_(dimension), index_(index)
{
    if (dimension == tdWidth) {
        Attributes.WidthType = stAuto;
        Attributes.Width = 0;
    } else {
        Attributes.HeightType = stAuto;
        Attributes.Height = 0;
    }
}

void TQPXTableSizedCollectionItem::ReadAttributes(TQPXStringValueMap& map)
{
    TQPXTableCollectionItem::ReadAttributes(map);
    if (Has(map, "noresize"))
        NoResize = true;
}

TQPXTableSizeType TQPXTableSizedCollectionItem::SizeType() const
{
    return dimension_ == tdWidth ? Attributes.WidthType : Attributes.HeightType;
}

int TQPXTableSizedCollectionItem::AttributeSize() const
{
    return dimension_ == tdWidth ? Attributes.Width : Attributes.Height;
}

void TQPXTableSizedCollectionItem::SetAttributeSize(int value)
{
    (dimension_ == tdWidth ? Attributes.Width : Attributes.Height) = value;
}

void TQPXTableCellContentObject::Assign(TQPXTableCellContentObject& source)
{
    Tag = source.Tag;
    CopyMap(Attributes, source.Attributes);
    Content = source.Content;
}

void TQPXTableCell::ReadAttributes(TQPXStringValueMap& map)
{
    TQPXTableCollectionItem::ReadAttributes(map);
    std::string value;
    // A span never reaches past the largest table there can be.
    if (Get(map, "colspan", value))
        ColSpan = std::clamp(ParseTableInteger(value, 1), 1, kMaxTableColumns);
    if (Get(map, "rowspan", value))
        RowSpan = std::clamp(ParseTableInteger(value, 1), 1, kMaxTableRows);
    Padding = Get(map, "cellpadding", value)
                  ? std::clamp(ParseTableInteger(value, 0), 0, kMaxTableSize)
                  : 0;
    if (Get(map, "maxlines", value))
        MaxLines = std::max(ParseTableInteger(value, 0), 0);
    else if (Has(map, "nowrap"))
        MaxLines = 1;
    if (Get(map, "ellipsis", value)) {
        const std::string v = Lower(value);
        if (v == "begin")
            EllipsisPos = epBegin;
        else if (v == "middle")
            EllipsisPos = epMiddle;
    }
    if (Has(map, "vsplitter"))
        VSplitter = true;
    if (Has(map, "hsplitter"))
        HSplitter = true;
    OwnerDrawID = Get(map, "ownerdrawid", value) ? value : std::string();
}

void TQPXTableCell::Assign(TQPXTableCell& source)
{
    TQPXTableCollectionItem::Assign(source);
    Column = source.Column;
    ColSpan = source.ColSpan;
    RowSpan = source.RowSpan;
    Padding = source.Padding;
    MaxLines = source.MaxLines;
    VSplitter = source.VSplitter;
    HSplitter = source.HSplitter;
    OwnerDrawID = source.OwnerDrawID;
}

// ---- the definition parser

TQPXTableDefinitionParser::TQPXTableDefinitionParser(TQPXTable& table) : table_(table)
{
    UseAttributeMapRules(attributes_);
}

void TQPXTableDefinitionParser::Parse(const std::string& text)
{
    kind_ = ekNone;
    column_ = nullptr;
    row_ = nullptr;
    cell_ = nullptr;
    TQPXMiniHtmlParser::Parse(text.size() > size_t(kMaxTableDefinitionLength)
                                  ? text.substr(0, kMaxTableDefinitionLength)
                                  : text);
}

void TQPXTableDefinitionParser::AddAttributeLines(TQPXStringValueMap& map, const std::string& text)
{
    map.Clear();
    std::vector<std::pair<std::string, std::string>> lines;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        const std::string line = text.substr(i, end == std::string::npos ? end : end - i);
        i = end == std::string::npos ? text.size() : end;
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            lines.emplace_back(line, std::string());
        else
            lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    // Added in the order written, a tag of many attributes would move the later names along
    // once per name; sorted first, every add appends. The stable sort keeps the first of equal
    // names ahead, and the map ignores the rest.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, value] : lines)
        map.Add(name, value);
}

void TQPXTableDefinitionParser::ReadTableAttributes()
{
    ReadCommonAttributes(attributes_, table_.Attributes);
    std::string value;
    if (Get(attributes_, "border", value))
        table_.Border = Bounded(ParseTableInteger(value, 0));
    if (Get(attributes_, "cellspacing", value))
        table_.CellSpacing = Bounded(ParseTableInteger(value, 0));
    table_.CellPadding = Get(attributes_, "cellpadding", value)
                             ? std::clamp(ParseTableInteger(value, 0), 0, kMaxTableSize)
                             : 0;
    CopyMap(table_.AttributeStrings, attributes_);
}

void TQPXTableDefinitionParser::DoToken(TQPXMiniHtmlTokenKind kind, const std::string& text,
                                        bool& cont)
{
    TQPXMiniHtmlParser::DoToken(kind, text, cont);
    if (kind == mhTagName) {
        const std::string name = Lower(text);
        if (name == "table") {
            kind_ = ekTable;
            column_ = nullptr;
            row_ = nullptr;
            cell_ = nullptr;
            table_.Columns.ProportionalCount = 0;
            table_.Rows.ProportionalCount = 0;
        } else if (name == "col") {
            if (table_.ColCount() >= kMaxTableColumns) {
                cont = false;
                return;
            }
            column_ = &table_.Columns.Add(
                std::make_unique<TQPXTableColumn>(table_, tdWidth, table_.ColCount()));
            kind_ = ekColumn;
        } else if (name == "tr") {
            if (table_.RowCount() >= kMaxTableRows) {
                cont = false;
                return;
            }
            row_ = &table_.Rows.Add(std::make_unique<TQPXTableRow>(table_, table_.RowCount()));
            // Rows mostly have as many cells as the table has columns so far: one allocation.
            row_->Cells.reserve(size_t(std::clamp(table_.ColCount(), 1, kMaxTableColumns)));
            cell_ = nullptr;
            kind_ = ekRow;
        } else if (name == "td") {
            if (!row_ || int(row_->Cells.size()) >= kMaxTableColumns) {
                cont = false;
                return;
            }
            row_->Cells.push_back(std::make_unique<TQPXTableCell>(table_));
            cell_ = row_->Cells.back().get();
            // Alignment comes from the column, the row or the table when the grid is built;
            // a copy of the table's here would hide the column's and the row's.
            StartCell(*cell_);
            if (table_.ColCount() < int(row_->Cells.size()))
                table_.Columns.Add(
                    std::make_unique<TQPXTableColumn>(table_, tdWidth, table_.ColCount()));
            kind_ = ekCell;
        } else if (name == "/table") {
            cont = false;
        } else if ((kind_ == ekCell || kind_ == ekCellContent) &&
                   int(cell_->ContentObjects.size()) < kMaxTableContentObjects) {
            if (cell_->ContentObjects.empty())
                cell_->ContentObjects.reserve(4); // a tag and its end tag, mostly
            cell_->ContentObjects.push_back(std::make_unique<TQPXTableCellContentObject>());
            cell_->ContentObjects.back()->Tag = text;
            kind_ = ekCellContent;
        } else {
            kind_ = ekNone;
        }
    } else if (kind == mhAttributes) {
        AddAttributeLines(attributes_, text);
        switch (kind_) {
        case ekTable:
            ReadTableAttributes();
            break;
        case ekColumn:
        case ekRow: {
            TQPXTableSizedCollectionItem& item =
                kind_ == ekColumn ? static_cast<TQPXTableSizedCollectionItem&>(*column_) : *row_;
            item.ReadAttributes(attributes_);
            if (item.SizeType() == stProportional) {
                int& count = kind_ == ekColumn ? table_.Columns.ProportionalCount
                                               : table_.Rows.ProportionalCount;
                count = Bounded(int64_t(count) + item.AttributeSize());
            }
            break;
        }
        case ekCell:
            cell_->ReadAttributes(attributes_);
            break;
        case ekCellContent:
            CopyMap(cell_->ContentObjects.back()->Attributes, attributes_);
            break;
        case ekNone:
            break;
        }
    } else {
        switch (kind_) {
        case ekColumn:
            column_->SetContent(text);
            break;
        case ekRow:
            row_->SetContent(text);
            break;
        case ekCell:
            cell_->SetContent(text);
            break;
        case ekCellContent:
            cell_->ContentObjects.back()->Content = text;
            break;
        default:
            break;
        }
    }
}

// ---- the table

TQPXTable::TQPXTable() : parser_(std::make_unique<TQPXTableDefinitionParser>(*this))
{
    UseAttributeMapRules(AttributeStrings);
    definition_ = "<table><col><tr><td></table>";
    ParseDefinition();
}

TQPXTable::~TQPXTable() = default;

void TQPXTable::SetTableDefinition(const std::string& text)
{
    if (text == definition_)
        return;
    definition_ = text;
    ParseDefinition();
    Layout();
}

void TQPXTable::Clear()
{
    ClearCellGrid();
    Border = 0;
    CellSpacing = 0;
    CellPadding = 0;
    AttributeStrings.Clear();
    Attributes.Reset();
    Columns.Clear();
    Rows.Clear();
    Columns.ProportionalCount = 0;
    Rows.ProportionalCount = 0;
}

void TQPXTable::ParseDefinition()
{
    Clear();
    try {
        parser_->Parse(definition_);
    } catch (const EQPXMiniHtmlParserError&) {
        // What was built before the fault stays and is laid out.
    }
    BuildCellGrid();
}

void TQPXTable::Rebuild()
{
    ParseDefinition();
    Layout();
}

void TQPXTable::ClearCellGrid()
{
    for (TQPXTableCellArray& row : CellGrid)
        row.clear();
    CellGrid.clear();
}

TQPXTableCell* TQPXTable::GridCell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= int(CellGrid.size()) ||
        column >= int(CellGrid[size_t(row)].size()))
        return nullptr;
    return CellGrid[size_t(row)][size_t(column)];
}

void TQPXTable::BuildCellGrid()
{
    while (!TryBuildCellGrid()) {
    }
}

// One pass; False when a column was added and the build must start again.
bool TQPXTable::TryBuildCellGrid()
{
    ClearCellGrid();
    if (RowCount() == 0 || ColCount() == 0)
        return true;
    const int rows = RowCount();
    const int cols = ColCount();
    CellGrid.assign(size_t(rows), TQPXTableCellArray(size_t(cols), nullptr));
    for (int r = 0; r < rows; ++r) {
        TQPXTableRow& row = Rows.Items(r);
        int j = -1;
        TQPXTableCell* pending = nullptr;
        for (int c = 0; c < cols; ++c) {
            if (!CellGrid[size_t(r)][size_t(c)]) {
                if (!pending) {
                    ++j;
                    if (j < int(row.Cells.size()))
                        pending = row.Cells[size_t(j)].get();
                }
                if (pending) {
                    TQPXTableCell& cell = *pending;
                    cell.Column = c;
                    const TQPXTableElementAttributes& column = Columns.Items(c).Attributes;
                    if (cell.Attributes.Align == haNone)
                        cell.Attributes.Align = column.Align != haNone ? column.Align
                                                : row.Attributes.Align != haNone
                                                    ? row.Attributes.Align
                                                    : Attributes.Align;
                    if (cell.Attributes.VAlign == vaNone)
                        cell.Attributes.VAlign = row.Attributes.VAlign != vaNone
                                                     ? row.Attributes.VAlign
                                                 : column.VAlign != vaNone ? column.VAlign
                                                                           : Attributes.VAlign;
                    const int rowEnd = SpanEnd(r, cell.RowSpan, rows);
                    const int colEnd = SpanEnd(c, cell.ColSpan, cols);
                    for (int rr = r; rr < rowEnd; ++rr)
                        for (int cc = c; cc < colEnd; ++cc)
                            CellGrid[size_t(rr)][size_t(cc)] = &cell;
                    pending = nullptr;
                }
            }
            if (c == cols - 1 && j + 1 < int(row.Cells.size())) {
                // Spans filled the row ahead of its remaining cells: make room and start over.
                // Past the column limit the cells that do not fit stay out of the grid.
                const int missing = int(row.Cells.size()) - (j + 1);
                if (ColCount() >= kMaxTableColumns)
                    break;
                for (int k = 0; k < missing && ColCount() < kMaxTableColumns; ++k)
                    Columns.Add(std::make_unique<TQPXTableColumn>(*this, tdWidth, ColCount()));
                return false;
            }
        }
    }
    return true;
}
