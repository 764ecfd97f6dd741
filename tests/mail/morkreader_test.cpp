// The Mork reader against small texts written the way the folder cache writes them.
#include "mail/morkreader.h"
#include "mail/mozillaescape.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace morkreader_test {

namespace {

// Dictionaries, one folder table of two rows: the first by atoms, the second by literals.
const char* const FolderCache =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\r\n"
    "< <(a=c)> // (f=iso-8859-1)\r\n"
    "  (B8=ns:msg:db:row:scope:folders:all)(B9=ns:msg:db:table:kind:folders)\r\n"
    "  (BA=key)(BB=flags)(BC=name)>\r\n"
    "<(81=C:\\\\Mail\\\\Inbox.msf)(82=1000)(83=Caf$C3$A9)(84=a\\)b)>\r\n"
    "{1:^B8 {(k^B9:c)(s=9)} \r\n"
    "  [1(^BA^81)(^BB^82)(^BC^83)]\r\n"
    "  [-2F(^BA=C:\\\\Mail\\\\Sent.msf)(^BB=8080000)(^BC^84)(^BD^99)]}\r\n";

struct TReadText {
    explicit TReadText(const std::string& text) : Text(text)
    {
        Result = Reader.Run(Text.data(), Text.size());
    }
    std::string Text;
    TMorkDatabaseReader Reader;
    HRESULT Result;
};

std::string Cell(TTableRow& row, uint32_t column)
{
    const std::string* value = row.Cells.FindId(column);
    return value != nullptr ? *value : "<none>";
}

TEST(MorkReader, ReadsDictionariesTablesAndCells)
{
    TReadText read(FolderCache);
    TMorkDatabaseReader& reader = read.Reader;
    EXPECT_EQ(read.Result, SM_S_END);
    EXPECT_EQ(reader.Columns().Count(), 5);
    EXPECT_EQ(reader.GetColumnName(0xBA), "key");
    EXPECT_EQ(reader.GetColumnName(0xBD), "");

    ASSERT_EQ(reader.Tables().Count(), 1);
    TMorkTable& table = reader.Tables().Item(0);
    EXPECT_EQ(table.IdText, "1");
    EXPECT_EQ(table.ScopeId, 0xB8u);
    EXPECT_EQ(table.ScopeName, "ns:msg:db:row:scope:folders:all");
    EXPECT_EQ(table.Kind, "ns:msg:db:table:kind:folders");
    ASSERT_EQ(table.RowCount(), 2);

    TTableRow& first = table.Row(0);
    EXPECT_EQ(first.IdText, "1");
    EXPECT_EQ(first.RowId, 1u);
    EXPECT_EQ(Cell(first, 0xBA), "C:\\Mail\\Inbox.msf");
    EXPECT_EQ(Cell(first, 0xBB), "1000");
    EXPECT_EQ(Cell(first, 0xBC), "Caf\xC3\xA9");

    TTableRow& second = table.Row(1);
    EXPECT_EQ(second.IdText, "-2F");
    EXPECT_EQ(second.RowId, 0x2Fu);
    EXPECT_EQ(Cell(second, 0xBA), "C:\\Mail\\Sent.msf");
    EXPECT_EQ(Cell(second, 0xBB), "8080000");
    // The escaped parenthesis stays in the atom, without its backslash.
    EXPECT_EQ(Cell(second, 0xBC), "a)b");
    // An unknown atom stays a reference.
    EXPECT_EQ(Cell(second, 0xBD), "^99");
}

TEST(MorkReader, CommentBeforeTheColumnsEndsAtACarriageReturnOnly)
{
    EXPECT_EQ(TReadText("// c\r<(80=a)>").Reader.GetColumnName(0x80), "a");
    // Without a carriage return the whole text is the comment.
    TReadText unix("// c\n<(80=a)>\n");
    EXPECT_EQ(unix.Reader.Columns().Count(), 0);
    EXPECT_EQ(unix.Result, SM_E_UNEXPECTED_END);
}

TEST(MorkReader, TableTakesOverRowsOfAnEarlierTableOfTheSameScope)
{
    TReadText read("<(80=s)(81=k)>\r\n"
                   "{1:^80 {(k^81:c)} [5(^81=a)][6(^81=b)]}\r\n"
                   "{2:^80 {(k^81:c)} 5 6 }\r\n"
                   "{3:^80 {(k^81:c)} 7 }\r\n");
    TMorkTablesList& tables = read.Reader.Tables();
    // Table 1 lost both rows and is gone; table 3 names a row nobody has.
    ASSERT_EQ(tables.Count(), 2);
    TMorkTable& second = tables.Item(0);
    EXPECT_EQ(second.IdText, "2");
    EXPECT_EQ(second.Kind, "k");
    ASSERT_EQ(second.RowCount(), 2);
    EXPECT_EQ(second.Row(0).IdText, "5");
    EXPECT_EQ(Cell(second.Row(0), 0x81), "a");
    EXPECT_EQ(second.Row(1).IdText, "6");
    EXPECT_EQ(tables.Item(1).RowCount(), 0);
}

TEST(MorkReader, RowTextsOfTheAttributePartAreParsedWhenReferenced)
{
    TReadText read("<(80=s)(81=k)>\r\n"
                   "<(90=atom)>\r\n"
                   "{1:^80 {(k^81:c)[7(^81=x$41)(=81^90)]} 7 }\r\n");
    ASSERT_EQ(read.Reader.Tables().Count(), 1);
    TMorkTable& table = read.Reader.Tables().Item(0);
    ASSERT_EQ(table.RowTexts.size(), 1u);
    EXPECT_EQ(table.RowTexts[0], "[7(^81=x$41)(=81^90)]");
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Row(0).RowId, 7u);
    // Row texts keep literals raw; a repeated column is a second cell.
    ASSERT_EQ(table.Row(0).Cells.Count(), 2);
    EXPECT_EQ(table.Row(0).Cells.Item(0).Text, "x$41");
    EXPECT_EQ(table.Row(0).Cells.Item(1).Text, "atom");
}

TEST(MorkReader, OddInputEndsInDefinedResults)
{
    struct TCase {
        const char* Name;
        std::string Text;
        HRESULT Result;
        int32_t Tables;
    };
    const TCase cases[] = {
        {"empty", "", SM_E_UNEXPECTED_END, 0},
        {"columns only", "<(80=a)>", SM_S_END, 0},
        {"cut in a column value", "<(80=a", SM_E_UNEXPECTED_END, 0},
        {"cut in a table", "<(80=a)>\r\n{1:^80 {(k=x)} [1(^80=v", SM_E_UNEXPECTED_END, 1},
        {"cut after a backslash", "<>\r\n<(81=a\\", SM_E_UNEXPECTED_END, 0},
        {"table not after a line break", "<(80=a)> {1:^80 {} [1(^80=v)]}", SM_S_END, 0},
        {"table header without a colon", "<>\r\n{1 {} [1(80=v)]}", SM_S_END, 1},
        {"group skipped", "<>\r\n{1:x {} [1(80=v)]}@\r\n{2:x {} }@", SM_S_END, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReadText read(c.Text);
        EXPECT_EQ(read.Result, c.Result);
        EXPECT_EQ(read.Reader.Tables().Count(), c.Tables);
    }
}

TEST(MorkReader, UnknownScopeAndNonHexadecimalIds)
{
    TReadText read("<(80=a)>\r\n{1:^99 {(k^77:c)} [zz(80=v)]}\r\n{2:plain {} }");
    ASSERT_EQ(read.Reader.Tables().Count(), 2);
    TMorkTable& first = read.Reader.Tables().Item(0);
    EXPECT_EQ(first.ScopeId, 0u);
    EXPECT_EQ(first.ScopeName, "");
    EXPECT_EQ(first.Kind, "(k^77:c)");
    ASSERT_EQ(first.RowCount(), 1);
    EXPECT_EQ(first.Row(0).RowId, 0xFFFFFFFFu);
    EXPECT_EQ(Cell(first.Row(0), 0x80), "v");
    EXPECT_EQ(read.Reader.Tables().Item(1).ScopeName, "plain");
}

TEST(MorkReader, RowsOutsideTablesUpdateNamedRowsWhenAsked)
{
    const std::string text = "<(80=s)(81=k)(82=n)>\r\n"
                             "{1:^80 {(k^81:c)} [5(^81=old)]}\r\n"
                             "[5:^80(^81=new)(^82=added)]";
    TReadText ignored(text);
    EXPECT_EQ(Cell(ignored.Reader.Tables().Item(0).Row(0), 0x81), "old");

    TMorkDatabaseReader reader;
    reader.UpdateRowsOutsideTables = true;
    reader.Run(text.data(), text.size());
    TTableRow& row = reader.Tables().Item(0).Row(0);
    EXPECT_EQ(Cell(row, 0x81), "new");
    EXPECT_EQ(Cell(row, 0x82), "added");
}

std::vector<std::string> RowIds(TMorkTable& table)
{
    std::vector<std::string> ids;
    for (int32_t r = 0; r < table.RowCount(); ++r)
        ids.push_back(table.Row(r).IdText);
    return ids;
}

TEST(MorkReader, TheFirstTableThatCanAnswerAReferenceAnswersIt)
{
    // Table 5 names 7 and 5 (twice: at each space and at its end). The row text of table 3
    // answers 7 before table 4's row, both times; 5 comes from table 4 and then from nobody.
    // The tables of the scope asked on the way are sorted (table 6 only by the last search);
    // table 2, of another scope, keeps its order.
    TReadText read("<(80=s)(81=k)(90=t)>\r\n"
                   "{1:^80 {(k^81:c)} [9(^81=a)][3(^81=b)]}\r\n"
                   "{2:^90 {(k^81:c)} [8(^81=c)][2(^81=d)]}\r\n"
                   "{3:^80 {(k^81:c)[7(^81=text)]} [6(^81=e)][4(^81=f)]}\r\n"
                   "{4:^80 {(k^81:c)} [7(^81=g)][5(^81=h)]}\r\n"
                   "{6:^80 {(k^81:c)} [E(^81=i)][D(^81=j)]}\r\n"
                   "{5:^80 {(k^81:c)} 7 5 }\r\n");
    TMorkTablesList& tables = read.Reader.Tables();
    ASSERT_EQ(tables.Count(), 6);
    using V = std::vector<std::string>;
    EXPECT_EQ(RowIds(tables.Item(0)), (V{"3", "9"}));
    EXPECT_EQ(RowIds(tables.Item(1)), (V{"8", "2"}));
    EXPECT_EQ(RowIds(tables.Item(2)), (V{"4", "6"}));
    EXPECT_EQ(RowIds(tables.Item(3)), (V{"7"}));
    EXPECT_EQ(RowIds(tables.Item(4)), (V{"D", "E"}));
    TMorkTable& fifth = tables.Item(5);
    ASSERT_EQ(RowIds(fifth), (V{"7", "5", "7"}));
    EXPECT_EQ(Cell(fifth.Row(0), 0x81), "text");
    EXPECT_EQ(Cell(fifth.Row(1), 0x81), "h");
}

TEST(MorkReader, ManyTablesAndCellsAreReadInOnePass)
{
    // 24,576 tables of one scope, each naming a row that no table holds before its own row.
    std::string text = "<(80=s)(81=k)>\r\n";
    char line[96];
    for (int i = 0; i < 24576; ++i) {
        std::snprintf(line, sizeof(line), "{%X:^80 {(k^81:c)} %X [%X(^81=v)]}\r\n", i + 1,
                      0x100000 + i, i + 1);
        text += line;
    }
    TReadText tablesRead(text);
    ASSERT_EQ(tablesRead.Reader.Tables().Count(), 24576);
    EXPECT_EQ(tablesRead.Reader.Tables().Item(24575).RowCount(), 1);

    // A row outside the tables with 200,000 cells, each column twice: the later value wins.
    text = "<(80=s)(81=k)>\r\n{1:^80 {(k^81:c)} [5(^81=old)]}\r\n[5:^80";
    for (int j = 0; j < 200000; ++j) {
        std::snprintf(line, sizeof(line), "(%X=v%d)", 0x1000 + j % 100000, j);
        text += line;
    }
    text += "]";
    TMorkDatabaseReader reader;
    reader.UpdateRowsOutsideTables = true;
    reader.Run(text.data(), text.size());
    TTableRow& row = reader.Tables().Item(0).Row(0);
    EXPECT_EQ(row.Cells.Count(), 100001);
    EXPECT_EQ(Cell(row, 0x81), "old");
    EXPECT_EQ(Cell(row, 0x1000), "v100000");
    EXPECT_EQ(Cell(row, 0x1000 + 99999), "v199999");
}

TEST(MorkCells, ReplacingTheFirstOfEqualIdsKeepsTheLowestText)
{
    TColumnRecordList cells;
    cells.Add(1, "m");
    cells.Add(1, "k");
    cells.Add(1, "z");
    EXPECT_EQ(*cells.FindId(1), "k");
    EXPECT_EQ(*cells.FindIdLinear(1), "m");
    cells.SetOrAdd(1, "a");
    EXPECT_EQ(*cells.FindId(1), "a");
    EXPECT_EQ(*cells.FindIdLinear(1), "a");
    cells.SetOrAdd(1, "x");
    EXPECT_EQ(*cells.FindId(1), "k");
    cells.SetOrAdd(1, "k"); // a tie goes to the first pair
    EXPECT_EQ(&*cells.FindId(1), &cells.Item(0).Text);
    cells.SetOrAdd(2, "n");
    EXPECT_EQ(cells.Count(), 4);
    EXPECT_EQ(*cells.FindId(2), "n");
}

// A reader whose column 0x81 holds 16-bit text.
class TWideColumnReader : public TMorkDatabaseReader {
protected:
    bool IsWideColumn(uint32_t columnId) override { return columnId == 0x81; }
};

TEST(MorkReader, WideColumnsAreReadAsSixteenBitText)
{
    const std::string text = "<(80=s)(81=w)>\r\n{1:^80 {} [1(^81=A$00$E9$00)(^82=A$00)]}";
    TWideColumnReader reader;
    reader.Run(text.data(), text.size());
    ASSERT_EQ(reader.Tables().Count(), 1);
    TTableRow& row = reader.Tables().Item(0).Row(0);
    EXPECT_EQ(Cell(row, 0x81), "A\xE9");
    EXPECT_EQ(Cell(row, 0x82), std::string("A\0", 2));
}

TEST(MozillaEscapes, DecodesDollarAndBackslashEscapes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"$C3$A9", "\xC3\xA9"},
        {"a\\)b\\\\c", "a)b\\c"},
        {"one\\\r\ntwo", "onetwo"},
        // A continuation with a lone line feed keeps the next character.
        {"one\\\ntwo", "onetwo"},
        {"$G1 and $4", "$G1 and $4"},
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(DecodeMozillaEscapes(text), decoded) << text;
}

} // namespace

}  // namespace morkreader_test
