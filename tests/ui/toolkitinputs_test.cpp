// Inputs from randomized runs that the toolkit once did not survive, each handled as its users
// handle it and each ending in a result within seconds: table definitions with cell markup, built
// cell by cell and laid out, measured and painted as the table control does, and XML pictures
// loaded and drawn at their own size.
#include "forms/drawing/bitmap.h"
#include "runtime/com/comguard.h"
#include "runtime/streams/streams.h"
#include "tests/growth.h"
#include "tests/support.h"
#include "ui/tablecontrol/celltagobjects.h"
#include "ui/tablecontrol/tablebuilder.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace toolkitinputs_test {

namespace {

std::string DataFile(const std::string& name)
{
    const std::string text = ReadAll(NEXORA_SOURCE_DIR + std::string("\\tests\\ui\\data\\") + name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// A table of 250 cells of assorted markup, inline pictures given as Base64 among them (about
// 110 KB), and one cell whose only character is a tab behind a tag: its one line holds no
// object, and the caret after the tab used to be asked of the line's object before its first.
// With Blank, cell 191 is followed by a cell that holds a tab alone; without, the same cells
// make the floor the blank one is timed against.
std::string ManyCells(bool Blank)
{
    const std::string bitmap =
        "Qk1GAAAAAAAAADYAAAAoAAAAAgAAAAIAAAABABgAAAAAABAAAAATCwAAEwsAAAAAAAAAAAAA/wAA////AAAAAP8A/"
        "wAAAA==";
    const char* const pieces[] = {
        "word ",
        "longerword  ",
        "a-b<br>",
        "<font size=2147483647>x",
        "<checkbox checked>",
        "<separator orientation=soHorizontal size=100000>",
        "<icon data=###>",
        "<image index=-1>",
        "<font style=[fsBold>word ",
        "\r\n\n\r",
        "<icon standardicon=question width=8 height=8>",
    };
    std::string definition = "@23,169,0\n<table bgcolor=#FFFF00><col width=2*><col width=30p>";
    for (int cell = 0; cell < 250; ++cell) {
        if (cell % 5 == 0)
            definition += "<tr height=" + std::to_string(cell % 3) + ">";
        definition += cell % 7 == 3    ? "<td colspan=300>"
                      : cell % 11 == 5 ? "<td rowspan=9>"
                                       : "<td>";
        for (int k = 0; k < 4; ++k)
            definition += pieces[(cell * 7 + k * 3) % std::size(pieces)];
        definition += "<bitmap data=" + bitmap;
        for (int k = 0; k < 4; ++k)
            definition +=
                "AAD//wAA//8AAP//AAD//wAA//8AAP//AAD//wAA//8AAP//AAD//wAA//8AAP//AAD//wAA";
        definition += ">";
        if (Blank && cell == 191)
            definition += "<td><font style=[]>\t";
    }
    return definition + "</table>";
}

// "@W,H,P" (the cell rectangle, and whether cells are painted), then the table definition.
void RunCellMarkup(const std::string& input)
{
    int width = 0;
    int height = 0;
    int paint = 0;
    ASSERT_EQ(std::sscanf(input.c_str(), "@%d,%d,%d", &width, &height, &paint), 3);
    TQPXTable table;
    table.SetTableDefinition(input.substr(input.find('\n') + 1));
    forms::TCustomImageList images(8, 8);
    TQPXTableBuilder builder(table);
    builder.OnGetTagObject = [&images](TQPXTableBuilder&, TBuilderCallbackObject& callback) {
        CreateCellTagObject(callback, &images);
    };
    builder.Build();
    forms::TBitmap bitmap(width, height, forms::pf32bit);
    for (int i = 0; i < builder.CellObjects.Count(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        TGraphicalRenderer& r = *builder.CellObjects.Records(i).Renderer;
        r.SetRect(forms::Rect(0, 0, width, height));
        for (int k = 0; k < r.LineCount(); ++k)
            ASSERT_LE(r.Lines(k).Top + r.Lines(k).Height, height) << "line " << k;
        forms::TRect content{};
        r.GetContentRect(content);
        ASSERT_LE(content.bottom, height);
        int position = 0;
        r.HitTestChar(3, 3, position);
        // Every position's caret, before and after its character, lies on a line.
        const int last = r.Objects().Items(r.Objects().Count() - 1).LastPos();
        for (int p = 0; p <= last + 1; ++p)
            for (bool before : {true, false}) {
                int x = 0;
                int top = 0;
                int bottom = 0;
                if (r.GetCaretGeometry(p, before, x, top, bottom)) {
                    ASSERT_TRUE(top >= 0 && bottom <= height && top <= bottom) << p;
                }
            }
        if (paint)
            r.Paint(bitmap.Canvas());
        // Measured as the table control measures a cell (no width or height limit), then painted.
        r.SetRect(forms::Rect(0, 0, 0x7FFFFFFF, 0));
        r.GetContentRect(content);
        r.Paint(bitmap.Canvas());
    }
}

void RunPicture(const std::string& input, const std::function<void(forms::TBitmap&)>& check)
{
    rt::TComInitGuard com;
    TXMLGraphic picture;
    rt::TStringStream stream(input);
    picture.LoadFromStream(stream);
    // Drawn at its own size, into as much of it as a bitmap can hold.
    const int width = picture.Width();
    const int height = picture.Height();
    forms::TBitmap bitmap(std::clamp(width, 1, 2048), std::clamp(height, 1, 2048), forms::pf32bit);
    picture.Draw(bitmap.Canvas(), forms::Rect(0, 0, width, height));
    if (check)
        check(bitmap);
}

} // namespace

TEST(ToolkitInputs, EachEndsInAResultWithinSeconds)
{
    struct Case {
        std::string name;
        std::function<void()> run;
        // Work of the same size without the input's trouble, timed in the same run: the bound
        // grows with it, so a loaded machine does not fail a sound input.
        std::function<void()> floor;
    };
    auto cells = [](std::function<std::string()> input) {
        return [input] { RunCellMarkup(input()); };
    };
    auto picture = [](const std::string& file, std::function<void(forms::TBitmap&)> check) {
        return [file, check] { RunPicture(DataFile(file), check); };
    };
    const Case cases[] = {
        // A tab alone on its line: its caret asked no line for an object before the first.
        {"many cells, a blank one", cells([] { return ManyCells(true); }),
         cells([] { return ManyCells(false); })},
        // Font sizes of 40,000 points: glyphs of gigabytes when measured unbounded and painted;
        // and a line of that font taller than its rectangle shown all the same.
        {"cell-markup-memory.txt", cells([] { return DataFile("cell-markup-memory.txt"); })},
        {"cell-markup-slow.txt", cells([] { return DataFile("cell-markup-slow.txt"); })},
        // Frames 100,000 wide with rounded corners larger than the picture, dotted lines 16
        // million pixels long.
        {"picture-slow-1.xgr", picture("picture-slow-1.xgr", nullptr)},
        // A group border of 2^31 - 1, rounded corners of 16 million pixels, lines as long.
        {"picture-slow-2.xgr", picture("picture-slow-2.xgr", nullptr)},
        // Repeated dashed lines 16 million pixels long, a frame 16 million pixels wide: it
        // covers the picture.
        {"picture-slow-3.xgr",
         picture("picture-slow-3.xgr",
                 [](forms::TBitmap& bitmap) {
                     for (POINT p : {POINT{0, 0}, POINT{50, 50}, POINT{99, 99}})
                         EXPECT_EQ(bitmap.Canvas().Pixels(p.x, p.y), RGB(255, 0, 0));
                 })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double floor = c.floor ? FastestRun(1.0, c.floor) : 0.0;
        const double limit = 5.0 + 3 * floor;
        const double spent = FastestRun(limit, c.run);
        std::printf("[input] %s: %.0f ms (floor %.0f ms)\n", c.name.c_str(), spent * 1000,
                    floor * 1000);
        EXPECT_LT(spent, limit);
    }
}

}  // namespace toolkitinputs_test
