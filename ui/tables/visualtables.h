// The table model behind forms and message boxes: columns, rows and cells read from a small
// HTML-like table definition, the cell grid that resolves spans, and the layout that shares the
// table's bounds among columns and rows and answers hit tests and splitter drags.
#pragma once

#include "forms/drawing/graphics.h"
#include "forms/framework/controls.h"
#include "foundation/lists/stringmaps.h"
#include "runtime/persistence/typinfo.h"
#include "ui/tables/minihtml.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Table definitions come from branding and skins: these bound what one may build.
constexpr int kMaxTableDefinitionLength = 1 << 20; // longer texts are read up to here
constexpr int kMaxTableColumns = 256;              // a further "col" or cell ends the parse
constexpr int kMaxTableRows = 1024;                // a further "tr" ends the parse
constexpr int kMaxTableContentObjects = 256;       // per cell; further tags are dropped
constexpr int kMaxTableSize = 100000;              // sizes, weights, spacing, border, constraints

enum TEllipsisPos : uint8_t { epEnd, epBegin, epMiddle };
enum TQPXTableSizeType : uint8_t { stAuto, stFixed, stPercentage, stProportional };
enum TQPXTableHorizontalAlign : uint8_t { haNone, haLeft, haCenter, haRight, haJustify };
enum TQPXTableVerticalAlign : uint8_t { vaNone, vaTop, vaMiddle, vaBottom, vaBaseLine };
// Attribute maps hold every attribute of an element as written: name to value, sorted, exact
// case, a repeated name ignored so that the first one counts (UseAttributeMapRules).
void UseAttributeMapRules(TQPXStringValueMap& map);

// Which size Constrain works on; columns lay out widths, rows heights.
enum TQPXTableDimension : uint8_t { tdWidth, tdHeight, tdOther };

class TQPXTableElementAttributes {
public:
    TQPXTableElementAttributes() = default;
    TQPXTableElementAttributes(const TQPXTableElementAttributes&) = delete;
    TQPXTableElementAttributes& operator=(const TQPXTableElementAttributes&) = delete;

    // Auto sizes of 0, no alignment, no limits.
    void Reset();
    // All seven fields, the limits through their own Assign.
    void Assign(const TQPXTableElementAttributes& source);
    // Negative counts as 0; at most a set minimum gives the minimum; then at least a set maximum
    // gives the maximum. tdOther returns the value unchanged.
    int Constrain(TQPXTableDimension dimension, int value) const;

    TQPXTableSizeType WidthType = stAuto;
    TQPXTableSizeType HeightType = stAuto;
    int Width = 0; // pixels, percent (0-100) or weight, by the size type
    int Height = 0;
    TQPXTableHorizontalAlign Align = haNone;
    TQPXTableVerticalAlign VAlign = vaNone;
    // Size limits, 0 meaning none; a maximum set below the minimum lowers the minimum, a minimum
    // set above a non-zero maximum raises the maximum.
    forms::TSizeConstraints Constraints;
};

// Reads a size text ("12", "50%", "3*", "*", "50px", "50p") into type and value; texts it does
// not know leave both unchanged. With scaled, fixed sizes are scaled to the screen density.
void ParseSize(const std::string& text, bool scaled, TQPXTableSizeType& type, int& value);
// One past the last of count items that a span of span items from first covers; never overflows.
inline int SpanEnd(int first, int span, int count)
{
    return span >= count - first ? count : first + std::max(span, 1);
}
// A decimal 32-bit integer with an optional sign; anything else gives def.
int ParseTableInteger(const std::string& text, int def);

class TQPXTable;

class TQPXTableCollectionItem {
public:
    explicit TQPXTableCollectionItem(TQPXTable& table);
    virtual ~TQPXTableCollectionItem() = default;
    TQPXTableCollectionItem(const TQPXTableCollectionItem&) = delete;
    TQPXTableCollectionItem& operator=(const TQPXTableCollectionItem&) = delete;

    // The common attributes into Attributes, a copy of the map into AttributeStrings.
    virtual void ReadAttributes(TQPXStringValueMap& map);
    virtual void SetContent(const std::string& text) { Content = text; }
    // Attributes and AttributeStrings, not Content.
    void Assign(TQPXTableCollectionItem& source);
    TQPXTable& GetTable() const { return table_; }

    TQPXTableElementAttributes Attributes;
    TQPXStringValueMap AttributeStrings;
    std::string Content;

private:
    TQPXTable& table_;
};

// A column or a row.
class TQPXTableSizedCollectionItem : public TQPXTableCollectionItem {
public:
    TQPXTableSizedCollectionItem(TQPXTable& table, TQPXTableDimension dimension, int index);

    void ReadAttributes(TQPXStringValueMap& map) override;

    TQPXTableDimension Dimension() const { return dimension_; }
    int Index() const { return index_; }
    TQPXTableSizeType SizeType() const;
    int AttributeSize() const;
    void SetAttributeSize(int value);

    void BeginSplitterDrag(int pointer);
    // True when anything changed.
    bool DragSplitterTo(int pointer);
    void EndSplitterDrag(bool cancel);
    // Resizes the item, the next flexible item giving way; False when nothing changed.
    bool ResizeItem(int newSize);
    // Auto and fixed items become fixed at value; flexible ones change Size only.
    void SetItemSize(int value);

    int Origin = 0;
    int Size = 0;
    bool Constrained = false;
    bool NoResize = false;
    int SavedSize = 0;
    int DragOffset = 0;

private:
    TQPXTableDimension dimension_;
    int index_;
};

using TQPXTableColumn = TQPXTableSizedCollectionItem;

class TQPXTableCellContentObject {
public:
    TQPXTableCellContentObject() { UseAttributeMapRules(Attributes); }
    void Assign(TQPXTableCellContentObject& source);

    std::string Tag; // as written, case kept
    TQPXStringValueMap Attributes;
    std::string Content;
};

class TQPXTableCell : public TQPXTableCollectionItem {
public:
    using TQPXTableCollectionItem::TQPXTableCollectionItem;

    void ReadAttributes(TQPXStringValueMap& map) override;
    void Assign(TQPXTableCell& source);

    int Padding = 0; // 0 = the table's
    int ColSpan = 1;
    int RowSpan = 1;
    int MaxLines = 0; // 0 = no limit
    TEllipsisPos EllipsisPos = epEnd;
    bool VSplitter = false;
    bool HSplitter = false;
    std::string OwnerDrawID;
    std::vector<std::unique_ptr<TQPXTableCellContentObject>> ContentObjects;
    int Column = 0;        // where the cell starts, set by the grid
    forms::TRect Bounds{}; // set by the layout
};

// A row streams its cells (each cell's attributes as written, its text and its content objects)
// as the binary property "Cells", written only when the row has cells; read back, the cells are
// built from their attributes as the definition's parser builds them.
class TQPXTableRow : public TQPXTableSizedCollectionItem, public rt::TPersistent {
    RT_PUBLISHED
public:
    TQPXTableRow(TQPXTable& table, int index) : TQPXTableSizedCollectionItem(table, tdHeight, index)
    {
    }
    std::vector<std::unique_ptr<TQPXTableCell>> Cells;

protected:
    void DefineProperties(rt::TFiler& filer) override;

private:
    void ReadCells(rt::TStream& stream);
    void WriteCells(rt::TStream& stream);
};

// Columns or rows, owned, with the sum of their proportional weights.
template <class Item> class TQPXTableSizedCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    Item& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
    Item& Add(std::unique_ptr<Item> item)
    {
        items_.push_back(std::move(item));
        return *items_.back();
    }
    void Clear() { items_.clear(); }

    int ProportionalCount = 0;

private:
    std::vector<std::unique_ptr<Item>> items_;
};

using TQPXTableCellArray = std::vector<TQPXTableCell*>;
using TQPXTableCellTable = std::vector<TQPXTableCellArray>; // rows by columns, nulls where empty

using TQPXTableGetCellWidthEvent = std::function<void(TQPXTable&, TQPXTableCell&, int& width)>;
using TQPXTableGetCellHeightEvent =
    std::function<void(TQPXTable&, TQPXTableCell&, int width, int& height)>;
using TQPXTableSetCellBoundsEvent =
    std::function<void(TQPXTable&, TQPXTableCell&, int left, int top, int width, int height)>;

struct TQPXTableHitInfo {
    int X = 0;
    int Y = 0;
    TQPXTableCell* Cell = nullptr; // result 2
    int Kind = 0;                  // result 1: 1 column splitter, 2 row splitter, 3 both
    TQPXTableColumn* Column = nullptr;
    TQPXTableRow* Row = nullptr;
};

class TQPXTableDefinitionParser;

class TQPXTable {
public:
    TQPXTable();
    ~TQPXTable();
    TQPXTable(const TQPXTable&) = delete;
    TQPXTable& operator=(const TQPXTable&) = delete;

    const std::string& TableDefinition() const { return definition_; }
    // A changed text is parsed and laid out.
    void SetTableDefinition(const std::string& text);
    // Takes the source's definition.
    void Assign(const TQPXTable& source) { SetTableDefinition(source.TableDefinition()); }

    void ParseDefinition();
    void Clear();
    void Rebuild();
    void Relayout() { Layout(); }
    void ClearCellGrid();
    void BuildCellGrid();
    // The cell at (row, column) of the grid, or null outside it.
    TQPXTableCell* GridCell(int row, int column) const;

    // Layout.
    void SetBounds(int left, int top, int width, int height);
    void SetBounds(const forms::TRect& rect);
    void Layout();
    void PositionCells();
    int GetAvailableSpace(TQPXTableDimension dimension) const;
    forms::TRect GetTableRect() const;
    int CellWidth(TQPXTableCell& cell);
    int CellHeight(TQPXTableCell& cell, int width);
    // 0 nothing, 1 a splitter, 2 a cell.
    int HitTest(TQPXTableHitInfo& info) const;
    void FreezeFlexibleSizes();

    int ColCount() const { return Columns.Count(); }
    int RowCount() const { return Rows.Count(); }
    TQPXTableSizedCollectionItem& Item(TQPXTableDimension dimension, int index) const;
    int ItemCount(TQPXTableDimension dimension) const;

    TQPXTableSizedCollection<TQPXTableColumn> Columns;
    TQPXTableSizedCollection<TQPXTableRow> Rows;
    TQPXTableElementAttributes Attributes;
    TQPXStringValueMap AttributeStrings;
    int Border = 0;
    int CellSpacing = 0;
    int CellPadding = 0;
    forms::TRect Bounds{};
    bool Updating = false;
    TQPXTableCellTable CellGrid;

    TQPXTableGetCellWidthEvent OnGetCellWidth;
    TQPXTableGetCellHeightEvent OnGetCellHeight;
    TQPXTableSetCellBoundsEvent OnSetCellBounds;
    std::function<void(TQPXTable&)> OnLayoutChanged;

private:
    void LayoutDimension(TQPXTableDimension dimension);
    int SizeFixedAndAuto(TQPXTableDimension dimension, int space);
    int DistributeFlexible(TQPXTableDimension dimension, int space, TQPXTableSizeType type,
                           int totalWeight, int* weightLeft = nullptr);
    int DistributeSpans(TQPXTableDimension dimension, int space);
    TQPXTableCell* CellAt(TQPXTableDimension dimension, int item, int other) const;
    int SpanOf(TQPXTableDimension dimension, const TQPXTableCell& cell) const;
    int CoveredWidth(const TQPXTableCell& cell) const;
    bool TryBuildCellGrid();

    std::string definition_;
    std::unique_ptr<TQPXTableDefinitionParser> parser_;
};

// Interprets the tokens of a table definition into a table.
class TQPXTableDefinitionParser : public TQPXMiniHtmlParser {
public:
    explicit TQPXTableDefinitionParser(TQPXTable& table);

    void Parse(const std::string& text) override;
    void DoToken(TQPXMiniHtmlTokenKind kind, const std::string& text, bool& cont) override;
    // Empties map, then adds each line of the attribute token split at its first "=". The lines
    // go in in name order (the first of equal names first), so each lands at the map's end.
    static void AddAttributeLines(TQPXStringValueMap& map, const std::string& text);

private:
    enum TElementKind { ekNone, ekTable, ekColumn, ekRow, ekCell, ekCellContent };
    void ReadTableAttributes();

    TQPXTable& table_;
    TQPXStringValueMap attributes_;
    TElementKind kind_ = ekNone;
    TQPXTableColumn* column_ = nullptr;
    TQPXTableRow* row_ = nullptr;
    TQPXTableCell* cell_ = nullptr;
};

// The common attributes, in their order, into attributes.
void ReadCommonAttributes(TQPXStringValueMap& map, TQPXTableElementAttributes& attributes);
