// The table definition language and model: sizes, attributes, the span grid and inheritance.
#include "forms/drawing/screen.h"
#include "foundation/streams/persistentfilers.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "tests/growth.h"
#include "ui/tables/visualtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace visualtables_test {

namespace {

std::string Value(TQPXStringValueMap& map, const std::string& name)
{
    std::string value;
    EXPECT_TRUE(map.TryGetValue(name, value)) << name;
    return value;
}

// The grid as rows of letters: the cell's index in its row as a letter, '.' for empty.
std::vector<std::string> Grid(const TQPXTable& table)
{
    std::vector<std::string> rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < table.ColCount(); ++c) {
            const TQPXTableCell* cell = table.GridCell(r, c);
            char mark = '.';
            for (int rr = 0; rr < table.RowCount() && cell; ++rr)
                for (size_t k = 0; k < table.Rows.Items(rr).Cells.size(); ++k)
                    if (table.Rows.Items(rr).Cells[k].get() == cell)
                        mark = char('a' + rr * 4 + int(k));
            line += mark;
        }
        rows.push_back(line);
    }
    return rows;
}

struct TPpiOverride {
    explicit TPpiOverride(int ppi) : seam(forms::TScreen::SetPixelsPerInchOverride, ppi) {}
    const rt::TScopedSeam<int> seam;
};

} // namespace

TEST(TableSize, ParseSizeTable)
{
    TPpiOverride ppi(120);
    struct Case {
        const char* text;
        bool scaled;
        TQPXTableSizeType type;
        int value;
    };
    // Start from a recognisable type and value to see which texts leave them alone.
    const Case cases[] = {
        {"50%", false, stPercentage, 50},
        {"150%", false, stPercentage, 100},
        {"%", false, stAuto, 7},
        {"3*", false, stProportional, 3},
        {"*", false, stProportional, 1},
        {"0*", false, stAuto, 0},
        {"12", false, stFixed, 12},
        {"12", true, stFixed, 15},
        {"50px", false, stFixed, 50},
        {"50p", false, stAuto, 50},
        {"abc", false, stAuto, 7},
        {"", false, stAuto, 7},
        {"5%x", false, stFixed, 5},
        {"-5", false, stAuto, 7},
        // Too long for 32 bits: an invalid number, auto keeping the value.
        {"99999999999", false, stAuto, 7},
        {"99999999999%", false, stAuto, 7},
        // Sizes beyond the table limit are held at it.
        {"2000000000", false, stFixed, kMaxTableSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.scaled ? " scaled" : ""));
        TQPXTableSizeType type = stFixed;
        int value = 7;
        ParseSize(c.text, c.scaled, type, value);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(value, c.value);
    }
}

TEST(TableModel, DefaultDefinitionIsOneCell)
{
    TQPXTable table;
    EXPECT_EQ(table.TableDefinition(), "<table><col><tr><td></table>");
    ASSERT_EQ(table.ColCount(), 1);
    ASSERT_EQ(table.RowCount(), 1);
    ASSERT_EQ(table.Rows.Items(0).Cells.size(), 1u);
    EXPECT_EQ(table.Columns.Items(0).Attributes.WidthType, stAuto);
    EXPECT_EQ(table.GridCell(0, 0), table.Rows.Items(0).Cells[0].get());
}

TEST(TableModel, ReadsTableColumnRowAndCellAttributes)
{
    TQPXTable table;
    table.SetTableDefinition(
        "<table border=10 cellspacing=2 cellpadding=-4 fillcolor=red align=right>"
        "<col width=3* noresize minwidth=40 maxwidth=20>first<col width=50%>"
        "<tr height=2* valign=bottom><td colspan=2 rowspan=0 nowrap ellipsis=MIDDLE vsplitter "
        "ownerdrawid=x7 cellpadding=3 color=blue>Hello <font face=\"Arial Black\">world</font>!"
        "<tr><td COLSPAN=2 colspan=x maxlines=-3 ellipsis=none><td align=bogus maxlines=4 "
        "maxlines=9 nowrap></table><tr><td>");
    EXPECT_EQ(table.Border, 10);
    EXPECT_EQ(table.CellSpacing, 2);
    EXPECT_EQ(table.CellPadding, 0);
    EXPECT_EQ(Value(table.AttributeStrings, "fillcolor"), "red");
    EXPECT_EQ(table.Attributes.Align, haRight);
    ASSERT_EQ(table.ColCount(), 2);
    ASSERT_EQ(table.RowCount(), 2); // the row after "/table" is ignored
    const TQPXTableColumn& first = table.Columns.Items(0);
    EXPECT_EQ(first.Attributes.WidthType, stProportional);
    EXPECT_EQ(first.Attributes.Width, 3);
    EXPECT_TRUE(first.NoResize);
    EXPECT_EQ(first.Content, "first");
    // The maximum set below the minimum lowers the minimum.
    EXPECT_EQ(first.Attributes.Constraints.MinWidth(), 20);
    EXPECT_EQ(first.Attributes.Constraints.MaxWidth(), 20);
    EXPECT_EQ(first.Attributes.Align, haRight); // copied from the table
    EXPECT_EQ(table.Columns.ProportionalCount, 3);
    EXPECT_EQ(table.Rows.ProportionalCount, 2);

    TQPXTableCell& a = *table.Rows.Items(0).Cells[0];
    EXPECT_EQ(a.ColSpan, 2);
    EXPECT_EQ(a.RowSpan, 1);
    EXPECT_EQ(a.MaxLines, 1);
    EXPECT_EQ(a.EllipsisPos, epMiddle);
    EXPECT_TRUE(a.VSplitter);
    EXPECT_FALSE(a.HSplitter);
    EXPECT_EQ(a.OwnerDrawID, "x7");
    EXPECT_EQ(a.Padding, 3);
    EXPECT_EQ(a.Content, "Hello ");
    EXPECT_EQ(Value(a.AttributeStrings, "color"), "blue");
    ASSERT_EQ(a.ContentObjects.size(), 2u);
    EXPECT_EQ(a.ContentObjects[0]->Tag, "font");
    EXPECT_EQ(Value(a.ContentObjects[0]->Attributes, "face"), "Arial Black");
    EXPECT_EQ(a.ContentObjects[0]->Content, "world");
    EXPECT_EQ(a.ContentObjects[1]->Tag, "/font");
    EXPECT_EQ(a.ContentObjects[1]->Content, "!");

    // Upper-case names are not read; of two equal names the first counts.
    const TQPXTableCell& b = *table.Rows.Items(1).Cells[0];
    EXPECT_EQ(b.ColSpan, 1);
    EXPECT_EQ(b.MaxLines, 0);
    EXPECT_EQ(b.EllipsisPos, epEnd);
    const TQPXTableCell& c = *table.Rows.Items(1).Cells[1];
    EXPECT_EQ(c.MaxLines, 4);
    EXPECT_EQ(c.Attributes.Align, haRight); // unknown values keep the inherited one
}

TEST(TableModel, FaultsKeepWhatWasBuilt)
{
    TQPXTable table;
    // A cell before any row ends the parse.
    table.SetTableDefinition("<table><col width=5><td><tr><td>");
    EXPECT_EQ(table.ColCount(), 1);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_TRUE(table.CellGrid.empty());
    // A tokenizer error keeps the rows before it.
    table.SetTableDefinition("<table><tr><td>a<td>b<tr \"x\"><td>");
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.ColCount(), 2);
    EXPECT_EQ(table.Rows.Items(1).Cells.size(), 0u);
    // A width too long for 32 bits is an invalid number: the parse goes on.
    table.SetTableDefinition("<table><col width=99999999999><col width=4><tr><td><td></table>");
    ASSERT_EQ(table.ColCount(), 2);
    EXPECT_EQ(table.Columns.Items(0).Attributes.WidthType, stAuto);
    EXPECT_EQ(table.Columns.Items(1).Attributes.Width, 4);
    // Column count is bounded.
    std::string wide = "<table><tr>";
    for (int i = 0; i < kMaxTableColumns + 10; ++i)
        wide += "<td>";
    table.SetTableDefinition(wide);
    EXPECT_EQ(table.ColCount(), kMaxTableColumns);
}

TEST(TableModel, SpanGrid)
{
    struct Case {
        const char* definition;
        std::vector<std::string> grid;
    };
    const Case cases[] = {
        // More cells than columns: auto columns are added.
        {"<table><col><tr><td><td><td>", {"abc"}},
        // A span beyond the last column is cut there.
        {"<table><col><col><col><tr><td><td colspan=10>", {"abb"}},
        // Row spans fill the positions below; the next row's cells flow around them.
        {"<table><col><col><col><tr><td rowspan=2><td><td><tr><td><td>", {"abc", "aef"}},
        // A span fills the row ahead of a cell: a column is added and the build starts again.
        {"<table><col><col><tr><td colspan=2><td>", {"aab"}},
        {"<table><col><col><tr><td><td rowspan=5><tr><td>", {"ab", "eb"}},
        {"<table><col><col><tr><td><tr><td><td>", {"a.", "ef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        TQPXTable table;
        table.SetTableDefinition(c.definition);
        EXPECT_EQ(Grid(table), c.grid);
    }
}

// Spans as large as an integer holds stop at the largest table there can be, and the grid, the
// layout and the cells' rectangles stay inside the table.
TEST(TableModel, HugeSpansStayInsideTheTable)
{
    const std::string wide = "<table><tr><td>a<tr><td>b<td colspan=2147483647>c<td>d</table>";
    const std::string tall =
        "<table><col><col><tr><td rowspan=2147483647>a<td>b<tr><td>c<tr><td>d</table>";
    struct Case {
        std::string definition;
        bool setDirectly; // spans written into the model, past what the reader allows
        std::vector<std::string> grid;
    };
    const std::string lastColumns(size_t(kMaxTableColumns - 1), 'f');
    const Case cases[] = {
        // The spanning cell fills every column added for the cell after it, up to the limit.
        {wide, false, {"a" + std::string(size_t(kMaxTableColumns - 1), '.'), "e" + lastColumns}},
        {tall, false, {"ab", "ae", "ai"}},
        {"<table><col><col><tr><td>a<tr></table>", true, {"aa", "aa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        TQPXTable table;
        table.OnGetCellWidth = [](TQPXTable&, TQPXTableCell&, int& width) { width = 3; };
        table.OnGetCellHeight = [](TQPXTable&, TQPXTableCell&, int, int& height) { height = 5; };
        table.SetTableDefinition(c.definition);
        if (c.setDirectly) {
            TQPXTableCell& first = *table.Rows.Items(0).Cells[0];
            first.ColSpan = INT32_MAX;
            first.RowSpan = INT32_MAX;
            table.BuildCellGrid();
        }
        table.SetBounds(0, 0, 2000, 300);
        EXPECT_EQ(Grid(table), c.grid);
        const forms::TRect used = table.GetTableRect();
        for (int r = 0; r < table.RowCount(); ++r)
            for (const auto& cell : table.Rows.Items(r).Cells) {
                if (cell->ColSpan > 1 && !c.setDirectly) {
                    EXPECT_EQ(cell->ColSpan, kMaxTableColumns);
                }
                if (cell->RowSpan > 1 && !c.setDirectly) {
                    EXPECT_EQ(cell->RowSpan, kMaxTableRows);
                }
                const forms::TRect& b = cell->Bounds;
                EXPECT_TRUE(b.left >= used.left && b.right <= used.right && b.top >= used.top &&
                            b.bottom <= used.bottom && b.left <= b.right && b.top <= b.bottom);
            }
    }
}

TEST(TableModel, AlignInheritance)
{
    TQPXTable table;
    table.SetTableDefinition(
        "<table align=center valign=bottom>"
        "<col align=right valign=top><col><col>"
        "<tr valign=middle align=left><td><td><td align=justify valign=baseline>"
        "<tr><td><td><td>");
    const auto& row0 = table.Rows.Items(0).Cells;
    const auto& row1 = table.Rows.Items(1).Cells;
    // Align: cell, column, row, table. VAlign: cell, row, column, table.
    EXPECT_EQ(row0[0]->Attributes.Align, haRight);
    EXPECT_EQ(row0[0]->Attributes.VAlign, vaMiddle);
    EXPECT_EQ(row0[1]->Attributes.Align, haCenter); // copied from the table when created
    EXPECT_EQ(row0[2]->Attributes.Align, haJustify);
    EXPECT_EQ(row0[2]->Attributes.VAlign, vaBaseLine);
    EXPECT_EQ(row1[0]->Attributes.VAlign, vaBottom);
    EXPECT_EQ(row1[1]->Attributes.Align, haCenter);

    // Without table attributes the cell takes the column's align and the row's valign.
    table.SetTableDefinition(
        "<table><col align=right valign=top><tr valign=bottom align=left><td>");
    EXPECT_EQ(table.Rows.Items(0).Cells[0]->Attributes.Align, haRight);
    EXPECT_EQ(table.Rows.Items(0).Cells[0]->Attributes.VAlign, vaBottom);
}

TEST(TableModel, AssignCopiesAttributesAndDefinition)
{
    TQPXTable source;
    source.SetTableDefinition("<table border=3><col width=20%><tr><td colspan=2 ownerdrawid=o>x");
    TQPXTable copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Border, 3);
    EXPECT_EQ(copy.ColCount(), 1); // the span is cut at the last column
    TQPXTableCell& a = *copy.Rows.Items(0).Cells[0];
    TQPXTableCell& b = *source.Rows.Items(0).Cells[0];
    a.ColSpan = 1;
    a.OwnerDrawID.clear();
    a.Assign(b);
    EXPECT_EQ(a.ColSpan, 2);
    EXPECT_EQ(a.OwnerDrawID, "o");
    EXPECT_EQ(Value(a.AttributeStrings, "ownerdrawid"), "o");
}

// A row stores its cells as "Cells" only when it has any, and reads them back as the
// definition built them: attributes (and what they set), text and content objects.
TEST(TableModel, RowsStreamTheirCells)
{
    TQPXTable source;
    source.SetTableDefinition("<table><tr><td colspan=2 align=right maxlines=3>Hello<b "
                              "x=\"1\">bold</b><td valign=bottom>two<tr></table>");
    ASSERT_EQ(source.RowCount(), 2);
    rt::TStringStream empty("");
    SavePersistentToStream(source.Rows.Items(1), empty);
    EXPECT_EQ(empty.DataString().find("Cells"), std::string::npos);
    rt::TStringStream stored("");
    SavePersistentToStream(source.Rows.Items(0), stored);
    EXPECT_NE(stored.DataString().find("Cells"), std::string::npos);

    TQPXTable target;
    target.SetTableDefinition("<table><tr><td>old</table>");
    TQPXTableRow& row = target.Rows.Items(0);
    LoadPersistentFromStream(row, stored, true);
    ASSERT_EQ(row.Cells.size(), 2u);
    const TQPXTableCell& first = *row.Cells[0];
    EXPECT_EQ(first.ColSpan, 2);
    EXPECT_EQ(first.MaxLines, 3);
    EXPECT_EQ(first.Attributes.Align, haRight);
    EXPECT_EQ(first.Attributes.VAlign, vaNone);
    EXPECT_EQ(first.Content, "Hello");
    EXPECT_EQ(Value(row.Cells[0]->AttributeStrings, "align"), "right");
    ASSERT_EQ(first.ContentObjects.size(), 2u);
    EXPECT_EQ(first.ContentObjects[0]->Tag, "b");
    EXPECT_EQ(Value(first.ContentObjects[0]->Attributes, "x"), "1");
    EXPECT_EQ(first.ContentObjects[0]->Content, "bold");
    EXPECT_EQ(first.ContentObjects[1]->Tag, "/b");
    EXPECT_EQ(row.Cells[1]->Attributes.VAlign, vaBottom);
    EXPECT_EQ(row.Cells[1]->Content, "two");
}

TEST(TableModel, ElementAttributesAssignAndReset)
{
    TQPXTableElementAttributes source;
    source.WidthType = stPercentage;
    source.Width = 40;
    source.HeightType = stFixed;
    source.Height = 12;
    source.Align = haCenter;
    source.VAlign = vaBottom;
    source.Constraints.SetMaxWidth(50);
    source.Constraints.SetMinWidth(30);
    source.Constraints.SetMinHeight(7);
    // A target with limits of its own: all four are replaced as they are.
    TQPXTableElementAttributes copy;
    copy.Constraints.SetMinWidth(90);
    copy.Constraints.SetMaxHeight(3);
    int changes = 0;
    copy.Constraints.OnChange = [&](rt::TPersistent*) { ++changes; };
    copy.Assign(source);
    EXPECT_EQ(copy.WidthType, stPercentage);
    EXPECT_EQ(copy.Width, 40);
    EXPECT_EQ(copy.HeightType, stFixed);
    EXPECT_EQ(copy.Height, 12);
    EXPECT_EQ(copy.Align, haCenter);
    EXPECT_EQ(copy.VAlign, vaBottom);
    EXPECT_EQ(copy.Constraints.MinWidth(), 30);
    EXPECT_EQ(copy.Constraints.MaxWidth(), 50);
    EXPECT_EQ(copy.Constraints.MinHeight(), 7);
    EXPECT_EQ(copy.Constraints.MaxHeight(), 0);
    EXPECT_EQ(changes, 1);

    copy.Reset();
    EXPECT_EQ(copy.WidthType, stAuto);
    EXPECT_EQ(copy.Width, 0);
    EXPECT_EQ(copy.HeightType, stAuto);
    EXPECT_EQ(copy.Height, 0);
    EXPECT_EQ(copy.Align, haNone);
    EXPECT_EQ(copy.VAlign, vaNone);
    EXPECT_EQ(copy.Constraints.MinWidth(), 0);
    EXPECT_EQ(copy.Constraints.MaxWidth(), 0);
    EXPECT_EQ(copy.Constraints.MinHeight(), 0);

    // A new definition starts from a table without limits.
    TQPXTable table;
    table.SetTableDefinition("<table minwidth=40 maxheight=9><col><tr><td>");
    EXPECT_EQ(table.Columns.Items(0).Attributes.Constraints.MinWidth(), 40);
    table.SetTableDefinition("<table><col><tr><td>");
    EXPECT_EQ(table.Attributes.Constraints.MinWidth(), 0);
    EXPECT_EQ(table.Attributes.Constraints.MaxHeight(), 0);
    EXPECT_EQ(table.Columns.Items(0).Attributes.Constraints.MinWidth(), 0);
}

TEST(TableModel, AttributeMapsAreSortedByExactNameWithTheFirstOfEqualNames)
{
    TQPXTable table;
    table.SetTableDefinition("<table><tr><td b=1 a=2 B=3 b=4 a=5 c>");
    TQPXStringValueMap& map = table.Rows.Items(0).Cells[0]->AttributeStrings;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B", "3"}, {"a", "2"}, {"b", "1"}, {"c", ""}};
    ASSERT_EQ(map.Count(), int(expected.size()));
    for (int i = 0; i < map.Count(); ++i) {
        EXPECT_EQ(map.GetName(i), expected[size_t(i)].first);
        EXPECT_EQ(map.GetValue(i), expected[size_t(i)].second);
    }
}

// Table markup comes from brandings and skins: one tag of 64,000 attributes in random order
// (800 KB) parses in a fraction of a second. Added one by one into the sorted map, every name
// moved the later ones along: some 12 seconds.
TEST(TableDefinitionInput, ATagOfManyAttributesParsesQuickly)
{
    std::vector<int> order(64000, 0);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string definition = "<table><tr><td";
    for (const int i : order)
        definition += " a" + std::to_string(i) + "=" + std::to_string(i);
    definition += ">x</table>";
    TQPXTable table;
    const double seconds = FastestRun(2.0, [&] {
        table.SetTableDefinition("");
        table.SetTableDefinition(definition);
    });
    std::printf("[time] a tag of 64000 attributes: %.0f ms\n", seconds * 1000);
    EXPECT_LT(seconds, 2.0);
    TQPXStringValueMap& map = table.Rows.Items(0).Cells[0]->AttributeStrings;
    ASSERT_EQ(map.Count(), 64000);
    std::string value;
    EXPECT_TRUE(map.TryGetValue("a12345", value));
    EXPECT_EQ(value, "12345");
}

}  // namespace visualtables_test
