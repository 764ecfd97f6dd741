// Graphical objects: measuring in the canvas's font, splitting text runs, separators, bitmaps
// and icons drawn where their borders say.
#include "tests/screenshot.h"
#include "ui/richtext/graphicalobjects.h"

#include <gtest/gtest.h>

#include <string>

namespace graphicalobjects_test {

namespace {

const forms::TColor kRed = RGB(255, 0, 0);
const forms::TColor kBlue = RGB(0, 0, 255);

std::unique_ptr<TTextGraphicalObject> TextRun(const std::string& text, int offset, int length,
                                              uint8_t kind = okWord)
{
    TTextGraphicalObject prototype;
    std::unique_ptr<TTextGraphicalObject> run(static_cast<TTextGraphicalObject*>(
        prototype.CreateKind(offset + 1, length, kind).release()));
    run->Source = &text;
    run->TextOffset = offset;
    return run;
}

} // namespace

TEST(GraphicalObjects, TextMeasuresInTheCanvasFontAndSplits)
{
    forms::TBitmap bitmap(10, 10);
    forms::TCanvas& canvas = bitmap.Canvas();
    canvas.Font().SetHeight(-16);
    const std::string text = "Hello world";
    ui::TRangeList list;
    list.Add(TextRun(text, 0, 5));
    auto& hello = static_cast<TTextGraphicalObject&>(list.Items(0));
    EXPECT_EQ(hello.Width, -1);
    hello.Measure(canvas, nullptr);
    EXPECT_EQ(hello.Width, canvas.TextWidth("Hello"));
    EXPECT_EQ(hello.Height, canvas.TextHeight("Hello"));

    // A split after 3 characters: runs 3 characters apart, both to be measured again.
    auto& lo = static_cast<TTextGraphicalObject&>(list.SplitAt(0, 3));
    auto& hel = static_cast<TTextGraphicalObject&>(list.Items(0));
    EXPECT_EQ(lo.TextOffset - hel.TextOffset, 3);
    EXPECT_EQ(lo.Start(), 4);
    EXPECT_EQ(hel.Width, -1);
    EXPECT_EQ(lo.Width, -1);
    lo.Measure(canvas, nullptr);
    EXPECT_EQ(lo.Width, canvas.TextWidth("lo"));

    // Fitting characters and their extents.
    int extent = -1;
    EXPECT_EQ(hello.FitChars(canvas, nullptr, extent, 1), 0);
    EXPECT_EQ(extent, 0);
    EXPECT_EQ(hel.FitChars(canvas, nullptr, extent, 10000), 3);
    EXPECT_EQ(extent, canvas.TextWidth("Hel"));
    EXPECT_EQ(hel.FitChars(canvas, nullptr, extent, canvas.TextWidth("He")), 2);
    EXPECT_EQ(hel.CharExtent(canvas, nullptr, 1), canvas.TextWidth("He"));

    // A run past the end of its text reads only what is there.
    auto tail = TextRun(text, 8, 10);
    tail->Measure(canvas, nullptr);
    EXPECT_EQ(tail->Width, canvas.TextWidth("rld"));

    // Line breaks and the end marker take no room whatever the font.
    for (uint8_t kind : {okLineBreak, okEnd}) {
        auto mark = TextRun(text, 0, 2, kind);
        EXPECT_EQ(mark->Width, 0);
        mark->Measure(canvas, nullptr);
        EXPECT_EQ(mark->Width, 0);
        EXPECT_EQ(mark->Height, 0);
    }
}

TEST(GraphicalObjects, TextDrawsInsideItsRectangle)
{
    const std::string text = "WWW";
    auto run = TextRun(text, 0, 3);
    auto bitmap = RenderToBitmap(
        80, 40,
        [&run](forms::TCanvas& canvas) {
            canvas.Font().SetHeight(-20);
            canvas.Font().SetColor(kBlue);
            canvas.Brush().SetStyle(forms::bsClear);
            run->Measure(canvas, nullptr);
            run->Draw(canvas, nullptr, 10, 5);
        },
        "graphicalobjects_text");
    forms::TCanvas& canvas = bitmap->Canvas();
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool in = x >= 10 && x < 10 + run->Width && y >= 5 && y < 5 + run->Height;
            if (canvas.Pixels(x, y) != forms::clWhite) {
                ASSERT_TRUE(in) << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 20);
}

TEST(GraphicalObjects, SeparatorsTakeTheirSpace)
{
    TSeparatorGraphicalObject prototype;
    auto object = prototype.CreateKind(1, 1, okObject);
    auto& line = static_cast<TSeparatorGraphicalObject&>(*object);
    EXPECT_EQ(line.WidthMode, 1);
    forms::TBitmap scratch(1, 1);
    line.Measure(scratch.Canvas(), nullptr);
    EXPECT_EQ(line.Height, 5);
    line.Width = 30; // the layout's rest of the line

    TSeparatorGraphicalObject blank;
    blank.Style = ssBlank;
    blank.Measure(scratch.Canvas(), nullptr);
    EXPECT_EQ(blank.Height, 3);
    blank.Width = 30;

    TSeparatorGraphicalObject vertical;
    vertical.SetOrientation(soVertical);
    vertical.Size = 7;
    EXPECT_EQ(vertical.WidthMode, 0);
    EXPECT_EQ(vertical.VAlign, 4);
    vertical.Measure(scratch.Canvas(), nullptr);
    EXPECT_EQ(vertical.Width, 7);
    EXPECT_EQ(vertical.Height, 5);

    auto copy = vertical.CreateCopy(vertical);
    auto& copied = static_cast<TSeparatorGraphicalObject&>(*copy);
    EXPECT_EQ(copied.Orientation(), soVertical);
    EXPECT_EQ(copied.VAlign, 4);
    EXPECT_EQ(copied.Size, 7);

    auto bitmap = RenderToBitmap(
        40, 20,
        [&](forms::TCanvas& canvas) {
            canvas.Pen().SetColor(kRed);
            line.Draw(canvas, nullptr, 5, 0);
            blank.Draw(canvas, nullptr, 5, 10);
            vertical.Height = 10;
            vertical.Draw(canvas, nullptr, 0, 10);
        },
        "graphicalobjects_separators");
    forms::TCanvas& canvas = bitmap->Canvas();
    EXPECT_EQ(canvas.Pixels(5, 2), kRed);
    EXPECT_EQ(canvas.Pixels(34, 2), kRed);
    EXPECT_EQ(canvas.Pixels(35, 2), forms::clWhite);
    EXPECT_EQ(canvas.Pixels(5, 1), forms::clWhite);
    EXPECT_EQ(canvas.Pixels(20, 12), forms::clWhite); // the blank one draws nothing
    EXPECT_EQ(canvas.Pixels(2, 10), kRed);
    EXPECT_EQ(canvas.Pixels(2, 19), kRed);
    EXPECT_EQ(canvas.Pixels(1, 15), forms::clWhite);
}

TEST(GraphicalObjects, BitmapWithBorderAndCopies)
{
    TBitmapGraphicalObject object;
    object.SetRange(4, 1);
    object.Kind = okObject;
    object.VAlign = 2;
    object.Border = 2;
    object.Bitmap.SetSize(6, 4);
    object.Bitmap.Canvas().Brush().SetColor(kBlue);
    object.Bitmap.Canvas().FillRect(forms::Rect(0, 0, 6, 4));
    forms::TBitmap scratch(1, 1);
    object.Measure(scratch.Canvas(), nullptr);
    EXPECT_EQ(object.Width, 10);
    EXPECT_EQ(object.Height, 8);

    auto copy = object.CreateCopy(object);
    auto& copied = static_cast<TBitmapGraphicalObject&>(*copy);
    EXPECT_EQ(copied.Start(), 4);
    EXPECT_EQ(copied.Length(), 1);
    EXPECT_EQ(copied.Width, 10);
    EXPECT_EQ(copied.Height, 8);
    EXPECT_EQ(copied.Kind, okObject);
    EXPECT_EQ(copied.VAlign, 2);
    EXPECT_EQ(copied.Bitmap.Width(), 6);

    auto bitmap = RenderToBitmap(
        30, 20,
        [&copied](forms::TCanvas& canvas) {
            canvas.Pen().SetColor(kRed);
            canvas.Brush().SetColor(forms::clWhite);
            copied.Draw(canvas, nullptr, 5, 5);
        },
        "graphicalobjects_bitmap");
    forms::TCanvas& canvas = bitmap->Canvas();
    EXPECT_EQ(canvas.Pixels(5, 5), kRed);   // the frame's corner
    EXPECT_EQ(canvas.Pixels(14, 12), kRed); // its opposite corner
    EXPECT_EQ(canvas.Pixels(6, 6), forms::clWhite);
    EXPECT_EQ(canvas.Pixels(7, 7), kBlue); // the picture 2 pixels in
    EXPECT_EQ(canvas.Pixels(12, 10), kBlue);
    EXPECT_EQ(canvas.Pixels(13, 11), forms::clWhite);
    EXPECT_EQ(canvas.Pixels(15, 5), forms::clWhite);
}

TEST(GraphicalObjects, IconsMeasureTheSmallIconSize)
{
    TIconGraphicalObject prototype;
    auto object = prototype.CreateKind(1, 1, okObject);
    auto& icon = static_cast<TIconGraphicalObject&>(*object);
    icon.Border = 1;
    forms::TBitmap scratch(1, 1);
    icon.Measure(scratch.Canvas(), nullptr);
    EXPECT_EQ(icon.Width, GetSystemMetrics(SM_CXSMICON) + 2);
    EXPECT_EQ(icon.Height, GetSystemMetrics(SM_CYSMICON) + 2);
    auto copy = icon.CreateCopy(icon);
    EXPECT_EQ(static_cast<TIconGraphicalObject&>(*copy).Width, icon.Width);
    EXPECT_EQ(static_cast<TIconGraphicalObject&>(*copy).Border, 1);
}

}  // namespace graphicalobjects_test
