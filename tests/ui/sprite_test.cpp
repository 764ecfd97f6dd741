// Nine-slice sprites: grid texts, cell geometry when stretched and when drawn smaller than the
// corners, the centre flag, alpha cells and refused operations.
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/bitmaps/qpxspritebitmap.h"

#include <gtest/gtest.h>

#include <array>

namespace sprite_test {

using forms::TColor;

namespace {

// Cell colours in the order A1 B1 C1 / A2 B2 C2 / A3 B3 C3.
constexpr std::array<TColor, 9> CellColors{RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),
                                           RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200),
                                           RGB(100, 0, 0),   RGB(0, 100, 0),   RGB(0, 0, 100)};

// A 30 x 30 picture of nine 10 x 10 cells, each of its own colour.
std::unique_ptr<forms::TBitmap> NineCells()
{
    auto bitmap = std::make_unique<forms::TBitmap>(30, 30, forms::pf24bit);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            bitmap->Canvas().Brush().SetColor(CellColors[row * 3 + column]);
            bitmap->Canvas().FillRect(forms::Bounds(column * 10, row * 10, 10, 10));
        }
    return bitmap;
}

TQPXSpriteBitmap& WithGrid(TQPXSpriteBitmap& sprite, forms::TBitmap& bitmap, int line)
{
    sprite.SetBitmap(&bitmap);
    rt::TStringList grid;
    BuildSpriteGrid(line, line, line, line, bitmap, grid);
    sprite.LoadGrid(grid);
    return sprite;
}

} // namespace

TEST(SpriteBitmap, GridTextsAndCellRectangles)
{
    auto bitmap = NineCells();
    rt::TStringList grid;
    BuildSpriteGrid(1, 2, 3, 4, *bitmap, grid);
    EXPECT_EQ(grid.Text(), "A1=0,0,3,1\r\nB1=3,0,26,1\r\nC1=26,0,30,1\r\nA2=0,1,3,28\r\n"
                           "B2=3,1,26,28\r\nC2=26,1,30,28\r\nA3=0,28,3,30\r\nB3=3,28,26,30\r\n"
                           "C3=26,28,30,30\r\n");
    BuildSpriteGrid(0, 0, 0, 0, *bitmap, grid);
    EXPECT_EQ(grid.Strings(4), "B2=0,0,30,30");
    EXPECT_EQ(grid.Strings(0), "A1=0,0,0,0");

    struct Case {
        const char* text;
        forms::TRect rect;
    };
    for (const Case& c : {Case{"1,2,3,4", {1, 2, 3, 4}}, Case{" 1 , 2,3 ,4", {1, 2, 3, 4}},
                          Case{"1,2,3", {0, 0, 0, 0}}, Case{"1,x,3,4", {1, 0, 3, 4}},
                          Case{"1,2,3,4,5", {0, 0, 0, 0}}, Case{"", {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.text);
        const forms::TRect r = ParseSpriteRect(c.text);
        EXPECT_TRUE(EqualRect(&r, &c.rect));
    }

    TQPXSpriteBitmap sprite;
    rt::TStringList partial;
    partial.Add("b2=1,1,2,2");
    sprite.LoadGrid(partial);
    EXPECT_EQ(sprite.CellText("B2"), "1,1,2,2");
    EXPECT_EQ(sprite.CellText("A1"), "0,0,0,0");
}

TEST(SpriteBitmap, CornersKeepTheirSizeAndEdgesStretch)
{
    auto bitmap = NineCells();
    TQPXSpriteBitmap sprite;
    WithGrid(sprite, *bitmap, 10);
    auto shot = RenderToBitmap(
        100, 50, [&](forms::TCanvas& canvas) { sprite.Draw(canvas, forms::Rect(0, 0, 100, 50)); });
    struct Expect {
        int cell;
        forms::TRect bounds;
    };
    for (const Expect& e :
         {Expect{0, {0, 0, 10, 10}}, Expect{1, {10, 0, 90, 10}}, Expect{2, {90, 0, 100, 10}},
          Expect{3, {0, 10, 10, 40}}, Expect{4, {10, 10, 90, 40}}, Expect{5, {90, 10, 100, 40}},
          Expect{6, {0, 40, 10, 50}}, Expect{7, {10, 40, 90, 50}}, Expect{8, {90, 40, 100, 50}}}) {
        SCOPED_TRACE(e.cell);
        const RECT found = BoundsOfColor(*shot, CellColors[e.cell]);
        EXPECT_TRUE(EqualRect(&found, &e.bounds))
            << found.left << "," << found.top << "," << found.right << "," << found.bottom;
    }
}

TEST(SpriteBitmap, DrawnSmallerThanItsCornersSkipsEdgesAndCentre)
{
    auto bitmap = NineCells();
    TQPXSpriteBitmap sprite;
    WithGrid(sprite, *bitmap, 10);
    auto shot = RenderToBitmap(40, 40, [&](forms::TCanvas& canvas) {
        sprite.Draw(canvas, forms::Bounds(10, 10, 15, 15));
    });
    for (int cell : {1, 3, 4, 5, 7}) {
        const RECT found = BoundsOfColor(*shot, CellColors[cell]);
        EXPECT_TRUE(IsRectEmpty(&found)) << cell;
    }
    // The bottom-right corner is drawn last of the corners and shows whole.
    const RECT c3 = BoundsOfColor(*shot, CellColors[8]);
    const RECT expected{15, 15, 25, 25};
    EXPECT_TRUE(EqualRect(&c3, &expected));
    EXPECT_EQ(PixelAt(*shot, 5, 5), forms::clWhite);
}

TEST(SpriteBitmap, CentreIsOptionalAndAlphaCellsBlend)
{
    auto bitmap = NineCells();
    TQPXSpriteBitmap sprite;
    WithGrid(sprite, *bitmap, 10);
    TSurface surface(60, 60, forms::clWhite);
    sprite.DrawTo(surface.DC(), forms::Rect(0, 0, 60, 60), false);
    EXPECT_EQ(surface.At(30, 30), forms::clWhite);
    EXPECT_EQ(surface.At(30, 5), CellColors[1]);

    // A 32-bit picture at half alpha over red.
    TQPXBitmap half;
    half.SetPixelFormat(forms::pf32bit);
    half.SetSize(4, 4);
    for (int y = 0; y < 4; ++y) {
        auto* row = static_cast<uint8_t*>(half.ScanLine(y));
        for (int x = 0; x < 4; ++x) {
            row[4 * x] = 255;
            row[4 * x + 1] = 255;
            row[4 * x + 2] = 255;
            row[4 * x + 3] = 128;
        }
    }
    TQPXSpriteBitmap blended;
    WithGrid(blended, half, 1);
    TSurface red(20, 20, forms::clRed);
    blended.DrawTo(red.DC(), forms::Rect(0, 0, 20, 20), true);
    EXPECT_TRUE(Near(red.At(0, 0), RGB(255, 128, 128), 3));
    EXPECT_TRUE(Near(red.At(10, 10), RGB(255, 128, 128), 3));
}

TEST(SpriteBitmap, TransparentColourAndCopies)
{
    auto bitmap = NineCells();
    bitmap->SetTransparentColor(CellColors[4]);
    bitmap->SetTransparent(true);
    TQPXSpriteBitmap sprite;
    WithGrid(sprite, *bitmap, 10);
    sprite.SetTransparentColor(CellColors[4]);
    TSurface surface(30, 30, forms::clWhite);
    sprite.DrawTo(surface.DC(), forms::Rect(0, 0, 30, 30), true);
    EXPECT_EQ(surface.At(15, 15), forms::clWhite);
    EXPECT_EQ(surface.At(5, 5), CellColors[0]);

    TQPXSpriteBitmap copy;
    copy.Assign(&sprite);
    EXPECT_EQ(copy.Width(), 30);
    EXPECT_EQ(copy.CellText("C3"), "20,20,30,30");
    EXPECT_EQ(copy.TransparentColor(), CellColors[4]);
    EXPECT_TRUE(copy.Transparent());
    EXPECT_NE(copy.Bitmap(), sprite.Bitmap());
}

TEST(SpriteBitmap, RefusedOperations)
{
    TQPXSpriteBitmap sprite;
    EXPECT_TRUE(sprite.Empty());
    try {
        sprite.SetWidth(3);
        FAIL() << "no error";
    } catch (const rt::EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot resize a TQPXSpriteBitmap");
    }
    rt::TMemoryStream stream;
    try {
        sprite.SaveToStream(stream);
        FAIL() << "no error";
    } catch (const rt::EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Unable to save TQPXSpriteBitmap");
    }
    EXPECT_THROW(sprite.LoadFromStream(stream), rt::EInvalidGraphicOperation);
}

}  // namespace sprite_test
