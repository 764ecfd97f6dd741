// Drawing tools: gradients by the system routine and in bands, multi-zone gradients, grey and
// resized bitmaps, stretched icons, the parent's background and rectangle helpers.
#include "ui/bitmaps/drawingtools.h"

#include "forms/drawing/screen.h"
#include "runtime/core/seam.h"
#include "tests/ui/uitest.h"
#include "ui/bitmaps/bitmaplayers.h"
#include "ui/bitmaps/colorlibrary.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace drawing_test {

using forms::TBitmap;
using forms::TColor;

namespace {

struct TGradientFillMissing {
    const rt::TScopedSeam<std::optional<TGradientFillProc>> missing{SetGradientFillOverride,
                                                                    TGradientFillProc(nullptr)};
};

// What the last GradientFill call was given.
std::vector<TRIVERTEX> sentVertices;
ULONG sentMode = 0;
BOOL WINAPI RecordGradientFill(HDC, PTRIVERTEX vertices, ULONG count, PVOID, ULONG, ULONG mode)
{
    sentVertices.assign(vertices, vertices + count);
    sentMode = mode;
    return TRUE;
}

// Both paths of every gradient test: the system routine and the bands.
class Gradients : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            gradientFill_.emplace(SetGradientFillOverride, nullptr);
    }
    void TearDown() override { gradientFill_.reset(); }
    std::optional<rt::TScopedSeam<std::optional<TGradientFillProc>>> gradientFill_;
};

} // namespace

TEST_P(Gradients, TwoColoursAlongEitherDirection)
{
    TSurface surface(256, 64);
    FillGradientRect(surface.DC(), forms::Rect(0, 0, 256, 64), forms::clBlack, forms::clWhite,
                     gdHorizontal);
    EXPECT_TRUE(Near(surface.At(0, 10), forms::clBlack, 2));
    EXPECT_TRUE(Near(surface.At(255, 10), forms::clWhite, 2));
    EXPECT_TRUE(Near(surface.At(128, 10), RGB(128, 128, 128), 3));
    for (int x = 1; x < 256; ++x)
        ASSERT_GE(GetRValue(surface.At(x, 30)), GetRValue(surface.At(x - 1, 30))) << x;
    EXPECT_EQ(surface.At(100, 0), surface.At(100, 63)); // across is flat

    surface.Fill(forms::clWhite);
    FillGradientRect(surface.DC(), forms::Rect(0, 0, 256, 64), forms::clRed, forms::clBlue,
                     gdVertical);
    EXPECT_TRUE(Near(surface.At(5, 0), forms::clRed, 5));
    EXPECT_TRUE(Near(surface.At(5, 63), forms::clBlue, 5));
    EXPECT_EQ(surface.At(0, 32), surface.At(255, 32));
}

TEST_P(Gradients, OnlyTheVisiblePartIsPaintedWithTheColoursOfItsEdges)
{
    TSurface surface(200, 20, forms::clLime);
    IntersectClipRect(surface.DC(), 0, 0, 100, 20);
    FillGradientRect(surface.DC(), forms::Rect(0, 0, 200, 20), forms::clBlack, forms::clWhite,
                     gdHorizontal);
    SelectClipRgn(surface.DC(), nullptr);
    EXPECT_TRUE(Near(surface.At(0, 5), forms::clBlack, 2));
    // The clip edge gets the mid colour of the whole gradient.
    EXPECT_TRUE(Near(surface.At(99, 5), RGB(127, 127, 127), 4)) << std::hex << surface.At(99, 5);
    EXPECT_EQ(surface.At(100, 5), forms::clLime);
    EXPECT_EQ(surface.At(199, 5), forms::clLime);
}

INSTANTIATE_TEST_SUITE_P(SystemAndBands, Gradients, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bands" : "GradientFill"; });

TEST(GradientFill, ReceivesTheVisibleRectangleAndItsEdgeColours)
{
    const auto recorder = rt::ScopedSeam(SetGradientFillOverride, &RecordGradientFill);
    TSurface surface(100, 100);
    IntersectClipRect(surface.DC(), 0, 50, 100, 100);
    FillGradientRect(surface.DC(), forms::Rect(0, 0, 100, 100), forms::clBlack, forms::clWhite,
                     gdVertical);
    ASSERT_EQ(sentVertices.size(), 2u);
    EXPECT_EQ(sentMode, ULONG(GRADIENT_FILL_RECT_V));
    EXPECT_EQ(sentVertices[0].x, 0);
    EXPECT_EQ(sentVertices[0].y, 50);
    EXPECT_EQ(sentVertices[1].y, 100);
    // 255 - 50 x 255 / 100 (rounded: 128) = 127 of black: 128 of white.
    EXPECT_EQ(sentVertices[0].Red, 128 << 8);
    EXPECT_EQ(sentVertices[1].Red, 255 << 8);
    EXPECT_EQ(sentVertices[0].Alpha, 0);
}

TEST(GradientBands, BandCountFollowsTheColourDifference)
{
    TSurface surface(100, 4);
    FillGradientBands(surface.DC(), forms::Rect(0, 0, 100, 4), forms::clBlack, RGB(30, 30, 30),
                      gdHorizontal);
    std::set<TColor> colours;
    for (int x = 0; x < 100; ++x)
        colours.insert(surface.At(x, 2));
    EXPECT_EQ(colours.size(), 30u);
    EXPECT_EQ(surface.At(0, 0), forms::clBlack);
    EXPECT_EQ(surface.At(99, 0), RGB(30, 30, 30));
}

TEST(GradientBands, ASingleBandTakesTheStartColour)
{
    // One band: a difference of 3 in one channel, or a rectangle one pixel long.
    TSurface surface(10, 10, forms::clLime);
    FillGradientBands(surface.DC(), forms::Rect(0, 0, 10, 5), RGB(0, 0, 200), RGB(0, 0, 203),
                      gdHorizontal);
    EXPECT_EQ(surface.At(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(surface.At(9, 4), RGB(0, 0, 200));
    FillGradientBands(surface.DC(), forms::Rect(0, 5, 10, 6), forms::clRed, forms::clWhite,
                      gdVertical);
    EXPECT_EQ(surface.At(5, 5), forms::clRed);
    EXPECT_EQ(surface.At(5, 6), forms::clLime);
    // Equal colours: two bands of the one colour.
    FillGradientBands(surface.DC(), forms::Rect(0, 7, 10, 10), forms::clBlue, forms::clBlue,
                      gdVertical);
    EXPECT_EQ(surface.At(3, 9), forms::clBlue);
}

TEST(MultiZoneGradient, ZonesTakeTheirShareAndStopAtOneHundred)
{
    TSurface surface(20, 100, forms::clFuchsia);
    const TColor starts[] = {forms::clRed, forms::clLime, forms::clBlue};
    const TColor ends[] = {forms::clRed, forms::clLime, forms::clBlue};
    const double thirty[] = {30, 30, 30};
    FillMultiZoneGradient(surface.DC(), forms::Rect(0, 0, 20, 100), starts, ends, thirty,
                          gdVertical);
    EXPECT_EQ(surface.At(5, 0), forms::clRed);
    EXPECT_EQ(surface.At(5, 29), forms::clRed);
    EXPECT_EQ(surface.At(5, 30), forms::clLime);
    EXPECT_EQ(surface.At(5, 89), forms::clBlue);
    EXPECT_EQ(surface.At(5, 90), forms::clFuchsia); // the last tenth stays unpainted

    surface.Fill(forms::clFuchsia);
    const double sixty[] = {60, 60};
    FillMultiZoneGradient(surface.DC(), forms::Rect(0, 0, 20, 100), starts, ends, sixty,
                          gdVertical);
    EXPECT_EQ(surface.At(5, 59), forms::clRed);
    EXPECT_EQ(surface.At(5, 60), forms::clLime);
    EXPECT_EQ(surface.At(5, 99), forms::clLime); // cut to 40

    // A zone under 2 pixels is solid with the mid colour; zero percent zones take no room.
    surface.Fill(forms::clFuchsia);
    const TColor blackWhite[] = {forms::clBlack, forms::clBlack, forms::clRed};
    const TColor whites[] = {forms::clWhite, forms::clWhite, forms::clRed};
    const double thin[] = {1, 0, 99};
    FillMultiZoneGradient(surface.DC(), forms::Rect(0, 0, 20, 100), blackWhite, whites, thin,
                          gdVertical);
    EXPECT_EQ(surface.At(5, 0), RGB(128, 128, 128)); // 127 parts black, 128 white
    EXPECT_EQ(surface.At(5, 1), forms::clRed);
    EXPECT_EQ(surface.At(5, 99), forms::clRed);

    // Horizontal zones end where their rounded edge falls.
    surface.Fill(forms::clFuchsia);
    const double halves[] = {50, 50};
    FillMultiZoneGradient(surface.DC(), forms::Rect(0, 0, 20, 100), starts, ends, halves,
                          gdHorizontal);
    EXPECT_EQ(surface.At(9, 50), forms::clRed);
    EXPECT_EQ(surface.At(10, 50), forms::clLime);
    EXPECT_EQ(surface.At(19, 99), forms::clLime);
}

TEST(GreyBitmaps, EveryReadableFormatBecomesTwentyFourBitGrey)
{
    for (forms::TPixelFormat format :
         {forms::pf24bit, forms::pf32bit, forms::pf16bit, forms::pf8bit}) {
        TBitmap bitmap(3, 1, format);
        bitmap.Canvas().SetPixels(0, 0, forms::clRed);
        bitmap.Canvas().SetPixels(1, 0, forms::clLime);
        bitmap.Canvas().SetPixels(2, 0, forms::clWhite);
        ConvertBitmapToGrayscale(bitmap);
        EXPECT_EQ(bitmap.PixelFormat(), forms::pf24bit);
        EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), RGB(77, 77, 77)) << int(format);
        EXPECT_EQ(bitmap.Canvas().Pixels(1, 0), RGB(150, 150, 150)) << int(format);
        EXPECT_EQ(bitmap.Canvas().Pixels(2, 0), forms::clWhite) << int(format);
    }
    TBitmap fourBit(2, 2, forms::pf4bit);
    EXPECT_THROW(ConvertBitmapToGrayscale(fourBit), EUnsupportedBitmapPixelFormat);
}

TEST(BilinearResize, EnlargesAndShrinks)
{
    TBitmap source(2, 1, forms::pf32bit);
    source.Canvas().SetPixels(0, 0, forms::clBlack);
    source.Canvas().SetPixels(1, 0, forms::clWhite);
    TBitmap dest;
    ResizeBitmapBilinear(source, dest, 4, 2);
    EXPECT_EQ(source.PixelFormat(), forms::pf24bit);
    EXPECT_EQ(dest.PixelFormat(), forms::pf24bit);
    ASSERT_EQ(dest.Width(), 4);
    ASSERT_EQ(dest.Height(), 2);
    std::vector<int> reds;
    for (int x = 0; x < 4; ++x)
        reds.push_back(GetRValue(dest.Canvas().Pixels(x, 1)));
    EXPECT_EQ(reds, (std::vector<int>{0, 127, 255, 255}));
}

TEST(BilinearResize, RowsLongerThanThirtyTwoKilobytes)
{
    const int width = 11000; // 33,000 bytes a row
    TBitmap source(width, 2, forms::pf24bit);
    for (int y = 0; y < 2; ++y) {
        auto* row = static_cast<uint8_t*>(source.ScanLine(y));
        for (int x = 0; x < width; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(x * 255 / (width - 1));
    }
    TBitmap dest;
    ResizeBitmapBilinear(source, dest, 11, 1);
    for (int j = 0; j < 11; ++j) {
        const int expected = (1000 * j) * 255 / (width - 1);
        EXPECT_NEAR(GetRValue(dest.Canvas().Pixels(j, 0)), expected, 1) << j;
    }
}

namespace {

// A 32 x 32 icon: left half opaque red, right half transparent.
HICON HalfRedIcon()
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> color(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[y * 32 + x] = x < 16 ? 0xFFFF0000u : 0;
    rt::TGdiObject<HBITMAP> mask(CreateBitmap(32, 32, 1, 1, nullptr));
    ICONINFO icon{TRUE, 0, 0, mask.Get(), color.Get()};
    return CreateIconIndirect(&icon);
}

} // namespace

TEST(StretchedIcons, KeepTransparencyAtAnySize)
{
    forms::TIcon icon;
    icon.SetHandle(HalfRedIcon());
    auto same = std::make_unique<TBitmap>(32, 32, forms::pf24bit);
    same->Canvas().Brush().SetColor(forms::clLime);
    same->Canvas().FillRect(forms::Rect(0, 0, 32, 32));
    DrawIconStretched(same->Canvas(), forms::Rect(0, 0, 32, 32), icon);
    EXPECT_EQ(same->Canvas().Pixels(3, 3), forms::clRed);
    EXPECT_EQ(same->Canvas().Pixels(28, 3), forms::clLime);

    TBitmap large(80, 80, forms::pf24bit);
    large.Canvas().Brush().SetColor(forms::clLime);
    large.Canvas().FillRect(forms::Rect(0, 0, 80, 80));
    DrawIconStretched(large.Canvas(), forms::Rect(8, 8, 72, 72), icon);
    EXPECT_TRUE(Near(large.Canvas().Pixels(12, 40), forms::clRed, 8));
    EXPECT_TRUE(Near(large.Canvas().Pixels(36, 40), forms::clRed, 8));
    EXPECT_TRUE(Near(large.Canvas().Pixels(68, 40), forms::clLime, 8));
    EXPECT_EQ(large.Canvas().Pixels(4, 4), forms::clLime); // outside the rectangle untouched

    forms::TIcon empty;
    DrawIconStretched(large.Canvas(), forms::Rect(0, 0, 10, 10), empty);
}

namespace {

// A parent whose background is red on its left 50 pixels and blue beyond.
LRESULT CALLBACK TwoColourParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
        rt::TGdiObject<HBRUSH> red(CreateSolidBrush(RGB(255, 0, 0)));
        rt::TGdiObject<HBRUSH> blue(CreateSolidBrush(RGB(0, 0, 255)));
        FillRect(dc, &left, red.Get());
        FillRect(dc, &right, blue.Get());
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TEST(ParentBackground, ShowsThePartUnderTheControl)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TwoColourParent;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "UiTestTwoColourParent";
    RegisterClassA(&windowClass);
    const HWND parent = CreateWindowExA(0, "UiTestTwoColourParent", "", WS_POPUP, 0, 0, 100, 100,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    const HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 40, 10, 20, 20, parent, nullptr,
                                       windowClass.hInstance, nullptr);
    TSurface surface(20, 20, forms::clLime);
    PaintParentBackground(child, surface.DC());
    EXPECT_EQ(surface.At(0, 0), forms::clRed);
    EXPECT_EQ(surface.At(9, 19), forms::clRed);
    EXPECT_EQ(surface.At(10, 0), forms::clBlue);
    EXPECT_EQ(surface.At(19, 19), forms::clBlue);
    POINT origin{};
    GetWindowOrgEx(surface.DC(), &origin);
    EXPECT_EQ(origin.x, 0); // the DC's state comes back

    TSurface untouched(20, 20, forms::clLime);
    PaintParentBackground(parent, untouched.DC());
    EXPECT_EQ(untouched.At(5, 5), forms::clLime);
    DestroyWindow(parent);
}

TEST(DrawingHelpers, DpiScalingAndRectangles)
{
    {
        const auto dpi = rt::ScopedSeam(forms::TScreen::SetPixelsPerInchOverride, 120);
        EXPECT_EQ(ScaleToScreenDpi(96), 120);
        EXPECT_EQ(ScaleToScreenDpi(10), 12);
    }

    const forms::TRect r = forms::Rect(10, 20, 50, 80);
    EXPECT_EQ(RectWidth(r), 40);
    EXPECT_EQ(RectHeight(r), 60);
    EXPECT_TRUE(RectsEqual(r, forms::Rect(10, 20, 50, 80)));
    EXPECT_FALSE(RectsEqual(r, forms::Rect(10, 20, 50, 81)));
    struct TCase {
        forms::TRect A;
        bool Partial, Expected;
    };
    const TCase cases[] = {
        {forms::Rect(20, 30, 40, 50), false, true}, // inside
        {forms::Rect(0, 30, 40, 50), false, false}, // overlapping only
        {forms::Rect(0, 30, 40, 50), true, true},
        {forms::Rect(60, 30, 70, 50), true, false}, // apart
        {forms::Rect(50, 30, 70, 50), true, false}, // touching edges do not overlap
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RectIntersects(c.A, r, c.Partial), c.Expected)
            << c.A.left << "," << c.A.top << " partial " << c.Partial;
}

}  // namespace drawing_test
