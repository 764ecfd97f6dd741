#include "forms/drawing/bitmap.h"
#include "tests/forms/fixtures.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace bitmap_test {

using namespace forms;

TEST(Bitmap, ScanLineRowZeroIsTheTopRow)
{
    TBitmap bitmap(4, 3, pf24bit);
    bitmap.Canvas().Brush().SetColor(clBlack);
    bitmap.Canvas().FillRect(Rect(0, 0, 4, 3));
    bitmap.Canvas().SetPixels(1, 0, clRed);
    auto* top = static_cast<BYTE*>(bitmap.ScanLine(0));
    EXPECT_EQ(top[3 + 2], 0xFF); // red byte of pixel 1
    EXPECT_EQ(top[3 + 0], 0x00);
    // Writing through the scan line shows on the canvas.
    auto* bottom = static_cast<BYTE*>(bitmap.ScanLine(2));
    bottom[0] = 0xFF; // blue at (0, 2)
    EXPECT_EQ(bitmap.Canvas().Pixels(0, 2), clBlue);
    EXPECT_EQ(bitmap.RowBytes(), 12);
    EXPECT_THROW(bitmap.ScanLine(3), rt::EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), rt::EInvalidGraphicOperation);
}

TEST(Bitmap, FormatChangesKeepThePixels)
{
    auto bitmap = RenderToBitmap(
        8, 8,
        [](TCanvas& canvas) {
            canvas.Brush().SetColor(clRed);
            canvas.FillRect(Rect(0, 0, 4, 8));
            canvas.Brush().SetColor(clBlue);
            canvas.FillRect(Rect(4, 0, 8, 4));
        },
        "bitmap-formats");
    const TPixelFormat formats[] = {pf32bit, pf16bit, pf15bit, pf8bit, pf4bit, pf24bit, pfDevice};
    for (TPixelFormat format : formats) {
        bitmap->SetPixelFormat(format);
        EXPECT_EQ(bitmap->PixelFormat(), format);
        EXPECT_EQ(bitmap->Canvas().Pixels(1, 1), clRed) << format;
        EXPECT_EQ(bitmap->Canvas().Pixels(6, 1), clBlue) << format;
        EXPECT_EQ(bitmap->Canvas().Pixels(6, 6), clWhite) << format;
    }
    EXPECT_EQ(bitmap->BitsPerPixel(), 32);
    EXPECT_THROW(bitmap->SetPixelFormat(pfCustom), rt::EInvalidGraphic);

    // 16 bits are 5-6-5, 15 bits 5-5-5.
    TBitmap b16(1, 1, pf16bit);
    b16.Canvas().SetPixels(0, 0, clLime);
    EXPECT_EQ(*static_cast<uint16_t*>(b16.ScanLine(0)), 0x07E0);
    TBitmap b15(1, 1, pf15bit);
    b15.Canvas().SetPixels(0, 0, clLime);
    EXPECT_EQ(*static_cast<uint16_t*>(b15.ScanLine(0)), 0x03E0);

    // A palette format has a palette handle with its colours.
    TBitmap b8(2, 2, pf8bit);
    PALETTEENTRY entries[256];
    EXPECT_EQ(GetPaletteEntries(b8.Palette(), 0, 256, entries), 256u);
    // ... the same colours as the bitmap's own colour table, every entry.
    RGBQUAD table[256];
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, b8.Handle());
    ASSERT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);
    SelectObject(dc, old);
    DeleteDC(dc);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(entries[i].peRed, table[i].rgbRed) << i;
        EXPECT_EQ(entries[i].peGreen, table[i].rgbGreen) << i;
        EXPECT_EQ(entries[i].peBlue, table[i].rgbBlue) << i;
    }
}

TEST(Bitmap, ResizeKeepsTheStayingPartAndAssignCopiesDeeply)
{
    TBitmap bitmap(4, 4, pf24bit);
    bitmap.Canvas().Brush().SetColor(clGreen);
    bitmap.Canvas().FillRect(Rect(0, 0, 4, 4));
    bitmap.SetSize(6, 2);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Canvas().Pixels(3, 1), clGreen);
    EXPECT_EQ(bitmap.Canvas().Pixels(5, 1), clBlack);

    TBitmap copy;
    copy.Assign(&bitmap);
    bitmap.Canvas().SetPixels(0, 0, clRed);
    EXPECT_EQ(copy.Canvas().Pixels(0, 0), clGreen);
    EXPECT_NE(copy.Handle(), bitmap.Handle());
    EXPECT_EQ(copy.PixelFormat(), pf24bit);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());

    int changes = 0;
    bitmap.OnChange = [&](rt::TPersistent*) { ++changes; };
    bitmap.Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(changes, 1);
}

TEST(Bitmap, BmpFilesLoadAndSave)
{
    // 2 x 2, 24 bits, top-down: red green / blue white.
    const TBytes rows = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
    TBitmap bitmap;
    TBytesStream topDown(MakeBmp(2, -2, 24, {}, rows));
    bitmap.LoadFromStream(topDown);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(bitmap.Canvas().Pixels(1, 0), clLime);
    EXPECT_EQ(bitmap.Canvas().Pixels(0, 1), clBlue);
    TBitmap bottomUp;
    TBytesStream file(MakeBmp(2, 2, 24, {}, rows));
    bottomUp.LoadFromStream(file);
    EXPECT_EQ(bottomUp.Canvas().Pixels(1, 1), clWhite);

    // 8 bits with a palette of two colours.
    const TBytes table = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    TBytesStream paletted(MakeBmp(3, 1, 8, table, {1, 0, 1, 0}));
    bitmap.LoadFromStream(paletted);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), clBlue);
    EXPECT_EQ(bitmap.Canvas().Pixels(1, 0), clRed);

    // Round trip through our own writer.
    rt::TMemoryStream saved;
    bitmap.SaveToStream(saved);
    saved.SetPosition(0);
    TBitmap again;
    again.LoadFromStream(saved);
    EXPECT_EQ(again.PixelFormat(), pf8bit);
    EXPECT_EQ(again.Width(), 3);
    EXPECT_EQ(again.Canvas().Pixels(2, 0), clBlue);
}

TEST(Bitmap, InvalidBmpFilesRaiseInvalidGraphic)
{
    const TBytes good = MakeBmp(2, 2, 24, {}, TBytes(16, 0x7F));
    std::vector<TBytes> bad;
    bad.push_back(TBytes(good.begin(), good.end() - 1)); // one byte short
    TBytes magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    TBytes huge = good;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F; // width 2^31 - 1
    bad.push_back(huge);
    TBytes wide = good;
    wide[18] = 0x00, wide[19] = 0x40; // 16384 x 2: data far too short
    bad.push_back(wide);
    TBytes depth = good;
    depth[28] = 7;
    bad.push_back(depth);
    TBytes rle = good;
    rle[30] = 1;
    bad.push_back(rle);
    TBytes offset = good;
    offset[10] = 0xF0;
    bad.push_back(offset);
    for (size_t i = 0; i < bad.size(); ++i) {
        TBitmap bitmap;
        TBytesStream stream(bad[i]);
        EXPECT_THROW(bitmap.LoadFromStream(stream), rt::EInvalidGraphic) << i;
    }
}

TEST(Bitmap, TransparentDrawingLeavesTheKeyColourOut)
{
    TBitmap sprite(4, 4, pf24bit);
    sprite.Canvas().Brush().SetColor(clFuchsia);
    sprite.Canvas().FillRect(Rect(0, 0, 4, 4));
    sprite.Canvas().Brush().SetColor(clNavy);
    sprite.Canvas().FillRect(Rect(1, 1, 3, 3));
    sprite.SetTransparent(true);
    EXPECT_EQ(sprite.TransparentMode(), tmAuto);
    EXPECT_EQ(sprite.TransparentColor(), clFuchsia); // bottom-left pixel

    auto target = RenderToBitmap(
        8, 8, [&](TCanvas& canvas) { canvas.StretchDraw(Rect(0, 0, 8, 8), sprite); },
        "bitmap-transparent", clYellow);
    EXPECT_EQ(PixelAt(*target, 0, 0), clYellow);
    EXPECT_EQ(PixelAt(*target, 4, 4), clNavy);
    RECT navy = BoundsOfColor(*target, clNavy);
    EXPECT_EQ(navy.left, 2);
    EXPECT_EQ(navy.right, 6);

    sprite.SetTransparentColor(clNavy);
    EXPECT_EQ(sprite.TransparentMode(), tmFixed);
    auto second = RenderToBitmap(
        4, 4, [&](TCanvas& canvas) { canvas.Draw(0, 0, sprite); }, {}, clYellow);
    EXPECT_EQ(PixelAt(*second, 1, 1), clYellow);
    EXPECT_EQ(PixelAt(*second, 0, 0), clFuchsia);
}

TEST(Bitmap, HandlesAreTakenOverAndGivenUp)
{
    const HDC screen = GetDC(nullptr);
    const HBITMAP ddb = CreateCompatibleBitmap(screen, 5, 3);
    ReleaseDC(nullptr, screen);
    TBitmap bitmap;
    bitmap.SetHandle(ddb);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
    DIBSECTION section{};
    EXPECT_EQ(GetObjectA(bitmap.Handle(), sizeof(section), &section), int(sizeof(section)));
    rt::TGdiObject<HBITMAP> released(bitmap.ReleaseHandle());
    EXPECT_TRUE(released.Valid());
    EXPECT_TRUE(bitmap.Empty());
}

TEST(Bitmap, BrushWithABitmapPaintsItsPattern)
{
    TBitmap pattern(8, 8, pf24bit);
    pattern.Canvas().Brush().SetColor(clRed);
    pattern.Canvas().FillRect(Rect(0, 0, 8, 8));
    pattern.Canvas().Brush().SetColor(clBlue);
    pattern.Canvas().FillRect(Rect(0, 0, 4, 8));
    auto target = RenderToBitmap(16, 4, [&](TCanvas& canvas) {
        canvas.Brush().SetBitmap(&pattern);
        canvas.FillRect(Rect(0, 0, 16, 4));
        canvas.Brush().SetBitmap(nullptr);
    });
    EXPECT_EQ(PixelAt(*target, 1, 1), clBlue);
    EXPECT_EQ(PixelAt(*target, 5, 1), clRed);
    EXPECT_EQ(PixelAt(*target, 9, 1), clBlue);
}

TEST(Bitmap, LoadsBitmapResources)
{
    TBitmap bitmap;
    bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), "TWOBYTWO");
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(bitmap.Canvas().Pixels(1, 1), clWhite);
    EXPECT_THROW(bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), "MISSING"),
                 rt::EResNotFound);
}

}  // namespace bitmap_test
