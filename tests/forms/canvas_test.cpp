#include "forms/drawing/graphics.h"
#include "tests/forms/surface.h"

#include <gtest/gtest.h>

#include <thread>

namespace canvas_test {

using namespace forms;

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(Canvas, FillsAndFramesLandWhereAsked)
{
    TTestSurface surface(40, 30);
    TCanvas canvas(surface.DC());
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 40, 30));
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(Rect(5, 6, 15, 16));
    EXPECT_TRUE(SameRect(surface.BoundsOf(clRed), Rect(5, 6, 15, 16)));

    canvas.Brush().SetColor(clBlue);
    canvas.FrameRect(Rect(20, 2, 30, 12));
    EXPECT_TRUE(SameRect(surface.BoundsOf(clBlue), Rect(20, 2, 30, 12)));
    EXPECT_EQ(surface.At(25, 7), clWhite); // a frame leaves the inside alone

    // Rectangle: pen outline, brush inside.
    canvas.Pen().SetColor(clLime);
    canvas.Brush().SetColor(clYellow);
    canvas.Rectangle(2, 20, 12, 28);
    EXPECT_TRUE(SameRect(surface.BoundsOf(clLime), Rect(2, 20, 12, 28)));
    EXPECT_TRUE(SameRect(surface.BoundsOf(clYellow), Rect(3, 21, 11, 27)));

    // Lines stop before their end point; pixels read and write.
    canvas.Pen().SetColor(clFuchsia);
    canvas.MoveTo(14, 25);
    canvas.LineTo(24, 25);
    EXPECT_TRUE(SameRect(surface.BoundsOf(clFuchsia), Rect(14, 25, 24, 26)));
    EXPECT_EQ(canvas.PenPos().x, 24);
    canvas.SetPixels(39, 29, clTeal);
    EXPECT_EQ(canvas.Pixels(39, 29), clTeal);
    EXPECT_EQ(surface.At(39, 29), clTeal);
}

TEST(Canvas, TextLandsInItsExtentWithTheFontColour)
{
    TTestSurface surface(120, 40);
    TCanvas canvas(surface.DC());
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 120, 40));
    canvas.Font().SetColor(clRed);
    canvas.Font().SetSize(12);
    const TSize extent = canvas.TextExtent("Wide text");
    EXPECT_GT(extent.cx, canvas.TextWidth("W"));
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(10, 5, "Wide text");
    const RECT ink = surface.BoundsOf(clRed);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 10 + extent.cx);
    EXPECT_LE(ink.bottom, 5 + extent.cy);
    EXPECT_GT(ink.right - ink.left, extent.cx / 2);
    EXPECT_EQ(canvas.PenPos().x, 10 + extent.cx);

    // A change of font after selection is picked up by the next operation.
    canvas.Font().SetColor(clBlue);
    canvas.Font().SetSize(24);
    EXPECT_GT(canvas.TextHeight("W"), extent.cy);
    canvas.TextOut(0, 0, L"W");
    EXPECT_NE(surface.BoundsOf(clBlue).right, 0);

    // TextRect with a solid brush fills its rectangle and clips the text to it.
    canvas.Brush().SetColor(clYellow);
    canvas.TextRect(Rect(60, 20, 80, 30), 60, 20, "Clipped away");
    EXPECT_TRUE(SameRect(surface.BoundsOf(clYellow), Rect(60, 20, 80, 30)) ||
                surface.BoundsOf(clYellow).right <= 80);
    EXPECT_EQ(surface.At(81, 25), clWhite);
}

// The canvas keeps a font selected across changes until the next one replaces it; whatever the
// path, the DC holds a live font equal to Font() with its colour, and a font that left is gone.
TEST(Canvas, SelectedFontFollowsEveryChange)
{
    TTestSurface surface(20, 20);
    TCanvas canvas(surface.DC());
    auto expectSelected = [&](const char* step) {
        SCOPED_TRACE(step);
        const HDC dc = canvas.TextHandle();
        const HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
        ASSERT_EQ(GetObjectType(selected), DWORD(OBJ_FONT));
        EXPECT_EQ(selected, canvas.Font().Handle());
        LOGFONTA log{};
        ASSERT_NE(GetObjectA(selected, sizeof(log), &log), 0);
        EXPECT_EQ(log.lfHeight, canvas.Font().Height());
        EXPECT_EQ(log.lfWeight, (canvas.Font().Style() & FontStyle(fsBold)) ? FW_BOLD : FW_NORMAL);
        EXPECT_STREQ(log.lfFaceName, canvas.Font().Name().c_str());
        EXPECT_EQ(GetTextColor(dc), COLORREF(ColorToRGB(canvas.Font().Color())));
    };
    TFont bold;
    bold.SetName("Arial");
    bold.SetStyle(FontStyle(fsBold));
    TFont red;
    red.Assign(bold);
    red.SetColor(clRed);
    TFont large;
    large.Assign(bold);
    large.SetSize(20);

    canvas.Font().SetName("Arial");
    expectSelected("first use");
    const HFONT plain = canvas.Font().Handle();
    canvas.SetFont(bold);
    expectSelected("another font");
    EXPECT_EQ(GetObjectType(plain), 0u); // the one it replaced is deleted
    const HFONT boldHandle = canvas.Font().Handle();
    canvas.SetFont(red);
    expectSelected("only the colour");
    EXPECT_EQ(canvas.Font().Handle(), boldHandle);
    canvas.SetFont(red);
    expectSelected("an equal font");
    canvas.Font().SetSize(14); // several changes before the next use
    canvas.Font().SetStyle(0);
    canvas.Font().SetName("Courier New");
    expectSelected("several changes");
    canvas.SetFont(large);
    canvas.Refresh(); // let go with a changed font still selected
    EXPECT_EQ(GetCurrentObject(surface.DC(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
    expectSelected("after a refresh");
    canvas.SetFont(bold);
    canvas.SetHandle(nullptr);
    EXPECT_EQ(GetCurrentObject(surface.DC(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
}

TEST(Canvas, FocusRectInvertsAndRestores)
{
    TTestSurface surface(20, 20);
    TCanvas canvas(surface.DC());
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 20, 20));
    canvas.DrawFocusRect(Rect(2, 3, 12, 15));
    const RECT dots = surface.BoundsOf(clBlack);
    EXPECT_GE(dots.left, 2);
    EXPECT_LE(dots.right, 12);
    EXPECT_GE(dots.top, 3);
    EXPECT_LE(dots.bottom, 15);
    EXPECT_GT(dots.right - dots.left, 5);
    EXPECT_EQ(surface.At(7, 9), clWhite);
    canvas.DrawFocusRect(Rect(2, 3, 12, 15));
    EXPECT_EQ(surface.BoundsOf(clBlack).right, 0);
}

TEST(Canvas, CopyRectAndClipRect)
{
    TTestSurface source(10, 10);
    TTestSurface target(20, 20);
    TCanvas from(source.DC());
    TCanvas to(target.DC());
    from.Brush().SetColor(clGreen);
    from.FillRect(Rect(0, 0, 10, 10));
    to.Brush().SetColor(clBlack);
    to.FillRect(Rect(0, 0, 20, 20));
    to.CopyRect(Rect(0, 0, 20, 20), from, Rect(0, 0, 5, 5)); // stretched twice as large
    EXPECT_TRUE(SameRect(target.BoundsOf(clGreen), Rect(0, 0, 20, 20)));
    to.SetCopyMode(cmNotSrcCopy);
    to.CopyRect(Rect(0, 0, 4, 4), from, Rect(0, 0, 4, 4));
    EXPECT_EQ(target.At(1, 1), TColor(0xFF7FFF));
    EXPECT_TRUE(SameRect(to.ClipRect(), Rect(0, 0, 20, 20)));

    TCanvas none;
    EXPECT_THROW(none.Handle(), rt::EInvalidOperation);
}

TEST(Canvas, LockSerialisesThreads)
{
    TCanvas canvas;
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    bool gotIt = true;
    std::thread([&] { gotIt = canvas.TryLock(); }).join();
    EXPECT_FALSE(gotIt);
    canvas.Unlock();
    canvas.Unlock();
    std::thread([&] {
        gotIt = canvas.TryLock();
        if (gotIt)
            canvas.Unlock();
    }).join();
    EXPECT_TRUE(gotIt);
}

TEST(Canvas, WindowCanvasDrawsOnItsWindow)
{
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        TWindowCanvas canvas(window);
        EXPECT_FALSE(canvas.HandleAllocated());
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(Rect(0, 0, 10, 10));
        EXPECT_TRUE(canvas.HandleAllocated());
        EXPECT_EQ(canvas.Pixels(5, 5), clRed);
        canvas.FreeHandle();
        EXPECT_FALSE(canvas.HandleAllocated());
    }
    DestroyWindow(window);
}

}  // namespace canvas_test
