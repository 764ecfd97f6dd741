// Generated and mutated table definitions: each ends in a rectangular grid and a layout whose
// cells stay inside the table, or in the tokenizer's error, which the table swallows.
#include "ui/tables/visualtables.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace visualtables_fuzz_test {

namespace {

std::string Pick(std::mt19937& random, std::initializer_list<const char*> items)
{
    return *(items.begin() + random() % items.size());
}

std::string Generate(std::mt19937& random)
{
    std::string d = "<table border=" + std::to_string(random() % 5) +
                    " cellspacing=" + std::to_string(random() % 4) + ">";
    const int cols = int(random() % 6);
    for (int c = 0; c < cols; ++c)
        d += "<col width=" +
             Pick(random, {"10", "20%", "*", "2*", "0*", "x", "30p", "15px", "99999999999"}) +
             Pick(random, {"", " minwidth=5", " maxwidth=20", " scaled", " noresize"}) + ">";
    const int rows = int(random() % 6);
    for (int r = 0; r < rows; ++r) {
        d += "<tr height=" + Pick(random, {"5", "10%", "*", "3*", ""}) + ">";
        const int cells = int(random() % 5);
        for (int k = 0; k < cells; ++k)
            d += "<td" +
                 Pick(random, {"", " colspan=3", " rowspan=2", " colspan=0 rowspan=9",
                               " minwidth=12 maxheight=4"}) +
                 ">" + std::to_string(random() % 60) +
                 Pick(random, {"", "<font face=\"A B\">x</font>", "<br>"});
    }
    return d + Pick(random, {"", "</table>"});
}

std::string Mutate(std::mt19937& random, std::string d)
{
    const int edits = int(random() % 4);
    for (int e = 0; e < edits && !d.empty(); ++e) {
        const size_t at = random() % d.size();
        switch (random() % 3) {
        case 0:
            d.erase(at, 1 + random() % 4);
            break;
        case 1:
            d.insert(at, 1, "<>\"= *%9t"[random() % 9]);
            break;
        default:
            d[at] = char(random() % 256);
        }
    }
    return d;
}

} // namespace

TEST(TableDefinitionFuzz, EveryDefinitionGivesASoundModel)
{
    std::mt19937 random(118);
    TQPXTable table;
    table.OnGetCellWidth = [](TQPXTable&, TQPXTableCell& cell, int& width) {
        width = ParseTableInteger(cell.Content, 7);
    };
    table.OnGetCellHeight = [](TQPXTable&, TQPXTableCell&, int width, int& height) {
        height = width > 0 ? 400 / width : 3;
    };
    for (int i = 0; i < 10000; ++i) {
        const std::string definition = Mutate(random, Generate(random));
        SCOPED_TRACE(definition);
        table.SetTableDefinition(definition);
        table.SetBounds(int(random() % 20), 0, int(random() % 300), int(random() % 200));
        ASSERT_LE(table.ColCount(), kMaxTableColumns);
        ASSERT_LE(table.RowCount(), kMaxTableRows);
        if (table.RowCount() == 0 || table.ColCount() == 0) {
            ASSERT_TRUE(table.CellGrid.empty());
            continue;
        }
        ASSERT_EQ(int(table.CellGrid.size()), table.RowCount());
        for (const TQPXTableCellArray& row : table.CellGrid)
            ASSERT_EQ(int(row.size()), table.ColCount());
        // Items follow one another with the spacing between them.
        for (int d = 0; d < 2; ++d) {
            const auto dimension = static_cast<TQPXTableDimension>(d);
            for (int k = 1; k < table.ItemCount(dimension); ++k)
                ASSERT_EQ(table.Item(dimension, k).Origin, table.Item(dimension, k - 1).Origin +
                                                               table.Item(dimension, k - 1).Size +
                                                               table.CellSpacing);
            for (int k = 0; k < table.ItemCount(dimension); ++k)
                ASSERT_GE(table.Item(dimension, k).Size, 0);
        }
        const forms::TRect outer = table.GetTableRect();
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c)
                if (const TQPXTableCell* cell = table.GridCell(r, c)) {
                    ASSERT_GE(cell->Bounds.left, outer.left);
                    ASSERT_GE(cell->Bounds.top, outer.top);
                    ASSERT_LE(cell->Bounds.right, outer.right);
                    ASSERT_LE(cell->Bounds.bottom, outer.bottom);
                    ASSERT_LE(cell->Bounds.left, cell->Bounds.right);
                }
    }
}

TEST(TableDefinitionFuzz, FlexibleColumnsFitTheBounds)
{
    std::mt19937 random(119);
    for (int i = 0; i < 2000; ++i) {
        // Only flexible columns with a proportional one among them, percentages at most 100 in
        // all, no constraints: the table fills its width exactly.
        std::string d = "<table border=" + std::to_string(random() % 4) + "><col width=*>";
        int percent = 0;
        const int cols = int(random() % 5);
        for (int c = 0; c < cols; ++c) {
            if (random() % 2) {
                const int p = int(random() % 40);
                if (percent + p > 100)
                    continue;
                percent += p;
                d += "<col width=" + std::to_string(p) + "%>";
            } else {
                d += "<col width=" + std::to_string(1 + random() % 5) + "*>";
            }
        }
        d += "<tr><td>";
        SCOPED_TRACE(d);
        TQPXTable table;
        table.SetTableDefinition(d);
        const int width = 10 + int(random() % 300);
        table.SetBounds(0, 0, width, 20);
        ASSERT_EQ(table.GetTableRect().right, width);
    }
}

}  // namespace visualtables_fuzz_test
