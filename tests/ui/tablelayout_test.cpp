// The table layout: sharing widths and heights, spans, cell rectangles, hit tests and drags.
#include "ui/tables/visualtables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tablelayout_test {

namespace {

// Cells ask for the width written as their content; heights wrap that width into lines of 10.
void MeasureByContent(TQPXTable& table)
{
    table.OnGetCellWidth = [](TQPXTable&, TQPXTableCell& cell, int& width) {
        width = ParseTableInteger(cell.Content, 0);
    };
    table.OnGetCellHeight = [](TQPXTable&, TQPXTableCell& cell, int width, int& height) {
        const int need = ParseTableInteger(cell.Content, 0);
        height = width <= 0 ? 0 : (need + width - 1) / width * 10;
    };
}

std::vector<int> Sizes(const TQPXTable& table, TQPXTableDimension dimension)
{
    std::vector<int> sizes;
    for (int i = 0; i < table.ItemCount(dimension); ++i)
        sizes.push_back(table.Item(dimension, i).Size);
    return sizes;
}

std::vector<int> Origins(const TQPXTable& table, TQPXTableDimension dimension)
{
    std::vector<int> origins;
    for (int i = 0; i < table.ItemCount(dimension); ++i)
        origins.push_back(table.Item(dimension, i).Origin);
    return origins;
}

using Ints = std::vector<int>;

bool SameRect(const forms::TRect& a, const forms::TRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(TableLayout, MessageDialogExample)
{
    TQPXTable table;
    std::vector<std::string> placed;
    table.OnSetCellBounds = [&placed](TQPXTable&, TQPXTableCell& cell, int l, int t, int w, int h) {
        placed.push_back(cell.Content + ":" + std::to_string(l) + "," + std::to_string(t) + "," +
                         std::to_string(w) + "," + std::to_string(h));
    };
    table.SetTableDefinition(
        "<table border=10><col width=32><col width=10><col width=*><col width=63><col width=*>"
        "<col width=10><col width=32><tr minheight=32><td>DlgIcon<td><td colspan=10>Text"
        "<tr height=20><tr height=23><td><td><td><td>OkBtn</table>");
    placed.clear();
    table.SetBounds(0, 0, 400, 200);
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{32, 10, 117, 63, 116, 10, 32}));
    EXPECT_EQ(Origins(table, tdWidth), (Ints{10, 42, 52, 169, 232, 348, 358}));
    EXPECT_EQ(Sizes(table, tdHeight), (Ints{32, 20, 23}));
    EXPECT_EQ(Origins(table, tdHeight), (Ints{10, 42, 62}));
    EXPECT_TRUE(SameRect(table.GetTableRect(), forms::Rect(0, 0, 400, 95)));
    EXPECT_EQ(placed, (std::vector<std::string>{"DlgIcon:10,10,32,32", ":42,10,10,32",
                                                "Text:52,10,338,32", ":10,62,32,23", ":42,62,10,23",
                                                ":52,62,117,23", "OkBtn:169,62,63,23"}));
}

TEST(TableLayout, FlexibleShares)
{
    struct Case {
        const char* columns;
        int width;
        Ints sizes;
    };
    const Case cases[] = {
        // A percentage is of what fixed and auto columns leave, not of the table.
        {"<col width=100><col width=50%><col width=50%>", 300, {100, 100, 100}},
        // 1% left: the last column takes the odd pixel; 20% left: it stays empty.
        {"<col width=33%><col width=33%><col width=33%>", 100, {33, 33, 34}},
        {"<col width=40%><col width=40%>", 100, {40, 40}},
        // A capped proportional column drops out; the others share the rest.
        {"<col width=* maxwidth=50><col width=*><col width=*>", 300, {50, 125, 125}},
        {"<col width=2*><col width=*>", 100, {67, 33}},
        // A minimum raises a share; percentages beyond 100 overflow without complaint.
        {"<col width=10% minwidth=60><col width=*>", 100, {60, 40}},
        {"<col width=80%><col width=80%>", 100, {80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        TQPXTable table;
        table.SetTableDefinition(std::string("<table>") + c.columns + "<tr><td>");
        table.SetBounds(0, 0, c.width, 50);
        EXPECT_EQ(Sizes(table, tdWidth), c.sizes);
    }
}

TEST(TableLayout, AutoColumnsAndSpans)
{
    TQPXTable table;
    MeasureByContent(table);
    // An auto column takes its widest single-column cell, at least its own width, within its
    // constraints.
    table.SetTableDefinition("<table><col width=20p maxwidth=70><col width=20p><col width=*>"
                             "<tr><td>40<td>10<td>0<tr><td>90<td>5<td>");
    table.SetBounds(0, 0, 300, 100);
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{70, 20, 210}));

    // A span over two auto columns wider than both and the spacing: equal shares, the second
    // taking the odd pixel.
    table.SetTableDefinition("<table cellspacing=2><col><col><col width=*>"
                             "<tr><td colspan=2>55<td><tr><td>10<td>20<td>");
    table.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{21, 32, 143}));

    // A span that includes a flexible column widens nothing.
    table.SetTableDefinition("<table><col><col width=*><tr><td colspan=2>500<tr><td>5</table>");
    table.SetBounds(0, 0, 100, 100);
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{5, 95}));
}

TEST(TableLayout, RowHeightsFollowColumnWidths)
{
    TQPXTable table;
    MeasureByContent(table);
    table.SetTableDefinition("<table><col width=*><col width=20><tr><td>80<td><tr height=7><td>");
    table.SetBounds(0, 0, 120, 100);
    // No percentages: what is left over stays empty.
    EXPECT_EQ(Sizes(table, tdHeight), (Ints{10, 7}));
    table.SetBounds(0, 0, 60, 100);
    EXPECT_EQ(Sizes(table, tdHeight), (Ints{20, 7}));
    EXPECT_TRUE(SameRect(table.Rows.Items(0).Cells[0]->Bounds, forms::Rect(0, 0, 40, 20)));
}

TEST(TableLayout, HitTests)
{
    TQPXTable table;
    table.SetTableDefinition("<table cellspacing=4><col width=50><col width=50><col width=50>"
                             "<tr height=20><td>a<td colspan=2>b<tr height=20><td>c<td>d<td>e");
    table.SetBounds(0, 0, 158, 44);
    ASSERT_EQ(Origins(table, tdWidth), (Ints{0, 54, 108}));
    struct Case {
        int x, y, result;
        std::string cell; // result 2
        int kind;         // result 1
        int column, row;  // result 1, -1 for none
    };
    const Case cases[] = {
        {10, 10, 2, "a", 0, -1, -1},  {52, 10, 1, "", 1, 0, -1}, // the gap after the first column
        {105, 10, 2, "b", 0, -1, -1}, // a gap that a spanning cell bridges
        {10, 22, 1, "", 2, -1, 0},    // the gap after the first row
        {52, 22, 1, "", 3, 0, 0},     // a crossing of two gaps
        {105, 22, 1, "", 2, -1, 0},   // the crossing below a spanning cell: only the row gap
        {159, 30, 0, "", 0, -1, -1},  // the spacing after the last column
        {10, 46, 0, "", 0, -1, -1},   // the spacing below the last row
        {10, 60, 0, "", 0, -1, -1},   {-1, 10, 0, "", 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        TQPXTableHitInfo info;
        info.X = c.x;
        info.Y = c.y;
        ASSERT_EQ(table.HitTest(info), c.result);
        if (c.result == 2) {
            EXPECT_EQ(info.Cell->Content, c.cell);
        } else if (c.result == 1) {
            EXPECT_EQ(info.Kind, c.kind);
            EXPECT_EQ(info.Column, c.column < 0 ? nullptr : &table.Columns.Items(c.column));
            EXPECT_EQ(info.Row, c.row < 0 ? nullptr : &table.Rows.Items(c.row));
        }
    }
}

TEST(TableLayout, SplitterDragStopsAtTheNeighboursMinimumAndCancels)
{
    TQPXTable table;
    table.SetTableDefinition("<table><col width=100><col width=100% minwidth=60><col width=50>"
                             "<tr height=50><td>a<td>b<td>c");
    table.SetBounds(0, 0, 300, 50);
    ASSERT_EQ(Sizes(table, tdWidth), (Ints{100, 150, 50}));
    TQPXTableColumn& first = table.Columns.Items(0);
    first.BeginSplitterDrag(102); // two pixels into the gap
    EXPECT_TRUE(first.DragSplitterTo(152));
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{150, 100, 50}));
    EXPECT_EQ(first.Attributes.WidthType, stFixed);
    // The percentage became a weight of its size on screen.
    EXPECT_EQ(table.Columns.Items(1).Attributes.WidthType, stProportional);
    EXPECT_EQ(table.Columns.Items(1).Attributes.Width, 100);
    EXPECT_EQ(table.Columns.ProportionalCount, 100);

    EXPECT_TRUE(first.DragSplitterTo(302));
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{190, 60, 50}));
    EXPECT_EQ(Origins(table, tdWidth), (Ints{0, 190, 250}));
    EXPECT_FALSE(first.DragSplitterTo(400)); // nothing left to give
    EXPECT_TRUE(SameRect(table.Rows.Items(0).Cells[2]->Bounds, forms::Rect(250, 0, 300, 50)));

    first.EndSplitterDrag(true);
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{100, 150, 50}));
    EXPECT_EQ(Origins(table, tdWidth), (Ints{0, 100, 250}));

    // Later size changes are shared by the frozen weights.
    table.SetBounds(0, 0, 400, 50);
    EXPECT_EQ(Sizes(table, tdWidth), (Ints{100, 250, 50}));

    // Without a flexible item after it the table grows.
    TQPXTableColumn& last = table.Columns.Items(2);
    last.BeginSplitterDrag(400);
    EXPECT_TRUE(last.DragSplitterTo(420));
    EXPECT_EQ(table.GetTableRect().right, 420);
}

}  // namespace tablelayout_test
